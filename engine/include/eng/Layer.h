#pragma once
// Screen layers (touch, back key, the scaled flag), colour layers and modal layers.
#include "eng/Node.h"
#include "eng/Touch.h"

namespace eng {

class Layer : public Node, public TouchHandler {
public:
  static Layer* create();
  bool init() override;
  ~Layer() override;

  void onEnter() override;
  void onExit() override;

  void setTouchEnabled(bool on);
  bool isTouchEnabled() const { return m_bTouchEnabled; }
  void setTouchPriority(int p);
  int touchPriority() const { return m_iTouchPriority; }
  void setSwallowsTouches(bool on) { m_bSwallows = on; }
  bool swallowsTouches() const { return m_bSwallows; }
  // Adds the layer to the dispatcher with its priority and swallow flag.
  virtual void registerWithTouchDispatcher();

  void setKeypadEnabled(bool on);
  bool isKeypadEnabled() const { return m_bKeypadEnabled; }
  virtual void keyBackClicked() {}

  // Read and set by the game's layout helper; the engine never reads it.
  bool isScaled() const { return m_bScaled; }
  void setScaled(bool on) { m_bScaled = on; }

protected:
  Layer();

private:
  bool m_bTouchEnabled = false;
  bool m_bSwallows = true;
  bool m_bKeypadEnabled = false;
  bool m_bScaled = false;
  int m_iTouchPriority = kLayerTouchPriority;
};

class ColorLayer : public Layer {
public:
  static ColorLayer* create();
  static ColorLayer* create(const Color3B& color, uint8_t opacity);
  static ColorLayer* create(const Color3B& color, uint8_t opacity, const Size& size);
  bool init() override;
};

// Claims every touch while it is running and visible in the tree, ahead of every other handler.
class ModalLayer : public Layer {
public:
  static ModalLayer* create();
  bool init() override;
  bool ccTouchBegan(Touch* touch) override;
};

}  // namespace eng
