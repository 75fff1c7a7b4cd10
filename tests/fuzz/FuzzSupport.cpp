/*
 * Silences the engine, hands out a scratch folder and fills the shared CConfig for the harnesses.
 * The functions keep their state in function-local statics, so one-time work happens on first use
 * and lasts for the whole process, across many inputs. Both file writers build their paths on
 * folder(), so the first write also creates the folder.
 */
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "CConfig.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace fuzzsupport {

void quiet() {
  // The sink is installed on the first call only, while the notice below is switched off on every
  // call.
  static const bool s_bSilenced = [] {
    eng::setLogSink([](const std::string&) {});
    return true;
  }();
  (void)s_bSilenced;
  eng::FileUtils::get()->setNotifyMissingFiles(false);  // an engine reset turns it back on
}

const std::string& folder() {
  static const std::string s_strFolder = [] {
    char pattern[] = "/tmp/game-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    std::string path = made ? std::string(made) + "/" : std::string("/tmp/");
    // Static because a lambda passed to atexit cannot capture; it stays empty when mkdtemp fails,
    // so the shared /tmp/ fallback is never deleted.
    static const std::string s_strMade = made ? path : std::string();
    std::atexit([] {
      std::error_code ec;
      if (!s_strMade.empty()) std::filesystem::remove_all(s_strMade, ec);
    });
    return path;
  }();
  return s_strFolder;
}

std::string writeFile(const std::string& relative, const uint8_t* data, size_t size) {
  const std::string path = folder() + relative;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void writeFileOnce(const std::string& relative, const std::string& text) {
  static std::set<std::string> s_setWritten;
  // Only the name is compared: a second call with other text leaves the first content.
  if (!s_setWritten.insert(relative).second) return;
  writeFile(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void loadGameTables(bool again) {
  static bool s_bLoaded = false;
  if (s_bLoaded && !again) return;
  s_bLoaded = true;
  CConfig* config = CConfig::sharedConfig();
  const std::string dir = std::string(FUZZ_RESOURCES_DIR) + "/config/";
  config->loadStringCfg((dir + "string.csv").c_str(), 0);
  for (const CConfig::TableFile& table : CConfig::tableFiles()) (config->*table.load)((dir + table.file).c_str());
}

}  // namespace fuzzsupport
