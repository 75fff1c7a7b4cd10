/*
 * Runs the settings panel: each switch handler flips the value held in CSetting and redraws its
 * item, and the sub-panel handlers go through openSubPanel, which locks this menu once a panel is
 * up. Logging out runs in timed stages: logoutCallback quits the game, back2Login drops the
 * connection and replaces the scene stack with the login scene, and cfConnectServ then connects to
 * the entry server. The last stage hangs on the login scene because this panel goes away with the
 * old stack.
 */
#include "CSetLayer.h"

#include "CAboutLayer.h"
#include "CFeatureLinks.h"
#include "CGameData.h"
#include "CModifyPlayerInfoLayer.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSetting.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const int kHomeMusic = 1;
// The selected look stands for on; a null item is skipped.
void showSwitch(eng::MenuItem* item, bool on) {
  if (!item) return;
  if (on)
    item->selected();
  else
    item->unselected();
}
}  // namespace

void CSetLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// ---- the switches ----

void CSetLayer::musicCallback(eng::Ref*) {
  CSetting* setting = CSetting::sharedSetting();
  // The new value is the opposite of the stored one: with music on, this gives false, which is
  // stored, shown as unselected and followed by a pause.
  const bool on = !setting->getBgMusic();
  setting->setBgMusic(on);
  showSwitch(m_pMiiMusic, on);
  if (!on) {
    CMusicManage::pauseMusic();
    return;
  }
  // The home music when nothing has played yet, else the music that was paused.
  if (CMusicManage::getMusicId() < 0)
    CMusicManage::playMusic(kHomeMusic);
  else
    CMusicManage::resumeMusic();
}

void CSetLayer::soundCallback(eng::Ref*) {
  CSetting* setting = CSetting::sharedSetting();
  const bool on = !setting->getSoundEffect();
  setting->setSoundEffect(on);
  showSwitch(m_pMiiSound, on);
}

void CSetLayer::vibrateCallback(eng::Ref*) {
  CSetting* setting = CSetting::sharedSetting();
  const bool on = !setting->getVibrate();
  setting->setVibrate(on);
  showSwitch(m_pMiiVibrate, on);
}

// ---- the sub-panels ----

void CSetLayer::openSubPanel(const char* caller, const char* path, const char* className, eng::NodeLoader* loader) {
  CUiKit::Loaders loaders;
  if (loader) loaders.emplace_back(className, loader);
  // The menu is locked only when a panel was really added, so a failed read leaves the settings
  // usable. Nothing in this class unlocks it again by itself.
  if (CUiKit::addPanel(caller, this, path, loaders)) setMenuEnable(false);
}

void CSetLayer::giftCallback(eng::Ref*) {
  // The loader is looked up by class name; an empty result becomes a null loader, which
  // openSubPanel leaves out of its list.
  CUiKit::Loaders loaders = CUiKit::loadersFor({"CCouponLayer"});
  openSubPanel("CSetLayer::giftCallback", "ccbi/CCouponLayer.ccbi", "CCouponLayer",
               loaders.empty() ? nullptr : loaders.front().second);
}

void CSetLayer::modifyCallback(eng::Ref*) {
  openSubPanel("CSetLayer::modifyCallback", CModifyPlayerInfoLayer::CCBI, "CModifyPlayerInfoLayer",
               CModifyPlayerInfoLayerLoader::loader());
}

void CSetLayer::aboutCallback(eng::Ref*) {
  openSubPanel("CSetLayer::aboutCallback", CAboutLayer::CCBI, "CAboutLayer", CAboutLayerLoader::loader());
}

void CSetLayer::shareCallback(eng::Ref*) {}

// ---- closing and logging out ----

void CSetLayer::closeCallback(eng::Ref*) {
  // The panel's parent is the function frame, whose parent is the home or the map.
  eng::Node* frame = getParent();
  eng::Node* screen = frame ? frame->getParent() : nullptr;
  if (auto* holder = dynamic_cast<IFrameHolder*>(screen)) holder->setMenuEnable(true);
  if (auto* observer = dynamic_cast<IObserver*>(screen)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
  // Must come last: removal cuts the parent link through which the holder and the observer are
  // found, and may free the panel.
  removeFromParentAndCleanup(true);
}

void CSetLayer::logoutCallback(eng::Ref*) {
  setMenuEnable(false);
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The observer is cleared first, so this panel's screen is not called back during the wait for
  // back2Login.
  client->setObserver(nullptr);
  client->quitGame();
  scheduleOnce(ENG_SEL(CSetLayer::back2Login), LOGOUT_DELAY);
}

void CSetLayer::back2Login(float) {
  CGameData::sharedGameData()->save();
  CUiTools::forgetLogin();
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  auto makeLogin = CFeatureLinks::shared().loginScene;
  eng::Scene* login = makeLogin ? makeLogin() : nullptr;
  if (!login) return;
  eng::Director::get()->popToRootAndReplace(eng::FadeTransition::create(LOGIN_FADE, login));
  // The timer is targeted at the login scene and calls a static function, so it needs nothing from
  // this panel, whose own timers end with it.
  eng::Director::get()->scheduler()->scheduleOnce(eng::TimerHandler::fn(ENG_SEL(CSetLayer::cfConnectServ)), login,
                                                  RECONNECT_DELAY, false);
}

void CSetLayer::cfConnectServ(float) {
  // Back to the entry server, which answers the next login; the next game gets its reconnect again.
  CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_RECONNECT_DONE, false);
  CUiTools::connectEntryServer();
}

// ---- scene-file hooks ----

void CSetLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CSetLayer::Callbacks CSetLayer::callbacks() {
  return {ENG_SEL(CSetLayer::musicCallback), ENG_SEL(CSetLayer::soundCallback), ENG_SEL(CSetLayer::vibrateCallback),
          ENG_SEL(CSetLayer::giftCallback), ENG_SEL(CSetLayer::modifyCallback), ENG_SEL(CSetLayer::aboutCallback),
          ENG_SEL(CSetLayer::logoutCallback), ENG_SEL(CSetLayer::closeCallback)};
}

void CSetLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiMusic", m_pMiiMusic, __LINE__);
  binder.bind("m_pMiiSound", m_pMiiSound, __LINE__);
  binder.bind("m_pMiiVibrate", m_pMiiVibrate, __LINE__);
}

void CSetLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CSetting* setting = CSetting::sharedSetting();
  showSwitch(m_pMiiMusic, setting->getBgMusic());
  showSwitch(m_pMiiSound, setting->getSoundEffect());
  showSwitch(m_pMiiVibrate, setting->getVibrate());
}
