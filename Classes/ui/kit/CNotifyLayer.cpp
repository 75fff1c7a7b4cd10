/*
 * Shows short texts over the running scene. notify and tips only store the text and schedule a
 * static callback, which builds the layer through createLayer. Rising texts wait in a queue that
 * the callback works off one at a time, while the fixed text is a single slot that a later call
 * overwrites. Each toast then removes itself, a rising one in cfUpdate and a fixed one in
 * cfTimeout.
 */
#include "CNotifyLayer.h"

#include "CConfig.h"
#include "eng/Reset.h"

namespace {
const char* const kCcbi = "CNotifyLayer.ccbi";
// A rising toast leaves once it is this far above the middle of the window.
const float kRiseAboveMiddle = 20.0f;

void scheduleOnRunningScene(const eng::TimerHandler& handler) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("CNotifyLayer  no running scene for %s", handler.name().c_str());
    return;
  }
  eng::Director::get()->scheduler()->scheduleOnce(handler, scene, 0, false);
}
}  // namespace

std::deque<std::string> CNotifyLayer::s_dequeNotifyContent;
std::string CNotifyLayer::s_strTipsContent;

// Texts still waiting for their turn go with the engine's reset, as the scene they waited for did.
void CNotifyLayer::forgetOnReset() {
  // The static's initialiser runs once, so the hook is added a single time however many toasts
  // follow.
  static const bool s_bHooked = (eng::addAppResetHook([] {
                                   s_dequeNotifyContent.clear();
                                   s_strTipsContent.clear();
                                 }),
                                 true);
  (void)s_bHooked;
}

void CNotifyLayer::notify(const char* text) {
  if (!text || !*text) return;
  forgetOnReset();
  // A full queue gives up its oldest text for the new one: a ninth text drops the first of eight.
  if (s_dequeNotifyContent.size() >= MAX_WAITING) s_dequeNotifyContent.pop_front();
  s_dequeNotifyContent.push_back(text);
  // A show that is pending already takes this text in its turn.
  scheduleOnRunningScene(eng::TimerHandler::fn(ENG_SEL(CNotifyLayer::cfDelayShowNotify)));
}

void CNotifyLayer::tips(const char* text) {
  if (!text || !*text) return;
  forgetOnReset();
  s_strTipsContent = text;
  scheduleOnRunningScene(eng::TimerHandler::fn(ENG_SEL(CNotifyLayer::cfDelayShowTips)));
}

CNotifyLayer* CNotifyLayer::createLayer(const char* text) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) return nullptr;
  std::string path = std::string(CConfig::FOLDER_CCBI) + kCcbi;
  CNotifyLayer* layer = CUiTools::readLayer<CNotifyLayer>(path, {{"CNotifyLayer", CNotifyLayerLoader::loader()}}, scene);
  if (!layer) return nullptr;
  if (layer->m_pTtfNotification) layer->m_pTtfNotification->setString(text ? text : "");
  scene->addChild(layer);
  return layer;
}

void CNotifyLayer::cfDelayShowNotify(float) {
  if (s_dequeNotifyContent.empty()) return;
  // Copied before the pop, which destroys the queued string. The text is used up even when no
  // layer can be built for it.
  const std::string text = s_dequeNotifyContent.front();
  s_dequeNotifyContent.pop_front();
  CNotifyLayer* layer = createLayer(text.c_str());
  if (layer) layer->schedule(ENG_SEL(CNotifyLayer::cfUpdate));
  // The next text is scheduled from here: of three waiting, one shows now, one after 0.5 seconds
  // and one after 1.0.
  if (s_dequeNotifyContent.empty()) return;
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (scene) {
    eng::Director::get()->scheduler()->scheduleOnce(eng::TimerHandler::fn(ENG_SEL(CNotifyLayer::cfDelayShowNotify)),
                                                     scene, RISE_SPACING, false);
  }
}

void CNotifyLayer::cfDelayShowTips(float) {
  CNotifyLayer* layer = createLayer(s_strTipsContent.c_str());
  if (!layer) return;
  if (layer->m_pBg) layer->m_pBg->setPositionY(TIPS_Y);
  if (layer->m_pTtfNotification) layer->m_pTtfNotification->setPositionY(TIPS_Y);
  layer->scheduleOnce(ENG_SEL(CNotifyLayer::cfTimeout), TIPS_SECONDS);
}

void CNotifyLayer::cfUpdate(float) {
  // One unit a call, whatever time has passed. In a window 320 high the toast leaves once it is
  // above 180.
  const float y = getPositionY() + 1.0f;
  setPositionY(y);
  if (y > eng::Director::get()->winSize().height / 2 + kRiseAboveMiddle) {
    unschedule(ENG_SEL(CNotifyLayer::cfUpdate));
    // Kept last, since removal can free this layer.
    removeFromParentAndCleanup(true);
  }
}

void CNotifyLayer::cfTimeout(float) { removeFromParentAndCleanup(true); }

void CNotifyLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pBg", m_pBg, __LINE__);
  binder.bind("m_pTtfNotification", m_pTtfNotification, __LINE__);
}

