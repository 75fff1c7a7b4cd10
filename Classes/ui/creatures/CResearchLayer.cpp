// The research hub: switching tabs, the level notice of attribute strengthening, the newbie
// guides that pass through the hub, and the scene-file hooks.
#include "CResearchLayer.h"

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGuidePromptLayer.h"
#include "CHelpLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "IObserver.h"

namespace {

// How each tab is read and where its highlight goes.
struct TabSpec {
  const char* ccbi;
  const char* loader;
  const char* panelLoader;  // a second loader the tab's file needs, or null
  eng::Point highlight;
  const char* caller;
};
// Indexed by the Tab value, so the entries must stay in the order of that enum. The highlight
// moves 80 points from one tab to the next at a fixed height of 320.
const TabSpec kTabs[CResearchLayer::TAB_COUNT] = {
    {"ccbi/CTrainLayer.ccbi", "CTrainLayer", "CSpriteInfoLayer", eng::Point(147, 320), "CResearchLayer::trainCallback"},
    {"ccbi/CFuseLayer.ccbi", "CFuseLayer", nullptr, eng::Point(227, 320), "CResearchLayer::fuseCallback"},
    {"ccbi/CSpriteStrengthenLayer.ccbi", "CSpriteStrengthenLayer", nullptr, eng::Point(307, 320),
     "CResearchLayer::strengthenCallback"},
    {"ccbi/CSpriteEvolutionLayer.ccbi", "CSpriteEvolutionLayer", nullptr, eng::Point(387, 320),
     "CResearchLayer::evolutionCallback"},
};
// The order in which the tabs rebuild their creature displays for another tab.
const CResearchLayer::Tab kRebuildOrder[] = {CResearchLayer::TAB_TRAIN, CResearchLayer::TAB_EVOLUTION,
                                              CResearchLayer::TAB_STRENGTHEN, CResearchLayer::TAB_FUSE};

const int kTrainGuide = 4;
const int kFuseIntroGuide = 9;
const int kStrengthenIntroGuide = 10;
const int kEvolutionGuide = 12;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::text;

// Shows the closing prompt, records the guide as finished and clears the running guide. applyGuide
// runs each time the hub enters, so an id left in place would replay the introduction.
void endIntroGuide(int guide, const char* promptKey) {
  CGuidePromptLayer::guidePrompt(text(promptKey));
  CTools::finishGuide(guide);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
}

}  // namespace

// ---- tabs ----

void CResearchLayer::markButtons(Tab which) {
  eng::MenuItemImage* const buttons[TAB_COUNT] = {m_mTrain, m_mFuse, m_mStrengthen, m_mEvolution};
  for (int t = 0; t < TAB_COUNT; ++t) {
    // A button that is not bound is skipped, so the remaining ones still follow the choice.
    if (!buttons[t]) continue;
    if (t == which)
      buttons[t]->selected();
    else
      buttons[t]->unselected();
  }
  if (m_sTopBtnBg) m_sTopBtnBg->setPosition(kTabs[which].highlight);
  m_eShown = which;
}

eng::Node* CResearchLayer::readTab(Tab which) {
  const TabSpec& spec = kTabs[which];
  CUiKit::Loaders loaders = CUiKit::loadersFor({spec.loader});
  // The training tab's file also needs the creature panel's loader, so its entries are appended to
  // the tab's own before the file is read.
  if (spec.panelLoader)
    for (auto& entry : CUiKit::loadersFor({spec.panelLoader})) loaders.push_back(entry);
  return CUiKit::addPanel(spec.caller, this, spec.ccbi, loaders);
}

void CResearchLayer::switchTab(Tab which) {
  markButtons(which);
  // A reference into the array, so the assignment below keeps a newly read tab for later presses.
  // If the read gives null the slot stays empty and the next press reads again.
  eng::Node*& shown = m_arrTabs[which];
  if (shown)
    shown->setVisible(true);
  else
    shown = readTab(which);
  // Set after the tab is shown or read, because it needs the node. A null node, or one that is no
  // IObserver, leaves the connection without an observer.
  CProtocolClient::sharedProtocolClient()->setObserver(dynamic_cast<IObserver*>(shown));
  for (int t = 0; t < TAB_COUNT; ++t)
    if (t != which && m_arrTabs[t]) m_arrTabs[t]->setVisible(false);
}

void CResearchLayer::trainCallback(eng::Ref*) { switchTab(TAB_TRAIN); }
void CResearchLayer::fuseCallback(eng::Ref*) { switchTab(TAB_FUSE); }
void CResearchLayer::evolutionCallback(eng::Ref*) { switchTab(TAB_EVOLUTION); }

void CResearchLayer::strengthenCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // Level 25 goes straight to the tab; level 24 gets the notice below, and the tab shown before
  // stays in place.
  if (player->level >= STRENGTHEN_LEVEL) return switchTab(TAB_STRENGTHEN);
  // One notice at a time: a second call while it is open does nothing.
  if (m_pLevelDialog) return;
  m_pLevelDialog = CDialogLayer::open(this, text("activeSpriteStrengthNeed25Lv"),
                                      eng::MenuHandler::bind(this, ENG_SEL(CResearchLayer::cfRemoveDialog)));
  // The menu is locked only when the notice did open, because cfRemoveDialog, called from the
  // notice, is what unlocks it.
  if (m_pLevelDialog && m_mMenu) m_mMenu->setEnabled(false);
}

void CResearchLayer::cfRemoveDialog(eng::Ref*) {
  if (m_pLevelDialog) m_pLevelDialog->removeFromParentAndCleanup(true);
  // Removal may free the dialog, and a null pointer is also what lets strengthenCallback open the
  // notice again.
  m_pLevelDialog = nullptr;
  if (m_mMenu) m_mMenu->setEnabled(true);
}

// ---- what the tabs call ----

void CResearchLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

void CResearchLayer::updateSprites(eng::Node* caller) {
  for (Tab t : kRebuildOrder) {
    eng::Node* each = m_arrTabs[t];
    // Tabs not read yet have nothing to rebuild, and the caller is left out because the rebuild is
    // meant for the others.
    if (!each || each == caller) continue;
    if (auto* tab = dynamic_cast<IResearchTab*>(each)) tab->updateTabSprites();
  }
}

void CResearchLayer::helpCallback(eng::Ref* sender) {
  // The button's tag tells the help layer what to show; a sender that is no node counts as tag 0.
  auto* button = dynamic_cast<eng::Node*>(sender);
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

void CResearchLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// ---- guides and the scene-file hooks ----

void CResearchLayer::applyGuide() {
  switch (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID)) {
    case kTrainGuide:
      // The training and evolution guides lock the hub's tabs and leave the guide id and step as
      // they are, unlike the two introductions, which end here.
      setMenuEnable(false);
      break;
    case kFuseIntroGuide:
      switchTab(TAB_FUSE);
      endIntroGuide(kFuseIntroGuide, "guideFuseIntro");
      break;
    case kStrengthenIntroGuide:
      // Goes through the same level check as a press, so a player below 25 sees the notice instead
      // of the tab. The sender is not used, so null will do.
      strengthenCallback(nullptr);
      endIntroGuide(kStrengthenIntroGuide, "guideStrengthIntro");
      break;
    case kEvolutionGuide:
      setMenuEnable(false);
      // Called directly, so the switch works although the menu was just disabled.
      switchTab(TAB_EVOLUTION);
      break;
    default:
      break;
  }
}

void CResearchLayer::onEnter() {
  eng::Layer::onEnter();
  applyGuide();
  CTools::scaleChild(this);
}

void CResearchLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // With members missing from the scene file no tab is read.
  if (!isWellFormed()) return;
  markButtons(TAB_TRAIN);
  // The training tab takes the observer itself when it enters.
  m_arrTabs[TAB_TRAIN] = readTab(TAB_TRAIN);
}

CResearchLayer::Callbacks CResearchLayer::callbacks() {
  // The entries carry no names, so their order alone tells them apart.
  return {ENG_SEL(CResearchLayer::helpCallback),       ENG_SEL(CResearchLayer::trainCallback),
          ENG_SEL(CResearchLayer::fuseCallback),       ENG_SEL(CResearchLayer::strengthenCallback),
          ENG_SEL(CResearchLayer::evolutionCallback),  ENG_SEL(CResearchLayer::returnCallback)};
}

void CResearchLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mTrain", m_mTrain, __LINE__);
  binder.bind("m_mFuse", m_mFuse, __LINE__);
  binder.bind("m_mStrengthen", m_mStrengthen, __LINE__);
  binder.bind("m_mEvolution", m_mEvolution, __LINE__);
  binder.bind("m_sTopBtnBg", m_sTopBtnBg, __LINE__);
}
