// include FILE: the commands of another script, run one by one as if they stood in place of the
// line. FILE (the rest of the line) is named relative to the folder of the script that includes it (a top script read
// from standard input: the working folder). Scripts may include others, at most 8 deep; a failure
// inside names the include line as well.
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

Outcome include(Session& s, const std::string& file, const Session::Args&, int n) {
  if (file.empty()) return s.fail(n, "include needs a script file");
  std::vector<std::string>& folders = includeFolders();
  if (folders.size() >= kMaxDepth) return s.fail(n, "include nested more than 8 deep");
  const std::string& top = s.options().script;
  std::string base = !folders.empty() ? folders.back() : top.empty() ? "." : folderOf(top);
  std::string path = file[0] == '/' ? file : base + "/" + file;
  std::string text;
  if (!readScript(path, &text)) return s.fail(n, "cannot read the script " + path);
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
  return o;
}

}  // namespace

void registerIncludeCommand(std::map<std::string, Session::Command>& table) { table["include"] = &include; }

}  // namespace runner
}  // namespace eng
