// Loading the game tables: every shipped table grown to 100 times its size (fresh ids in the first
// column) through the real loaders, and the shipped set plus the string table as the login screen
// loads it. Reports MB/s of CSV and rows per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CConfig.h"
#include "TestPaths.h"
#include "eng/Log.h"

namespace {

using TableFile = CConfig::TableFile;

std::string shippedPath(const std::string& name) {
  return std::string(testpaths::resourcesDir()) + "/config/" + name;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The header line, then every data line `copies` times, each copy with its own first-column id.
std::string grow(const std::string& text, int copies, long* rows) {
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> body;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) body.push_back(line);
  }
  std::string out = header + "\n";
  long id = 100000;
  for (int c = 0; c < copies; ++c) {
    for (const std::string& line : body) {
      const size_t comma = line.find(',');
      out += std::to_string(id++);
      out += comma == std::string::npos ? std::string() : line.substr(comma);
      out += "\n";
    }
  }
  *rows += static_cast<long>(body.size()) * copies;
  return out;
}

// A temporary folder holding the grown tables; removed at exit.
struct GrownTables {
  std::string dir;
  std::vector<std::string> paths;
  long bytes = 0;
  long rows = 0;
  GrownTables() {
    char pattern[] = "/tmp/tablesbenchXXXXXX";
    dir = mkdtemp(pattern);
    for (const TableFile& table : CConfig::tableFiles()) {
      const std::string body = grow(readText(shippedPath(table.file)), 100, &rows);
      const std::string path = dir + "/" + table.file;
      std::ofstream(path, std::ios::binary) << body;
      paths.push_back(path);
      bytes += static_cast<long>(body.size());
    }
  }
  ~GrownTables() {
    for (const std::string& path : paths) unlink(path.c_str());
    rmdir(dir.c_str());
  }
};

void loadAll(CConfig& config, const std::vector<std::string>& paths) {
  size_t i = 0;
  for (const TableFile& table : CConfig::tableFiles()) {
    if (i == paths.size()) break;
    const auto load = table.load;
    (config.*load)(paths[i++].c_str());
  }
}

void BM_TablesHundredfold(benchmark::State& state) {
  eng::setLogSink([](const std::string&) {});
  static GrownTables grown;
  for (auto _ : state) {
    auto config = std::make_unique<CConfig>();
    loadAll(*config, grown.paths);
    benchmark::ClobberMemory();
    state.PauseTiming();  // freeing the store is not part of loading it
    config.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * grown.bytes);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(grown.rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(grown.bytes) / 1e6;
  eng::setLogSink(nullptr);
}
BENCHMARK(BM_TablesHundredfold)->Unit(benchmark::kMillisecond);

void BM_TablesShippedWithStrings(benchmark::State& state) {
  std::vector<std::string> paths;
  long bytes = 0;
  for (const TableFile& table : CConfig::tableFiles()) {
    paths.push_back(shippedPath(table.file));
    bytes += static_cast<long>(readText(paths.back()).size());
  }
  const std::string strings = shippedPath("string.csv");
  bytes += static_cast<long>(readText(strings).size());
  for (auto _ : state) {
    CConfig config;
    loadAll(config, paths);
    config.loadStringCfg(strings.c_str(), 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TablesShippedWithStrings)->Unit(benchmark::kMicrosecond);

}  // namespace
