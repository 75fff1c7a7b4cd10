#pragma once
// Named timelines of a scene file: each track runs one action on a node of the file; one
// manager per file root.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Ref.h"

namespace Json {
class Value;
}

namespace eng {

class Action;
class Node;

class TimelineManager : public Ref {
public:
  static constexpr int kTimelineActionTag = 0x71E;

  struct Request {
    std::string name;
    bool found = false;
  };

  // The manager attached to a root read from a scene file, or null.
  static TimelineManager* forRoot(const Node* root);

  // Stops what the previous timeline started, then runs each track's action on its node.
  void runTimeline(const std::string& name);
  void setCompletedCallback(std::function<void(const std::string& name)> fn) { m_fnCompleted = std::move(fn); }
  const std::string& runningTimeline() const { return m_strRunning; }
  std::vector<std::string> timelineNames() const;
  const std::vector<Request>& history() const { return m_vecHistory; }
  Node* root() const { return m_pRoot; }

  // Reader side: a manager for root holding the file's timelines and its nodes by id. The root
  // keeps the manager; the manager keeps the other named nodes.
  static TimelineManager* attach(Node* root, const Json::Value& timelines, const std::map<std::string, Node*>& ids);
  // Builds one action description (already checked by the reader); null on failure.
  static Action* buildAction(const Json::Value& desc);
  // Checks one action description; "" when good, else what is wrong. runs: how many times the
  // enclosing repeats run it (their counts multiplied), bounded like one repeat count.
  static std::string checkAction(const Json::Value& desc, int depth = 0, int64_t runs = 1);

  ~TimelineManager() override;
  void rootGone() { m_pRoot = nullptr; }

private:
  TimelineManager() = default;
  void stopPrevious();
  void trackDone(unsigned runId);

  struct Timeline;
  Node* m_pRoot = nullptr;                 // not retained: it holds the manager
  std::map<std::string, Node*> m_mapNodes;  // retained, the root excepted
  std::map<std::string, std::shared_ptr<Timeline>> m_mapTimelines;
  std::vector<Action*> m_vecStarted;  // the actions of the running timeline, retained
  std::vector<Request> m_vecHistory;
  std::function<void(const std::string&)> m_fnCompleted;
  std::string m_strRunning;
  unsigned m_uRunId = 0;
  size_t m_uTracksLeft = 0;
};

}  // namespace eng
