/*
 * Switches between the battle panel and the rest panel and keeps three things in step with the tab
 * pressed: which panel is visible, which one observes the connection, and the step of the team
 * guide. onNodeLoaded builds the battle panel and marks the whole screen malformed if that fails,
 * while restColumnCallback builds the rest panel on its first press and keeps it. Each tab
 * callback sets the guide step before it calls the panel's updateGuideState, because the panel
 * acts on the step it reads there. Refreshes go to both panels, but a return from the skills
 * screen goes to the shown one.
 */
#include "CSpriteLayer.h"

#include "CGuideSign.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteFightColumnLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const eng::Point kFightTabBg(147, 320);
const eng::Point kRestTabBg(227, 320);
// The z order of the pointer, high so that it is drawn above the panels.
const int kGuideSign = 304;
const int kTeamGuide = 7;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
void setGuideStep(int step) { rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step); }

void setObserverOf(eng::Node* panel) {
  // A null panel or one that is no observer leaves the current observer in place.
  if (auto* observer = dynamic_cast<IObserver*>(panel)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
}
}  // namespace

void CSpriteLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  showTabLook(TAB_FIGHT);
  if (m_mRestColumn) m_mRestColumn->setVisible(false);
  // A panel that fails to load and a node of another type both end as null, so the one check below
  // covers them.
  m_pFightPanel = dynamic_cast<CSpriteFightColumnLayer*>(
      CUiKit::addPanel("CSpriteLayer::onNodeLoaded", this, CSpriteFightColumnLayer::CCBI,
                       CUiKit::loadersFor({"CSpriteInfoLayer", "CSpriteFightColumnLayer"})));
  // The team without its battle slots is of no use: the screen is not shown.
  if (!m_pFightPanel) markMalformed();
  if (m_mRestColumn) m_mRestColumn->setVisible(true);
}

void CSpriteLayer::onEnter() {
  eng::Layer::onEnter();
  // At step 1 the rest tab is the one item left usable, and pressing it moves the guide to step 2.
  if (guideId() == kTeamGuide && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 1) {
    CTools::enableMenuItemExcept(m_mMenu, m_mRestColumn, false);
    pointUnder(m_mRestColumn);
  }
  CTools::scaleChild(this);
}

// The shown panel's tab unselected, the other one selected, the highlight behind the shown one.
void CSpriteLayer::showTabLook(int tab) {
  if (m_sColumnBg) m_sColumnBg->setPosition(tab == TAB_FIGHT ? kFightTabBg : kRestTabBg);
  eng::MenuItemImage* shown = tab == TAB_FIGHT ? m_mFightColumn : m_mRestColumn;
  eng::MenuItemImage* other = tab == TAB_FIGHT ? m_mRestColumn : m_mFightColumn;
  if (shown) shown->unselected();
  if (other) other->selected();
}

void CSpriteLayer::fightColumnCallback(eng::Ref*) {
  if (guideId() == kTeamGuide) {
    // Step 5 has to be stored before updateGuideState below, which starts the closing swing over
    // the slots when it reads 5.
    setGuideStep(5);
    if (m_pGuideSign) m_pGuideSign->park();
  }
  m_iShownTab = TAB_FIGHT;
  showTabLook(TAB_FIGHT);
  if (m_pFightPanel) {
    m_pFightPanel->setVisible(true);
    m_pFightPanel->updateGuideState();
    CProtocolClient::sharedProtocolClient()->setObserver(m_pFightPanel);
  }
  if (m_pRestPanel) m_pRestPanel->setVisible(false);
}

void CSpriteLayer::restColumnCallback(eng::Ref*) {
  if (!m_pRestPanel) {
    m_pRestPanel = CUiKit::addPanel("CSpriteLayer::restColumnCallback", this, REST_CCBI,
                                    CUiKit::loadersFor({"CSpriteInfoLayer", "CSpriteRestColumnLayer"}));
    // The check comes before the guide step, the shown tab and the battle panel are touched, so a
    // failed load changes none of them.
    if (!m_pRestPanel) {
      // The battle tab stays, usable, whatever a guide had left enabled.
      setMenuEnable(true);
      return;
    }
    m_pRestPanel->setVisible(false);
  }
  // The rest panel's updateGuideState, called at the end, returns at once unless it reads step 2
  // here.
  if (guideId() == kTeamGuide) setGuideStep(2);
  m_iShownTab = TAB_REST;
  showTabLook(TAB_REST);
  if (m_pFightPanel) m_pFightPanel->setVisible(false);
  m_pRestPanel->setVisible(true);
  // The rest panel registers itself when it enters, but a later press of the tab just makes it
  // visible again, so the observer is set here as well.
  setObserverOf(m_pRestPanel);
  if (auto* rest = dynamic_cast<ISpriteTeamPanel*>(m_pRestPanel)) rest->updateGuideState();
}

void CSpriteLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CSpriteLayer::setMenuEnable(bool enable) {
  // Undoes the item-by-item disabling of a guide even when the menu goes off, so that no single
  // item is still disabled once it comes back on.
  CTools::enableMenuItemExcept(m_mMenu, nullptr, true);
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

void CSpriteLayer::updateSpritesLayer() {
  if (m_pFightPanel) m_pFightPanel->updateSpritesLayer();
  // Before the rest tab's first press the pointer is null, the cast gives null, and the call is
  // skipped. The panel reads the game state when it is loaded.
  if (auto* rest = dynamic_cast<ISpriteTeamPanel*>(m_pRestPanel)) rest->updateSpritesLayer();
}

ISpriteTeamPanel* CSpriteLayer::panelShown() const {
  if (m_iShownTab == TAB_REST) return dynamic_cast<ISpriteTeamPanel*>(m_pRestPanel);
  return m_pFightPanel;
}

void CSpriteLayer::returnFromSkillLayer() {
  ISpriteTeamPanel* panel = panelShown();
  if (!panel) return;
  // The interface itself is no node, so the cast crosses over to the panel's node side.
  setObserverOf(dynamic_cast<eng::Node*>(panel));
  panel->updateSkillInfo();
}

CGuideSign* CSpriteLayer::getGuideSign() {
  // Made on first use and parked until something is pointed at. As a child it is kept by this
  // layer.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign, kGuideSign);
    m_pGuideSign->park();
  }
  return m_pGuideSign;
}

void CSpriteLayer::pointUnder(eng::Node* node) {
  CGuideSign* sign = getGuideSign();
  if (!sign || !node) return;
  const eng::Point at = node->getPosition();
  // Half the height below the node's position is its lower edge when the node is anchored at its
  // centre: y 300 and height 40 give 280.
  sign->setPosition(eng::Point(at.x, at.y - node->getContentSize().height / 2));
}

void CSpriteLayer::guideSignFightColumn() {
  CTools::enableMenuItemExcept(m_mMenu, m_mFightColumn, false);
  pointUnder(m_mFightColumn);
}

CSpriteLayer::Callbacks CSpriteLayer::callbacks() {
  return {ENG_SEL(CSpriteLayer::fightColumnCallback), ENG_SEL(CSpriteLayer::restColumnCallback),
          ENG_SEL(CSpriteLayer::returnCallback)};
}

void CSpriteLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sColumnBg", m_sColumnBg, __LINE__);
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mRestColumn", m_mRestColumn, __LINE__);
  binder.bind("m_mFightColumn", m_mFightColumn, __LINE__);
}
