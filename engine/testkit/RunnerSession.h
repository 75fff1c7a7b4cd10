#pragma once
// The runner's internals: its options, the script reader and the session that runs the frames
// and the commands.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Harness.h"
#include "Runner.h"
#include "eng/Geometry.h"

namespace eng {
namespace runner {

struct Options {
  std::string script;  // empty: standard input
  std::string resources = "Resources/";
  std::string writable;  // empty: $ENG_WRITABLE, else "writable/"
  Size frame{960, 640};
  long seed = 1;
  bool virtualClock = false;
  float dt = 1.0f / 60.0f;
  bool log = false;
  bool echo = false;
  // A failed command does not end the run: the next line is read, and the exit status says at the
  // end whether any failed.
  bool interactive = false;
  // Each include of the top script is a road: "road FILE STATUS SECONDS" as it ends, and the
  // process's peak memory at the end.
  bool roads = false;
  std::vector<std::string> with;  // what stands beside this game, for "needs NAME"
  bool help = false;              // print the options and run nothing
};

// Parses the options; false with a message for a bad one.
bool parseOptions(const std::vector<std::string>& args, Options* out, std::string* error);
// What --help prints: one line per option.
std::string usage();

// Reads script lines from a file descriptor; a stop request interrupts the wait.
class LineReader {
public:
  enum class Status { Line, End, Stopped };
  explicit LineReader(int fd) : m_iFd(fd) {}
  Status next(std::string* line);

private:
  int m_iFd;
  std::string m_strBuffer;
  bool m_bEof = false;
};

// How a command ended.
// Skip: the rest of the script being read is passed over (a "needs" that is not met).
enum class Outcome { Continue, Quit, Ended, Failed, Timeout, Skip };

class Session {
public:
  using Args = std::vector<std::string>;
  // A command: the text after its name, that text split at spaces, and its line number.
  using Command = std::function<Outcome(Session&, const std::string& rest, const Args& args, int n)>;

  Session(const Options& options, std::ostream& out, SaveAndExit saveAndExit);
  ~Session();

  bool launch(Application& app);
  // Runs one script line (number n, counted from 1).
  Outcome execute(const std::string& line, int n);
  // The stop request of a signal: the save-and-exit path, then frames until the director ends.
  Outcome stop();
  // Prints an output line, or a block of lines as one (thread-safe: message boxes and log records
  // may come from workers, and never land inside a block).
  void print(const std::string& line);
  bool stopRequested() const;

  // For the commands.
  const Options& options() const { return m_options; }
  test::Harness& harness() { return *m_pHarness; }
  bool frame();  // one frame; false once the director has ended
  Outcome runFrames(long n);
  Outcome runFor(double seconds);
  // Frames until done() holds, checked before each frame; Timeout after `seconds`.
  Outcome until(const std::function<bool()>& done, double seconds);
  Outcome untilScreen(const std::string& name, double seconds);
  // Frames (a few at most) until no scene switch is pending, so that a command reads the screen
  // the next frame shows rather than the one leaving.
  Outcome settle();
  // Prints "error N: text".
  Outcome fail(int n, const std::string& text);
  // Skips the rest of the script being read, for the reason given.
  Outcome skip(const std::string& reason);
  // The reason of the last skip, taken once by whoever reads the script.
  std::string takeSkipReason();
  // What "keep NAME QUERY" kept under its name, for a later "expect QUERY as NAME".
  std::map<std::string, std::string>& kept() { return m_mapKept; }

private:
  double elapsedSince(const std::chrono::steady_clock::time_point& start, int64_t startMicros) const;
  void noteScreen();
  static std::map<std::string, Command>& commands();

  Options m_options;
  std::ostream& m_out;
  std::mutex m_outMutex;
  SaveAndExit m_fnSaveAndExit;
  std::unique_ptr<test::Harness> m_pHarness;
  std::string m_strLastScreen;
  std::string m_strSkipReason;
  std::map<std::string, std::string> m_mapKept;
  bool m_bScreenPrinted = false;
  bool m_bStopHandled = false;
  std::chrono::steady_clock::time_point m_lastFrame;
  bool m_bFirstFrame = true;
};

// The input commands (tap, type, drag, back, dump, buttons, until), kept in their own source file.
void registerInputCommands(std::map<std::string, Session::Command>& table);
// include FILE and needs NAME (RunnerInclude.cpp).
void registerIncludeCommand(std::map<std::string, Session::Command>& table);
// The words that name how a command ended, for the road lines.
const char* outcomeWord(Outcome o);

// The text without the spaces, tabs and carriage returns at either end.
std::string trim(const std::string& s);
// A number of seconds or frames (0 to 1e9); false when it does not parse.
bool parseNumber(const std::string& text, double* out);
// "1,2" -> a point; false when it does not parse.
bool parsePoint(const std::string& text, Point* out);

}  // namespace runner
}  // namespace eng
