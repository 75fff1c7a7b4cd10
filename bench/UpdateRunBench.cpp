// The update run of a first launch (none of the files on the device) against a real HTTP server
// on loopback, side by side in the same run with two references: curl --parallel (the HTTP
// client's parallelism) fetching the same list, and the disk's own durable write of the same
// bytes into the run's target folder (one file, 1 MB writes, then fsync, as dd conv=fsync does).
// Each iteration runs the three in turn, the run and curl swapping places every iteration so that
// neither always finds the disk busy with the other's write-back. Cases: 2,000 files of 20 KB,
// 20,000 of 2 KB (each in 20 folders and in one folder) and 200 of 1 MB.
// Counters: the three mean times, run_curl = the run's time / curl's and run_dd = the run's / the
// durable write's (each the median of the iterations' ratios, with _min and _max),
// run_curl_flushed against curl plus a flush of its file system (the run makes every file it
// wrote durable before it stores the index, curl does not), the run's wait for the disk at the
// end (update_flush_s, within update_s) and the connections the server saw for each.
// Goals: run_curl <= 1.0 for the small files; run_dd <= 1.25 for 200 x 1 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchHttpServer.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CResUpdate.h"
#include "CTools.h"
#include "EmptyApp.h"
#include "Harness.h"
#include "eng/HttpClient.h"
#include "eng/Log.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);

std::string tempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
  if (mkdtemp(&tmpl[0]) == nullptr) abort();
  return tmpl + "/";
}

// The files on the server and the index that lists them, compressed as the update answer carries it.
struct ServedFiles {
  std::string root = tempDir("benchfiles");
  std::vector<std::string> paths;
  std::string packedIndex;

  ServedFiles(int count, size_t fileSize, int folders) {
    std::string index = "Ver:2\n", body(fileSize, '\0');
    for (int i = 0; i < count; ++i) {
      for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<char>((k * 131 + i * 7 + (k >> 9)) & 0xFF);
      const std::string path = "res/d" + std::to_string(i % folders) + "/f" + std::to_string(i) + ".png";
      CTools::mkMultiDir(root + path);
      std::ofstream(root + path, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
      index += path + "," + MD5_CTX::md5Text(body.data(), body.size()) + "\n";
      paths.push_back(path);
    }
    uLongf size = compressBound(index.size());
    packedIndex.assign(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packedIndex[0]), &size, reinterpret_cast<const Bytef*>(index.data()),
              index.size(), 6);
    packedIndex.resize(size);
    for (const std::string& dir : {root, root + "res/"}) chmod(dir.c_str(), 0755);
  }
  ~ServedFiles() { CTools::delete_dir(root); }
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A timed download: its seconds (negative on a failure), and of those the wait for the disk
// that makes the files durable.
struct Timing {
  double seconds = -1;
  double flushSeconds = 0;
};

// The seconds the run waited for the disk, from its log line.
double flushSecondsOf(eng::test::Harness& harness) {
  const std::string marker = "the files are on the disk after ";
  for (const std::string& line : harness.log().lines()) {
    const size_t at = line.find(marker);
    if (at != std::string::npos) return atof(line.c_str() + at + marker.size()) / 1000.0;
  }
  return 0;
}

// One first-launch run in a fresh engine whose writable folder is target, its frames stepped at
// 60 per second as the game steps them, from doResUpdate until the run finished (every file saved
// and the index stored).
Timing runUpdate(const ServedFiles& files, const std::string& baseUrl, const std::string& target) {
  const int count = static_cast<int>(files.paths.size());
  eng::test::HarnessOptions options;
  options.writable = target;
  eng::test::Harness harness(options);
  eng::test::EmptyApp app;
  // The game's log goes where the runner sends it without --log: nowhere (the harness keeps a copy).
  eng::setLogSink([](const std::string&) {});
  Timing timing;
  if (!harness.launch(app)) return timing;
  harness.step();
  auto* update = new CResUpdate();
  const Clock::time_point start = Clock::now();
  update->doResUpdate(reinterpret_cast<const unsigned char*>(files.packedIndex.data()),
                      static_cast<int>(files.packedIndex.size()), baseUrl.c_str());
  for (Clock::time_point next = start; !update->checkFinished() && secondsSince(start) < 60;) {
    harness.step();
    std::this_thread::sleep_until(next += kFrame);
  }
  const double seconds = secondsSince(start);
  const bool ok = update->checkFinished() && update->getDownloadFailedCount() == 0 &&
                  update->getCurrentUpdateIndex() == count;
  for (const std::string& path : update->getFailedResList()) {
    fprintf(stderr, "bench: the run failed %s\n", path.c_str());
  }
  update->release();
  eng::setLogSink(nullptr);
  if (ok) timing = Timing{seconds, flushSecondsOf(harness)};
  return timing;
}

// curl on the same URLs, each saved under its own name in a fresh folder; then, timed apart, the
// same wait for the disk as the run's.
Timing runCurl(const ServedFiles& files, const std::string& baseUrl, int parallel) {
  const std::string out = tempDir("benchcurl"), list = out + "urls.txt";
  {
    std::ofstream config(list);
    for (const std::string& path : files.paths) config << "url = \"" << baseUrl << path << "\"\n";
  }
  std::vector<std::string> args = {"curl", "--silent", "--no-progress-meter", "--show-error", "--fail", "--parallel",
                                   "--parallel-max", std::to_string(parallel), "--remote-name-all", "--create-dirs",
                                   "--output-dir", out + "files", "--config", list};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  Timing timing;
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  const double seconds = secondsSince(start);
  const Clock::time_point flushStart = Clock::now();
  CTools::syncFileSystemOf(out);
  if (status == 0) timing = Timing{seconds, secondsSince(flushStart)};
  CTools::delete_dir(out);
  return timing;
}

// The disk's own durable write of the same bytes in the run's target folder: one new file
// written 1 MB at a time, then fsync (dd bs=1M conv=fsync), timed from its creation to its close.
Timing runDurableWrite(const std::string& target, size_t bytes) {
  const std::string path = target + "durable.bin";
  const std::vector<char> block(1024 * 1024, '\0');
  Timing timing;
  const Clock::time_point start = Clock::now();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < bytes;) {
    const ssize_t n = write(fd, block.data(), std::min(block.size(), bytes - done));
    ok = n > 0;
    done += ok ? static_cast<size_t>(n) : 0;
  }
  ok = ok && fsync(fd) == 0;
  if (fd >= 0) ok = close(fd) == 0 && ok;
  if (ok) timing.seconds = secondsSince(start);
  unlink(path.c_str());
  return timing;
}

// The requests of a run reach the server's log a moment after the client has them.
int connectionsOf(bench::BenchHttpServer& server, int count) {
  for (int i = 0; i < 200 && server.requestsSinceMark() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return server.connectionsSinceMark();
}

enum Command { RUN, CURL, DD, COMMANDS };

// The order of an iteration's commands: the run and curl swap places every iteration, the
// durable write between them.
constexpr Command kOrders[2][COMMANDS] = {{RUN, DD, CURL}, {CURL, DD, RUN}};

void BM_UpdateRunAgainstCurl(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const size_t fileSize = static_cast<size_t>(state.range(1));
  const ServedFiles files(count, fileSize, static_cast<int>(state.range(2)));
  std::unique_ptr<bench::BenchHttpServer> server = bench::BenchHttpServer::start(files.root, files.paths);
  if (!server) return state.SkipWithError("no HTTP server on loopback");
  const int workers = eng::HttpClient::get()->maxParallel();  // curl gets the same parallelism
  Timing sum[COMMANDS];
  for (Timing& t : sum) t.seconds = 0;
  int connections[2] = {0, 0};
  int iteration = 0;
  std::vector<double> ratios[2];  // each iteration's run/curl and run/dd
  for (auto _ : state) {
    const std::string target = tempDir("benchrun");
    Timing timing[COMMANDS];
    for (const Command command : kOrders[iteration++ % 2]) {
      // Each command waits for its own files only, not for what was written or deleted before.
      CTools::syncFileSystemOf(files.root);
      server->mark();
      if (command == RUN) timing[RUN] = runUpdate(files, server->baseUrl(), target);
      if (command == CURL) timing[CURL] = runCurl(files, server->baseUrl(), workers);
      if (command == DD) timing[DD] = runDurableWrite(target, static_cast<size_t>(count) * fileSize);
      if (command != DD) connections[command] = std::max(connections[command], connectionsOf(*server, count));
    }
    CTools::delete_dir(target);
    static const char* const kFailures[COMMANDS] = {"the update run failed", "curl failed", "the durable write failed"};
    for (int c = 0; c < COMMANDS; ++c) {
      if (timing[c].seconds < 0) return state.SkipWithError(kFailures[c]);
      sum[c].seconds += timing[c].seconds;
      sum[c].flushSeconds += timing[c].flushSeconds;
    }
    state.SetIterationTime(timing[RUN].seconds);
    ratios[0].push_back(timing[RUN].seconds / timing[CURL].seconds);
    ratios[1].push_back(timing[RUN].seconds / timing[DD].seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetLabel(server->name());
  state.counters["update_s"] = sum[RUN].seconds / n;
  state.counters["update_flush_s"] = sum[RUN].flushSeconds / n;  // included in update_s
  state.counters["curl_s"] = sum[CURL].seconds / n;
  state.counters["curl_flush_s"] = sum[CURL].flushSeconds / n;  // after curl_s
  state.counters["dd_s"] = sum[DD].seconds / n;
  state.counters["run_curl_flushed"] = sum[RUN].seconds / (sum[CURL].seconds + sum[CURL].flushSeconds);
  static const char* const kRatioNames[2] = {"run_curl", "run_dd"};
  for (int r = 0; r < 2; ++r) {  // over the iterations: the median, and the least and most
    std::sort(ratios[r].begin(), ratios[r].end());
    const size_t m = ratios[r].size();
    state.counters[kRatioNames[r]] = m % 2 ? ratios[r][m / 2] : (ratios[r][m / 2 - 1] + ratios[r][m / 2]) / 2;
    state.counters[std::string(kRatioNames[r]) + "_min"] = ratios[r].front();
    state.counters[std::string(kRatioNames[r]) + "_max"] = ratios[r].back();
  }
  state.counters["update_conns"] = connections[RUN];
  state.counters["curl_conns"] = connections[CURL];
  state.counters["workers"] = workers;
}

}  // namespace

BENCHMARK(BM_UpdateRunAgainstCurl)
    ->ArgNames({"files", "bytes", "folders"})
    ->Args({2000, 20 * 1024, 20})
    ->Args({2000, 20 * 1024, 1})
    ->Args({20000, 2 * 1024, 20})
    ->Args({20000, 2 * 1024, 1})
    ->Args({200, 1024 * 1024, 20})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
