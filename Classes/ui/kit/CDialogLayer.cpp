#include "CDialogLayer.h"

#include "CConfig.h"
#include "CConnectionUi.h"
#include "CConstants.h"
#include "CFeatureLinks.h"
#include "CGameData.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiTools.h"

namespace {
const float kContentFontSize = 15.0f;
const eng::Size kContentBox(220, 60);
const eng::Point kContentPos(237, 155);
const float kBackToLoginFade = 1.0f;
const float kReconnectDelay = 1.0f;
const int kCoverZ = -1;

void showFrame(eng::SpriteNode* sprite, const char* frameName) {
  if (!sprite || !frameName) return;
  eng::PictureFrame* frame = eng::FrameCache::get()->frame(frameName);
  if (frame) sprite->setDisplayFrame(frame);
}
}  // namespace

// A question is modal: a cover that claims every touch at the modal priority comes first among
// the dialog's children, so it registers before the dialog's own menus, which (at the same
// priority, registered later) are served before it. Nothing under the dialog, not even a list
// redrawn under it, can be tapped; a dialog opened later is served before this one.
void CDialogLayer::onEnter() {
  CUiTools::makeModal(this, kCoverZ, MODAL_COVER_TAG);
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CDialogLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sTitle", m_sTitle, __LINE__);
  binder.bind("m_sOk", m_sOk, __LINE__);
  binder.bind("m_pMenuItemClose", m_pMenuItemClose, __LINE__);
  binder.bind("m_pMenuItemOk", m_pMenuItemOk, __LINE__);
}

void CDialogLayer::setTitleDisplayFrame(const char* frameName) { showFrame(m_sTitle, frameName); }
void CDialogLayer::setOkDisplayFrame(const char* frameName) { showFrame(m_sOk, frameName); }

void CDialogLayer::setContent(const char* text) {
  eng::Label* label = eng::Label::create(text ? text : "", CConstants::DEF_FONT_TYPE, kContentFontSize,
                                         kContentBox, eng::TextHAlignment::Center,
                                         eng::TextVAlignment::Center);
  label->setColor(eng::Color3B::BLACK);
  label->setPosition(kContentPos);
  addChild(label);
}

void CDialogLayer::setContent(eng::Layer* panel) {
  if (!panel) return;
  removeChildByTag(0, true);
  panel->setTag(0);
  addChild(panel);
}

void CDialogLayer::setCloseCallback(const eng::MenuHandler& handler) {
  if (m_pMenuItemClose) m_pMenuItemClose->setCallback(handler);
}

void CDialogLayer::setOkCallback(const eng::MenuHandler& handler) {
  if (m_pMenuItemOk) m_pMenuItemOk->setCallback(handler);
}

CDialogLayer* CDialogLayer::open(eng::Node* parent, const std::string& text, const eng::MenuHandler& onClose,
                                 const eng::MenuHandler& onOk, const char* title) {
  if (!parent) return nullptr;
  CDialogLayer* dialog = CUiTools::readLayer<CDialogLayer>(CCBI, {{"CDialogLayer", CDialogLayerLoader::loader()}}, parent);
  if (!dialog) return nullptr;
  if (title) dialog->setTitleDisplayFrame(title);
  dialog->setContent(text.c_str());
  dialog->setCloseCallback(onClose);
  dialog->setOkCallback(onOk);
  parent->addChild(dialog);
  return dialog;
}

// ---- the two dialogs that lead back to login ----

void CDialogLayer::kickOut() {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("CDialogLayer::kickOut  no running scene");
    return;
  }
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::fn(ENG_SEL(CDialogLayer::cfDelayShowKickOut)), scene, 0, false);
}

void CDialogLayer::disConnect() {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("CDialogLayer::disConnect  no running scene");
    return;
  }
  // Calls within one frame share one schedule, and a scene shows one disconnection dialog at most.
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::fn(ENG_SEL(CDialogLayer::cfDelayShowDisConnect)), scene, 0, false);
}

void CDialogLayer::cfDelayShowKickOut(float) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) return;
  // Nothing below the dialog reacts any more: no actions, no timers, no input.
  scene->cleanup();
  showOnRunningScene("kickOut", KICK_OUT_TAG);
}

void CDialogLayer::cfDelayShowDisConnect(float) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene || scene->getChildByTag(DISCONNECT_TAG)) return;
  showOnRunningScene("disconnectServer", DISCONNECT_TAG);
}

CDialogLayer* CDialogLayer::showOnRunningScene(const char* textKey, int tag) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) return nullptr;
  CTools::enableNode(scene, false);
  CDialogLayer* dialog = CUiTools::readLayer<CDialogLayer>(CCBI, {{"CDialogLayer", CDialogLayerLoader::loader()}}, scene);
  if (!dialog) return nullptr;
  dialog->setTitleDisplayFrame(TIPS_TITLE);
  dialog->setContent(CConfig::sharedConfig()->getString(textKey).c_str());
  dialog->setCloseCallback(dialog, ENG_SEL(CDialogLayer::back2Login));
  dialog->setOkCallback(dialog, ENG_SEL(CDialogLayer::back2Login));
  scene->addChild(dialog, 0, tag);
  return dialog;
}

void CDialogLayer::installConnectionUi() {
  CConnectionUi::setDisconnectDialog([] { disConnect(); });
  CConnectionUi::setKickOutDialog([] { kickOut(); });
  CConnectionUi::setFixedToast([](const std::string& text) { CNotifyLayer::tips(text.c_str()); });
  CConnectionUi::setRisingToast([](const std::string& text) { CNotifyLayer::notify(text.c_str()); });
  CConnectionUi::setIllustrationTip([](int id) {
    if (auto tip = CFeatureLinks::shared().illustrationTip) tip(id);
  });
}

void CDialogLayer::back2Login(eng::Ref*) {
  CGameData::sharedGameData()->save();
  CUiTools::forgetLogin();
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  auto makeLogin = CFeatureLinks::shared().loginScene;
  eng::Scene* login = makeLogin ? makeLogin() : nullptr;
  if (!login) return;
  eng::Director::get()->popToRootAndReplace(eng::FadeTransition::create(kBackToLoginFade, login));
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::fn(ENG_SEL(CDialogLayer::cfConnectServ)), login, kReconnectDelay, false);
}

// Login is answered by the entry server, so the way back to login connects there, whichever
// game server was entered last.
void CDialogLayer::cfConnectServ(float) { CUiTools::connectEntryServer(); }
