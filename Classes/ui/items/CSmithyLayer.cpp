/*
 * Swaps two sibling panels under one row of tab buttons. The forging panel is read when the smithy
 * loads and the strengthening panel when its tab is first opened; afterwards both stay as children
 * and a switch just changes which is visible. A switch to a panel already read also makes it the
 * connection's observer. Choosing a piece needs the strengthening panel, so strengthenCallback has
 * to run before strengthenEquip.
 */
#include "CSmithyLayer.h"

#include "CFeatureLinks.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const eng::Point kForgeHighlight(147, 320);
const eng::Point kStrengthenHighlight(227, 320);
const int kEquipGuide = 3;
const int kForgeGuide = 11;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

void showNode(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

// The cast gives null both for a missing tab and for one that is no IObserver; the observer set
// before then stays.
void observe(eng::Node* tab) {
  if (auto* observer = dynamic_cast<IObserver*>(tab)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
}
}  // namespace

void CSmithyLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

void CSmithyLayer::showTabButtons(bool forge) {
  // The two flags are opposites, so one button looks pressed and the other released whichever tab
  // is asked for.
  for (auto [button, selected] : {std::pair{m_mForge.get(), forge}, std::pair{m_mStrengthen.get(), !forge}}) {
    if (!button) continue;
    if (selected)
      button->selected();
    else
      button->unselected();
  }
  if (m_sTopBtnBg) m_sTopBtnBg->setPosition(forge ? kForgeHighlight : kStrengthenHighlight);
}

void CSmithyLayer::forgeCallback(eng::Ref*) {
  showTabButtons(true);
  showNode(m_pForge, true);
  showNode(m_pStrengthen, false);
  observe(m_pForge);
}

void CSmithyLayer::strengthenCallback(eng::Ref*) {
  showTabButtons(false);
  showNode(m_pForge, false);
  // Null until the panel has been read. If the read below yields null, the next press tries again.
  if (m_pStrengthen) {
    m_pStrengthen->setVisible(true);
    // What the forge made meanwhile shows on the strip.
    if (auto* tab = dynamic_cast<IStrengthenTab*>(m_pStrengthen)) tab->updatePanel();
    observe(m_pStrengthen);
    return;
  }
  // The tab observes the connection itself once it enters.
  m_pStrengthen = CUiKit::addPanel("CSmithyLayer::strengthenCallback", this, STRENGTHEN_CCBI,
                                   CUiKit::loadersFor({"CStrengthenLayer"}));
}

void CSmithyLayer::strengthenEquip(int64_t equipId) {
  if (auto* tab = dynamic_cast<IStrengthenTab*>(m_pStrengthen)) tab->onEquipSelectedById(equipId);
}

void CSmithyLayer::returnCallback(eng::Ref*) {
  eng::Scene* below = eng::Director::get()->popScene();
  if (!below) return;
  // The sheet is looked for first and ends the search, so a scene with both gets one call.
  if (auto* sheet = dynamic_cast<IEquipStrengthenOpener*>(below->getChildByTag(CFeatureLinks::CHARACTER_SHEET_TAG))) {
    sheet->returnFromEquipStrengthenLayer();
    return;
  }
  if (auto* bag = dynamic_cast<CStorageLayer*>(below->getChildByTag(CStorageLayer::TAG)))
    bag->returnFromEquipStrengthenLayer();
}

// ---- scene-file hooks ----

void CSmithyLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // Guide 3 locks the menu at step 3 alone, guide 11 at whatever step it is.
  const int guide = rt()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  // In these guides the player can neither switch tabs nor leave.
  if ((guide == kEquipGuide && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 3) || guide == kForgeGuide)
    setMenuEnable(false);
}

CSmithyLayer::Callbacks CSmithyLayer::callbacks() {
  return {ENG_SEL(CSmithyLayer::forgeCallback), ENG_SEL(CSmithyLayer::strengthenCallback),
          ENG_SEL(CSmithyLayer::returnCallback)};
}

void CSmithyLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sTopBtnBg", m_sTopBtnBg, __LINE__);
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mForge", m_mForge, __LINE__);
  binder.bind("m_mStrengthen", m_mStrengthen, __LINE__);
}

void CSmithyLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  m_pForge = CUiKit::addPanel("CSmithyLayer::onNodeLoaded", this, FORGE_CCBI, CUiKit::loadersFor({"CForgeLayer"}));
  // The forging panel was just added, so the buttons start on its side.
  showTabButtons(true);
}
