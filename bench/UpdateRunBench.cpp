// The update run of a first launch (2,000 files of 20 KB, none of them on the device) against a
// real HTTP server on loopback, side by side in the same run with curl --parallel --parallel-max 4
// (the HTTP client's parallelism) fetching the same list. Counters: both times, the ratio of curl's
// time to the run's (1 = as fast as curl) and the connections the server saw for each.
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

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 20 * 1024;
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

  ServedFiles() {
    std::string index = "Ver:2\n", body(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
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

// One first-launch run in a fresh engine, its frames stepped at 60 per second as the game steps
// them; the seconds from doResUpdate until the run finished, or a negative number on a failure.
double runUpdate(const ServedFiles& files, const std::string& baseUrl) {
  eng::test::Harness harness;
  eng::test::EmptyApp app;
  // The game's log goes where the runner sends it without --log: nowhere (the harness keeps a copy).
  eng::setLogSink([](const std::string&) {});
  if (!harness.launch(app)) return -1;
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
                  update->getCurrentUpdateIndex() == kFiles;
  update->release();
  eng::setLogSink(nullptr);
  return ok ? seconds : -1;
}

// curl on the same URLs, each saved under its own name in a fresh folder; seconds, or negative.
double runCurl(const ServedFiles& files, const std::string& baseUrl, int parallel) {
  const std::string out = tempDir("benchcurl"), list = out + "urls.txt";
  {
    std::ofstream config(list);
    for (const std::string& path : files.paths) config << "url = \"" << baseUrl << path << "\"\n";
  }
  const std::string outDir = out + "files";
  std::vector<std::string> args = {"curl", "--silent", "--no-progress-meter", "--show-error", "--fail", "--parallel", "--parallel-max",
                                   std::to_string(parallel), "--remote-name-all", "--create-dirs", "--output-dir",
                                   outDir, "--config", list};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  const double seconds = secondsSince(start);
  CTools::delete_dir(out);
  return status == 0 ? seconds : -1;
}

// The requests of a run reach the server's log a moment after the client has them.
int connectionsOf(bench::BenchHttpServer& server) {
  for (int i = 0; i < 200 && server.requestsSinceMark() < kFiles; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return server.connectionsSinceMark();
}

void BM_UpdateRunAgainstCurl(benchmark::State& state) {
  static ServedFiles files;
  std::unique_ptr<bench::BenchHttpServer> server = bench::BenchHttpServer::start(files.root, files.paths);
  if (!server) return state.SkipWithError("no HTTP server on loopback");
  const int workers = eng::HttpClient::get()->maxParallel();  // curl gets the same parallelism
  double updateTotal = 0, curlTotal = 0;
  int updateConnections = 0, curlConnections = 0;
  for (auto _ : state) {
    server->mark();
    const double update = runUpdate(files, server->baseUrl());
    updateConnections = std::max(updateConnections, connectionsOf(*server));
    server->mark();
    const double curl = runCurl(files, server->baseUrl(), workers);
    curlConnections = std::max(curlConnections, connectionsOf(*server));
    if (update < 0 || curl < 0) return state.SkipWithError(update < 0 ? "the update run failed" : "curl failed");
    state.SetIterationTime(update);
    updateTotal += update;
    curlTotal += curl;
  }
  const double n = static_cast<double>(state.iterations());
  state.SetLabel(server->name());
  state.counters["update_s"] = updateTotal / n;
  state.counters["curl_s"] = curlTotal / n;
  state.counters["ratio"] = curlTotal / updateTotal;
  state.counters["update_conns"] = updateConnections;
  state.counters["curl_conns"] = curlConnections;
  state.counters["workers"] = workers;
}

}  // namespace

BENCHMARK(BM_UpdateRunAgainstCurl)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
