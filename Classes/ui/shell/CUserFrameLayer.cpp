/*
 * Fills the status bar from the player record and runs its two buttons. Entering draws everything
 * and registers the frame as a listener, so later record and balance changes redraw through the
 * same methods until it exits. A button turns the menu off before it pushes a feature, and turns
 * it on again here only if the push fails. In guide 3 a player without equipment waits behind a
 * spinner while a poll watches the record. The arrival of a piece or the timeout, whichever comes
 * first, ends both the poll and the spinner.
 */
#include "CUserFrameLayer.h"

#include <cstdio>

#include "CConfig.h"
#include "CConstants.h"
#include "CGuideSign.h"
#include "CPbModel.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"
#include "eng/Texture.h"

namespace {
const int kPersonalInfoTag = 103;
const int kHeadSlot = 0;

int guideId() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID); }

// The format must take a string and then an int, as the compiler cannot check it here. The buffer
// bounds the text to 31 bytes, so a name of 29 bytes followed by ": " leaves no room for the
// number.
std::string valueText(const char* format, const std::string& name, int value) {
  char text[CUserFrameLayer::VALUE_TEXT_MAX + 1];
  std::snprintf(text, sizeof text, format, name.c_str(), value);
  return CUiTools::cutUtf8(text, CUserFrameLayer::VALUE_TEXT_MAX);
}

// The texture must not be null, while a missing picture is skipped. The rectangle is set along
// with the texture because the new image may differ in size from the one it replaces.
void showTexture(eng::SpriteNode* picture, eng::Texture* texture) {
  if (!picture) return;
  picture->setTexture(texture);
  picture->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
  picture->setFlipX(true);
}
}  // namespace

void CUserFrameLayer::onEnter() {
  eng::Layer::onEnter();
  showPlayer();
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  CTools::scaleChild(this);
}

void CUserFrameLayer::onExit() {
  // There may be no model at this point, and then there is no registration to take back.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
  eng::Layer::onExit();
}

void CUserFrameLayer::showPlayer() {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Without a record the labels keep the text they already have.
  if (!player) return;
  showHead();
  CConfig* config = CConfig::sharedConfig();
  if (m_lUserName) m_lUserName->setString(player->nickName);
  if (m_lCorporationName) m_lCorporationName->setString(config->getString("notJoinCorp"));
  if (m_lLevel) {
    // "Lv." and the longest 32-bit int take 14 bytes, well within the buffer.
    char text[VALUE_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "Lv.%d", player->level);
    m_lLevel->setString(text);
  }
  showBalances();
}

void CUserFrameLayer::showBalances() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  CConfig* config = CConfig::sharedConfig();
  if (m_lCoin) m_lCoin->setString(valueText("%s: %d", config->getString("coin"), player->gold));
  if (m_lVcoin) m_lVcoin->setString(valueText("%s: %d", config->getString("ingot"), player->ingots));
}

void CUserFrameLayer::showHead() {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The default picture stands unless the piece in the head slot has a configuration row and an
  // icon name that passes the check.
  std::string file = DEFAULT_HEAD;
  if (_PlayerEquipment* head = CTools::getPlayerEquipByType(player, kHeadSlot)) {
    const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(head->itemId));
    if (row && CTools::checkResName(row->icon, false, "CUserFrameLayer::showHead"))
      file = std::string(CConfig::FOLDER_EQUIP) + row->icon + CConstants::EXT_PNG;
  }
  eng::Texture* texture = eng::TextureCache::get()->addImage(file);
  // If the image cannot be loaded, the button keeps its present pictures and size.
  if (!texture || !m_pMiiHead) return;
  showTexture(m_pMiiHead->normalImage(), texture);
  showTexture(m_pMiiHead->selectedImage(), texture);
  // The button takes the size of the new picture as well, so its bounds match what is drawn.
  m_pMiiHead->setContentSize(texture->contentSize());
}

// ---- menus and the guide ----

void CUserFrameLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

void CUserFrameLayer::restoreState() {
  setMenuEnable(true);
  // The guide's look disabled the shop button; giving the look up gives it back.
  CTools::enableMenuItemExcept(m_pMenu, nullptr, true);
}

void CUserFrameLayer::updateGuideState() {
  const int id = guideId();
  if (id == 3) {
    setMenuEnable(true);
    // Only the head button stays usable in this guide, until restoreState enables the other items
    // again.
    CTools::enableMenuItemExcept(m_pMenu, m_pMiiHead, false);
    // The guide sign belongs to the parent screen. Under a parent that is no frame holder, only
    // the menu changes.
    auto* holder = dynamic_cast<IFrameHolder*>(getParent());
    CGuideSign* sign = holder ? holder->getGuideSign() : nullptr;
    if (sign && m_pMiiHead) sign->setPosition(m_pMiiHead->getPosition());
    return;
  }
  // This covers guides 2, 4 and 6 to 12. For other ids, such as 5 or 13, the menu stays as it was.
  if (id == 2 || (id >= 4 && id <= 12 && id != 5)) setMenuEnable(false);
}

// ---- the two buttons ----

void CUserFrameLayer::shopCallback(eng::Ref*) {
  // Disabled before the push, so that a second tap cannot push the shop twice. After a successful
  // push the menu stays off until setMenuEnable or restoreState is called.
  setMenuEnable(false);
  if (!CUiKit::pushFeature("CUserFrameLayer::shopCallback", "CShopLayer.ccbi", CUiKit::loadersFor({"CShopLayer"})))
    setMenuEnable(true);
}

void CUserFrameLayer::playerCallback(eng::Ref*) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  setMenuEnable(false);
  const bool guide3 = guideId() == 3;
  // cfCheckEquip opens the sheet only while this step is still 1, so it is set before the wait can
  // begin.
  if (guide3) CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 1);
  // Only the equipment-strengthening guide waits for the piece its start reply brings; any other
  // player, with equipment or without, sees the sheet at once.
  if (!player->equipments.empty() || !guide3) {
    openPersonalInfo();
    return;
  }
  showWaitingLayer();
  // The poll repeats until cfRemoveWaitingLayer unschedules it, either on the timeout or from
  // cfCheckEquip.
  schedule(ENG_SEL(CUserFrameLayer::cfCheckEquip), POLL_SECONDS);
}

void CUserFrameLayer::openPersonalInfo() {
  if (!CUiKit::pushFeature("CUserFrameLayer::playerCallback", "CPersonalInfoLayer.ccbi",
                           CUiKit::loadersFor({"CPersonalInfoLayer", "CPlayerPose"}), kPersonalInfoTag))
    setMenuEnable(true);
}

// ---- waiting for the equipment list ----

void CUserFrameLayer::showWaitingLayer() {
  m_pWaitingLayer = CRotateLoadingLayer::showOn(this);
  if (!m_pWaitingLayer) return;
  scheduleOnce(ENG_SEL(CUserFrameLayer::cfRemoveWaitingLayer), CUiTools::SPINNER_TIMEOUT);
  setMenuEnable(false);
}

// Runs as the timeout and is also called directly by cfCheckEquip. The pointer is cleared because
// it does not own the layer, which may be destroyed on removal.
void CUserFrameLayer::cfRemoveWaitingLayer(float) {
  if (m_pWaitingLayer) {
    m_pWaitingLayer->removeFromParentAndCleanup(true);
    m_pWaitingLayer = nullptr;
  }
  // The wait is over either way: the poll goes with the spinner.
  unschedule(ENG_SEL(CUserFrameLayer::cfCheckEquip));
  setMenuEnable(true);
}

void CUserFrameLayer::cfCheckEquip(float) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || player->equipments.empty()) return;
  cfRemoveWaitingLayer(0);
  // The timeout is still pending when equipment arrives in time. Left scheduled, it would fire
  // later and enable the menu although the sheet had been opened.
  unschedule(ENG_SEL(CUserFrameLayer::cfRemoveWaitingLayer));
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // The guide is read again because it may have moved on during the wait. In that case the spinner
  // just goes and the menu stays enabled.
  if (rt->getDataInt(CRunTimeData::RT_GUIDE_ID) == 3 && rt->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 1) {
    // cfRemoveWaitingLayer has just enabled the menu, so it goes off again before the sheet is
    // pushed.
    setMenuEnable(false);
    openPersonalInfo();
  }
}

// ---- scene-file hooks ----

CUserFrameLayer::Callbacks CUserFrameLayer::callbacks() {
  return {ENG_SEL(CUserFrameLayer::shopCallback), ENG_SEL(CUserFrameLayer::playerCallback)};
}

void CUserFrameLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_lUserName", m_lUserName, __LINE__);
  binder.bind("m_lCorporationName", m_lCorporationName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
  binder.bind("m_lCoin", m_lCoin, __LINE__);
  binder.bind("m_lVcoin", m_lVcoin, __LINE__);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiHead", m_pMiiHead, __LINE__);
}

