// The connection's receive path against protobuf's own delimited parsing over the same bytes, and
// the CPU an open, idle connection costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "CNetwork.h"
#include "CProtocolClient.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using testnet::ScriptedServer;

// Both parsers must decode exactly this many frames, or their timing functions return -1.
constexpr int kFrames = 100000;
constexpr int kChunk = 4096;

// A stream of typical server frames: chat notifications, replies without a body, player lists
// and battle results.
const std::string& typicalStream() {
  // Built once, on the first call, and shared by all the benchmarks here, so both parsers read
  // identical bytes.
  static const std::string stream = [] {
    pb::PBChatNotification chat;
    auto* message = chat.add_message();
    message->set_messagetype(pb::WORLD);
    message->set_message("anyone up for the arena tonight? meet at the gate");
    message->set_sender("wanderer");
    message->set_senderid(123456789);
    pb::PBPlayerListResponse players;
    for (int i = 0; i < 6; ++i) {
      auto* player = players.add_player();
      player->set_id(1000 + i);
      player->set_nickname("player" + std::to_string(i));
      player->set_level(20 + i);
      for (int s = 0; s < 3; ++s) {
        player->add_battlesprite(500 + s);
        player->add_battlespritelevel(10 + s);
      }
    }
    pb::PBBattleResponse battle;
    auto* procedure = battle.mutable_battleppocedure();
    for (int step = 0; step < 12; ++step) {
      auto* entry = procedure->add_battlesteps();
      entry->set_creatureindex(step % 4);
      auto* action = entry->add_actioninfolist();
      action->set_actiontype(static_cast<pb::PBBattleActionType>(0));
      auto* effect = action->add_creatureeffects();
      // The effect falls on the creature after the acting one, wrapping around: in step 3 creature
      // 3 acts on creature 0.
      effect->set_creatureindex((step + 1) % 4);
      auto* change = effect->add_effects();
      change->set_effecttype(static_cast<pb::PBEffectType>(0));
      change->set_variation(-37 - step);
    }
    const std::string frames[] = {
        ScriptedServer::framedPacket(pb::CHAT_NOTIFICATION, &chat),
        ScriptedServer::framedPacket(pb::MAIL_SEND_RESPONSE),
        ScriptedServer::framedPacket(pb::CHAT_NOTIFICATION, &chat),
        ScriptedServer::framedPacket(pb::FRIEND_LIST_RESPONSE, &players),
        ScriptedServer::framedPacket(pb::DUMMY_RESPONSE),
        ScriptedServer::framedPacket(pb::BATTLE_RESPONSE, &battle),
        ScriptedServer::framedPacket(pb::SPRITE_ENFORCE_RESPONSE, nullptr, 104),
        ScriptedServer::framedPacket(pb::CHAT_NOTIFICATION, &chat),
    };
    std::string all;
    // The eight frames repeat in turn, 12,500 times each for 100,000 frames, so chat notifications
    // are three of every eight.
    for (int i = 0; i < kFrames; ++i) all += frames[i % 8];
    return all;
  }();
  return stream;
}

// Silences the log for the life of the object; the destructor clears the sink on the early returns
// too.
class QuietLog {
public:
  QuietLog() { eng::setLogSink([](const std::string&) {}); }
  ~QuietLog() { eng::setLogSink(nullptr); }
};

// Our receive path: chunks of 4 KiB into the transport's receive callback; the decoded packets
// are queued for the main thread, which takes them (here: drops them) as they come.
double receivePathSeconds(CProtocolClient* client) {
  // Fetched before the clock starts, so that building the stream on first use is not timed.
  const std::string& stream = typicalStream();
  auto start = std::chrono::steady_clock::now();
  int decoded = 0;
  // The cuts ignore frame borders, so a frame may begin in one chunk and end in a later one, and
  // the client has to carry the partial frame between calls. The last chunk is whatever remains.
  for (size_t at = 0; at < stream.size(); at += kChunk) {
    size_t size = std::min<size_t>(kChunk, stream.size() - at);
    CProtocolClient::messageReceived(reinterpret_cast<const unsigned char*>(stream.data() + at),
                                     static_cast<int>(size));
    // Emptying the queue after each chunk keeps it short and adds up the packets that came out,
    // which the check at the end compares with kFrames.
    decoded += CProtocolClient::TestSeam::discardQueued(*client);
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return decoded == kFrames ? seconds : -1;
}

// protobuf's own: one delimited parse per frame into a message of its own.
double protobufSeconds() {
  const std::string& stream = typicalStream();
  auto start = std::chrono::steady_clock::now();
  // The block size hands protobuf its input in the same 4 KiB pieces the receive path gets.
  google::protobuf::io::ArrayInputStream input(stream.data(), static_cast<int>(stream.size()), kChunk);
  google::protobuf::io::CodedInputStream coded(&input);
  int decoded = 0;
  for (;;) {
    auto packet = std::make_unique<pb::PBServerPacket>();
    bool cleanEof = false;
    // This returns false at the end of the stream as well as on a broken frame; the count after
    // the loop tells the two apart, since a broken frame leaves it short of kFrames.
    if (!google::protobuf::util::ParseDelimitedFromCodedStream(packet.get(), &coded, &cleanEof)) break;
    benchmark::DoNotOptimize(packet.get());
    ++decoded;
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return decoded == kFrames ? seconds : -1;
}

// The client is shared by the benchmarks. The poster given here runs nothing and returns false, so
// the packets are left for the bench to take with discardQueued().
CProtocolClient* benchClient() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  client->setMainThreadPoster([](std::function<void()>) { return false; });
  return client;
}

void BM_ReceivePathVsProtobuf(benchmark::State& state) {
  QuietLog quiet;
  CProtocolClient* client = benchClient();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both paths run in every iteration, close together, so that a change in the machine's speed
    // touches both sums.
    double a = receivePathSeconds(client);
    double b = protobufSeconds();
    if (a < 0 || b < 0) {
      state.SkipWithError("not every frame decoded");
      return;
    }
    ours += a;
    theirs += b;
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["ours_frames_per_s"] = kFrames * rounds / ours;
  state.counters["protobuf_frames_per_s"] = kFrames * rounds / theirs;
  // The frame counts are equal, so the ratio of the rates is the inverse ratio of the times: 0.5 s
  // for ours and 0.4 s for protobuf give 0.8.
  state.counters["ratio"] = theirs / ours;  // at least 0.8 is the goal
}
BENCHMARK(BM_ReceivePathVsProtobuf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReceivePath(benchmark::State& state) {
  QuietLog quiet;
  CProtocolClient* client = benchClient();
  for (auto _ : state) benchmark::DoNotOptimize(receivePathSeconds(client));
  // The library multiplies the value by the iterations and divides by the measured time: 10
  // iterations in 0.5 s make 2,000,000 frames per second.
  state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond);

void BM_ProtobufDelimited(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(protobufSeconds());
  state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProtobufDelimited)->Unit(benchmark::kMillisecond);

// User and system time of all threads in the process, so a receive thread's work is counted
// although the caller sleeps. The microsecond parts may add up to more than a second: 1.7 s user
// and 0.6 s system become 1 + 1.3 = 2.3.
double processCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An open connection with nothing to say for 5 seconds: the receive thread waits on the socket.
void BM_IdleConnectionCpu(benchmark::State& state) {
  QuietLog quiet;
  ScriptedServer server;
  if (!server.start()) {
    state.SkipWithError("no loopback server");
    return;
  }
  CProtocolClient* client = benchClient();
  for (auto _ : state) {
    client->connectServerByIP("127.0.0.1", server.port());
    server.awaitConnections(1);
    // Lets the work of connecting die down before the first CPU reading, so that the span covers
    // idling alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double cpuBefore = processCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = processCpuSeconds() - cpuBefore;
    // For example, 0.02 s of CPU over 5 s of wall time is 0.4 percent.
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;  // under 1 is the goal
    client->disconnectServer();
    // Drops what is still queued, so that it does not reach a later user of the shared client.
    CProtocolClient::TestSeam::discardQueued(*client);
  }
}
// One iteration is enough, as each sleeps for over five seconds; real time is reported because
// sleeping uses almost no CPU.
BENCHMARK(BM_IdleConnectionCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
