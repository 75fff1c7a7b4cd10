/*
 * Keeps the running actions grouped by target node and steps them with the frame time. The map
 * finds a target's entry and the vector owns it and fixes the order. Each entry retains its
 * target, and each live slot retains its action. Removal only marks a slot; compact erases marked
 * slots and empty entries later, so callbacks may add or remove actions during an update without
 * shifting the indexes in use.
 */
#include <algorithm>
#include <cassert>

#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Time.h"

namespace eng {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAll(); }

ActionManager::TargetEntry* ActionManager::entryOf(Node* target) const {
  auto it = m_mapTargets.find(target);
  return it == m_mapTargets.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* a, Node* target, bool paused) {
#ifndef NDEBUG
  if (Director* d = Director::existing()) assert(d->isMainThread());
#endif
  if (!a || !target) {
    log("ActionManager::addAction  refused: %s", a ? "no target" : "no action");
    return;
  }
  // An action holds a single target and a single set of progress values, so it can be in only one
  // slot at a time.
  if (a->isScheduled()) {
    log("ActionManager::addAction  %s is already running", classNameOf(a).c_str());
    return;
  }
  TargetEntry* te = entryOf(target);
  if (!te) {
    auto owned = std::make_unique<TargetEntry>();
    te = owned.get();
    te->target = target;
    // The paused argument counts only when the entry is created; for a target that already has
    // one, the entry's present state stays.
    te->paused = paused;
    target->retain();
    m_mapTargets.emplace(target, te);
    m_vecTargets.push_back(std::move(owned));
  }
  a->retain();
  a->setScheduled(true);
  a->setTarget(target);  // start values are read at the first step
  // The slot records the current frame, which update uses to keep a new action from running in the
  // frame that added it.
  te->slots.push_back(Slot{a, m_uFrame, 0, false, false});
  ++te->live;
}

void ActionManager::removeSlot(TargetEntry* te, size_t i) {
  Slot& s = te->slots[i];
  if (s.removed) return;
  // Marked and counted before the action is stopped and released, because the release may run
  // destructors that come back here and must find the slot already gone.
  s.removed = true;
  --te->live;
  m_bDirty = true;
  Action* a = s.action;
  a->setScheduled(false);
  a->stop();
  a->release();
  if (!m_bUpdating) compact();
}

void ActionManager::removeAction(Action* a) {
  if (!a || !a->isScheduled()) return;
  TargetEntry* te = entryOf(a->target());
  if (!te) return;
  for (size_t i = 0; i < te->slots.size(); ++i) {
    if (te->slots[i].action == a && !te->slots[i].removed) {
      removeSlot(te, i);
      return;
    }
  }
}

void ActionManager::removeAllFromTarget(Node* target) {
  TargetEntry* te = entryOf(target);
  if (!te) return;
  bool wasUpdating = m_bUpdating;
  // Also holds back the compact call inside removeSlot, which would otherwise shift the slots
  // under this loop. The old value is restored so that a call from within update leaves the
  // cleanup to update.
  m_bUpdating = true;  // keep te alive until every slot is released
  for (size_t i = 0; i < te->slots.size(); ++i) removeSlot(te, i);
  m_bUpdating = wasUpdating;
  if (!m_bUpdating) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  TargetEntry* te = entryOf(target);
  if (!te || tag == Action::kNoTag) return;
  for (size_t i = 0; i < te->slots.size(); ++i) {
    if (!te->slots[i].removed && te->slots[i].action->getTag() == tag) {
      removeSlot(te, i);
      return;
    }
  }
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
  TargetEntry* te = entryOf(target);
  if (!te || tag == Action::kNoTag) return nullptr;
  for (const Slot& s : te->slots) {
    // The pointer is lent, not retained for the caller; it may dangle once the action is removed.
    if (!s.removed && s.action->getTag() == tag) return s.action;
  }
  return nullptr;
}

size_t ActionManager::numberOfRunningActions(Node* target) const {
  TargetEntry* te = entryOf(target);
  return te ? te->live : 0;
}

void ActionManager::pauseTarget(Node* target) {
  if (TargetEntry* te = entryOf(target)) te->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (TargetEntry* te = entryOf(target)) te->paused = false;
}

void ActionManager::removeAll() {
  bool wasUpdating = m_bUpdating;
  m_bUpdating = true;
  // Counted by index with the size read each time, since releasing an action can run code that
  // changes the list.
  for (size_t t = 0; t < m_vecTargets.size(); ++t) {
    TargetEntry* te = m_vecTargets[t].get();
    for (size_t i = 0; i < te->slots.size(); ++i) removeSlot(te, i);
  }
  m_bUpdating = wasUpdating;
  if (!m_bUpdating) compact();
}

std::vector<ActionInfo> ActionManager::actionsOf(Node* target) const {
  std::vector<ActionInfo> out;
  TargetEntry* te = entryOf(target);
  if (!te) return out;
  for (const Slot& s : te->slots) {
    if (s.removed) continue;
    out.push_back(ActionInfo{classNameOf(s.action), s.action->getTag(), toSeconds(s.elapsedUs), s.action->duration()});
  }
  return out;
}

size_t ActionManager::actionCount() const {
  size_t n = 0;
  for (const auto& te : m_vecTargets) n += te->live;
  return n;
}

// Steps only slots that were made in an earlier frame and whose target is not paused. Starting is
// put off until the first step, so the start values are those the node has then.
void ActionManager::update(int64_t dtUs) {
  bool wasUpdating = m_bUpdating;
  m_bUpdating = true;
  for (size_t t = 0; t < m_vecTargets.size(); ++t) {
    TargetEntry* te = m_vecTargets[t].get();
    if (te->paused || te->live == 0) continue;
    // Callbacks may drop the last outside references, so the target and the action are both held
    // while they are in use.
    RefGuard holdTarget(te->target);
    size_t count = te->slots.size();
    // Slots added during the loop lie beyond count and wait. The pause flag is read again each
    // time, so an action that pauses its own target holds back the slots after it.
    for (size_t i = 0; i < count && !te->paused; ++i) {
      // A copy, because a callback that adds an action can reallocate the slots; later writes go
      // through te->slots[i] for the same reason.
      Slot s = te->slots[i];
      if (s.removed || s.madeFrame >= m_uFrame) continue;
      RefGuard holdAction(s.action);
      if (!s.started) {
        te->slots[i].started = true;
        s.action->startWithTarget(te->target);
      }
      te->slots[i].elapsedUs += dtUs;
      int64_t left = s.action->step(dtUs);
      // The action may have removed itself during its step, in which case its slot is already
      // marked.
      if (left >= 0 && !te->slots[i].removed) removeSlot(te, i);
    }
  }
  m_bUpdating = wasUpdating;
  if (!m_bUpdating && m_bDirty) compact();
}

// Must not run while a loop is walking the slots. The map entry goes before its owner in the
// vector is destroyed, since the map holds plain pointers.
void ActionManager::compact() {
  m_bDirty = false;
  std::vector<Node*> released;
  for (auto& te : m_vecTargets) {
    auto& v = te->slots;
    v.erase(std::remove_if(v.begin(), v.end(), [](const Slot& s) { return s.removed; }), v.end());
    if (v.empty()) {
      m_mapTargets.erase(te->target);
      released.push_back(te->target);
    }
  }
  m_vecTargets.erase(std::remove_if(m_vecTargets.begin(), m_vecTargets.end(),
                                    [](const std::unique_ptr<TargetEntry>& te) { return te->slots.empty(); }),
                     m_vecTargets.end());
  // Released last: a dying target may run destructors that come back here.
  for (Node* n : released) n->release();
}

}  // namespace eng
