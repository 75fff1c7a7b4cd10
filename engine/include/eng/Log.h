#pragma once
// The engine's debug log: printf-style records, thread-safe, capturable by tests.
#include <functional>
#include <string>
#include <vector>

namespace eng {

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Replaces where records go (standard error by default); an empty function restores it.
using LogSink = std::function<void(const std::string& record)>;
void setLogSink(LogSink sink);

// Collects every record written while it lives (records still reach the sink).
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(const std::string& text) const;
  int count(const std::string& text) const;
  void clear();

private:
  friend void deliverToCaptures(const std::string&);
  void add(const std::string& record);
  mutable std::vector<std::string> m_vecLines;
};

}  // namespace eng
