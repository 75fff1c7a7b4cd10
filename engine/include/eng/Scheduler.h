#pragma once
// The frame scheduler: timers keyed by (target, handler name), counted in integer microseconds
// from the frame after they were made.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/Selector.h"

namespace eng {

class ActionManager;

static constexpr unsigned kRepeatForever = UINT_MAX;

struct TimerInfo {
  std::string name;
  std::string targetClass;
  float interval = 0.0f;
  unsigned repeatsLeft = 0;  // kRepeatForever for endless entries
  float timeToNext = 0.0f;   // seconds still to count before the next call
  bool paused = false;
  Ref* target = nullptr;
};

class Scheduler {
public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // repeat r means r + 1 calls; kRepeatForever never ends. An identity that already has an
  // entry is left exactly as it is.
  void schedule(const TimerHandler& h, Ref* target, float interval, unsigned repeat, float delay, bool paused);
  void scheduleOnce(const TimerHandler& h, Ref* target, float delay, bool paused);
  void unschedule(const std::string& name, Ref* target);
  void unscheduleAllForTarget(Ref* target);
  void unscheduleAll();
  void pauseTarget(Ref* target);
  void resumeTarget(Ref* target);
  bool isScheduled(const std::string& name, Ref* target) const;
  std::vector<TimerInfo> entries(Ref* target = nullptr) const;
  size_t entryCount() const { return m_mapByKey.size(); }

  // The frame now running (set by the director at the start of each frame). Entries made while
  // frame k is current are first counted in frame k + 1.
  void setFrame(uint64_t frame) { m_uFrame = frame; }
  uint64_t frame() const { return m_uFrame; }
  // The action manager stepped in the system phase of each tick.
  void setActionManager(ActionManager* am) { m_pActions = am; }

  // One scheduler tick: system ticks (async textures, HTTP), actions, then user entries.
  void tick(int64_t dtUs);

private:
  struct Entry;
  struct Key {
    Ref* target;
    std::string name;
    bool operator==(const Key& o) const { return target == o.target && name == o.name; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  void removeEntry(Entry* e);
  void fire(Entry* e);
  void compact();

  std::vector<std::unique_ptr<Entry>> m_vecEntries;  // creation order; removed ones are marked
  std::unordered_map<Key, Entry*, KeyHash> m_mapByKey;
  std::unordered_map<Ref*, std::vector<Entry*>> m_mapByTarget;
  ActionManager* m_pActions = nullptr;
  uint64_t m_uFrame = 0;
  size_t m_uRemoved = 0;
  bool m_bTicking = false;
};

}  // namespace eng
