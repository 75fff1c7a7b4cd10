/*
 * Checks JSON descriptions of actions, builds them and plays named timelines on a tree of nodes.
 * checkAction() and buildAction() both recurse through nested actions; the check has to come
 * first, because building converts values without testing them. attach() creates a manager owned
 * by the root node and stores the timelines. runTimeline() stops the previous run and starts one
 * action per track, each ending in a call to trackDone(). When the last track ends, the completion
 * callback runs, then the timeline named as next, unless the callback has started another.
 */
#include "eng/Timeline.h"

#include <json/json.h>

#include <cmath>
#include <set>

#include "eng/Action.h"
#include "eng/Animation.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {
namespace {

constexpr int kMaxDepth = 32;
constexpr int kMaxTimes = 1000000;
constexpr double kMaxNumber = 1000000;  // durations, distances, angles, scales

// Lists the managers that exist, so a track's end report can tell whether its manager is gone
// before touching it.
std::set<const TimelineManager*>& liveManagers() {
  static std::set<const TimelineManager*> s;
  return s;
}

// The numeric parameters of each type, and which kind of children it takes.
enum class Inner { None, One, Many, Frames, Name };
struct TypeSpec {
  const char* type;
  std::vector<const char*> numbers;
  Inner inner;
};

const std::vector<TypeSpec>& typeSpecs() {
  // Each type here also needs a branch in buildAction(); without one it would pass the check and
  // then fail to build.
  static const std::vector<TypeSpec> specs = {
      {"moveTo", {"d", "x", "y"}, Inner::None},       {"moveBy", {"d", "x", "y"}, Inner::None},
      {"jumpBy", {"d", "x", "y", "height", "jumps"}, Inner::None},
      {"rotateBy", {"d", "angle"}, Inner::None},      {"scaleTo", {"d", "sx", "sy"}, Inner::None},
      {"fadeIn", {"d"}, Inner::None},                 {"fadeOut", {"d"}, Inner::None},
      {"fadeTo", {"d", "opacity"}, Inner::None},      {"progressTo", {"d", "percent"}, Inner::None},
      {"delay", {"d"}, Inner::None},                  {"show", {}, Inner::None},
      {"hide", {}, Inner::None},                      {"frames", {"delay"}, Inner::Frames},
      {"animation", {}, Inner::Name},                 {"sequence", {}, Inner::Many},
      {"spawn", {}, Inner::Many},                     {"repeat", {"times"}, Inner::One},
      {"forever", {}, Inner::One},
  };
  return specs;
}

const TypeSpec* specOf(const std::string& type) {
  for (const TypeSpec& s : typeSpecs()) {
    if (type == s.type) return &s;
  }
  return nullptr;
}

float num(const Json::Value& d, const char* key) { return static_cast<float>(d[key].asDouble()); }

std::string checkNumbers(const Json::Value& desc, const TypeSpec& spec) {
  for (const char* key : spec.numbers) {
    // A missing key gives a null value, which is not numeric, so every listed number is required.
    const Json::Value& v = desc[key];
    if (!v.isNumeric() || !std::isfinite(v.asDouble()) || std::fabs(v.asDouble()) > kMaxNumber)
      return std::string("'") + key + "' must be a number of at most 1000000";
    double d = v.asDouble();
    bool count = std::string(key) == "times" || std::string(key) == "jumps";
    if ((std::string(key) == "d" || std::string(key) == "delay") && d < 0) return std::string("'") + key + "' < 0";
    // Both times and jumps must be whole, from 0 to 1000000, since they are read as unsigned
    // integers later.
    if (count && (!v.isInt() || d < 0 || d > kMaxTimes)) return std::string("'") + key + "' must be a count";
    if (std::string(key) == "opacity" && (d < 0 || d > 255)) return "'opacity' out of 0-255";
  }
  return "";
}

// The runs of the inner action of a repeat: the enclosing runs times the count.
int64_t innerRuns(const Json::Value& desc, int64_t runs) {
  // checkInner() passes on no count above 1000000 and times has the same limit, so the product
  // fits in 64 bits. A repeat of 2000 inside a repeat of 1000 comes to 2000000 runs, which is
  // refused.
  return desc["type"].asString() == "repeat" ? runs * desc["times"].asInt64() : runs;
}

std::string checkInner(const Json::Value& desc, const TypeSpec& spec, int depth, int64_t runs) {
  switch (spec.inner) {
    case Inner::None: return "";
    case Inner::Name: return desc["name"].isString() ? "" : "'name' must be a text";
    case Inner::One:
      if (!desc["action"].isObject()) return "'action' must be an object";
      if (innerRuns(desc, runs) > kMaxTimes) return "repeats nest to more than 1000000 runs";
      return TimelineManager::checkAction(desc["action"], depth + 1, innerRuns(desc, runs));
    case Inner::Many:
      if (!desc["actions"].isArray()) return "'actions' must be an array";
      for (const Json::Value& a : desc["actions"]) {
        // Children of a sequence or spawn each run once per run of the parent, so the count is
        // passed on unchanged, and the first error ends the check.
        std::string e = TimelineManager::checkAction(a, depth + 1, runs);
        if (!e.empty()) return e;
      }
      return "";
    case Inner::Frames:
      if (!desc["frames"].isArray()) return "'frames' must be an array";
      for (const Json::Value& f : desc["frames"]) {
        if (!f.isString()) return "'frames' must hold texts";
      }
      // The sheet is optional, and buildFrames() loads it from this path, so one that leaves the
      // resource folders is refused here.
      if (desc.isMember("sheet") && !(desc["sheet"].isString() && FileUtils::staysBelowRoots(desc["sheet"].asString())))
        return "'sheet' must name a path inside the resource folders";
      if (desc.isMember("loops") && (!desc["loops"].isUInt() || desc["loops"].asUInt() > unsigned(kMaxTimes)))
        return "'loops' must be a count";
      return "";
  }
  return "";
}

Action* buildFrames(const Json::Value& d) {
  FrameCache* fc = FrameCache::get();
  std::vector<PictureFrame*> frames;
  for (const Json::Value& f : d["frames"]) {
    std::string name = f.asString();
    // The sheet is loaded only when a frame is missing, so frames already cached cost no load.
    if (!fc->hasFrame(name) && d.isMember("sheet")) fc->addSheet(d["sheet"].asString());
    if (PictureFrame* pf = fc->frame(name)) frames.push_back(pf);
  }
  unsigned loops = d.isMember("loops") ? d["loops"].asUInt() : 1;
  return Animate::create(Animation::create(frames, num(d, "delay"), loops));
}

Action* buildMany(const Json::Value& d, bool spawn) {
  std::vector<Action*> list;
  for (const Json::Value& a : d["actions"]) {
    // A child that cannot be built is dropped and the others keep their order.
    if (Action* built = TimelineManager::buildAction(a)) list.push_back(built);
  }
  return spawn ? static_cast<Action*>(Spawn::create(list)) : static_cast<Action*>(Sequence::create(list));
}

}  // namespace

std::string TimelineManager::checkAction(const Json::Value& desc, int depth, int64_t runs) {
  // Each nested action adds one to the depth; the limit of 32 bounds the recursion here and, for
  // checked descriptions, in buildAction().
  if (depth > kMaxDepth) return "actions nest too deep";
  if (!desc.isObject() || !desc["type"].isString()) return "an action needs a 'type'";
  const TypeSpec* spec = specOf(desc["type"].asString());
  if (!spec) return "unknown action type '" + desc["type"].asString() + "'";
  std::string e = checkNumbers(desc, *spec);
  // Numbers are checked first because checkInner() multiplies by times, which must be known to be
  // a count by then.
  return e.empty() ? checkInner(desc, *spec, depth, runs) : desc["type"].asString() + ": " + e;
}

Action* TimelineManager::buildAction(const Json::Value& d) {
  const std::string type = d["type"].asString();
  if (type == "moveTo") return MoveTo::create(num(d, "d"), Point(num(d, "x"), num(d, "y")));
  if (type == "moveBy") return MoveBy::create(num(d, "d"), Point(num(d, "x"), num(d, "y")));
  if (type == "jumpBy")
    return JumpBy::create(num(d, "d"), Point(num(d, "x"), num(d, "y")), num(d, "height"), d["jumps"].asUInt());
  if (type == "rotateBy") return RotateBy::create(num(d, "d"), num(d, "angle"));
  if (type == "scaleTo") return ScaleTo::create(num(d, "d"), num(d, "sx"), num(d, "sy"));
  if (type == "fadeIn") return FadeIn::create(num(d, "d"));
  if (type == "fadeOut") return FadeOut::create(num(d, "d"));
  // checkNumbers() has kept the value within 0 to 255, so the cast does not wrap.
  if (type == "fadeTo") return FadeTo::create(num(d, "d"), static_cast<uint8_t>(d["opacity"].asInt()));
  if (type == "progressTo") return ProgressTo::create(num(d, "d"), num(d, "percent"));
  if (type == "delay") return Delay::create(num(d, "d"));
  if (type == "show") return Show::create();
  if (type == "hide") return Hide::create();
  if (type == "frames") return buildFrames(d);
  if (type == "sequence") return buildMany(d, false);
  if (type == "spawn") return buildMany(d, true);
  if (type == "repeat" || type == "forever") {
    Action* inner = buildAction(d["action"]);
    // A repeat with nothing to repeat is itself null, which buildMany() and runTimeline() skip.
    if (!inner) return nullptr;
    if (type == "forever") return RepeatForever::create(inner);
    return Repeat::create(inner, d["times"].asUInt());
  }
  if (type == "animation") {
    Animation* a = AnimationCache::get()->get(d["name"].asString());
    if (!a) log("TimelineManager: no animation %s", d["name"].asString().c_str());
    return a ? Animate::create(a) : nullptr;
  }
  log("TimelineManager: unknown action type %s", type.c_str());
  return nullptr;
}

// ---- the manager ----

struct TimelineManager::Timeline {
  std::vector<std::pair<std::string, Json::Value>> tracks;  // node id, action description
  std::string next;
};

TimelineManager* TimelineManager::forRoot(const Node* root) {
  return root ? dynamic_cast<TimelineManager*>(root->userObject()) : nullptr;
}

TimelineManager* TimelineManager::attach(Node* root, const Json::Value& timelines,
                                         const std::map<std::string, Node*>& ids) {
  auto* m = new TimelineManager();
  liveManagers().insert(m);
  m->m_pRoot = root;
  for (const auto& [id, node] : ids) {
    // The root keeps the manager, so a reference back to the root would form a cycle that never
    // frees.
    if (node == root) continue;
    node->retain();
    m->m_mapNodes.emplace(id, node);
  }
  for (const std::string& name : timelines.getMemberNames()) {
    auto t = std::make_shared<Timeline>();
    for (const Json::Value& track : timelines[name]["tracks"]) {
      t->tracks.emplace_back(track["node"].asString(), track["action"]);
    }
    t->next = timelines[name].get("next", "").asString();
    m->m_mapTimelines.emplace(name, t);
  }
  for (const auto& [id, node] : ids) {
    if (node == root) m->m_mapNodes.emplace(id, nullptr);  // the root, looked up through m_pRoot
  }
  root->setUserObject(m);
  m->release();  // the root keeps it
  return m;
}

TimelineManager::~TimelineManager() {
  liveManagers().erase(this);
  // The actions are released but not stopped here; a track that ends later finds the manager
  // missing from liveManagers().
  for (Action* a : m_vecStarted) a->release();
  for (auto& [id, node] : m_mapNodes) {
    if (node) node->release();
  }
}

std::vector<std::string> TimelineManager::timelineNames() const {
  std::vector<std::string> out;
  for (const auto& [name, t] : m_mapTimelines) out.push_back(name);
  return out;
}

void TimelineManager::stopPrevious() {
  std::vector<Action*> started;
  started.swap(m_vecStarted);
  for (Action* a : started) {
    if (a->isScheduled() && a->target()) a->target()->stopAction(a);
    a->release();
  }
}

void TimelineManager::runTimeline(const std::string& name) {
  auto it = m_mapTimelines.find(name);
  // Unknown names go into the history too, marked false, and leave the current timeline running.
  m_vecHistory.push_back({name, it != m_mapTimelines.end()});
  if (it == m_mapTimelines.end()) {
    log("TimelineManager: no timeline %s", name.c_str());
    return;
  }
  std::shared_ptr<Timeline> t = it->second;
  stopPrevious();
  m_strRunning = name;
  // A new id for each run makes end reports from earlier tracks recognisable as stale.
  unsigned runId = ++m_uRunId;
  m_uTracksLeft = 0;
  TimelineManager* self = this;
  for (const auto& [id, desc] : t->tracks) {
    auto nodeIt = m_mapNodes.find(id);
    // An unknown id gives no node, and its track is skipped; a null entry stands for the root.
    Node* node = nodeIt == m_mapNodes.end() ? nullptr : (nodeIt->second ? nodeIt->second : m_pRoot);
    Action* action = node ? buildAction(desc) : nullptr;
    if (!action) continue;
    // The track's end is reported without holding the manager: the root owns it.
    Action* track = Sequence::create(action, Call::create("TimelineManager::trackDone", [self, runId] {
                                       if (liveManagers().count(self)) self->trackDone(runId);
                                     }), nullptr);
    track->setTag(kTimelineActionTag);
    track->retain();
    m_vecStarted.push_back(track);
    ++m_uTracksLeft;
    node->runAction(track);
  }
}

void TimelineManager::trackDone(unsigned runId) {
  // With three tracks, the first two reports bring the count to 2 and 1 and return; the third
  // reaches 0 and goes on. A stale run id returns before the count is touched.
  if (runId != m_uRunId || m_uTracksLeft == 0 || --m_uTracksLeft > 0) return;
  // The callback may release the root and with it the manager.
  RefGuard hold(this);
  // Name and next are copied before the callback, which may start another timeline and change
  // m_strRunning.
  std::string name = m_strRunning;
  auto it = m_mapTimelines.find(name);
  std::string next = it == m_mapTimelines.end() ? "" : it->second->next;
  if (m_fnCompleted) m_fnCompleted(name);
  // A changed run id means that the callback started a timeline itself, which then takes the place
  // of next.
  if (!next.empty() && runId == m_uRunId) runTimeline(next);
}

}  // namespace eng
