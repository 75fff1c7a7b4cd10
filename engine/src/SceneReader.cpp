// The scene reader's first half: reading and checking a whole document (and its sub-files)
// before any node is made.
#include <algorithm>
#include <cmath>

#include "SceneReaderInternal.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Timeline.h"

namespace eng {
namespace {

// The shapes a value can have. Each needs its case in typeOk, where a type without one counts as a
// mismatch.
enum class VT { Bool, Number, Int, Text, Path, Vec2, Color, Vec4, Binding, Scale, Image, Children };

// Numbers beyond this magnitude are refused: no position, size, scale or font needs them, and
// every one becomes a float.
constexpr double kMaxNumber = 1000000;
// One read builds at most this many nodes, sub-files counted each time they are included.
constexpr uint64_t kMaxNodes = 100000;

struct KeySpec {
  const char* key;
  VT type;
};

// Keys that fit each kind. checkNode searches this list before the kind's own, so an entry here
// hides one of the same name there.
const std::vector<KeySpec> kCommonKeys = {
    {"kind", VT::Text},   {"class", VT::Text},  {"id", VT::Text},       {"member", VT::Binding},
    {"pos", VT::Vec2},    {"anchor", VT::Vec2}, {"size", VT::Vec2},     {"scale", VT::Scale},
    {"rotation", VT::Number}, {"visible", VT::Bool}, {"tag", VT::Int},  {"z", VT::Int},
    {"color", VT::Color}, {"opacity", VT::Int}, {"children", VT::Children},
};

// Being in this map is what makes a kind valid, so Node needs its entry although it adds no keys.
// The map is built on first use and never changes, which keeps the KeySpec pointers handed out by
// the find functions valid.
const std::map<std::string, std::vector<KeySpec>>& kindKeys() {
  static const std::map<std::string, std::vector<KeySpec>> k = {
      {"Node", {}},
      {"Layer", {{"touchEnabled", VT::Bool}, {"keypadEnabled", VT::Bool}}},
      {"ColorLayer", {{"touchEnabled", VT::Bool}, {"keypadEnabled", VT::Bool}}},
      {"Sprite", {{"frame", VT::Text}, {"sheet", VT::Path}, {"file", VT::Path}, {"flipX", VT::Bool}, {"flipY", VT::Bool}}},
      {"NinePatch", {{"file", VT::Path}, {"frame", VT::Text}, {"sheet", VT::Path}, {"preferredSize", VT::Vec2},
                     {"insets", VT::Vec4}}},
      {"Label", {{"text", VT::Text}, {"font", VT::Text}, {"fontSize", VT::Number}, {"dimensions", VT::Vec2},
                 {"hAlign", VT::Text}, {"vAlign", VT::Text}}},
      {"BitmapLabel", {{"text", VT::Text}, {"fnt", VT::Path}, {"width", VT::Number}, {"align", VT::Text}}},
      {"Menu", {{"enabled", VT::Bool}}},
      {"MenuItemImage", {{"normal", VT::Image}, {"selected", VT::Image}, {"disabled", VT::Image}, {"sheet", VT::Path},
                         {"enabled", VT::Bool}, {"callback", VT::Binding}}},
      {"ProgressBar", {{"frame", VT::Text}, {"sheet", VT::Path}, {"file", VT::Path}, {"type", VT::Text},
                       {"midpoint", VT::Vec2}, {"rate", VT::Vec2}, {"percent", VT::Number}}},
      {"SubFile", {{"file", VT::Path}}},
  };
  return k;
}

// Texts limited to a few values.
const std::map<std::string, std::vector<std::string>>& choices() {
  static const std::map<std::string, std::vector<std::string>> c = {
      {"hAlign", {"left", "center", "right"}}, {"vAlign", {"top", "center", "bottom"}},
      {"align", {"left", "center", "right"}},  {"type", {"bar", "radial"}},
  };
  return c;
}

// The numeric test comes first because asDouble cannot convert every JSON type. The limit is
// inclusive on both sides of zero.
bool finite(const Json::Value& v) {
  return v.isNumeric() && std::isfinite(v.asDouble()) && std::fabs(v.asDouble()) <= kMaxNumber;
}

// Wants exactly n elements, each within low and high inclusive. As a color, [255, 0, 128] passes,
// while [256, 0, 0] and [255, 0] fail.
bool numbers(const Json::Value& v, unsigned n, double low = -kMaxNumber, double high = kMaxNumber) {
  if (!v.isArray() || v.size() != n) return false;
  for (const Json::Value& e : v) {
    if (!finite(e) || e.asDouble() < low || e.asDouble() > high) return false;
  }
  return true;
}

bool pathOk(const Json::Value& v) { return v.isString() && FileUtils::staysBelowRoots(v.asString()); }

// Accepts a non-empty text or an object with a non-empty "name". A missing target is fine, as
// bindingOf then keeps its default; a target that is not a text becomes "" here and so fails the
// comparison.
bool bindingOk(const Json::Value& v) {
  if (v.isString()) return !v.asString().empty();
  if (!v.isObject() || !v["name"].isString() || v["name"].asString().empty()) return false;
  if (!v.isMember("target")) return true;
  const std::string t = v["target"].isString() ? v["target"].asString() : "";
  return t == "class" || t == "root" || t == "owner";
}

// The size test allows one key only, so an object cannot give both a frame and a file.
bool imageOk(const Json::Value& v) {
  if (v.isString()) return true;
  return v.isObject() && v.size() == 1 && (v["frame"].isString() || pathOk(v["file"]));
}

bool typeOk(const Json::Value& v, VT t) {
  switch (t) {
    case VT::Bool: return v.isBool();
    case VT::Number: return finite(v);
    // isInt also tests the range of int, so the later asInt on a checked value, as for opacity,
    // cannot fail.
    case VT::Int: return v.isInt();
    case VT::Text: return v.isString();
    case VT::Path: return pathOk(v);
    case VT::Vec2: return numbers(v, 2);
    case VT::Color: return numbers(v, 3, 0, 255);
    case VT::Vec4: return numbers(v, 4);
    case VT::Binding: return bindingOk(v);
    // One number or a pair: 2 and [2, 0.5] are both accepted.
    case VT::Scale: return finite(v) || numbers(v, 2);
    case VT::Image: return imageOk(v);
    case VT::Children: return v.isArray();
  }
  return false;
}

const KeySpec* findKey(const std::vector<KeySpec>& specs, const std::string& key) {
  for (const KeySpec& s : specs) {
    if (key == s.key) return &s;
  }
  return nullptr;
}

// A key of some other kind: the class a loader makes may be of that kind and apply it.
const KeySpec* findAnyKindKey(const std::string& key) {
  // The first kind in map order that knows the key decides its type, so a key shared by several
  // kinds must have the same type in each of them.
  for (const auto& [kind, specs] : kindKeys()) {
    if (const KeySpec* s = findKey(specs, key)) return s;
  }
  return nullptr;
}

// Call it only after typeOk has failed. A text given for a path can then have failed only the
// folder test, while a number given for a path gets the general message.
const char* problemOf(const Json::Value& v, VT type) {
  if (type == VT::Path && v.isString()) return "names a path outside the resource folders";
  if (type == VT::Color) return "must be three numbers of 0-255";
  return "has the wrong type";
}

}  // namespace

// Expects a value that passed bindingOk. "onPlay" gives the name onPlay with the target "class";
// an object's own target replaces that default. Any other type gives an empty name.
BindingSpec bindingOf(const Json::Value& v) {
  BindingSpec b;
  if (v.isString()) {
    b.name = v.asString();
  } else if (v.isObject()) {
    b.name = v["name"].asString();
    if (v["target"].isString()) b.target = v["target"].asString();
  }
  return b;
}

// Only the library is retained. The assigner, resolver and listener are kept as plain pointers, so
// their owner must keep them alive while the reader uses them.
SceneReader::SceneReader(NodeLoaderLibrary* lib, MemberAssigner* a, SelectorResolver* r, NodeLoadedListener* l)
    : m_pLibrary(lib), m_pAssigner(a), m_pResolver(r), m_pListener(l) {
  if (m_pLibrary) m_pLibrary->retain();
}

SceneReader::~SceneReader() {
  if (m_pLibrary) m_pLibrary->release();
  if (m_pTimelines) m_pTimelines->release();
}

// Always returns false, so a check can report and leave in one statement. Callers pass a false
// result up without calling this again, which keeps the innermost message in m_strError.
bool SceneReader::fail(const std::string& message) {
  m_strError = message;
  log("SceneReader: %s", message.c_str());
  return false;
}

// Returns a checked document, or null after fail. The chain holds the resolved paths of the files
// now being checked, outermost first; comparing resolved paths catches a cycle even when the files
// spell the same path differently.
std::shared_ptr<SceneReader::Doc> SceneReader::load(const std::string& path, std::vector<std::string>& chain) {
  FileUtils* fu = FileUtils::get();
  std::string full = fu->fullPath(path);
  for (const std::string& open : chain) {
    if (open == full) {
      fail(path + ": includes itself");
      return nullptr;
    }
  }
  // The chain's size is the depth of the file about to be opened, starting from an empty chain for
  // the outermost one. With 8 files open, the eighth nested sub-file still loads; with 9 open, the
  // next is refused.
  if (chain.size() > static_cast<size_t>(kMaxSubFileDepth)) {
    fail(path + ": sub-files nest deeper than 8");
    return nullptr;
  }
  // A file included several times is read and checked once, and its includers share the Doc.
  auto cached = m_mapDocs.find(full);
  if (cached != m_mapDocs.end()) return cached->second;
  Data data = fu->getFileData(path, "rb", true);
  if (!data.ok) {
    fail("cannot read " + path);
    return nullptr;
  }
  auto doc = std::make_shared<Doc>();
  doc->file = path;
  doc->full = full;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Limits how deeply the JSON may nest, which also bounds checkNode's recursion within one
  // document.
  builder["stackLimit"] = 256;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  const char* begin = reinterpret_cast<const char*>(data.data());
  if (!reader->parse(begin, begin + data.size(), &doc->json, &errors)) {
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
    fail(path + ": not a scene document: " + errors);
    return nullptr;
  }
  // checkDoc comes back into load for each SubFile, so this file must be on the chain by then. It
  // is taken off whether or not the check passes, leaving the chain as the caller gave it.
  chain.push_back(full);
  bool ok = checkDoc(*doc, chain);
  chain.pop_back();
  if (!ok) return nullptr;
  // Only a document that passed is cached, so a failed one is read afresh at the next attempt.
  m_mapDocs[full] = doc;
  return doc;
}

// The nodes go before the timelines because checkNode fills doc.ids, which checkTimelines
// searches. Unknown top-level keys are only logged, while a known key with a bad value refuses the
// document.
bool SceneReader::checkDoc(Doc& doc, std::vector<std::string>& chain) {
  const Json::Value& j = doc.json;
  if (!j.isObject()) return fail(doc.file + ": the document is not an object");
  if (!j["format"].isInt() || j["format"].asInt() != 1) return fail(doc.file + ": format must be 1");
  if (!j["root"].isObject()) return fail(doc.file + ": no root");
  for (const std::string& key : j.getMemberNames()) {
    if (key != "format" && key != "root" && key != "timelines" && key != "autoPlay") {
      log("SceneReader: %s: unknown key '%s' ignored", doc.file.c_str(), key.c_str());
    }
  }
  if (j.isMember("autoPlay") && !j["autoPlay"].isString()) return fail(doc.file + ": autoPlay must be a text");
  if (!checkNode(doc, j["root"], "root", chain)) return false;
  return checkTimelines(doc);
}

// Checks one node and then its children, depth first, stopping at the first failure. The path
// grows with the descent, as in root/children[0]/children[2], so a message points to the exact
// node.
bool SceneReader::checkNode(Doc& doc, const Json::Value& v, const std::string& path, std::vector<std::string>& chain) {
  const std::string where = doc.file + ": " + path + ": ";
  if (!v.isObject()) return fail(where + "a node must be an object");
  if (!v["kind"].isString()) return fail(where + "no kind");
  const std::string kind = v["kind"].asString();
  auto kindIt = kindKeys().find(kind);
  if (kindIt == kindKeys().end()) return fail(where + "unknown kind '" + kind + "'");
  // The loader must exist already at this point: custom classes have to be registered before a
  // document naming them is read.
  if (v.isMember("class")) {
    if (!v["class"].isString()) return fail(where + "'class' must be a text");
    if (!m_pLibrary || !m_pLibrary->loaderFor(v["class"].asString()))
      return fail(where + "no loader for class '" + v["class"].asString() + "'");
  }
  for (const std::string& key : v.getMemberNames()) {
    const KeySpec* spec = findKey(kCommonKeys, key);
    if (!spec) spec = findKey(kindIt->second, key);
    // A key that belongs to another kind still has its type checked; only a key that no kind knows
    // is skipped with a log line.
    if (!spec) {
      spec = findAnyKindKey(key);
      if (!spec) {
        log("SceneReader: %s: %s: unknown key '%s' ignored", doc.file.c_str(), path.c_str(), key.c_str());
        continue;
      }
    }
    if (!typeOk(v[key], spec->type)) return fail(where + "'" + key + "' " + problemOf(v[key], spec->type));
    auto c = choices().find(key);
    // The choices are listed by key alone, so the type test limits them to text keys. An hAlign of
    // "middle" is refused here although it is a text.
    if (c != choices().end() && spec->type == VT::Text &&
        std::find(c->second.begin(), c->second.end(), v[key].asString()) == c->second.end())
      return fail(where + "'" + key + "' cannot be '" + v[key].asString() + "'");
  }
  if (v.isMember("opacity") && (v["opacity"].asInt() < 0 || v["opacity"].asInt() > 255))
    return fail(where + "'opacity' out of 0-255");
  // Ids need to be unique within one file only: a sub-file collects its own in its own Doc, so it
  // may repeat an id of the file including it.
  if (v.isMember("id")) {
    const std::string id = v["id"].asString();
    if (std::find(doc.ids.begin(), doc.ids.end(), id) != doc.ids.end()) return fail(where + "duplicate id '" + id + "'");
    doc.ids.push_back(id);
  }
  // The key loop tests only keys that are present, so a missing file has to be caught here.
  if (kind == "SubFile") {
    if (!v["file"].isString()) return fail(where + "a SubFile needs a 'file'");
    if (v.isMember("children")) return fail(where + "a SubFile has no children");
    std::shared_ptr<Doc> sub = load(v["file"].asString(), chain);
    if (!sub) return false;
    // The key is the address of the node inside doc.json, so that JSON must not be changed or
    // moved once checked.
    doc.subDocs[&v] = sub;
    // The SubFile node itself adds nothing, as the sub-file's count includes its root. A root with
    // two SubFiles of 10 nodes each counts 1 + 10 + 10 = 21.
    return countNodes(doc, sub->nodes, where);
  }
  if (!countNodes(doc, 1, where)) return false;
  // Without children this is a null value of size 0, and the loop does not run.
  const Json::Value& kids = v["children"];
  for (Json::ArrayIndex i = 0; i < kids.size(); ++i) {
    if (!checkNode(doc, kids[i], path + "/children[" + std::to_string(i) + "]", chain)) return false;
  }
  return true;
}

// Exactly kMaxNodes still passes. A sub-file's count has passed this same limit before it is
// added, so the sum stays far from overflowing.
bool SceneReader::countNodes(Doc& doc, uint64_t count, const std::string& where) {
  doc.nodes += count;
  if (doc.nodes <= kMaxNodes) return true;
  return fail(where + "the file builds more than " + std::to_string(kMaxNodes) + " nodes");
}

// Timelines are optional, and null counts as none. A track can name only ids of its own file,
// since doc.ids holds no id from a sub-file.
bool SceneReader::checkTimelines(Doc& doc) {
  const Json::Value& all = doc.json["timelines"];
  if (all.isNull()) return true;
  if (!all.isObject()) return fail(doc.file + ": timelines must be an object");
  for (const std::string& name : all.getMemberNames()) {
    const std::string where = doc.file + ": timeline " + name + ": ";
    const Json::Value& t = all[name];
    if (!t.isObject() || !t["tracks"].isArray()) return fail(where + "no tracks");
    if (t.isMember("next") && !t["next"].isString()) return fail(where + "'next' must be a text");
    for (const Json::Value& track : t["tracks"]) {
      if (!track.isObject() || !track["node"].isString()) return fail(where + "a track needs a 'node'");
      const std::string id = track["node"].asString();
      if (std::find(doc.ids.begin(), doc.ids.end(), id) == doc.ids.end())
        return fail(where + "unknown node id '" + id + "'");
      // An empty text means the action was accepted; anything else is the reason for refusing it.
      std::string e = TimelineManager::checkAction(track["action"]);
      if (!e.empty()) return fail(where + e);
    }
  }
  return true;
}

}  // namespace eng
