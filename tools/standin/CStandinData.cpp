/*
 * Turns one JSON file into the members of CStandinData and gives up at the first value that fails,
 * with the reason in *error. load() wraps read() to turn JsonCpp's exceptions into that same kind
 * of failure. read() takes the plain settings first and then runs one reader for each larger
 * section. The list readers append without clearing, so load() expects a fresh object, and after a
 * failure the object is only partly filled.
 */
#include "CStandinData.h"

#include <google/protobuf/util/json_util.h>
#include <json/json.h>

#include <fstream>
#include <memory>

namespace standin {
namespace {

// Upper bounds for the file and its lists. The messages in readServers() and readResources() spell
// out 16 and 32 as text, so they must change together with these constants.
constexpr size_t kMaxDataFileBytes = 1u << 20;
constexpr size_t kMaxResources = 32;
constexpr size_t kMaxServers = 16;
constexpr size_t kMaxMails = 50;
constexpr size_t kMaxRecords = 200;

// One JSON subtree into one protocol message, with every required field present.
bool toMessage(const Json::Value& value, google::protobuf::Message* message, const std::string& where,
               std::string* error) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  google::protobuf::util::JsonParseOptions options;
  // A misspelt field name in the data file is thereby an error and not silently ignored.
  options.ignore_unknown_fields = false;
  auto status = google::protobuf::util::JsonStringToMessage(Json::writeString(writer, value), message, options);
  if (!status.ok()) {
    *error = where + ": " + std::string(status.message());
    return false;
  }
  // A successful parse is not taken as proof that the required fields are set; the error text
  // lists the absent ones by name.
  if (!message->IsInitialized()) {
    *error = where + ": missing " + message->InitializationErrorString();
    return false;
  }
  return true;
}

template <class T>
bool toMessages(const Json::Value& list, size_t limit, std::vector<T>* out, const std::string& where,
                std::string* error) {
  // A missing list arrives as null, whose size is 0, so it passes as an empty list.
  if (!list.isNull() && !list.isArray()) {
    *error = where + " is not a list";
    return false;
  }
  if (list.size() > limit) {
    *error = where + " has more than " + std::to_string(limit) + " entries";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    T message;
    // The index goes into the error text, so the third bad mail is reported as "mails[2]: ...".
    if (!toMessage(list[i], &message, where + "[" + std::to_string(i) + "]", error)) return false;
    out->push_back(message);
  }
  return true;
}

bool readServers(const Json::Value& list, std::vector<_ServerEntry>* out, std::string* error) {
  // Unlike the lists read by toMessages(), this one may be neither missing nor empty.
  if (!list.isArray() || list.empty() || list.size() > kMaxServers) {
    *error = "servers must be a list of 1 to 16 entries";
    return false;
  }
  for (const Json::Value& s : list) {
    _ServerEntry entry;
    entry.name = s.get("name", "").asString();
    entry.playable = s.get("playable", true).asBool();
    // The status is the enumerator's name as text. An absent one counts as FLUENT, an unknown one
    // fails.
    if (!pb::PBServerState_Parse(s.get("status", "FLUENT").asString(), &entry.status)) {
      *error = "server " + entry.name + ": unknown status";
      return false;
    }
    entry.isNew = s.get("isNew", false).asBool();
    entry.isRecommended = s.get("isRecommended", false).asBool();
    entry.port = s.get("port", 0).asInt();
    // A playable server's port is not checked here and may stay 0; only the others must carry one
    // in the range 1 to 65535.
    if (entry.name.empty() || (!entry.playable && (entry.port < 1 || entry.port > 65535))) {
      *error = "servers need a name, and a listed server that is not playable a port";
      return false;
    }
    out->push_back(entry);
  }
  return true;
}

bool readResources(const Json::Value& update, CStandinData* data, std::string* error) {
  data->m_iResourceVersion = update.get("version", 1).asInt();
  const Json::Value& files = update["files"];
  // An empty list is allowed, a missing one is not.
  if (!files.isArray() || files.size() > kMaxResources) {
    *error = "update.files must be a list of at most 32 files";
    return false;
  }
  for (const Json::Value& f : files) {
    _ResourceFile file{f.get("path", "").asString(), f.get("source", "").asString()};
    // Both names must pass. The path goes into a "path,md5" line of the index, which a comma or
    // line break would split wrongly, and the source is appended to the data file's folder, which
    // ".." would leave.
    if (!CStandinData::safeResourcePath(file.path) || !CStandinData::safeResourcePath(file.source)) {
      *error = "update file with a bad path: '" + file.path + "' from '" + file.source + "'";
      return false;
    }
    data->m_vecResources.push_back(file);
  }
  return true;
}

bool readGuideGifts(const Json::Value& list, std::map<int, pb::PBGuideStartResponse>* out, std::string* error) {
  if (!list.isNull() && (!list.isArray() || list.size() > 16)) {
    *error = "guideGifts must be a list of at most 16 entries";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& entry = list[i];
    std::string where = "guideGifts[" + std::to_string(i) + "]";
    // The order matters: looking up a key in a value that is neither object nor null throws, and
    // isInt() must hold before asInt() is used.
    if (!entry.isObject() || !entry["guideId"].isInt() || entry["guideId"].asInt() < 2 ||
        entry["guideId"].asInt() > 12) {
      *error = where + " needs a guideId of 2 to 12";
      return false;
    }
    // When a guideId is listed twice, the later gift replaces the earlier one.
    pb::PBGuideStartResponse gift;
    if (!toMessage(entry["gift"], &gift, where + ".gift", error)) return false;
    (*out)[entry["guideId"].asInt()] = gift;
  }
  return true;
}

bool plainWord(const std::string& word);

// "coupons": [{"code": "GIFT5", "giftBag": 224}]: codes of five letters or digits, as the client
// sends them, for a coupon gift bag.
bool readCoupons(const Json::Value& list, std::map<std::string, int>* out, std::string* error) {
  if (!list.isNull() && (!list.isArray() || list.size() > 16)) {
    *error = "coupons must be a list of at most 16 entries";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& entry = list[i];
    // plainWord() allows up to 16 characters, so the length of five is tested separately. A code
    // listed twice keeps its last gift bag.
    const bool ok = entry.isObject() && entry["code"].isString() && entry["code"].asString().size() == 5 &&
                    plainWord(entry["code"].asString()) && entry["giftBag"].isInt() &&
                    entry["giftBag"].asInt() >= 224 && entry["giftBag"].asInt() <= 226;
    if (!ok) {
      *error = "coupons[" + std::to_string(i) + "] needs a code of five letters or digits and a giftBag of 224 to 226";
      return false;
    }
    (*out)[entry["code"].asString()] = entry["giftBag"].asInt();
  }
  return true;
}

bool plainWord(const std::string& word) {
  if (word.empty() || word.size() > 16) return false;
  for (char c : word) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

// Checks the characters first, then each part between slashes. Only a part that is exactly "." or
// ".." is refused, so "a..b" passes while "a/../b" does not.
bool CStandinData::safeResourcePath(const std::string& path) {
  if (path.empty() || path.size() > 200 || path[0] == '/' || path.back() == '/') return false;
  for (char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-' || c == '/';
    if (!ok) return false;
  }
  size_t start = 0;
  // For "ui/a.png", 8 characters long, the parts end at 2 and 8; start then becomes 9 and the loop
  // stops. A double slash shows up as an empty part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool CStandinData::load(const std::string& file, std::string* error) {
  try {
    // Conversions such as asInt() throw on text like "abc", and read() leaves those cases to the
    // handler below.
    return read(file, error);
  } catch (const Json::Exception& e) {  // a value of the wrong kind
    *error = file + ": " + e.what();
    return false;
  }
}

bool CStandinData::read(const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read " + file;
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > kMaxDataFileBytes) {
    *error = file + " is larger than 1 MiB";
    return false;
  }
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string parseErrors;
  std::unique_ptr<Json::CharReader> parser(reader.newCharReader());
  // The root must be an object, because the lookups by key below throw on a list or a plain value.
  if (!parser->parse(text.data(), text.data() + text.size(), &root, &parseErrors) || !root.isObject()) {
    *error = file + ": " + parseErrors;
    return false;
  }
  size_t slash = file.rfind('/');
  // "conf/data.json" gives "conf", and a bare "data.json" gives ".". Resource sources are later
  // joined to this folder.
  m_strFolder = slash == std::string::npos ? "." : file.substr(0, slash);
  // A missing section reads as null, and get() on null returns the default, so absent ports become
  // 0.
  m_iGamePort = root["ports"].get("game", 0).asInt();
  m_iHttpPort = root["ports"].get("http", 0).asInt();
  m_strNotification = root.get("notification", "").asString();
  m_strGeneratedNamePrefix = root["accounts"].get("generatedNamePrefix", "guest").asString();
  m_iHashIterations = root["accounts"].get("hashIterations", 20000).asInt();
  m_bNewRoleNeeded = root.get("newRoleNeeded", false).asBool();
  m_strNewRoleUndoGuides = root.get("newRoleUndoGuides", "").asString();
  const Json::Value& seed = root["seed"];
  // Negative numbers, fractions and text are refused. Without a seed the value is 1, while an
  // explicit 0 is kept as 0.
  if (!seed.isNull() && !seed.isUInt64()) {
    *error = "seed must be a whole number of 0 or more";
    return false;
  }
  m_uSeed = seed.isNull() ? 1 : seed.asUInt64();
  // This range lies inside the one verifySecret() accepts, so hashes made with this setting can be
  // verified later.
  if (m_iHashIterations < 1000 || m_iHashIterations > 1000000 ||
      !plainWord(m_strGeneratedNamePrefix)) {
    *error = "accounts: hashIterations must lie in 1000..1000000 and generatedNamePrefix be a plain word";
    return false;
  }
  // The && chain stops at the first failing reader, so *error keeps that reader's message and the
  // later sections stay unread.
  return readServers(root["servers"], &m_vecServers, error) && readResources(root["update"], this, error) &&
         toMessage(root["player"], &m_player, "player", error) &&
         toMessage(root["roleLuckyDraw"], &m_roleLuckyDraw, "roleLuckyDraw", error) &&
         toMessages(root["mails"], kMaxMails, &m_vecMails, "mails", error) &&
         toMessages(root["challengeRecords"], kMaxRecords, &m_vecChallengeRecords, "challengeRecords", error) &&
         readGuideGifts(root["guideGifts"], &m_mapGuideGifts, error) && readCoupons(root["coupons"], &m_mapCoupons, error);
}

}  // namespace standin
