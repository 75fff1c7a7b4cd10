// The update run of a first launch (none of the files on the device) against a real HTTP server
// on loopback, side by side in the same run with curl --parallel --parallel-max 4 (the HTTP
// client's parallelism) fetching the same list: 2,000 files of 20 KB, 20,000 files of 2 KB and
// 200 files of 1 MB. Counters: both times, the ratio of curl's time to the run's (1 = as fast as
// curl) and the connections the server saw for each. The run makes its files durable before it
// stores the index: a large file as soon as it is written (its write-back started at once, the
// wait on a syncing thread), the small ones with one wait for the disk at the end (update_flush_s,
// the end's part, within update_s); curl does not wait, so a flush of the file system is timed
// after it (curl_flush_s) for ratio_flushed.
// Goals: ratio >= 1.0 for 20,000 x 2 KB, ratio >= 0.8 for 200 x 1 MB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

  ServedFiles(int count, size_t fileSize) {
    std::string index = "Ver:2\n", body(fileSize, '\0');
    for (int i = 0; i < count; ++i) {
      for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<char>((k * 131 + i * 7 + (k >> 9)) & 0xFF);
      const std::string path = "res/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".png";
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

// One first-launch run in a fresh engine, its frames stepped at 60 per second as the game steps
// them, from doResUpdate until the run finished (every file saved and the index stored).
Timing runUpdate(const ServedFiles& files, const std::string& baseUrl) {
  const int count = static_cast<int>(files.paths.size());
  eng::test::Harness harness;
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

// The requests of a run reach the server's log a moment after the client has them.
int connectionsOf(bench::BenchHttpServer& server, int count) {
  for (int i = 0; i < 200 && server.requestsSinceMark() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return server.connectionsSinceMark();
}

void BM_UpdateRunAgainstCurl(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const ServedFiles files(count, static_cast<size_t>(state.range(1)));
  std::unique_ptr<bench::BenchHttpServer> server = bench::BenchHttpServer::start(files.root, files.paths);
  if (!server) return state.SkipWithError("no HTTP server on loopback");
  const int workers = eng::HttpClient::get()->maxParallel();  // curl gets the same parallelism
  Timing update, curl, sum[2] = {{0, 0}, {0, 0}};
  int connections[2] = {0, 0};
  for (auto _ : state) {
    // Each flush is to wait for its own files only, not for what was set up or deleted before.
    CTools::syncFileSystemOf(files.root);
    server->mark();
    update = runUpdate(files, server->baseUrl());
    connections[0] = std::max(connections[0], connectionsOf(*server, count));
    CTools::syncFileSystemOf(files.root);
    server->mark();
    curl = runCurl(files, server->baseUrl(), workers);
    connections[1] = std::max(connections[1], connectionsOf(*server, count));
    if (update.seconds < 0 || curl.seconds < 0) {
      return state.SkipWithError(update.seconds < 0 ? "the update run failed" : "curl failed");
    }
    state.SetIterationTime(update.seconds);
    for (int i = 0; i < 2; ++i) {
      sum[i].seconds += (i == 0 ? update : curl).seconds;
      sum[i].flushSeconds += (i == 0 ? update : curl).flushSeconds;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.SetLabel(server->name());
  state.counters["update_s"] = sum[0].seconds / n;
  state.counters["update_flush_s"] = sum[0].flushSeconds / n;  // included in update_s
  state.counters["curl_s"] = sum[1].seconds / n;
  state.counters["curl_flush_s"] = sum[1].flushSeconds / n;  // after curl_s
  state.counters["ratio"] = sum[1].seconds / sum[0].seconds;
  // Both with their files on the disk: curl's time and its flush against the run's.
  state.counters["ratio_flushed"] = (sum[1].seconds + sum[1].flushSeconds) / sum[0].seconds;
  state.counters["update_conns"] = connections[0];
  state.counters["curl_conns"] = connections[1];
  state.counters["workers"] = workers;
}

}  // namespace

BENCHMARK(BM_UpdateRunAgainstCurl)
    ->ArgNames({"files", "bytes"})
    ->Args({2000, 20 * 1024})
    ->Args({20000, 2 * 1024})
    ->Args({200, 1024 * 1024})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
