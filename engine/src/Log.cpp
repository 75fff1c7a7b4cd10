/*
 * Formats log messages and hands each one first to the live LogCapture objects, then to the sink
 * if one is set, or else to stderr. One mutex guards the sink, the list of captures and their
 * stored lines.
 */
#include "eng/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

// Longer messages are cut to this many bytes; the buffer has one more for the terminator.
constexpr size_t kMaxRecord = 16 * 1024;

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
LogSink& sink() {
  static LogSink s;
  return s;
}
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> c;
  return c;
}

}  // namespace

// Takes no lock itself and relies on the caller holding logMutex(), as log does.
void deliverToCaptures(const std::string& record) {
  for (LogCapture* c : captures()) c->add(record);
}

void log(const char* fmt, ...) {
  char buf[kMaxRecord + 1];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string record(buf);
  std::lock_guard<std::mutex> lock(logMutex());
  deliverToCaptures(record);
  if (sink()) {
    // Runs with the mutex held, so a sink must not call log or setLogSink: the mutex is not
    // recursive.
    sink()(record);
  } else {
    fprintf(stderr, "%s\n", record.c_str());
  }
}

void setLogSink(LogSink s) {
  std::lock_guard<std::mutex> lock(logMutex());
  sink() = std::move(s);
}

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(logMutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  // Waits for a log call in progress, so no record reaches a destroyed capture.
  std::lock_guard<std::mutex> lock(logMutex());
  auto& c = captures();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void LogCapture::add(const std::string& record) { m_vecLines.push_back(record); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(logMutex());
  return m_vecLines;
}

// Leaves locking to count, since locking here too would deadlock.
bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

int LogCapture::count(const std::string& text) const {
  std::lock_guard<std::mutex> lock(logMutex());
  return static_cast<int>(std::count_if(m_vecLines.begin(), m_vecLines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(logMutex());
  m_vecLines.clear();
}

}  // namespace eng
