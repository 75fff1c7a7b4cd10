/*
 * Keeps settings as one JSON object in memory, read from a file when get first builds the store.
 * Each setter goes through changed and flush and so rewrites the whole file at once; if that
 * fails, m_bUnsaved stays set and the next setter or flush tries again. The getters give back the
 * default when a key is absent or holds another type.
 */
#include "eng/UserDefaults.h"

#include <json/json.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {

UserDefaults* s_pDefaults = nullptr;
// Not cleared by destroy, so the hook is added once even when get builds the store again.
bool s_bHookAdded = false;

bool readSmallFile(const std::string& path, std::string* out, bool* tooLarge) {
  *tooLarge = false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    out->append(buf, n);
    // Checked after each block, so out may pass the limit by at most 4096 bytes. The result is
    // still true: the file exists, and tooLarge tells load to refuse it.
    if (static_cast<long>(out->size()) > UserDefaults::kMaxFileSize) {
      *tooLarge = true;
      break;
    }
  }
  fclose(f);
  return true;
}

}  // namespace

UserDefaults* UserDefaults::get() {
  if (!s_pDefaults) {
    s_pDefaults = new UserDefaults;
    if (!s_bHookAdded) {
      s_bHookAdded = true;
      addResetHook(&UserDefaults::destroy);
    }
  }
  return s_pDefaults;
}

void UserDefaults::destroy() {
  delete s_pDefaults;
  s_pDefaults = nullptr;
}

UserDefaults::UserDefaults() : m_pRoot(std::make_unique<Json::Value>(Json::objectValue)) {
  m_strPath = FileUtils::get()->writablePath() + kFileName;
  load();
}

UserDefaults::~UserDefaults() = default;

std::string UserDefaults::filePath() const { return m_strPath; }

void UserDefaults::load() {
  std::string text;
  bool tooLarge = false;
  if (!readSmallFile(m_strPath, &text, &tooLarge)) return;  // no store yet
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  bool parsed = !tooLarge && reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  // A root that is not an object is refused, since the members are looked up by name. The bad file
  // stays on disk until the next successful write replaces it.
  if (!parsed || !root.isObject()) {
    log("UserDefaults::load  %s is not a valid store, starting empty", m_strPath.c_str());
    return;
  }
  *m_pRoot = root;
}

bool UserDefaults::write() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  std::string text = Json::writeString(builder, *m_pRoot);
  // Written beside the store and renamed over it, so a failed write leaves the old file whole.
  std::string tmp = m_strPath + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose writes out what is still buffered and can fail too; it comes first in the && so that
  // the file is closed in either case.
  if (f) ok = (fclose(f) == 0) && ok;
  ok = ok && rename(tmp.c_str(), m_strPath.c_str()) == 0;
  if (!ok) {
    log("UserDefaults::flush  cannot write %s", m_strPath.c_str());
    remove(tmp.c_str());
  }
  return ok;
}

void UserDefaults::changed() {
  m_bUnsaved = true;
  flush();
}

bool UserDefaults::flush() {
  if (!m_bUnsaved) return true;
  if (write()) m_bUnsaved = false;
  return !m_bUnsaved;
}

bool UserDefaults::hasKey(const std::string& key) { return m_pRoot->isMember(key); }

bool UserDefaults::getBool(const std::string& key, bool def) {
  // find adds nothing for a missing key, where operator[] would insert a null.
  const Json::Value* v = m_pRoot->find(key.data(), key.data() + key.size());
  return v && v->isBool() ? v->asBool() : def;
}

int UserDefaults::getInt(const std::string& key, int def) {
  const Json::Value* v = m_pRoot->find(key.data(), key.data() + key.size());
  // A stored 3.5 is no int and gives def rather than 3.
  return v && v->isInt() ? v->asInt() : def;
}

float UserDefaults::getFloat(const std::string& key, float def) {
  const Json::Value* v = m_pRoot->find(key.data(), key.data() + key.size());
  return v && v->isNumeric() ? v->asFloat() : def;
}

std::string UserDefaults::getString(const std::string& key, const std::string& def) {
  const Json::Value* v = m_pRoot->find(key.data(), key.data() + key.size());
  return v && v->isString() ? v->asString() : def;
}

void UserDefaults::setBool(const std::string& key, bool value) {
  (*m_pRoot)[key] = value;
  changed();
}

void UserDefaults::setInt(const std::string& key, int value) {
  (*m_pRoot)[key] = value;
  changed();
}

void UserDefaults::setFloat(const std::string& key, float value) {
  (*m_pRoot)[key] = static_cast<double>(value);
  changed();
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
  (*m_pRoot)[key] = value;
  changed();
}

}  // namespace eng
