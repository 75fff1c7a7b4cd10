/*
 * Calls named timers of target objects as tick advances time, counted in whole microseconds.
 * m_vecEntries owns the entries in the order they were made; m_mapByKey and m_mapByTarget hold
 * plain pointers to those not yet removed. Removing an entry marks it, takes it out of both maps
 * and drops its references, while compact frees it later, outside the walk over the list. Handlers
 * can therefore schedule and unschedule while tick is running.
 */
#include "eng/Scheduler.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/SystemTick.h"
#include "eng/Time.h"

namespace eng {

// countedUs is the time since the last call, or since counting began. A positive delayUs takes the
// place of intervalUs until the first call.
struct Scheduler::Entry {
  TimerHandler handler;
  Ref* target = nullptr;
  Ref* receiver = nullptr;
  int64_t intervalUs = 0;
  int64_t delayUs = 0;
  int64_t countedUs = 0;
  unsigned callsLeft = 1;  // ignored when forever
  uint64_t madeFrame = 0;
  bool forever = false;
  bool paused = false;
  bool removed = false;
  bool called = false;
};

size_t Scheduler::KeyHash::operator()(const Key& k) const {
  return std::hash<const void*>()(k.target) ^ (std::hash<std::string>()(k.name) * 31u);
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { unscheduleAll(); }

namespace {
void checkMainThread(const char* fn) {
#ifndef NDEBUG
  Director* d = Director::existing();
  if (d && !d->isMainThread()) {
    log("%s  called from another thread", fn);
    assert(false);
  }
#else
  (void)fn;
#endif
}

// A negative time becomes 0, which makes the timer due at each tick.
int64_t nonNegative(float seconds) { return std::max<int64_t>(0, toMicros(seconds)); }
}  // namespace

void Scheduler::schedule(const TimerHandler& h, Ref* target, float interval, unsigned repeat, float delay,
                         bool paused) {
  checkMainThread("Scheduler::schedule");
  if (!target || !h || h.name().empty()) {
    log("Scheduler::schedule  refused: %s", !target ? "no target" : "a handler without a name");
    return;
  }
  Key key{target, h.name()};
  if (m_mapByKey.count(key)) return;  // re-arm: the pending entry stays as it is
  // Keeps removed entries from piling up between ticks. With 65 removed, a list of 129 is
  // compacted (130 > 129) but one of 130 is not.
  if (!m_bTicking && m_uRemoved > 64 && m_uRemoved * 2 > m_vecEntries.size()) compact();
  auto e = std::make_unique<Entry>();
  e->handler = h;
  e->target = target;
  e->receiver = h.receiver();
  e->intervalUs = nonNegative(interval);
  e->delayUs = nonNegative(delay);
  e->forever = repeat == kRepeatForever;
  // repeat counts the calls after the first, so 0 gives one call and 2 gives three.
  e->callsLeft = e->forever ? 0 : repeat + 1;
  e->madeFrame = m_uFrame;
  e->paused = paused;
  target->retain();
  if (e->receiver) e->receiver->retain();
  m_mapByKey.emplace(key, e.get());
  m_mapByTarget[target].push_back(e.get());
  m_vecEntries.push_back(std::move(e));
}

void Scheduler::scheduleOnce(const TimerHandler& h, Ref* target, float delay, bool paused) {
  schedule(h, target, 0, 0, delay, paused);
}

// The maps are updated before the releases, and the pointers are copied to locals, because a
// release may run a destructor that calls back into the scheduler.
void Scheduler::removeEntry(Entry* e) {
  if (e->removed) return;
  e->removed = true;
  ++m_uRemoved;
  m_mapByKey.erase(Key{e->target, e->handler.name()});
  auto it = m_mapByTarget.find(e->target);
  if (it != m_mapByTarget.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), e), v.end());
    if (v.empty()) m_mapByTarget.erase(it);
  }
  Ref* target = e->target;
  Ref* receiver = e->receiver;
  e->receiver = nullptr;
  if (receiver) receiver->release();
  target->release();  // e->target stays as a key only; it is never dereferenced again
}

void Scheduler::unschedule(const std::string& name, Ref* target) {
  auto it = m_mapByKey.find(Key{target, name});
  if (it != m_mapByKey.end()) removeEntry(it->second);
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
  auto it = m_mapByTarget.find(target);
  if (it == m_mapByTarget.end()) return;
  // A copy, since removeEntry edits the original vector and erases it from the map once empty.
  std::vector<Entry*> list = it->second;
  for (Entry* e : list) removeEntry(e);
}

void Scheduler::unscheduleAll() {
  bool wasTicking = m_bTicking;
  m_bTicking = true;  // releases below may run destructors that schedule: no compaction meanwhile
  // The size is read anew each round, so entries added by those destructors are removed too.
  for (size_t i = 0; i < m_vecEntries.size(); ++i) removeEntry(m_vecEntries[i].get());
  m_bTicking = wasTicking;
  if (!m_bTicking) compact();
}

void Scheduler::pauseTarget(Ref* target) {
  auto it = m_mapByTarget.find(target);
  if (it == m_mapByTarget.end()) return;
  for (Entry* e : it->second) e->paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
  auto it = m_mapByTarget.find(target);
  if (it == m_mapByTarget.end()) return;
  for (Entry* e : it->second) e->paused = false;
}

bool Scheduler::isScheduled(const std::string& name, Ref* target) const {
  return m_mapByKey.count(Key{target, name}) > 0;
}

std::vector<TimerInfo> Scheduler::entries(Ref* target) const {
  std::vector<TimerInfo> out;
  for (const auto& e : m_vecEntries) {
    if (e->removed || (target && e->target != target)) continue;
    TimerInfo info;
    info.name = e->handler.name();
    info.targetClass = classNameOf(e->target);
    info.interval = toSeconds(e->intervalUs);
    info.repeatsLeft = e->forever ? kRepeatForever : e->callsLeft - 1;
    // The same rule as in tick; change both together.
    int64_t threshold = (!e->called && e->delayUs > 0) ? e->delayUs : e->intervalUs;
    info.timeToNext = toSeconds(std::max<int64_t>(0, threshold - e->countedUs));
    info.paused = e->paused;
    info.target = e->target;
    out.push_back(info);
  }
  return out;
}

// Everything the call needs is copied or held first, because removeEntry may drop the last
// references. The count restarts at 0, so overshoot is not carried over: an interval of 100 ms
// with ticks of 30 ms fires at 120 ms, passes 0.12 and counts from 0 again.
void Scheduler::fire(Entry* e) {
  bool last = !e->forever && e->callsLeft <= 1;
  float elapsed = toSeconds(e->countedUs);
  e->countedUs = 0;
  e->called = true;
  TimerHandler handler = e->handler;
  RefGuard holdTarget(e->target);
  RefGuard holdReceiver(e->receiver);
  if (last) {
    removeEntry(e);  // a one-shot leaves before its call, so the call may schedule it again
  } else if (!e->forever) {
    --e->callsLeft;
  }
  handler(elapsed);
}

void Scheduler::tick(int64_t dtUs) {
  runSystemTicks();
  if (m_pActions) m_pActions->update(dtUs);
  m_bTicking = true;
  size_t count = m_vecEntries.size();  // entries made during the tick wait for the next one
  for (size_t i = 0; i < count; ++i) {
    Entry* e = m_vecEntries[i].get();
    // The frame test also holds back entries that an action's update made just before the list was
    // measured. Paused entries gather no time.
    if (e->removed || e->paused || e->madeFrame >= m_uFrame) continue;
    e->countedUs += dtUs;
    int64_t threshold = (!e->called && e->delayUs > 0) ? e->delayUs : e->intervalUs;
    if (e->countedUs >= threshold) fire(e);
  }
  m_bTicking = false;
  if (m_uRemoved) compact();
}

void Scheduler::compact() {
  auto& v = m_vecEntries;
  v.erase(std::remove_if(v.begin(), v.end(), [](const std::unique_ptr<Entry>& e) { return e->removed; }), v.end());
  m_uRemoved = 0;
}

}  // namespace eng
