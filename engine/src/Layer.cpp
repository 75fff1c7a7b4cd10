/*
 * Connects scene layers to the director's touch and key dispatchers. The enabled flags record what
 * a layer wants, while registration follows its time on stage: onEnter registers, onExit removes,
 * and a setter acts at once only if the layer is running. ModalLayer builds on this to claim
 * touches ahead of what lies below it.
 */
#include "eng/Layer.h"

#include "eng/Director.h"
#include "eng/Log.h"

namespace eng {
namespace {
TouchDispatcher* touches() { return Director::get()->touchDispatcher(); }
KeyDispatcher* keys() { return Director::get()->keyDispatcher(); }
}  // namespace

Layer::Layer() = default;

Layer* Layer::create() {
  Layer* l = new Layer();
  return finishCreate(l, l->init());
}

bool Layer::init() {
  setContentSize(Director::get()->winSize());
  return true;
}

Layer::~Layer() {
  // Copes with a director or key dispatcher that does not exist when the layer is destroyed.
  if (Director* d = Director::existing()) {
    if (d->keyDispatcher()) d->keyDispatcher()->remove(this);
  }
}

void Layer::registerWithTouchDispatcher() { touches()->addTargetedHandler(this, m_iTouchPriority, m_bSwallows); }

void Layer::onEnter() {
  if (m_bTouchEnabled) registerWithTouchDispatcher();
  if (m_bKeypadEnabled) keys()->add(this);
  Node::onEnter();
}

void Layer::onExit() {
  // Removes the layer whatever the flags say, and leaves them set so that the next onEnter
  // registers it again.
  touches()->removeHandler(this);
  keys()->remove(this);
  Node::onExit();
}

void Layer::setTouchEnabled(bool on) {
  if (m_bTouchEnabled == on) return;
  m_bTouchEnabled = on;
  if (!isRunning()) return;
  if (on) {
    registerWithTouchDispatcher();
  } else {
    touches()->removeHandler(this);
  }
}

void Layer::setTouchPriority(int p) {
  m_iTouchPriority = p;
  // Before registration, storing the value is enough, as registerWithTouchDispatcher passes it on.
  if (touches()->isRegistered(this)) touches()->setPriority(this, p);
}

void Layer::setKeypadEnabled(bool on) {
  if (m_bKeypadEnabled == on) return;
  m_bKeypadEnabled = on;
  if (!isRunning()) return;
  if (on) {
    keys()->add(this);
  } else {
    keys()->remove(this);
  }
}

// ---- ColorLayer ----

ColorLayer* ColorLayer::create() {
  auto* l = new ColorLayer();
  return finishCreate(l, l->init());
}

ColorLayer* ColorLayer::create(const Color3B& color, uint8_t opacity) {
  ColorLayer* l = create();
  if (l) {
    l->setColor(color);
    l->setOpacity(opacity);
  }
  return l;
}

ColorLayer* ColorLayer::create(const Color3B& color, uint8_t opacity, const Size& size) {
  ColorLayer* l = create(color, opacity);
  if (l) l->setContentSize(size);
  return l;
}

bool ColorLayer::init() { return Layer::init(); }

// ---- ModalLayer ----

ModalLayer* ModalLayer::create() {
  auto* l = new ModalLayer();
  return finishCreate(l, l->init());
}

bool ModalLayer::init() {
  if (!Layer::init()) return false;
  // Priority and swallowing come before enabling, because registration reads them.
  setTouchPriority(kModalTouchPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  return true;
}

// The touch position is ignored, so a touch anywhere is claimed while the layer is running and
// visible.
bool ModalLayer::ccTouchBegan(Touch*) { return isRunning() && isVisibleInTree(); }

}  // namespace eng
