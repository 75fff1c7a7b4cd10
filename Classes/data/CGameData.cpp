/*
 * Holds the player's local save in memory: remembered accounts, a pending account change, battle
 * records, the last arena time and the download folder. The first access reads the file,
 * unscrambles it, takes over the members of the expected type, settles the download folder and
 * hands that folder to the file utilities. Setters change memory and mark the data dirty; only
 * save writes it out, through a temporary file that replaces the old one. The two paths are
 * guarded by a mutex, while the other fields have no lock.
 */
#include "CGameData.h"

#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CLifetime.h"
#include "CTools.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

CGameData* CGameData::s_pInstance = nullptr;

namespace {

// Values outside 32 bits are clamped, so "3000000000" gives 2147483647; text that does not start
// with a number gives 0.
int32_t toInt32(const std::string& text) {
  const long long v = strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string stringMember(const Json::Value& obj, const char* key) {
  const Json::Value& v = obj[key];
  // A missing key reads as a null value, which is not a string, so it gives an empty text as well.
  return v.isString() ? v.asString() : std::string();
}

bool writeAll(FILE* f, const std::string& bytes) {
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  // fflush hands the buffered bytes to the system and fsync waits until they are on the disk; both
  // must succeed before save renames the file.
  return fflush(f) == 0 && fsync(fileno(f)) == 0;
}

}  // namespace

CGameData* CGameData::sharedGameData() {
  if (s_pInstance == nullptr) {
    CLifetime::registerPurge(CLifetime::GAME_DATA, &CGameData::purgeSharedGameData);
    s_pInstance = new CGameData();
    // The pointer is set before loading, so a call to sharedGameData during the load gets this
    // same object and does not start another.
    s_pInstance->load();
  }
  return s_pInstance;
}

void CGameData::purgeSharedGameData() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CGameData::CGameData() = default;

CGameData::~CGameData() {
  for (_UserInfo* info : userInfoList) delete info;
}

std::string CGameData::filePath() const { return eng::FileUtils::get()->writablePath() + FILE_NAME; }

// Reads and unscrambles the save; false when there is no readable file.
bool CGameData::readSaveText(std::string* text) const {
  FILE* f = fopen(filePath().c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? ftell(f) : -1;
  ok = ok && size >= 0 && fseek(f, 0, SEEK_SET) == 0;
  if (ok && size > MAX_FILE_SIZE) {
    eng::log("CGameData::load  save file too large (%ld bytes), ignored", size);
    // The empty text then fails to parse, and applyMembers empties the file.
    text->clear();  // treated as a file that does not parse
  } else if (ok) {
    text->assign(static_cast<size_t>(size), '\0');
    ok = size == 0 || fread(&(*text)[0], 1, text->size(), f) == text->size();
  }
  fclose(f);
  if (!ok) text->clear();
  // XOR with the same key undoes itself, so this call reverses the one in save.
  CTools::xorBytes(text->empty() ? nullptr : &(*text)[0], static_cast<int>(text->size()), XOR_KEY);
  return true;
}

void CGameData::applyMembers(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  bool parsed = false;
  // The JSON library may throw on some input, such as nesting that is too deep; that counts as a
  // text that does not parse.
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
  } catch (const std::exception& e) {
    errors = e.what();
  }
  if (!parsed) {
    eng::log("CGameData::load  save file does not parse, emptied");
    // Opening with "wb+" cuts the file to zero bytes; the members keep their initial values.
    if (FILE* f = fopen(filePath().c_str(), "wb+")) fclose(f);
    return;
  }
  // A missing member reads as null and fails the type check, so each field below keeps its initial
  // value unless the save holds the right type.
  const Json::Value& path = root[KEY_RESPATH];
  if (path.isString()) resPath = path.asString();
  const Json::Value& dataRoot = root[KEY_DATAROOTPATH];
  if (dataRoot.isString()) dataRootPath = dataRoot.asString();
  const Json::Value& sec = root[KEY_LASTTIME_SEC];
  if (sec.isString()) lastArenaBattleTime.sec = toInt32(sec.asString());
  const Json::Value& usec = root[KEY_LASTTIME_USEC];
  if (usec.isString()) lastArenaBattleTime.usec = toInt32(usec.asString());
  const Json::Value& pid = root[KEY_PLAYERID];
  if (pid.isInt64()) playerId = pid.asInt64();
  const Json::Value& accounts = root[KEY_USERINFO];
  if (accounts.isArray()) {
    for (const Json::Value& a : accounts) {
      // The file lists the most recent account first, so the limit drops the oldest ones.
      if (static_cast<int>(userInfoList.size()) >= MAX_USER_INFO) break;
      if (!a.isObject()) continue;
      userInfoList.push_back(new _UserInfo{stringMember(a, KEY_USERINFO_USERNAME), stringMember(a, KEY_USERINFO_USERPWD)});
    }
  }
  const Json::Value& change = root[KEY_PENDING_CHANGE];
  if (change.isObject()) {
    _AccountChange read{stringMember(change, KEY_PENDING_ACCOUNT), stringMember(change, KEY_USERINFO_USERNAME),
                        stringMember(change, KEY_USERINFO_USERPWD)};
    // A change counts only with all three texts present; a partial one is dropped.
    if (!read.account.empty() && !read.userName.empty() && !read.userPwd.empty()) pendingChange = read;
  }
  const Json::Value& records = root[KEY_NPCBATTLERECORD];
  if (records.isString()) {
    // "12|3,15|1," gives grade 3 for NPC 12 and grade 1 for NPC 15. Pieces without both parts are
    // skipped, and emplace keeps the first record of a repeated NPC.
    for (const std::string& piece : CTools::split(records.asString(), ",")) {
      const std::vector<std::string> parts = CTools::split(piece, "|");
      if (parts.size() < 2) continue;
      npcBattleRecords.emplace(atoi(parts[0].c_str()), atoi(parts[1].c_str()));
    }
  }
}

void CGameData::load() {
  std::string text;
  if (readSaveText(&text)) applyMembers(text);
  // Must follow applyMembers, as it judges the stored folder, and precede setDownloadPath, which
  // needs the settled one.
  keepOrRebuildResourceFolder();
  eng::FileUtils::get()->setDownloadPath(getResPath());
}

namespace {

std::string withResFolder(std::string folder) {
  // "/data" and "/data/" lead to the same result, which matters because the folders are later
  // compared as plain text.
  if (!folder.empty() && folder.back() != '/') folder += "/";
  return folder + CGameData::RES_FOLDER;
}

// The folder as an absolute path, so that the file utilities never take it for a resource name.
std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  // With the working directory "/home/app", "./files/" becomes "/home/app/files/". If the
  // directory cannot be read, the path is returned unchanged.
  return std::string(cwd) + "/" + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

}  // namespace

// The stored download folder is kept only when it is one the client derives itself and exists;
// anything else the save names (any folder, or one without its final slash) is rebuilt.
void CGameData::keepOrRebuildResourceFolder() {
  // getResPath takes the mutex itself, so it is called outside the locked block below; std::mutex
  // must not be locked twice by one thread.
  const std::string stored = getResPath();
  const bool exists = !stored.empty() && access(stored.c_str(), F_OK) == 0;
  // The usual case is settled here, without calling into Java for the storage card.
  if (exists && stored == withResFolder(absolutePath(eng::FileUtils::get()->writablePath()))) return;
  std::string dataRoot;
  const std::string derived = derivedResourceFolder(&dataRoot);
  if (exists && stored == derived) return;
  // An empty stored path, as on a first start, is replaced without a log line.
  if (!stored.empty() && stored != derived) {
    eng::log("CGameData::load  download folder %s is not the client's own, rebuilt as %s", stored.c_str(),
             derived.c_str());
  }
  {
    std::lock_guard<std::mutex> lock(m_mutexPaths);
    resPath = derived;
    dataRootPath = dataRoot;
  }
  // The next save writes the new folder, even if nothing else changes.
  dirty = true;
}

std::string CGameData::derivedResourceFolder(std::string* dataRootOut) const {
  std::string res = absolutePath(eng::FileUtils::get()->writablePath());
  std::string dataRoot;
  bool hasCard = false;
  std::string cardPath;
  // A usable storage card takes precedence over the writable path and then also becomes the data
  // root; with a writable path and no card the data root stays empty.
  if (CTools::callJavaBool("checkSdCard", &hasCard) && hasCard && CTools::callJavaString("getSdCardPath", &cardPath)) {
    if (!cardPath.empty() && access(cardPath.c_str(), F_OK) == 0) {
      res = cardPath;
      dataRoot = cardPath;
    } else {
      eng::log("CGameData::load  storage card path unusable, not taken");
    }
  }
  std::string hostDataPath;
  if (res.empty() && CTools::callJavaString("getDataPath", &hostDataPath)) dataRoot = hostDataPath;
  *dataRootOut = dataRoot;
  return withResFolder(res);
}

std::string CGameData::buildSaveText() const {
  Json::Value root(Json::objectValue);
  {
    std::lock_guard<std::mutex> lock(m_mutexPaths);
    root[KEY_RESPATH] = resPath;
    root[KEY_DATAROOTPATH] = dataRootPath;
  }
  for (const _UserInfo* info : userInfoList) {
    Json::Value a(Json::objectValue);
    a[KEY_USERINFO_USERNAME] = info->userName;
    a[KEY_USERINFO_USERPWD] = info->userPwd;
    root[KEY_USERINFO].append(a);
  }
  std::string records;
  // Each record ends with a comma, the last one too: NPC 12 with grade 3 is written as "12|3,".
  for (const auto& [npc, grade] : npcBattleRecords) records += std::to_string(npc) + "|" + std::to_string(grade) + ",";
  root[KEY_NPCBATTLERECORD] = records;
  root[KEY_LASTTIME_SEC] = std::to_string(lastArenaBattleTime.sec);
  root[KEY_LASTTIME_USEC] = std::to_string(lastArenaBattleTime.usec);
  root[KEY_PLAYERID] = Json::Int64(playerId);
  // Left out when there is none, so the next load finds no object and keeps pendingChange empty.
  if (pendingChange) {
    Json::Value change(Json::objectValue);
    change[KEY_PENDING_ACCOUNT] = pendingChange->account;
    change[KEY_USERINFO_USERNAME] = pendingChange->userName;
    change[KEY_USERINFO_USERPWD] = pendingChange->userPwd;
    root[KEY_PENDING_CHANGE] = change;
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // Texts are written byte for byte, so that a name that is not UTF-8 reads back unchanged.
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root);
}

bool CGameData::save() {
  if (!dirty) return true;
  std::string bytes = buildSaveText();
  // The text holds at least an object's braces, so the first byte exists.
  CTools::xorBytes(&bytes[0], static_cast<int>(bytes.size()), XOR_KEY);
  const std::string path = filePath();
  // The new save is written beside the old one and renamed over it only when complete, so a failed
  // write leaves the previous save in place.
  const std::string temp = path + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  bool ok = f != nullptr && writeAll(f, bytes);
  // Closing can report a write error too, and it must come before the rename.
  if (f != nullptr && fclose(f) != 0) ok = false;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    eng::log("CGameData::save  cannot write %s (%s)", path.c_str(), strerror(errno));
    unlink(temp.c_str());
    // The dirty flag stays set, so the next save tries again.
    return false;
  }
  // The rename only lasts once its folder is on the disk too.
  if (!CTools::syncFolderOf(path)) eng::log("CGameData::save  cannot flush the folder of %s", path.c_str());
  dirty = false;
  return true;
}

_UserInfo* CGameData::getUserInfo(int index) {
  if (index < 0 || index >= getUserInfoSize()) return nullptr;
  auto it = userInfoList.begin();
  // The container is walked to the position; index 0 is the account used last.
  std::advance(it, index);
  return *it;
}

void CGameData::setUserInfo(const char* name, const char* pwdDigest) {
  if (name == nullptr || pwdDigest == nullptr) return;
  // The same account again changes nothing, which spares a write.
  if (!userInfoList.empty() && userInfoList.front()->userName == name && userInfoList.front()->userPwd == pwdDigest) return;
  // Copied before an old entry is deleted, so the arguments may point into that entry.
  auto* entry = new _UserInfo{name, pwdDigest};
  for (auto it = userInfoList.begin(); it != userInfoList.end(); ++it) {
    if ((*it)->userName == name) {
      delete *it;
      userInfoList.erase(it);
      // A known name moves to the front with its new digest, so the list does not grow and the
      // limit need not be checked.
      userInfoList.push_front(entry);
      dirty = true;
      return;
    }
  }
  // Makes room for one more by dropping the accounts unused for longest, from the back.
  while (static_cast<int>(userInfoList.size()) >= MAX_USER_INFO) {
    delete userInfoList.back();
    userInfoList.pop_back();
  }
  userInfoList.push_front(entry);
  dirty = true;
}

bool CGameData::modifyUserAccount(int index, const char* name) {
  _UserInfo* info = getUserInfo(index);
  if (info == nullptr || name == nullptr) return false;
  // Other entries with this name are not looked for here; renameUserInfo does that.
  info->userName = name;
  dirty = true;
  return true;
}

bool CGameData::modifyUserPass(int index, const char* pwdDigest) {
  _UserInfo* info = getUserInfo(index);
  if (info == nullptr || pwdDigest == nullptr) return false;
  info->userPwd = pwdDigest;
  dirty = true;
  return true;
}

bool CGameData::renameUserInfo(const std::string& from, const std::string& to) {
  // Nothing to change; the result still tells whether the account is remembered.
  if (from == to) return getUserInfoIndex(from) >= 0;
  // The other name is remembered once only: an older entry of it goes.
  for (auto it = userInfoList.begin(); it != userInfoList.end(); ++it) {
    // The entry of the new name goes only if the old name exists, so a failed rename loses
    // nothing. With A, B, C, renaming A to C leaves C, B, where C has A's digest.
    if ((*it)->userName != to || getUserInfoIndex(from) < 0) continue;
    delete *it;
    userInfoList.erase(it);
    // The erased iterator must not be advanced, so the loop ends here.
    break;
  }
  for (_UserInfo* info : userInfoList) {
    if (info->userName != from) continue;
    info->userName = to;
    dirty = true;
    return true;
  }
  return false;
}

int CGameData::getUserInfoIndex(const std::string& name) const {
  int index = 0;
  for (const _UserInfo* info : userInfoList) {
    if (info->userName == name) return index;
    ++index;
  }
  return -1;
}

void CGameData::setPendingChange(const std::string& name, const std::string& pwdDigest) {
  const _UserInfo* last = getUserInfo(0);
  // A change needs a last used account to apply to, and one that equals that account's present
  // data is no change; either case also drops an earlier pending one.
  if (!last || name.empty() || pwdDigest.empty() || (name == last->userName && pwdDigest == last->userPwd)) {
    clearPendingChange();
    return;
  }
  // The present name is stored along with the new data, so the change can be matched to its
  // account even after the list order changes.
  pendingChange = _AccountChange{last->userName, name, pwdDigest};
  dirty = true;
}

void CGameData::clearPendingChange() {
  if (!pendingChange) return;
  pendingChange.reset();
  dirty = true;
}

std::string CGameData::getResPath() const {
  std::lock_guard<std::mutex> lock(m_mutexPaths);
  // The copy is made while the lock is held, so the caller's text is unaffected by later changes.
  return resPath;
}

std::string CGameData::getDataRootPath() const {
  std::lock_guard<std::mutex> lock(m_mutexPaths);
  return dataRootPath;
}

void CGameData::setResPath(const char* path) {
  if (path == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_mutexPaths);
    resPath = path;
  }
  // Only the stored value changes; the file utilities keep the download path that load gave them.
  dirty = true;
}

void CGameData::setLastArenaBattleTime(const eng::TimeVal* time) {
  if (time == nullptr) return;
  lastArenaBattleTime.sec = time->sec;
  lastArenaBattleTime.usec = time->usec;
  dirty = true;
}

int CGameData::getNpcBattleRecord(int npcId) const {
  auto it = npcBattleRecords.find(npcId);
  // 0 stands both for an NPC without a record and for a recorded grade of 0.
  return it == npcBattleRecords.end() ? 0 : it->second;
}

void CGameData::setNpcBattleRecord(int npcId, int grade) {
  auto it = npcBattleRecords.find(npcId);
  // An unchanged grade does not cause a write. A different one replaces the old, even when it is
  // lower.
  if (it != npcBattleRecords.end() && it->second == grade) return;
  npcBattleRecords[npcId] = grade;
  dirty = true;
}
