/*
 * Serves touches to registered handlers and the back key to layers. m_mapRegs holds the
 * registrations under (priority, order) and m_mapRegistered points from a handler into it, so the
 * two must change together. A Began offers the touch to the handlers and records those that claim
 * it; later phases go to these claimants alone, until Ended or Cancelled drops the record.
 * Callbacks may register, unregister or drop touches, so the loops run over copies and look their
 * state up again at each step.
 */
#include "eng/Touch.h"

#include <algorithm>

#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {
namespace {
Ref* refOf(TouchHandler* h) { return dynamic_cast<Ref*>(h); }
}  // namespace

std::string handlerClassName(const TouchHandler* h) {
  if (!h) return "null";
  if (auto* n = dynamic_cast<const Node*>(h)) return n->className();
  return classNameOf(h);
}

// ---- TouchHandler ----

TouchHandler::~TouchHandler() {
  // removeHandler uses the pointer only as a key, which matters here, since the derived parts of
  // the handler are already gone.
  if (Director* d = Director::existing()) {
    if (d->touchDispatcher()) d->touchDispatcher()->removeHandler(this);
  }
}

bool TouchHandler::ccTouchBegan(Touch*) { return false; }
void TouchHandler::ccTouchMoved(Touch*) {}
void TouchHandler::ccTouchEnded(Touch*) {}
void TouchHandler::ccTouchCancelled(Touch*) {}

// ---- TouchDispatcher ----

TouchDispatcher::~TouchDispatcher() = default;

// The serving order is kept as registrations come: the newest registration of a priority is served
// before the older ones of that priority.
void TouchDispatcher::addTargetedHandler(TouchHandler* h, int priority, bool swallows) {
  if (!h || m_mapRegistered.count(h)) return;
  const uint64_t order = ++m_uNextOrder;
  auto at = m_mapRegs.emplace(std::make_pair(priority, order), Registration{h, priority, swallows, order}).first;
  m_mapRegistered.emplace(h, at);
}

void TouchDispatcher::removeHandler(TouchHandler* h) {
  auto found = m_mapRegistered.find(h);
  if (found == m_mapRegistered.end()) return;  // a claimant is always registered
  m_mapRegs.erase(found->second);
  m_mapRegistered.erase(found);
  // Claims go too, without a ccTouchCancelled. The touch itself stays, perhaps with no claimants,
  // until its end.
  for (auto& [id, t] : m_mapTouches) {
    auto& c = t.claimants;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
}

// The registration keeps its place among those of the new priority as its age gives it.
void TouchDispatcher::setPriority(TouchHandler* h, int priority) {
  auto found = m_mapRegistered.find(h);
  if (found == m_mapRegistered.end()) return;
  Registration r = found->second->second;
  // The priority is part of the key, so the entry is put in anew: (0, 3) moved to priority 5
  // becomes (5, 3). Claims on running touches stay.
  m_mapRegs.erase(found->second);
  r.priority = priority;
  found->second = m_mapRegs.emplace(std::make_pair(priority, r.order), r).first;
}

bool TouchDispatcher::isRegistered(TouchHandler* h) const { return m_mapRegistered.count(h) != 0; }

void TouchDispatcher::removeAll() {
  m_mapRegs.clear();
  m_mapRegistered.clear();
  m_mapTouches.clear();
}

std::vector<TouchHandler*> TouchDispatcher::dispatch(TouchPhase phase, int id, const Point& p) {
  if (phase == TouchPhase::Began) {
    began(id, p);
  } else {
    deliver(phase, id, p);
  }
  return claimants(id);
}

void TouchDispatcher::began(int id, const Point& p) {
  Director* d = Director::existing();
  // Only new touches are held back here; one already claimed still gets its moves and its end.
  if (!m_bEnabled || (d && d->isInTransition())) return;
  // A touch that begins again without having ended: its claimants hear of the end first.
  if (m_mapTouches.count(id)) deliver(TouchPhase::Cancelled, id, m_mapTouches.at(id).touch.getLocation());
  m_mapTouches.emplace(id, ActiveTouch{Touch(id, p), {}});
  std::vector<Registration> snapshot;
  snapshot.reserve(m_mapRegs.size());
  for (const auto& [key, r] : m_mapRegs) snapshot.push_back(r);
  for (const Registration& r : snapshot) {
    if (!isRegistered(r.handler)) continue;
    auto it = m_mapTouches.find(id);
    if (it == m_mapTouches.end()) return;
    RefGuard hold(refOf(r.handler));
    bool claimed = r.handler->ccTouchBegan(&it->second.touch);
    if (!claimed) continue;
    it = m_mapTouches.find(id);
    if (it == m_mapTouches.end()) return;
    // A handler that unregistered itself while claiming is left out, which keeps removeHandler's
    // rule that claimants are registered; its swallows flag still ends the loop.
    if (isRegistered(r.handler)) it->second.claimants.push_back(r.handler);
    // If A claims without swallowing and B claims with it, a third handler C is not asked and the
    // claimants are A and B.
    if (r.swallows) break;
  }
}

void TouchDispatcher::deliver(TouchPhase phase, int id, const Point& p) {
  auto it = m_mapTouches.find(id);
  if (it == m_mapTouches.end()) return;
  it->second.touch.moveTo(p);
  std::vector<TouchHandler*> list = it->second.claimants;
  for (TouchHandler* h : list) {
    it = m_mapTouches.find(id);
    if (it == m_mapTouches.end()) break;
    auto& now = it->second.claimants;
    // Skips a handler that an earlier callback of this round unregistered or cancelled through
    // cancelOtherClaimants.
    if (!isRegistered(h) || std::find(now.begin(), now.end(), h) == now.end()) continue;
    RefGuard hold(refOf(h));
    Touch* t = &it->second.touch;
    if (phase == TouchPhase::Moved) h->ccTouchMoved(t);
    if (phase == TouchPhase::Ended) h->ccTouchEnded(t);
    if (phase == TouchPhase::Cancelled) h->ccTouchCancelled(t);
  }
  // Erased last so that the callbacks can still read the touch, and by id since a callback may
  // have erased the record already.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_mapTouches.erase(id);
}

void TouchDispatcher::cancelOtherClaimants(const Touch* touch, TouchHandler* keep) {
  if (!touch) return;
  auto it = m_mapTouches.find(touch->getId());
  if (it == m_mapTouches.end()) return;
  std::vector<TouchHandler*> others;
  for (TouchHandler* h : it->second.claimants) {
    if (h != keep) others.push_back(h);
  }
  // The claims go before the callbacks, so a deliver loop in progress skips these handlers and
  // they get no further phase of this touch after the cancel.
  it->second.claimants.erase(std::remove_if(it->second.claimants.begin(), it->second.claimants.end(),
                                            [keep](TouchHandler* h) { return h != keep; }),
                             it->second.claimants.end());
  for (TouchHandler* h : others) {
    it = m_mapTouches.find(touch->getId());
    if (it == m_mapTouches.end() || !isRegistered(h)) continue;
    RefGuard hold(refOf(h));
    h->ccTouchCancelled(&it->second.touch);
  }
}

std::vector<TouchHandlerInfo> TouchDispatcher::handlers() const {
  std::vector<TouchHandlerInfo> out;
  for (const auto& [key, r] : m_mapRegs) out.push_back({handlerClassName(r.handler), r.priority, r.swallows, r.handler});
  return out;
}

std::vector<TouchHandler*> TouchDispatcher::claimants(int id) const {
  auto it = m_mapTouches.find(id);
  return it == m_mapTouches.end() ? std::vector<TouchHandler*>() : it->second.claimants;
}

// ---- KeyDispatcher ----

void KeyDispatcher::add(Layer* layer) {
  if (layer && !isRegistered(layer)) m_vecLayers.push_back(layer);
}

void KeyDispatcher::remove(Layer* layer) {
  m_vecLayers.erase(std::remove(m_vecLayers.begin(), m_vecLayers.end(), layer), m_vecLayers.end());
}

bool KeyDispatcher::isRegistered(const Layer* layer) const {
  return std::find(m_vecLayers.begin(), m_vecLayers.end(), layer) != m_vecLayers.end();
}

bool KeyDispatcher::dispatchBack() {
  // Backwards, so the running layer added last takes the key and the rest hear nothing. Returning
  // at once also matters because keyBackClicked may change m_vecLayers, which would break the
  // iterator.
  for (auto it = m_vecLayers.rbegin(); it != m_vecLayers.rend(); ++it) {
    Layer* l = *it;
    if (!l->isRunning()) continue;
    RefGuard hold(l);
    l->keyBackClicked();
    return true;
  }
  return false;
}

}  // namespace eng
