/*
 * Drives a game from a text script: run parses the options, builds a Session around a test
 * harness, and feeds it lines from LineReader until an Outcome other than Continue ends the loop.
 * Commands that need game time go through Session::frame, which paces the clock, carries out a
 * pending stop and prints screen changes. Stop requests, from signals or code, share the s_bStop
 * flag and a pipe that wakes the reader. The last Outcome, together with failures noted in
 * interactive mode, becomes the exit status.
 */
#include "Runner.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "RunnerSession.h"
#include "Touchable.h"
#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Scene.h"

namespace eng {
namespace runner {
namespace {

std::atomic<bool> s_bStop{false};
// Polled beside the script's descriptor, so that a stop also ends a wait for input.
int s_aStopPipe[2] = {-1, -1};

// requestStop just stores an atomic and writes to a pipe, which a signal handler may do. Anything
// added there must keep to such calls.
void onSignal(int) { requestStop(); }

void installSignals() {
  // The pipe is made once and kept for later runs in the same process. O_NONBLOCK matters at both
  // ends: the draining loop below ends when the pipe is empty, and a handler cannot hang on a full
  // one.
  if (s_aStopPipe[0] < 0 && pipe2(s_aStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) s_aStopPipe[0] = s_aStopPipe[1] = -1;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = &onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Forget the stop requests of an earlier run.
  char buf[64];
  while (s_aStopPipe[0] >= 0 && read(s_aStopPipe[0], buf, sizeof buf) > 0) continue;
}

void restoreSignals() {
  // After the run the two signals end the process again instead of setting a flag that nobody
  // reads.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

// Splits at runs of spaces and tabs.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Trailing blanks leave start equal to i, and then no empty word is added.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// One option: its name, the value it takes (none: a switch), what --help says of it, and how it
// is applied.
struct OptionRule {
  const char* name;
  const char* value;
  const char* help;
  bool (*apply)(const std::string& value, Options* o);
};

// parseOptions looks options up here and usage prints the same table, so a new row is enough for
// both. apply returns false to refuse a value; the switches return the true they have just stored.
const OptionRule kOptionRules[] = {
    {"--script", "FILE", "the commands, one a line (default: standard input)",
     [](const std::string& v, Options* o) { o->script = v; return !v.empty(); }},
    {"--resources", "DIR", "the packaged resources (default: Resources/)",
     [](const std::string& v, Options* o) { o->resources = v; return !v.empty(); }},
    {"--writable", "DIR", "the game's writable folder (default: $ENG_WRITABLE, else writable/)",
     [](const std::string& v, Options* o) { o->writable = v; return !v.empty(); }},
    {"--frame", "WxH", "the frame size in pixels (default: 960x640)",
     [](const std::string& v, Options* o) {
       int w = 0, h = 0;
       char tail = 0;
       // The %c catches anything after the height: "960x640" converts two items and passes, while
       // "960x640p" converts three and is refused.
       if (sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
       o->frame = Size{static_cast<float>(w), static_cast<float>(h)};
       return true;
     }},
    {"--seed", "N", "the engine's random seed (default: 1)",
     [](const std::string& v, Options* o) {
       char* end = nullptr;
       o->seed = strtol(v.c_str(), &end, 10);
       // The end pointer must reach the end of the text, so "12a" is refused; a negative seed is
       // accepted.
       return !v.empty() && *end == '\0';
     }},
    {"--dt", "S", "with --virtual, frames of S seconds (default: 1/60)",
     [](const std::string& v, Options* o) {
       double d = 0;
       if (!parseNumber(v, &d) || d <= 0 || d > 1) return false;
       o->dt = static_cast<float>(d);
       return true;
     }},
    {"--virtual", nullptr, "frames as fast as possible on a virtual clock (default: real time)",
     [](const std::string&, Options* o) { return o->virtualClock = true; }},
    {"--log", nullptr, "print the engine's log records as \"log TEXT\"",
     [](const std::string&, Options* o) { return o->log = true; }},
    {"--echo", nullptr, "print each command as \"> LINE\" before it runs",
     [](const std::string&, Options* o) { return o->echo = true; }},
    {"--interactive", nullptr, "a failed command costs its line only; the status at the end says if any failed",
     [](const std::string&, Options* o) { return o->interactive = true; }},
    {"--roads", nullptr, "each include of the top script is a road: \"road FILE STATUS SECONDS\", then the peak memory",
     [](const std::string&, Options* o) { return o->roads = true; }},
    {"--with", "NAME", "NAME stands beside this game, for \"needs NAME\" (repeated for several)",
     [](const std::string& v, Options* o) {
       o->with.push_back(v);
       return !v.empty();
     }},
    {"--help", nullptr, "print these options and exit", [](const std::string&, Options* o) { return o->help = true; }},
};

std::string screenLine() { return "screen " + runningScreenName(); }

}  // namespace

std::string trim(const std::string& s) {
  // The carriage return is in the set so that scripts with Windows line ends work. Line feeds are
  // not, since LineReader has removed them.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

void requestStop() {
  // The flag is set before the pipe is written, so a reader woken by the byte finds it set.
  s_bStop.store(true);
  if (s_aStopPipe[1] >= 0) {
    char c = 's';
    // A failed write can be ignored: if the pipe is full it is readable already, and the flag
    // carries the request in any case.
    ssize_t ignored = write(s_aStopPipe[1], &c, 1);
    (void)ignored;
  }
}

bool parseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const OptionRule* rule = nullptr;
    // Options are applied as they are met, so after an error those before it are already in out.
    // When one is given twice the later value wins, except for --with, which collects.
    for (const OptionRule& r : kOptionRules) {
      if (args[i] == r.name) rule = &r;
    }
    if (!rule) {
      *error = "unknown option " + args[i] + " (--help lists the options)";
      return false;
    }
    std::string value;
    if (rule->value) {
      if (i + 1 >= args.size()) {
        *error = std::string(rule->name) + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, even if it begins with
      // "--".
      value = args[++i];
    }
    if (!rule->apply(value, out)) {
      *error = "bad value for " + std::string(rule->name) + ": " + value;
      return false;
    }
  }
  return true;
}

std::string usage() {
  std::string text =
      "usage: game_runner [options]\n"
      "Launches the game headless and runs one command a line from the script (engine/README.md,\n"
      "\"The runner\", lists the commands). Exit status: 0 done, 1 a command failed, 2 a time-out.\n";
  for (const OptionRule& r : kOptionRules) {
    std::string head = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : std::string());
    // Pads the name to 20 columns so the help texts line up; a longer name would still get one
    // space. "  --dt S" has 8 characters and gets 12 spaces.
    head.resize(std::max<size_t>(head.size() + 1, 20), ' ');
    text += head + r.help + "\n";
  }
  return text;
}

bool parseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = strtod(text.c_str(), &end);
  // Accepts 0 to 1e9 with nothing after the number. Writing the test as !(v >= 0) also refuses
  // NaN, for which every comparison is false, and infinity fails the upper bound. On failure out
  // is left alone.
  if (errno != 0 || *end != '\0' || !(v >= 0) || v > 1e9) return false;
  *out = v;
  return true;
}

bool parsePoint(const std::string& text, Point* out) {
  // The first comma splits the text, so "10,20" is a point, but "1,2,3" fails because "2,3" is not
  // a number. Negative coordinates are allowed.
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  char* end = nullptr;
  std::string xs = text.substr(0, comma), ys = text.substr(comma + 1);
  float x = strtof(xs.c_str(), &end);
  if (xs.empty() || *end) return false;
  float y = strtof(ys.c_str(), &end);
  if (ys.empty() || *end) return false;
  *out = Point{x, y};
  return true;
}

// ---- reading the script ------------------------------------------------------------------------

LineReader::Status LineReader::next(std::string* line) {
  for (;;) {
    // Lines already in the buffer are handed out before the input or the stop flag is looked at,
    // since one read can bring in several.
    size_t nl = m_strBuffer.find('\n');
    if (nl != std::string::npos) {
      *line = m_strBuffer.substr(0, nl);
      m_strBuffer.erase(0, nl + 1);
      return Status::Line;
    }
    if (m_bEof) {
      // A last line without a line feed still counts; End comes on the call after it.
      if (m_strBuffer.empty()) return Status::End;
      line->swap(m_strBuffer);
      m_strBuffer.clear();
      return Status::Line;
    }
    if (s_bStop.load()) return Status::Stopped;
    pollfd fds[2] = {{m_iFd, POLLIN, 0}, {s_aStopPipe[0], POLLIN, 0}};
    // Without a stop pipe the script alone is polled. A signal then still interrupts the wait with
    // EINTR, and the next turn of the loop sees the flag.
    int ready = poll(fds, s_aStopPipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (s_bStop.load()) return Status::Stopped;
    char buf[4096];
    ssize_t n = read(m_iFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read error is handled like the end of the input: what is buffered is still delivered.
    if (n <= 0) {
      m_bEof = true;
      continue;
    }
    m_strBuffer.append(buf, static_cast<size_t>(n));
    if (m_strBuffer.size() > 1024 * 1024 && m_strBuffer.find('\n') == std::string::npos) {
      m_bEof = true;  // a line this long is no command; read no further
      m_strBuffer.clear();
    }
  }
}

// ---- the session ---------------------------------------------------------------------------------

Session::Session(const Options& options, std::ostream& out, SaveAndExit saveAndExit)
    : m_options(options), m_out(out), m_fnSaveAndExit(std::move(saveAndExit)) {
  test::HarnessOptions h;
  h.frameSize = options.frame;
  h.resources = options.resources;
  const char* envWritable = getenv("ENG_WRITABLE");
  // The option wins, then a non-empty ENG_WRITABLE, then the default folder.
  h.writable = !options.writable.empty() ? options.writable : (envWritable && *envWritable ? envWritable : "writable/");
  h.clock = options.virtualClock ? ClockMode::Virtual : ClockMode::Real;
  h.seed = options.seed;
  h.dt = options.dt;
  // This folder holds the game's own saves, which have to outlast the run, unlike a test's
  // temporary one.
  h.keepWritable = true;
  m_pHarness = std::make_unique<test::Harness>(h);
  // The harness's log capture keeps every record; the runner shows them only with --log.
  if (options.log) {
    // Each line of a record gets the prefix, so that every output line stays one of the runner's kinds.
    setLogSink([this](const std::string& record) {
      // A record "a\nb" is printed as "log a" and "log b"; the print after the loop takes the part
      // behind the last line break.
      size_t start = 0;
      for (size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
        print("log " + record.substr(start, end - start));
      }
      print("log " + record.substr(start));
    });
  } else {
    setLogSink([](const std::string&) {});
  }
  // This listener and the log sink above capture this, so the destructor has to replace them
  // before the session is gone.
  setMessageBoxListener([this](const MessageBoxRecord& box) { print("messagebox " + box.title + ": " + box.text); });
}

Session::~Session() {
  // The order matters. The listener goes first, then the log is silenced, so that what the harness
  // logs while it is torn down is not printed; the sink is cleared after that.
  setMessageBoxListener(nullptr);
  setLogSink([](const std::string&) {});  // nothing follows the last output line
  m_pHarness.reset();
  setLogSink(nullptr);
}

void Session::print(const std::string& line) {
  // Keeps lines whole when several threads print. The flush lets a program reading through a pipe
  // see each line at once.
  std::lock_guard<std::mutex> lock(m_outMutex);
  m_out << line << '\n';
  m_out.flush();
}

bool Session::stopRequested() const { return s_bStop.load(); }

bool Session::launch(Application& app) { return m_pHarness->launch(app); }

void Session::noteScreen() {
  std::string now = runningScreenName();
  // m_bScreenPrinted makes the first call print even if the screen's name is empty and so equals
  // the initial m_strLastScreen.
  if (m_bScreenPrinted && now == m_strLastScreen) return;
  m_bScreenPrinted = true;
  m_strLastScreen = now;
  print("screen " + now);
}

bool Session::frame() {
  // A stop is acted on once, at the start of a frame. The frame still runs, and later ones may
  // follow until the host or the director reports the end.
  if (s_bStop.load() && !m_bStopHandled) {
    m_bStopHandled = true;
    if (m_fnSaveAndExit) {
      m_fnSaveAndExit();
    } else {
      Director::get()->end();
    }
  }
  float dt = m_options.dt;
  if (!m_options.virtualClock) {
    using namespace std::chrono;
    double wanted = Director::get()->animationInterval();
    auto interval = duration<double>(wanted > 0 ? wanted : 1.0 / 60.0);
    // Waits until one interval after the previous frame began. When that moment has passed there
    // is no wait, so a slow frame is followed at once by the next.
    if (!m_bFirstFrame) std::this_thread::sleep_until(m_lastFrame + duration_cast<steady_clock::duration>(interval));
    auto now = steady_clock::now();
    // The first frame has nothing to measure from, so it takes the nominal interval.
    double measured = m_bFirstFrame ? interval.count() : duration<double>(now - m_lastFrame).count();
    // A long pause, such as a wait for the next script line, is cut to a tenth of a second: after
    // 3 s the game sees 0.1 s rather than one huge step.
    dt = static_cast<float>(measured > 0.1 ? 0.1 : measured);
    m_lastFrame = now;
  }
  m_bFirstFrame = false;
  m_pHarness->log().clear();  // the runner shows records through its sink; keep none
  bool alive = m_pHarness->host().stepFrame(dt) && !Director::get()->isEnded();
  if (alive) noteScreen();
  return alive;
}

Outcome Session::runFrames(long n) {
  for (long i = 0; i < n; ++i) {
    if (!frame()) return Outcome::Ended;
  }
  return Outcome::Continue;
}

double Session::elapsedSince(const std::chrono::steady_clock::time_point& start, int64_t startMicros) const {
  // Virtual time is the director's own count in microseconds, so time limits depend on frames run
  // and not on the machine's speed. Callers take both starting points because the clock in use is
  // chosen here.
  if (m_options.virtualClock) return static_cast<double>(Director::get()->totalMicros() - startMicros) / 1e6;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Outcome Session::runFor(double seconds) {
  auto start = std::chrono::steady_clock::now();
  int64_t startMicros = Director::get()->totalMicros();
  // Runs whole frames, so it can pass the wanted time by part of a frame; 0 seconds runs none.
  while (elapsedSince(start, startMicros) < seconds) {
    if (!frame()) return Outcome::Ended;
  }
  return Outcome::Continue;
}

Outcome Session::until(const std::function<bool()>& done, double seconds) {
  auto start = std::chrono::steady_clock::now();
  int64_t startMicros = Director::get()->totalMicros();
  for (;;) {
    // The condition is tested before the time limit. It is therefore checked at least once even
    // with 0 seconds, and a last frame that fulfils it counts as success.
    if (done()) return Outcome::Continue;
    if (elapsedSince(start, startMicros) >= seconds) return Outcome::Timeout;
    if (!frame()) return Outcome::Ended;
  }
}

Outcome Session::untilScreen(const std::string& name, double seconds) {
  Outcome o = until([&] { return runningScreenName() == name; }, seconds);
  if (o == Outcome::Timeout) print("timeout until-screen " + name + " (running: " + runningScreenName() + ")");
  return o;
}

Outcome Session::settle() {
  // A limit keeps a switch that never completes from hanging the script; after ten frames the
  // command goes on with the scene as it is.
  const int kMostFrames = 10;
  for (int i = 0; i < kMostFrames && test::sceneSwitchPending(); ++i) {
    if (!frame()) return Outcome::Ended;
  }
  return Outcome::Continue;
}

// "memory rss_kb=N heap_kb=N": the process's resident set and the bytes malloc hands out now.
static std::string memoryLine() {
  long rssKb = -1;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The field is in kB after a six-character name, and atol skips the blanks. If it cannot be
    // read, the line shows -1.
    if (line.compare(0, 6, "VmRSS:") == 0) rssKb = atol(line.c_str() + 6);
  }
  const struct mallinfo2 heap = mallinfo2();
  return "memory rss_kb=" + std::to_string(rssKb) + " heap_kb=" + std::to_string(heap.uordblks / 1024);
}

Outcome Session::fail(int n, const std::string& text) {
  // Returning the outcome lets a command report and leave in one statement.
  print("error " + std::to_string(n) + ": " + text);
  return Outcome::Failed;
}

Outcome Session::skip(const std::string& reason) {
  // Kept until afterTopLine takes it for the "skipped" line, as an Outcome has no room for a text.
  m_strSkipReason = reason;
  return Outcome::Skip;
}

std::string Session::takeSkipReason() {
  std::string reason;
  // The swap also empties the stored reason, so it cannot show up with a later skip.
  reason.swap(m_strSkipReason);
  return reason;
}

Outcome Session::stop() {
  s_bStop.store(true);
  // The save-and-exit path runs in the next frame; give the director a few seconds to end.
  Outcome o = runFor(5.0);
  // Quit means that the director was still running when the time was up; the run then finishes
  // without printing "ended".
  return o == Outcome::Ended || Director::get()->isEnded() ? Outcome::Ended : Outcome::Quit;
}

std::map<std::string, Session::Command>& Session::commands() {
  // Built on the first call and shared by all sessions, which is why each command gets its session
  // as an argument.
  static std::map<std::string, Command> table = [] {
    std::map<std::string, Command> t;
    t["wait"] = [](Session& s, const std::string&, const Args& a, int n) {
      double sec = 0;
      if (a.size() != 1 || !parseNumber(a[0], &sec)) return s.fail(n, "wait needs a number of seconds");
      return s.runFor(sec);
    };
    t["frames"] = [](Session& s, const std::string&, const Args& a, int n) {
      double count = 0;
      // The cast drops any fraction, so 1.5 differs from 1 and is refused. parseNumber's bound of
      // 1e9 keeps the cast in range.
      if (a.size() != 1 || !parseNumber(a[0], &count) || count != static_cast<long>(count)) {
        return s.fail(n, "frames needs a whole number");
      }
      return s.runFrames(static_cast<long>(count));
    };
    t["until-screen"] = [](Session& s, const std::string&, const Args& a, int n) {
      double sec = 10;
      if (a.empty() || a.size() > 2 || (a.size() == 2 && !parseNumber(a[1], &sec))) {
        return s.fail(n, "until-screen needs a screen name and an optional number of seconds");
      }
      return s.untilScreen(a[0], sec);
    };
    t["screen"] = [](Session& s, const std::string&, const Args&, int) {
      // Lets a pending scene switch finish first, so that the line names the screen the previous
      // command led to.
      Outcome o = s.settle();
      if (o == Outcome::Continue) s.print(screenLine());
      return o;
    };
    // A line of the script's own, printed once every command before it has run: what a test that
    // feeds the commands through a pipe waits for.
    t["mark"] = [](Session& s, const std::string& rest, const Args&, int n) {
      if (rest.empty()) return s.fail(n, "mark needs a text");
      s.print("mark " + rest);
      return Outcome::Continue;
    };
    t["background"] = [](Session& s, const std::string&, const Args&, int) {
      s.harness().host().enterBackground();
      return Outcome::Continue;
    };
    t["foreground"] = [](Session& s, const std::string&, const Args&, int) {
      s.harness().host().enterForeground();
      return Outcome::Continue;
    };
    t["memory"] = [](Session& s, const std::string&, const Args&, int) {
      // Settled first for the same reason: in the middle of a switch, the figures could include
      // both scenes.
      Outcome o = s.settle();
      if (o == Outcome::Continue) s.print(memoryLine());
      return o;
    };
    t["quit"] = [](Session&, const std::string&, const Args&, int) { return Outcome::Quit; };
    registerInputCommands(t);
    registerIncludeCommand(t);
    return t;
  }();
  return table;
}

namespace {
std::map<std::string, AppCommand>& appCommands() {
  // Created on first use, so addCommand also works from the constructors of static objects,
  // whatever their order.
  static std::map<std::string, AppCommand> s_mapCommands;
  return s_mapCommands;
}
}  // namespace

void addCommand(const std::string& name, AppCommand command) {
  // An empty function removes the name; otherwise a command of that name is replaced.
  if (command)
    appCommands()[name] = std::move(command);
  else
    appCommands().erase(name);
}

Outcome Session::execute(const std::string& rawLine, int n) {
  std::string line = trim(rawLine);
  if (line.empty() || line[0] == '#') return Outcome::Continue;
  if (m_options.echo) print("> " + line);
  size_t sp = line.find_first_of(" \t");
  // For "until-screen Main 5" the name is "until-screen", rest is "Main 5" and the words are
  // "Main" and "5". Without a blank sp is npos, and substr takes the whole line.
  std::string name = line.substr(0, sp);
  std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp + 1));
  auto it = commands().find(name);
  // The runner's own commands are looked up first, so an application command of the same name is
  // never reached.
  if (it != commands().end()) return it->second(*this, rest, splitWords(rest), n);
  auto own = appCommands().find(name);
  if (own == appCommands().end()) return fail(n, "unknown command " + name);
  // An application command reports success with an empty text and failure with the message to
  // print.
  const std::string error = own->second(rest);
  return error.empty() ? Outcome::Continue : fail(n, error);
}

// ---- entry points --------------------------------------------------------------------------------

namespace {

// What a line of the top script leaves: a skip passes over the rest of the script (in a session
// typed by hand only the line), and by hand a failed command costs its line only.
Outcome afterTopLine(Session& s, Outcome o, bool* anyFailed) {
  const bool byHand = s.options().interactive;
  if (o == Outcome::Skip) {
    const std::string what = byHand || s.options().script.empty() ? "the line" : s.options().script;
    s.print("skipped " + what + ": " + s.takeSkipReason());
    // Quit leads to exit status 0, so a skipped script counts as done and not as failed.
    return byHand ? Outcome::Continue : Outcome::Quit;
  }
  // A time-out is folded into anyFailed, so by hand it ends in status 1, not 2.
  if (byHand && (o == Outcome::Failed || o == Outcome::Timeout)) {
    *anyFailed = true;
    return Outcome::Continue;
  }
  return o;
}

std::string peakMemoryLine() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  char text[64];
  // Linux gives ru_maxrss in kilobytes, so 51200 is printed as 50.0 MB.
  snprintf(text, sizeof text, "peak memory %.1f MB", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return text;
}

}  // namespace

int run(const std::vector<std::string>& args, Application& app, std::ostream& out, SaveAndExit saveAndExit) {
  Options options;
  std::string error;
  if (!parseOptions(args, &options, &error)) {
    // Line numbers start at 1, so "error 0" marks a failure before any line was read.
    out << "error 0: " << error << '\n';
    return 1;
  }
  if (options.help) {
    out << usage();
    return 0;
  }
  // Descriptor 0 is standard input. The close at the end skips it, because the runner did not open
  // it.
  int fd = 0;
  if (!options.script.empty()) {
    fd = open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      out << "error 0: cannot read the script " << options.script << '\n';
      return 1;
    }
  }
  // Cleared before the handlers are installed, so a signal that arrives straight after is not
  // lost.
  s_bStop.store(false);
  installSignals();
  int status = 0;
  {
    // The block destroys the session, and with it the game, while the signal handlers are still in
    // place and before the script is closed.
    Session session(options, out, std::move(saveAndExit));
    session.launch(app);
    LineReader reader(fd);
    std::string line;
    int n = 0;
    Outcome o = Outcome::Continue;
    bool anyFailed = false;
    while (o == Outcome::Continue) {
      LineReader::Status st = reader.next(&line);
      if (st == LineReader::Status::End) break;
      // Blank lines and remarks are counted too, so the number in an error is the line's place in
      // the script.
      o = st == LineReader::Status::Stopped ? session.stop() : session.execute(line, ++n);
      o = afterTopLine(session, o, &anyFailed);
      // Catches a stop that came during a command which ran no further frames to act on it.
      if (o == Outcome::Continue && session.stopRequested()) o = session.stop();
    }
    if (o == Outcome::Ended) session.print("ended");
    // Ended and Quit both give 0 unless an earlier line failed in interactive mode.
    status = o == Outcome::Failed ? 1 : o == Outcome::Timeout ? 2 : anyFailed ? 1 : 0;
    if (options.roads) session.print(peakMemoryLine());
  }
  restoreSignals();
  if (fd > 0) close(fd);
  return status;
}

int main(int argc, char** argv, Application& app, SaveAndExit saveAndExit) {
  // Leaves out the program's name, and copes with an argc of 0, where there is none to leave out.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run(args, app, std::cout, std::move(saveAndExit));
}

}  // namespace runner
}  // namespace eng
