/*
 * Runs a sliding bar of feature buttons and the player guide that limits them. The main button
 * flips m_bOpen and slides the bar; both menus are off meanwhile, and animationEnd switches them
 * on to suit the new state. A feature button switches the bar's menu off, may advance the guide,
 * and opens its screen. The guide's id and step live in CRunTimeData, and updateGuideState turns
 * them into enabled buttons and a position for the guide sign.
 */
#include "CFunctionFrameLayer.h"

#include "CGuideSign.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CSetLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {

int guideId() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }
void setGuideStep(int step) { CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step); }
bool hasPlayer() { return CPbModel::sharedPbModel()->player() != nullptr; }

void enable(eng::Menu* menu, bool on) {
  if (menu) menu->setEnabled(on);
}
}  // namespace

// Null when the parent is not a frame holder; callers test for that.
IFrameHolder* CFunctionFrameLayer::holder() const { return dynamic_cast<IFrameHolder*>(getParent()); }

void CFunctionFrameLayer::setMenuEnable(bool enable) {
  ::enable(m_mMainMenu, enable);
  ::enable(m_mSubMenu, enable);
}

void CFunctionFrameLayer::restoreState() {
  setMenuEnable(true);
  // The guide disables single items as well as whole menus, so switching the menus on would not be
  // enough to make the items usable again.
  CTools::enableMenuItemExcept(m_mMainMenu, nullptr, true);
  CTools::enableMenuItemExcept(m_mSubMenu, nullptr, true);
}

// The submenu takes presses only while the bar is open. Loading also ends here, to set the first
// state without a slide.
void CFunctionFrameLayer::animationEnd() {
  enable(m_mMainMenu, true);
  enable(m_mSubMenu, m_bOpen);
  // Guide 7 leaves only the creature-team button; the end of its slide must not undo that.
  if (guideId() == 7 && guideStep() <= 0) applyTeamGuideLook();
}

// ---- the toggle ----

void CFunctionFrameLayer::menuCallback(eng::Ref*) {
  // The menus stay off until animationEnd, so a second press cannot start another slide while this
  // one is moving.
  setMenuEnable(false);
  if (!m_lButtonLayer) return;
  const float width = m_lButtonLayer->getContentSize().width;
  m_bOpen = !m_bOpen;
  if (m_mMenu) {
    if (m_bOpen)
      m_mMenu->selected();
    else
      m_mMenu->unselected();
  }
  // The move is relative, so opening and closing cancel out: a bar 300 wide goes +300, then -300,
  // back to where it began.
  m_lButtonLayer->runAction(
      eng::Sequence::create(eng::MoveBy::create(SLIDE_SECONDS, eng::Point(m_bOpen ? width : -width, 0)),
                            eng::Call::create(this, ENG_SEL(CFunctionFrameLayer::animationEnd)), nullptr));
  // Opening the bar completes step 0 of guide 2; step 1 then points at the mission button.
  if (m_bOpen && guideId() == 2 && guideStep() == 0) {
    setGuideStep(1);
    updateGuideState();
  }
}

// ---- the feature buttons ----

void CFunctionFrameLayer::openFeature(const char* caller, const char* path, const char* loaderName, int tag) {
  // Nothing is pushed for a screen that is not there; the bar then stays usable.
  if (!CUiKit::pushFeature(caller, path, CUiKit::loadersFor({loaderName}), tag)) enable(m_mSubMenu, true);
}

void CFunctionFrameLayer::spriteCallback(eng::Ref*) {
  if (!hasPlayer()) return;
  // Switched off before the screen opens, so a second press cannot open it twice; openFeature
  // switches it on again on failure.
  enable(m_mSubMenu, false);
  // Step 1 also stops animationEnd from applying the guide 7 look again.
  if (guideId() == 7) setGuideStep(1);
  openFeature("CFunctionFrameLayer::spriteCallback", "ccbi/CSpriteLayer.ccbi", "CSpriteLayer", 100);
}

void CFunctionFrameLayer::missionCallback(eng::Ref*) {
  if (!hasPlayer()) return;
  enable(m_mSubMenu, false);
  const int step = guideStep();
  // Only the two steps that wait for this button advance: 1 becomes 2 and 8 becomes 9. At other
  // steps the guide stays where it is.
  if (guideId() == 2 && (step == 1 || step == 8)) setGuideStep(step + 1);
  openFeature("CFunctionFrameLayer::missionCallback", "ccbi/CQuestsLayer.ccbi", "CQuestsLayer", -1);
}

void CFunctionFrameLayer::packageCallback(eng::Ref*) {
  if (!hasPlayer()) return;
  enable(m_mSubMenu, false);
  openFeature("CFunctionFrameLayer::packageCallback", "ccbi/CStorageLayer.ccbi", "CStorageLayer", 110);
}

void CFunctionFrameLayer::cardCallback(eng::Ref*) {
  // The card feature never came: the button only looks at the player record.
  (void)hasPlayer();
}

void CFunctionFrameLayer::illustratedCallback(eng::Ref*) {
  if (!hasPlayer()) return;
  enable(m_mSubMenu, false);
  openFeature("CFunctionFrameLayer::illustratedCallback", "ccbi/CIllustratedLayer.ccbi", "CIllustratedLayer", -1);
}

void CFunctionFrameLayer::achievementCallback(eng::Ref*) {
  if (!hasPlayer()) return;
  enable(m_mSubMenu, false);
  openFeature("CFunctionFrameLayer::achievementCallback", "ccbi/CAchievementLayer.ccbi", "CAchievementLayer", -1);
}

// Opens even without a player record.
void CFunctionFrameLayer::rankCallback(eng::Ref*) {
  enable(m_mSubMenu, false);
  openFeature("CFunctionFrameLayer::rankCallback", "ccbi/CRankLayer.ccbi", "CRankLayer", -1);
}

void CFunctionFrameLayer::setCallback(eng::Ref*) {
  enable(m_mSubMenu, false);
  if (!CUiKit::addPanel("CFunctionFrameLayer::setCallback", this, CSetLayer::CCBI,
                        {{"CSetLayer", CSetLayerLoader::loader()}})) {
    enable(m_mSubMenu, true);
    return;
  }
  // The parent's menu is switched off only once the panel has been added; after a failure nothing
  // would be there to switch it on again.
  if (IFrameHolder* screen = holder()) screen->setMenuEnable(false);
}

// ---- the guide ----

void CFunctionFrameLayer::pointAt(eng::Node* button) {
  // Without a frame holder, a sign or a button, the sign is left as it is.
  IFrameHolder* screen = holder();
  CGuideSign* sign = screen ? screen->getGuideSign() : nullptr;
  if (sign && button) sign->setPosition(button->getPosition());
}

void CFunctionFrameLayer::applyTeamGuideLook() {
  enable(m_mMainMenu, false);
  // The menu itself must be on for its one enabled item to react.
  enable(m_mSubMenu, true);
  CTools::enableMenuItemExcept(m_mSubMenu, m_mSprite, false);
  pointAt(m_mSprite);
}

void CFunctionFrameLayer::updateGuideState() {
  const int id = guideId();
  const int step = guideStep();
  if (id == 7) {
    // Open the bar unless it already is; a second toggle would close it under the guide.
    if (!m_bOpen) menuCallback(nullptr);
    applyTeamGuideLook();
    return;
  }
  if (id == 2) {
    switch (step) {
      case 0:
        pointAt(m_mMenu);
        break;
      case 1:
        enable(m_mMainMenu, false);
        CTools::enableMenuItemExcept(m_mSubMenu, m_mMission, false);
        pointAt(m_mMission);
        break;
      case 3:
        setMenuEnable(false);
        break;
      case 4:
        menuCallback(nullptr);
        setMenuEnable(false);
        break;
      case 8:
        enable(m_mMainMenu, false);
        // At step 1 the submenu comes on when the opening slide ends; here it is switched on
        // directly.
        enable(m_mSubMenu, true);
        CTools::enableMenuItemExcept(m_mSubMenu, m_mMission, false);
        pointAt(m_mMission);
        break;
      default:
        break;
    }
    return;
  }
  // Guides 2 and 7 have returned by now. The guides listed switch both menus off; other ids leave
  // them unchanged.
  static const int kMenusOff[] = {3, 4, 6, 8, 9, 10, 11, 12};
  for (int off : kMenusOff)
    if (id == off) setMenuEnable(false);
}

// ---- scene-file hooks ----

void CFunctionFrameLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // A negative id means that no guide limits the bar. Restoring on entry also gives back the
  // submenu that a feature button switched off before its screen opened.
  if (guideId() < 0) restoreState();
}

CFunctionFrameLayer::Callbacks CFunctionFrameLayer::callbacks() {
  return {ENG_SEL(CFunctionFrameLayer::menuCallback), ENG_SEL(CFunctionFrameLayer::spriteCallback),
          ENG_SEL(CFunctionFrameLayer::missionCallback), ENG_SEL(CFunctionFrameLayer::packageCallback),
          ENG_SEL(CFunctionFrameLayer::cardCallback), ENG_SEL(CFunctionFrameLayer::illustratedCallback),
          ENG_SEL(CFunctionFrameLayer::achievementCallback), ENG_SEL(CFunctionFrameLayer::rankCallback),
          ENG_SEL(CFunctionFrameLayer::setCallback)};
}

void CFunctionFrameLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mSprite", m_mSprite, __LINE__);
  binder.bind("m_mMission", m_mMission, __LINE__);
  binder.bind("m_mPackage", m_mPackage, __LINE__);
  binder.bind("m_mCard", m_mCard, __LINE__);
  binder.bind("m_mIllustrated", m_mIllustrated, __LINE__);
  binder.bind("m_mAchievement", m_mAchievement, __LINE__);
  binder.bind("m_mRank", m_mRank, __LINE__);
  binder.bind("m_mSet", m_mSet, __LINE__);
  binder.bind("m_mMainMenu", m_mMainMenu, __LINE__);
  binder.bind("m_mSubMenu", m_mSubMenu, __LINE__);
  binder.bind("m_sBg", m_sBg, __LINE__);
  binder.bind("m_lButtonLayer", m_lButtonLayer, __LINE__);
}

void CFunctionFrameLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) { animationEnd(); }
