/*
 * Holds the incoming scene while a fade runs, entering and leaving it along with itself. count
 * adds up frame times until the duration is reached; handOver passes the scene, still running, to
 * the caller together with its reference.
 */
#include "eng/Transition.h"

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Time.h"

namespace eng {

FadeTransition* FadeTransition::create(float duration, Scene* scene, const Color3B& color) {
  if (!scene) {
    log("FadeTransition::create  no scene");
    return nullptr;
  }
  auto* t = new FadeTransition();
  if (!t->init()) {
    delete t;
    return nullptr;
  }
  t->m_pInScene = scene;
  scene->retain();
  t->m_fadeColor = color;
  t->m_iDurationUs = std::max<int64_t>(0, toMicros(duration));
  t->autorelease();
  return t;
}

FadeTransition::~FadeTransition() {
  if (m_pInScene) m_pInScene->release();
}

void FadeTransition::onEnter() {
  Scene::onEnter();
  m_uEnteredFrame = Director::get()->frameCount();
  m_iCountedUs = 0;
  m_bFinished = false;
  if (m_pInScene && !m_pInScene->isRunning()) m_pInScene->onEnter();
}

void FadeTransition::onExit() {
  if (m_pInScene && !m_bHandedOver && m_pInScene->isRunning()) m_pInScene->onExit();
  Scene::onExit();
}

void FadeTransition::cleanup() {
  Scene::cleanup();
  if (m_pInScene && !m_bHandedOver) m_pInScene->cleanup();
}

bool FadeTransition::count(uint64_t frame, int64_t dtUs) {
  if (m_bFinished) return true;
  // The frame of entry is not counted, so even a duration of 0 ends on a later frame at the
  // earliest.
  if (m_uEnteredFrame == 0 || frame <= m_uEnteredFrame) return false;
  m_iCountedUs += dtUs;
  m_bFinished = m_iCountedUs >= m_iDurationUs;
  return m_bFinished;
}

Scene* FadeTransition::handOver() {
  m_bHandedOver = true;
  Scene* s = m_pInScene;
  // Cleared so that the destructor does not release the reference the caller now owns.
  m_pInScene = nullptr;
  Scene::onExit();  // the transition itself stops running; its scene goes on
  return s;          // the caller takes over this reference
}

}  // namespace eng
