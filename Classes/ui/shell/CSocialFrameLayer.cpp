/*
 * Runs the social frame, whose main button slides a strip of email, corporation and friend buttons
 * down and up. socialCallback flips m_bOpen, starts the slide and schedules checkIsNeedDisplay,
 * which shows or hides the buttons as they pass the main button; animationEnd stops that check and
 * sets the menus for the new state. Wider effects, such as private messages and locking the
 * screen's menus, go through the parent when it is an IFrameHolder.
 */
#include "CSocialFrameLayer.h"

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {

// Skips a null menu. setMenuEnable must write ::enable, since its own parameter hides this name.
void enable(eng::Menu* menu, bool on) {
  if (menu) menu->setEnabled(on);
}
}  // namespace

// Null when the parent is no IFrameHolder, so callers test the result.
IFrameHolder* CSocialFrameLayer::holder() const { return dynamic_cast<IFrameHolder*>(getParent()); }

void CSocialFrameLayer::setMenuEnable(bool enable) {
  ::enable(m_mMainMenu, enable);
  ::enable(m_mSubMenu, enable);
}

void CSocialFrameLayer::restoreState() { setMenuEnable(true); }

void CSocialFrameLayer::updateGuideState() { enable(m_mMainMenu, false); }

void CSocialFrameLayer::onPrivateMessage(const std::string& nickName) {
  if (IFrameHolder* screen = holder()) screen->onPrivateMessage(nickName);
}

void CSocialFrameLayer::checkIsNeedDisplay(float) {
  if (!m_lSocialLayer || !m_mSocial) return;
  const float line = m_mSocial->getPosition().y;
  const std::pair<eng::MenuItemImage*, eng::SpriteNode*> buttons[] = {
      {m_mEmail, m_sEmailExclamation}, {m_mCorporation, m_sCorporationExclamation}, {m_mFriend, m_sFriendExclamation}};
  for (const auto& entry : buttons) {
    if (entry.first) {
      const eng::Point world = m_lSocialLayer->convertToWorldSpace(entry.first->getPosition());
      // A button shows only while strictly below the main button's y: with the line at 300, one at
      // world y 280 is visible and one at 300 is hidden.
      entry.first->setVisible(world.y < line);
    }
    if (entry.second) entry.second->setVisible(false);
  }
}

void CSocialFrameLayer::socialCallback(eng::Ref*) {
  // The main menu stays off until animationEnd, so a second tap cannot flip m_bOpen or start
  // another slide during this one.
  enable(m_mMainMenu, false);
  schedule(ENG_SEL(CSocialFrameLayer::checkIsNeedDisplay));
  if (!m_lSocialLayer) return;
  m_bOpen = !m_bOpen;
  if (m_mSocial) {
    if (m_bOpen)
      m_mSocial->selected();
    else
      m_mSocial->unselected();
  }
  // The move is relative, so opening and closing cancel out only if each slide runs its full
  // distance.
  const float dy = m_bOpen ? -SLIDE_DISTANCE : SLIDE_DISTANCE;
  m_lSocialLayer->runAction(eng::Sequence::create(eng::MoveBy::create(SLIDE_SECONDS, eng::Point(0, dy)),
                                                  eng::Call::create(this, ENG_SEL(CSocialFrameLayer::animationEnd)),
                                                  nullptr));
}

void CSocialFrameLayer::animationEnd() {
  enable(m_mMainMenu, true);
  // The strip's own buttons take taps only when the slide ended open.
  enable(m_mSubMenu, m_bOpen);
  unschedule(ENG_SEL(CSocialFrameLayer::checkIsNeedDisplay));
  // The per-frame check may have run before the last step of the slide.
  checkIsNeedDisplay();
}

void CSocialFrameLayer::emailCallback(eng::Ref*) {
  CUiKit::pushFeature("CSocialFrameLayer::emailCallback", "ccbi/CEmailLayer.ccbi", CUiKit::loadersFor({"CEmailLayer"}));
}

void CSocialFrameLayer::corporationCallback(eng::Ref*) {
  if (m_popups.dialog()) return;
  m_popups.showDialog(CConfig::sharedConfig()->getString("comingSoon"));
}

void CSocialFrameLayer::friendCallback(eng::Ref*) {
  if (!CPbModel::sharedPbModel()->player()) return;
  eng::Node* panel = CUiKit::addPanel("CSocialFrameLayer::friendCallback", this, "CFriendLayer.ccbi",
                                      CUiKit::loadersFor({"CPlayerPose", "CFriendLayer"}), 0, FRIEND_TAG);
  if (!panel) return;
  const float width = eng::Director::get()->winSize().width;
  // The panel starts one screen width to the right and slides back by the same amount: at width
  // 480, x goes from 480 to 0.
  panel->setPositionX(width);
  panel->runAction(eng::MoveBy::create(FRIEND_SLIDE_SECONDS, eng::Point(-width, 0)));
  // Reached only once the panel exists, so a failed read does not lock the screen.
  if (IFrameHolder* screen = holder()) screen->setMenuEnable(false);
}

void CSocialFrameLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // Sets the buttons' visibility before the first slide, when no per-frame check is scheduled yet.
  checkIsNeedDisplay();
}

CSocialFrameLayer::Callbacks CSocialFrameLayer::callbacks() {
  return {ENG_SEL(CSocialFrameLayer::socialCallback), ENG_SEL(CSocialFrameLayer::emailCallback),
          ENG_SEL(CSocialFrameLayer::corporationCallback), ENG_SEL(CSocialFrameLayer::friendCallback)};
}

void CSocialFrameLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mSocial", m_mSocial, __LINE__);
  binder.bind("m_mEmail", m_mEmail, __LINE__);
  binder.bind("m_mCorporation", m_mCorporation, __LINE__);
  binder.bind("m_mFriend", m_mFriend, __LINE__);
  binder.bind("m_mMainMenu", m_mMainMenu, __LINE__);
  binder.bind("m_mSubMenu", m_mSubMenu, __LINE__);
  binder.bind("m_sEmailExclamation", m_sEmailExclamation, __LINE__);
  binder.bind("m_sCorporationExclamation", m_sCorporationExclamation, __LINE__);
  binder.bind("m_sFriendExclamation", m_sFriendExclamation, __LINE__);
  binder.bind("m_lSocialLayer", m_lSocialLayer, __LINE__);
}

void CSocialFrameLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  for (eng::SpriteNode* mark : {m_sEmailExclamation, m_sCorporationExclamation, m_sFriendExclamation})
    if (mark) mark->setVisible(false);
}
