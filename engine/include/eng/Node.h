#pragma once
// The node tree: properties, children in (z, arrival) order, lifecycle, timers and actions on
// the node, transforms and inspection fields.
#include <string>
#include <vector>

#include "eng/Geometry.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "eng/Selector.h"

namespace eng {

class Action;
class ActionManager;
class ShaderProgram;
class Touch;

class Node : public Ref {
public:
  static constexpr int kNoTag = -1;

  static Node* create();
  virtual bool init();
  ~Node() override;

  // Properties.
  const Point& getPosition() const { return m_ptPosition; }
  float getPositionX() const { return m_ptPosition.x; }
  float getPositionY() const { return m_ptPosition.y; }
  virtual void setPosition(const Point& p);
  void setPosition(float x, float y) { setPosition(Point(x, y)); }
  void setPositionX(float x) { setPosition(Point(x, m_ptPosition.y)); }
  void setPositionY(float y) { setPosition(Point(m_ptPosition.x, y)); }
  const Point& getAnchorPoint() const { return m_ptAnchor; }
  virtual void setAnchorPoint(const Point& a) { m_ptAnchor = a; }
  Point anchorPointInPoints() const { return {m_ptAnchor.x * m_size.width, m_ptAnchor.y * m_size.height}; }
  virtual const Size& getContentSize() const { return m_size; }
  virtual void setContentSize(const Size& s) { m_size = s; }
  float getScale() const { return m_fScaleX; }
  float getScaleX() const { return m_fScaleX; }
  float getScaleY() const { return m_fScaleY; }
  void setScale(float s) { m_fScaleX = m_fScaleY = s; }
  void setScale(float sx, float sy) { m_fScaleX = sx; m_fScaleY = sy; }
  void setScaleX(float s) { m_fScaleX = s; }
  void setScaleY(float s) { m_fScaleY = s; }
  float getRotation() const { return m_fRotation; }
  void setRotation(float degrees) { m_fRotation = degrees; }
  bool isVisible() const { return m_bVisible; }
  virtual void setVisible(bool v) { m_bVisible = v; }
  bool isVisibleInTree() const;
  int getTag() const { return m_iTag; }
  void setTag(int tag) { m_iTag = tag; }
  int getZOrder() const { return m_iZOrder; }
  const Color3B& getColor() const { return m_color; }
  virtual void setColor(const Color3B& c) { m_color = c; }
  uint8_t getOpacity() const { return m_uOpacity; }
  virtual void setOpacity(uint8_t o) { m_uOpacity = o; }
  Node* getParent() const { return m_pParent; }
  bool isRunning() const { return m_bRunning; }

  // Children, kept sorted by (z, arrival): the drawing order and every iteration's order.
  void addChild(Node* child);
  void addChild(Node* child, int z);
  void addChild(Node* child, int z, int tag);
  void reorderChild(Node* child, int z);
  const std::vector<Node*>& getChildren() const { return m_vecChildren; }
  size_t childrenCount() const { return m_vecChildren.size(); }
  Node* getChildByTag(int tag) const;
  void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeFromParentAndCleanup(bool cleanup);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  // Stops every action and unschedules every entry of the node and its descendants.
  virtual void cleanup();

  // Lifecycle; subclasses call the base first in onEnter and last in onExit.
  virtual void onEnter();
  virtual void onExit();

  // Timers with this node as target and receiver (paused while the node is not running).
  template <class C>
  void schedule(Sel<void (C::*)(float)> s, float interval = 0, unsigned repeat = kRepeatForever, float delay = 0) {
    if (C* r = receiverAs<C>(s.name)) scheduleHandler(TimerHandler::bind(r, s), interval, repeat, delay);
  }
  template <class C>
  void scheduleOnce(Sel<void (C::*)(float)> s, float delay) {
    if (C* r = receiverAs<C>(s.name)) scheduleHandler(TimerHandler::bind(r, s), 0, 0, delay);
  }
  template <class F>
  void unschedule(Sel<F> s) {
    unscheduleByName(s.name ? s.name : "");
  }
  template <class F>
  bool isScheduled(Sel<F> s) const {
    return isScheduledByName(s.name ? s.name : "");
  }
  void scheduleHandler(const TimerHandler& h, float interval, unsigned repeat, float delay);
  void unscheduleByName(const std::string& name);
  bool isScheduledByName(const std::string& name) const;
  void unscheduleAllSelectors();

  // Actions on this node.
  Action* runAction(Action* a);
  void stopAllActions();
  void stopAction(Action* a);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t numberOfRunningActions() const;
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // Transforms: parent = position + R(rotation) S (local - anchorInPoints).
  Point toParentSpace(const Point& local) const;
  Point fromParentSpace(const Point& parentPoint) const;
  Point convertToWorldSpace(const Point& local) const;
  Point convertToNodeSpace(const Point& world) const;
  Point convertTouchToNodeSpace(const Touch* touch) const;
  // The axis-aligned box, in the parent's space, of the transformed (0, 0, w, h).
  Rect boundingBox() const;

  // The demangled dynamic class without "eng::".
  std::string className() const { return classNameOf(this); }

  // Shader program (retained; nothing is drawn).
  void setShaderProgram(ShaderProgram* p);
  ShaderProgram* shaderProgram() const { return m_pShader; }

  // Any Ref the node keeps (retained); a scene file's root keeps its timeline manager here.
  void setUserObject(Ref* obj) { assignRetained(m_pUserObject, obj); }
  Ref* userObject() const { return m_pUserObject; }

  // Inspection fields, set by the scene reader.
  const std::string& sourceFile() const { return m_strSourceFile; }
  const std::string& memberName() const { return m_strMemberName; }
  const std::string& fileId() const { return m_strFileId; }
  bool isMemberUnbound() const { return m_bMemberUnbound; }
  void setSourceFile(const std::string& f) { m_strSourceFile = f; }
  void setMemberName(const std::string& m) { m_strMemberName = m; }
  void setFileId(const std::string& id) { m_strFileId = id; }
  void setMemberUnbound(bool unbound) { m_bMemberUnbound = unbound; }

protected:
  Node();
  Scheduler* scheduler() const;
  ActionManager* actionManager() const;

  Size m_size;

private:
  template <class C>
  C* receiverAs(const char* name) {
    C* r = dynamic_cast<C*>(this);
    if (!r) failedReceiverCast(name);
    return r;
  }
  void failedReceiverCast(const char* name) const;
  void insertChild(Node* child, int z);
  void detachChild(Node* child, bool cleanup);

  Point m_ptPosition;
  Point m_ptAnchor;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  float m_fRotation = 0.0f;
  Color3B m_color;
  uint8_t m_uOpacity = 255;
  bool m_bVisible = true;
  bool m_bRunning = false;
  bool m_bMemberUnbound = false;
  int m_iTag = kNoTag;
  int m_iZOrder = 0;
  uint64_t m_uArrival = 0;
  Node* m_pParent = nullptr;
  std::vector<Node*> m_vecChildren;
  ShaderProgram* m_pShader = nullptr;
  Ref* m_pUserObject = nullptr;
  std::string m_strSourceFile;
  std::string m_strMemberName;
  std::string m_strFileId;
};

}  // namespace eng
