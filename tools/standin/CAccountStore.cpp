/*
 * Keeps the accounts in a list in memory and rewrites the whole JSON file after a change to it.
 * open() has to come first: it sets the file path and the hash iteration count that the later
 * calls use, then loads the list. Creating, updating and changing a login follow one pattern:
 * check the input, change the list, save, and undo the change when the save fails. Lookups walk
 * the list from the front and return pointers into it, which hold only until the list next grows
 * or is reloaded. Login tokens live in a separate map by user id that saving leaves out.
 */
#include "CAccountStore.h"

#include <json/json.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <memory>

#include "StateFiles.h"
#include "eng/Log.h"

namespace standin {
namespace {

constexpr int64_t kLargestUserId = 0x7fffffff;  // the client keeps user ids in 32 bits
constexpr size_t kMaxUsernameBytes = 64;
constexpr size_t kMaxPhoneBytes = 32;
constexpr size_t kMaxNickNameBytes = 64;

// The keys here must stay the same as those fromJson reads. The iteration count is stored with
// each hash, so a later change of the configured count leaves the record complete.
Json::Value toJson(const _Account& a) {
  Json::Value v(Json::objectValue);
  v["userId"] = Json::Int64(a.userId);
  v["username"] = a.username;
  v["generated"] = a.generated;
  v["phone"] = a.phone;
  v["salt"] = a.password.salt;
  v["hash"] = a.password.hash;
  v["iterations"] = a.password.iterations;
  v["nickName"] = a.nickName;
  v["roleCreated"] = a.roleCreated;
  v["starterCreature"] = a.starterCreature;
  v["enteredGame"] = a.enteredGame;
  return v;
}

// A field of the given kind, or the fallback when it is missing or of another kind.
// A phone number in printable ASCII (the file keeps its bytes as they were), or none.
bool plainPhone(const std::string& phone) {
  // An empty phone passes, since the loop then has nothing to refuse.
  if (phone.size() > kMaxPhoneBytes) return false;
  for (unsigned char c : phone) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// These three readers serve the optional fields: a missing key reads as JSON null, fails the type
// test and gives false, "" or 0, so an entry without the field still loads.
bool flag(const Json::Value& v, const char* key) { return v[key].isBool() && v[key].asBool(); }
std::string text(const Json::Value& v, const char* key) { return v[key].isString() ? v[key].asString() : ""; }
int number(const Json::Value& v, const char* key) { return v[key].isInt() ? v[key].asInt() : 0; }

// The fields tested first are required, and their types are checked before the conversions because
// JsonCpp throws on a value it cannot convert. On false the output may be partly filled, so the
// caller must drop it.
bool fromJson(const Json::Value& v, _Account* a) {
  if (!v.isObject() || !v["userId"].isInt64() || !v["username"].isString() || !v["salt"].isString() ||
      !v["hash"].isString() || !v["iterations"].isInt()) {
    return false;
  }
  a->userId = v["userId"].asInt64();
  a->username = v["username"].asString();
  a->generated = flag(v, "generated");
  a->phone = text(v, "phone");
  a->password.salt = v["salt"].asString();
  a->password.hash = v["hash"].asString();
  a->password.iterations = v["iterations"].asInt();
  a->nickName = text(v, "nickName");
  a->roleCreated = flag(v, "roleCreated");
  a->starterCreature = number(v, "starterCreature");
  a->enteredGame = flag(v, "enteredGame");
  return a->userId > 0 && a->userId <= kLargestUserId && CAccountStore::validUsername(a->username) &&
         plainPhone(a->phone) && a->nickName.size() <= kMaxNickNameBytes;
}

}  // namespace

bool CAccountStore::validUsername(const std::string& username) {
  if (username.empty() || username.size() > kMaxUsernameBytes) return false;
  for (unsigned char c : username) {
    // Refuses control characters, the space, DEL, the comma and every byte above ASCII: "ab"
    // passes, "a b" and "a,b" do not. The unsigned type makes a byte such as 0xC3 read as 195 and
    // not as a negative number.
    if (c <= 0x20 || c >= 0x7f || c == ',') return false;
  }
  return true;
}

bool CAccountStore::open(const std::string& folder, int hashIterations) {
  m_strFolder = folder;
  m_strFile = folder + "/accounts.json";
  m_iHashIterations = hashIterations;
  if (!makeFolder(folder)) {
    eng::log("CAccountStore::open  cannot use the folder %s", folder.c_str());
    return false;
  }
  return load();
}

bool CAccountStore::load() {
  m_vecAccounts.clear();
  std::string text;
  ReadResult read = readBounded(m_strFile, MAX_FILE_BYTES, &text);
  // A first start has no file; the list stays empty and the first save writes one.
  if (read == ReadResult::MISSING) return true;  // no accounts yet
  Json::Value root;
  // A failed or oversized read takes the same path below as text that does not parse.
  bool ok = read == ReadResult::OK;
  if (ok) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
    std::string errors;
    ok = parser->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject() &&
         root["accounts"].isArray();
  }
  if (!ok) {
    std::string aside = moveAside(m_strFile, "unreadable");
    eng::log("CAccountStore::load  %s is unreadable; kept as %s, starting without accounts", m_strFile.c_str(),
             aside.c_str());
    // If the file could not be moved aside, loading fails, because the next save would write over
    // it.
    return !aside.empty();
  }
  std::vector<_Account> accounts;
  for (Json::ArrayIndex i = 0; i < root["accounts"].size() && i < MAX_ACCOUNTS; ++i) {
    _Account a;
    if (fromJson(root["accounts"][i], &a)) {
      accounts.push_back(a);
    } else {
      eng::log("CAccountStore::load  skipping a malformed account, entry %u", i);
    }
  }
  m_vecAccounts = accounts;
  const Json::Value& next = root["nextUserId"];
  m_iNextUserId = next.isInt64() && next.asInt64() > 0 ? next.asInt64() : 10001;
  // The next id must lie above every loaded id, whatever the stored counter says: with nextUserId
  // 10005 and a largest id of 10007, it becomes 10008.
  for (const _Account& a : m_vecAccounts) {
    if (a.userId >= m_iNextUserId) m_iNextUserId = a.userId + 1;
  }
  return true;
}

bool CAccountStore::save() const {
  Json::Value root(Json::objectValue);
  root["format"] = 1;
  root["note"] = "accounts of the stand-in server; passwords are kept only as salted PBKDF2-SHA256 hashes";
  root["nextUserId"] = Json::Int64(m_iNextUserId);
  root["accounts"] = Json::Value(Json::arrayValue);
  for (const _Account& a : m_vecAccounts) root["accounts"].append(toJson(a));
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  return writeFiles({{m_strFile, Json::writeString(builder, root) + "\n"}});
}

CAccountStore::Result CAccountStore::create(const std::string& username, const std::string& passwordDigest,
                                            const std::string& phone, bool generated, _Account* created) {
  if (!validUsername(username) || !isMd5Hex(passwordDigest) || !plainPhone(phone)) {
    return Result::BAD_NAME;
  }
  if (usernameTaken(username)) return Result::EXISTS;
  // The last usable id is 2147483647; once it is given out the counter stands one higher and
  // create answers FULL.
  if (m_vecAccounts.size() >= MAX_ACCOUNTS || m_iNextUserId > kLargestUserId) return Result::FULL;
  _Account a;
  a.userId = m_iNextUserId;
  a.username = username;
  a.generated = generated;
  a.phone = phone;
  a.password = hashSecret(passwordDigest, m_iHashIterations);
  if (a.password.hash.empty()) return Result::FAILED;
  // save() writes the list and the counter as they stand in memory, so both change before it and
  // both go back if it fails. A failed create thus uses up no id.
  m_vecAccounts.push_back(a);
  ++m_iNextUserId;
  if (!save()) {
    m_vecAccounts.pop_back();
    --m_iNextUserId;
    return Result::FAILED;
  }
  if (created) *created = a;
  return Result::OK;
}

// Counts up from the next user id until a name is free: with 10001 next and prefix "p", it tries
// "p10001", then "p10002" if that is taken. The name is not reserved; it is held only once
// create() stores it.
std::string CAccountStore::freeGeneratedName(const std::string& prefix) const {
  for (int64_t n = m_iNextUserId;; ++n) {
    std::string name = prefix + std::to_string(static_cast<long long>(n));
    if (!usernameTaken(name)) return name;
  }
}

// Null covers both an unknown name and a wrong password, so the caller cannot tell them apart.
const _Account* CAccountStore::login(const std::string& username, const std::string& passwordDigest) const {
  for (const _Account& a : m_vecAccounts) {
    if (a.username == username) return verifySecret(passwordDigest, a.password) ? &a : nullptr;
  }
  return nullptr;
}

const _Account* CAccountStore::find(int64_t userId) const {
  for (const _Account& a : m_vecAccounts) {
    if (a.userId == userId) return &a;
  }
  return nullptr;
}

_Account* CAccountStore::findMutable(int64_t userId) {
  return const_cast<_Account*>(static_cast<const CAccountStore*>(this)->find(userId));
}

const _Account* CAccountStore::findByUsername(const std::string& username) const {
  for (const _Account& a : m_vecAccounts) {
    if (a.username == username) return &a;
  }
  return nullptr;
}

bool CAccountStore::usernameTaken(const std::string& username) const { return findByUsername(username) != nullptr; }

bool CAccountStore::nickNameTaken(const std::string& nickName) const { return findByNickName(nickName) != nullptr; }

// Matches exact bytes, in list order. An empty text matches every account that has a nickname, and
// a limit of 0 gives an empty result.
std::vector<int64_t> CAccountStore::nickNamesHolding(const std::string& text, size_t limit) const {
  std::vector<int64_t> found;
  for (const _Account& a : m_vecAccounts) {
    if (found.size() >= limit) break;
    if (!a.nickName.empty() && a.nickName.find(text) != std::string::npos) found.push_back(a.userId);
  }
  return found;
}

std::vector<int64_t> CAccountStore::userIds() const {
  std::vector<int64_t> ids;
  for (const _Account& a : m_vecAccounts) ids.push_back(a.userId);
  return ids;
}

const _Account* CAccountStore::findByNickName(const std::string& nickName) const {
  // Accounts without a nickname hold an empty one, so an empty search would otherwise find the
  // first of them.
  if (nickName.empty()) return nullptr;
  for (const _Account& a : m_vecAccounts) {
    if (a.nickName == nickName) return &a;
  }
  return nullptr;
}

bool CAccountStore::update(const _Account& account) {
  _Account* stored = findMutable(account.userId);
  if (!stored || account.nickName.size() > kMaxNickNameBytes) return false;
  // The full copy serves twice: it gives back the name and password the caller may not change, and
  // it restores the record when saving fails.
  _Account before = *stored;
  *stored = account;
  stored->username = before.username;  // the name and the secret are not changed this way
  stored->password = before.password;
  if (save()) return true;
  *stored = before;
  return false;
}

CAccountStore::Result CAccountStore::changeLogin(int64_t userId, const std::string& username,
                                                 const std::string& passwordDigest, const std::string& phone) {
  _Account* stored = findMutable(userId);
  if (!stored) return Result::FAILED;
  if (!validUsername(username) || !isMd5Hex(passwordDigest) || !plainPhone(phone)) {
    return Result::BAD_NAME;
  }
  bool renamed = username != stored->username;
  // A taken name is reported before the one-time rule, so an account with a chosen name that asks
  // for a taken one gets EXISTS, not LIMITED. Keeping the current name skips both tests.
  if (renamed && usernameTaken(username)) return Result::EXISTS;
  if (renamed && !stored->generated) return Result::LIMITED;
  _Account before = *stored;
  if (renamed) {
    stored->username = username;
    stored->generated = false;  // a chosen name is no longer a device account's
  }
  // An unchanged password keeps its present salt and hash; only a different one is hashed anew.
  if (!verifySecret(passwordDigest, stored->password)) {
    stored->password = hashSecret(passwordDigest, m_iHashIterations);
  }
  stored->phone = phone;
  // An empty hash means hashing failed. It is tested before save() so that such a record never
  // reaches the file, and the old one is put back.
  if (!stored->password.hash.empty() && save()) return Result::OK;
  *stored = before;
  return Result::FAILED;
}

std::string CAccountStore::issueToken(int64_t userId) {
  // 16 random bytes give the 32 hex characters checkToken expects. An empty result means no token
  // could be made, and nothing is stored.
  std::string token = randomHex(16);
  if (token.empty()) return token;
  std::vector<std::string>& tokens = m_mapTokens[userId];
  tokens.push_back(token);
  // New tokens go to the back, so the front is the oldest: the ninth login drops the first token.
  if (tokens.size() > MAX_TOKENS_PER_ACCOUNT) tokens.erase(tokens.begin());
  return token;
}

bool CAccountStore::checkToken(int64_t userId, const std::string& token) const {
  auto it = m_mapTokens.find(userId);
  // The length must be settled first, because the comparison below reads exactly 32 bytes from
  // both strings.
  if (it == m_mapTokens.end() || token.size() != 32) return false;
  for (const std::string& t : it->second) {
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not show how
    // much of a guess was right.
    if (CRYPTO_memcmp(t.data(), token.data(), 32) == 0) return true;
  }
  return false;
}

}  // namespace standin
