// The update run's local check: 2,000 downloaded files of 20 KB compared with an index that
// matches them all (every file is digested, nothing is requested).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CMD5.h"
#include "CResUpdate.h"
#include "CTools.h"

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 20 * 1024;

// Writes the files and builds their index from the same bytes, so the two agree. It owns the index
// entries and the temporary folder and releases both at the end.
struct LocalFiles {
  std::string root;
  std::map<std::string, _ResCfg*> entries;

  LocalFiles() {
    char tmpl[] = "/tmp/resbenchXXXXXX";
    root = std::string(mkdtemp(tmpl)) + "/brisvale/yom/";
    std::string body(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
      // The file number shifts the pattern: file 1 starts with 7, 138, 13.
      for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<char>((k * 131 + i * 7) & 0xFF);
      // Spreads the files over 20 folders of 100; file 21 becomes res/d1/f21.png.
      const std::string path = "res/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".png";
      CTools::mkMultiDir(root + path);
      FILE* f = fopen((root + path).c_str(), "wb");
      if (f == nullptr) abort();
      fwrite(body.data(), 1, body.size(), f);
      fclose(f);
      auto* cfg = new _ResCfg;
      snprintf(cfg->md5, sizeof cfg->md5, "%s", MD5_CTX::md5Text(body.data(), body.size()).c_str());
      entries.emplace(path, cfg);
    }
  }
  ~LocalFiles() {
    for (auto& e : entries) delete e.second;
    // Cuts the fixed tail off root, so that the temporary folder itself goes and not just its
    // innermost directory.
    CTools::delete_dir(root.substr(0, root.size() - std::string("brisvale/yom/").size()));
  }
};

void BM_ResUpdateLocalCheck(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the 2,000 files are written once.
  static LocalFiles files;
  size_t differing = 0;
  for (auto _ : state) {
    differing += CResUpdate::findDiffering(files.entries, files.root, nullptr).size();
  }
  if (differing != 0) state.SkipWithError("local files differ from the index");
  state.counters["files_per_s"] =
      benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

}  // namespace

// Real time includes waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_ResUpdateLocalCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
