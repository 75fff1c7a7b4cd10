#pragma once
// Touches, targeted touch handlers (priority and swallowing) and the back key.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eng/Geometry.h"

namespace eng {

class Layer;
class Ref;

static constexpr int kModalTouchPriority = -1024;
static constexpr int kMenuTouchPriority = -128;
static constexpr int kLayerTouchPriority = 0;
static constexpr int kScrollTouchPriority = 0;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Touch {
public:
  Touch(int id, const Point& p) : m_iId(id), m_ptLocation(p), m_ptPrevious(p), m_ptStart(p) {}
  int getId() const { return m_iId; }
  const Point& getLocation() const { return m_ptLocation; }  // world (design) points
  const Point& getPreviousLocation() const { return m_ptPrevious; }
  const Point& getStartLocation() const { return m_ptStart; }
  void moveTo(const Point& p) { m_ptPrevious = m_ptLocation; m_ptLocation = p; }

private:
  int m_iId;
  Point m_ptLocation, m_ptPrevious, m_ptStart;
};

class TouchHandler {
public:
  virtual ~TouchHandler();  // removes itself from the dispatcher
  virtual bool ccTouchBegan(Touch* touch);  // default false: not claimed
  virtual void ccTouchMoved(Touch* touch);
  virtual void ccTouchEnded(Touch* touch);
  virtual void ccTouchCancelled(Touch* touch);
};

struct TouchHandlerInfo {
  std::string className;
  int priority = 0;
  bool swallows = false;
  TouchHandler* handler = nullptr;
};

class TouchDispatcher {
public:
  TouchDispatcher() = default;
  ~TouchDispatcher();
  TouchDispatcher(const TouchDispatcher&) = delete;
  TouchDispatcher& operator=(const TouchDispatcher&) = delete;

  // Registering a handler that is already registered changes nothing.
  void addTargetedHandler(TouchHandler* h, int priority, bool swallows);
  void removeHandler(TouchHandler* h);
  void setPriority(TouchHandler* h, int priority);
  bool isRegistered(TouchHandler* h) const;
  void removeAll();
  void setEnabled(bool on) { m_bEnabled = on; }
  bool isEnabled() const { return m_bEnabled; }

  // Delivers one touch event (design points). Began is not delivered while the dispatcher is
  // disabled or a transition runs. Returns the handlers that claimed the touch after the event.
  std::vector<TouchHandler*> dispatch(TouchPhase phase, int id, const Point& p);
  // Sends ccTouchCancelled to every claimant of the touch except keep, and drops their claims.
  void cancelOtherClaimants(const Touch* touch, TouchHandler* keep);

  std::vector<TouchHandlerInfo> handlers() const;  // in serving order
  std::vector<TouchHandler*> claimants(int id) const;

private:
  struct Registration {
    TouchHandler* handler;
    int priority;
    bool swallows;
    uint64_t order;
  };
  // The serving order: the lower priority first, and within one priority the more recent
  // registration first.
  struct ServingOrder {
    bool operator()(const std::pair<int, uint64_t>& a, const std::pair<int, uint64_t>& b) const {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    }
  };
  using Registrations = std::map<std::pair<int, uint64_t>, Registration, ServingOrder>;
  struct ActiveTouch {
    Touch touch;
    std::vector<TouchHandler*> claimants;
  };

  void began(int id, const Point& p);
  void deliver(TouchPhase phase, int id, const Point& p);

  // A screen of list cells registers hundreds of menus: adding, removing and finding one
  // handler take a logarithmic or constant time, whatever the count.
  Registrations m_mapRegs;  // in serving order
  std::unordered_map<TouchHandler*, Registrations::iterator> m_mapRegistered;  // the handlers of m_mapRegs
  std::map<int, ActiveTouch> m_mapTouches;
  uint64_t m_uNextOrder = 0;
  bool m_bEnabled = true;
};

// Back key: delivered to the running layer that registered last, and only to it.
class KeyDispatcher {
public:
  void add(Layer* layer);
  void remove(Layer* layer);
  bool isRegistered(const Layer* layer) const;
  // Returns false when no running layer is registered.
  bool dispatchBack();
  void removeAll() { m_vecLayers.clear(); }
  const std::vector<Layer*>& layers() const { return m_vecLayers; }

private:
  std::vector<Layer*> m_vecLayers;
};

// The handler's class name (the node's class when it is a node).
std::string handlerClassName(const TouchHandler* h);

}  // namespace eng
