#pragma once
// A static-file HTTP server on loopback for the download benchmarks: Debian's nginx when it is
// installed (scripts/setup --bench) and BENCH_HTTP_SERVER is not "kit", else the test kit's
// server. Both count the connections the
// clients opened: nginx through its access log, the test kit's server directly.
#include <memory>
#include <string>
#include <vector>

namespace bench {

class BenchHttpServer {
public:
  virtual ~BenchHttpServer() = default;
  // "nginx-light" or "test kit server".
  virtual std::string name() const = 0;
  // "http://127.0.0.1:PORT/".
  virtual std::string baseUrl() const = 0;
  // Starts counting connections from zero.
  virtual void mark() = 0;
  // Connections that carried requests since mark(); requestsSinceMark() the requests they carried.
  virtual int connectionsSinceMark() = 0;
  virtual int requestsSinceMark() = 0;

  // Serves the files of root (relative paths) under the base URL; null when no server starts.
  static std::unique_ptr<BenchHttpServer> start(const std::string& root, const std::vector<std::string>& paths);
};

}  // namespace bench
