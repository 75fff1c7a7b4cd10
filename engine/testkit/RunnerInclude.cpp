// include FILE: the commands of another script, run one by one as if they stood in place of the
// line. FILE (the rest of the line) is named relative to the folder of the script that includes it (a top script read
// from standard input: the working folder). Scripts may include others, at most 8 deep; a failure
// inside names the include line as well. With --roads each include of the top script is a road,
// and its line "road FILE STATUS SECONDS" comes as it ends.
//
// needs NAME...: the rest of the script is skipped, with one line saying why, unless the runner
// was told that NAME stands beside this game (--with NAME), such as a second player whose
// messages the script waits for.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "RunnerSession.h"

namespace eng {
namespace runner {
namespace {

constexpr size_t kMaxDepth = 8;
constexpr std::streamoff kMaxScriptBytes = 1 << 20;

// The folders of the scripts being included, innermost last.
std::vector<std::string>& includeFolders() {
  static std::vector<std::string> s_vecFolders;
  return s_vecFolders;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool readScript(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxScriptBytes) return false;
  in.seekg(0);
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string roadLine(const std::string& file, Outcome o, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char text[32];
  snprintf(text, sizeof text, " %.1f", seconds);
  return "road " + file + " " + outcomeWord(o) + text;
}

Outcome include(Session& s, const std::string& file, const Session::Args&, int n) {
  if (file.empty()) return s.fail(n, "include needs a script file");
  std::vector<std::string>& folders = includeFolders();
  if (folders.size() >= kMaxDepth) return s.fail(n, "include nested more than 8 deep");
  const std::string& top = s.options().script;
  std::string base = !folders.empty() ? folders.back() : top.empty() ? "." : folderOf(top);
  std::string path = file[0] == '/' ? file : base + "/" + file;
  std::string text;
  if (!readScript(path, &text)) return s.fail(n, "cannot read the script " + path);
  const bool road = folders.empty() && s.options().roads;
  const auto start = std::chrono::steady_clock::now();
  folders.push_back(folderOf(path));
  std::istringstream lines(text);
  std::string line;
  Outcome o = Outcome::Continue;
  for (int number = 1; o == Outcome::Continue && std::getline(lines, line); ++number) {
    o = s.execute(line, number);
    if (o == Outcome::Continue && s.stopRequested()) o = s.stop();
  }
  folders.pop_back();
  if (o == Outcome::Failed || o == Outcome::Timeout) s.print("error " + std::to_string(n) + ": in include " + file);
  if (o == Outcome::Skip) s.print("skipped " + file + ": " + s.takeSkipReason());
  if (road) s.print(roadLine(file, o, start));
  return o == Outcome::Skip ? Outcome::Continue : o;
}

Outcome needs(Session& s, const std::string&, const Session::Args& names, int n) {
  if (names.empty()) return s.fail(n, "needs names what the script needs");
  const std::vector<std::string>& with = s.options().with;
  for (const std::string& name : names)
    if (std::find(with.begin(), with.end(), name) == with.end())
      return s.skip("needs " + name + ", which is not beside this game (the runner's --with " + name + ")");
  return Outcome::Continue;
}

const struct {
  Outcome outcome;
  const char* word;
} kOutcomeWords[] = {{Outcome::Continue, "ok"},        {Outcome::Quit, "quit"},       {Outcome::Ended, "ended"},
                     {Outcome::Failed, "failed"},      {Outcome::Timeout, "timeout"}, {Outcome::Skip, "skipped"}};

}  // namespace

const char* outcomeWord(Outcome o) {
  for (const auto& entry : kOutcomeWords)
    if (entry.outcome == o) return entry.word;
  return "?";
}

void registerIncludeCommand(std::map<std::string, Session::Command>& table) {
  table["include"] = &include;
  table["needs"] = &needs;
}

}  // namespace runner
}  // namespace eng
