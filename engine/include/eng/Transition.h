#pragma once
// The fade transition: a scene that enters its inner scene at once and hands it over to the
// stack when its duration has been counted.
#include <string>

#include "eng/Scene.h"

namespace eng {

struct TransitionRecord {
  std::string kind;  // "fade"
  float duration = 0;
  std::string sceneClass;
};

class FadeTransition : public Scene {
public:
  static FadeTransition* create(float duration, Scene* scene, const Color3B& color = Color3B::BLACK);
  ~FadeTransition() override;

  Scene* inScene() const { return m_pInScene; }
  float durationSeconds() const { return toSecondsF(m_iDurationUs); }
  const Color3B& fadeColor() const { return m_fadeColor; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;

  // Director side: counts frame time after the frame in which it entered; true once done.
  bool count(uint64_t frame, int64_t dtUs);
  bool isFinished() const { return m_bFinished; }
  // Leaves the inner scene to the stack: no exit, no cleanup of it.
  Scene* handOver();

private:
  static float toSecondsF(int64_t us) { return static_cast<float>(static_cast<double>(us) / 1e6); }

  Scene* m_pInScene = nullptr;
  Color3B m_fadeColor;
  int64_t m_iDurationUs = 0;
  int64_t m_iCountedUs = 0;
  uint64_t m_uEnteredFrame = 0;
  bool m_bFinished = false;
  bool m_bHandedOver = false;
};

}  // namespace eng
