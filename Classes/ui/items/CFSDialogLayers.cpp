/*
 * Tells the player how work on a piece of equipment ended and, after a success, lets the piece be
 * put on from the same dialog. A tap on equip sends a request kept under its ticket; update only
 * queues the answer, and cfUpdate later matches it with that ticket, changes the player record and
 * leaves through okCallback. While open, the success dialog is the protocol client's observer, and
 * closing passes that role and the menus to the parent. onNodeLoaded has to run before
 * setEquipData, which fills the icon and level label made there. The failure dialog and the
 * progress layer send nothing.
 */
#include "CFSDialogLayers.h"

#include <optional>

#include "CConfig.h"
#include "CConstants.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "IFrameHooks.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kIconPos(340, 140);
const eng::Point kLevelPos(365, 120);
const int kEquipGuide = 3;
const int kForgeGuide = 11;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }
using uikit::tips;
using uikit::text;
bool inGuide() { return guideId() == kEquipGuide || guideId() == kForgeGuide; }

// The tab under a result dialog takes its buttons (and, from the success dialog, the connection) back.
void giveBack(eng::Node* tab, bool observer) {
  // The casts let a dialog sit on any parent: one without the interface, or no parent at all, is
  // passed over. The failure dialog passes false because it never took the observer role.
  if (auto* observing = dynamic_cast<IObserver*>(tab); observing && observer)
    CProtocolClient::sharedProtocolClient()->setObserver(observing);
  if (auto* menus = dynamic_cast<IMenuSwitch*>(tab)) menus->setMenuEnable(true);
}

// The delayed release also lets cfUpdate go on through its remaining replies after one of them has
// closed the dialog.
void removeLater(eng::Node* node) {
  // Kept to the end of the frame: the menu that called is a child.
  node->retain();
  node->autorelease();
  node->removeFromParentAndCleanup(true);
}
}  // namespace

// ---- the success dialog ----

CFSSuccessDialogLayer::~CFSSuccessDialogLayer() {
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// The instance id is kept beside the pointer because the pointer is good only for the current
// player record. Strengthening "Sword" to level 5 gives the name "+5 Sword" and the label "+5" by
// the icon; a forged piece shows its plain name and the level label stays hidden.
void CFSSuccessDialogLayer::setEquipData(int operate, _PlayerEquipment* equip, int level) {
  m_pEquip = equip;
  m_llEquipId = equip ? equip->equipId : -1;
  m_iOperate = operate;
  m_iLevel = level;
  const _EquipmentDataCfg* row = equip ? CItemLook::equipRow(equip->itemId, "CFSSuccessDialogLayer::setEquipData") : nullptr;
  if (!row) return;
  if (operate == STRENGTHENED) {
    if (m_lEquipName) m_lEquipName->setString("+" + std::to_string(level) + " " + row->name);
    m_pLevel->setString("+" + std::to_string(level));
    m_pLevel->setVisible(true);
    if (m_lInfo) m_lInfo->setVisible(false);
  } else if (m_lEquipName) {
    m_lEquipName->setString(row->name);
  }
  CItemLook::showPicture(m_pIcon, CItemLook::of(CConstants::ITEM_TYPE_EQUIP, equip->itemId).picture);
}

void CFSSuccessDialogLayer::equipCallback(eng::Ref*) {
  if (!m_pEquip) return;
  const _EquipmentDataCfg* row = CItemLook::equipRow(m_pEquip->itemId, "CFSSuccessDialogLayer::equipCallback");
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!row || !player) return;
  // Reaching the level exactly is enough: with 12 required, level 11 gets the tip and level 12
  // goes on.
  if (player->level < row->requiredLevel) return tips(CTools::formatString("equipLevelLimit", row->requiredLevel));
  if (m_popups.spinnerShown() || !CRequestTickets<int64_t>::roomFor("CFSSuccessDialogLayer")) return;
  const int64_t instance = m_pEquip->equipId;
  // The spinner depends on keep accepting the ticket, so a request that was not kept does not
  // leave the dialog waiting.
  if (m_pending.keep(CProtocolClient::sharedProtocolClient()->equipManage(pb::EQUIP_EQUIPMENT, instance, -1, -1),
                     instance))
    m_popups.showSpinner();
}

// Serves both the button and a put-on that succeeded. At step 7 of either guide whole scenes are
// popped, so giveBack and removeSelf are skipped there.
void CFSSuccessDialogLayer::okCallback(eng::Ref*) {
  eng::Director* director = eng::Director::get();
  if (guideId() == kEquipGuide && guideStep() == 7) {
    // The end of the equipment guide: back past the smithy and the screen that opened it.
    director->popScene();
    director->popScene();
    return;
  }
  if (guideId() == kForgeGuide && guideStep() == 7) {
    CTools::finishGuide(kForgeGuide);
    rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
    director->popScene();
    return;
  }
  // The parent becomes observer first; removeSelf then finds another observer in place and leaves
  // it alone. Clearing without that check would cut the parent off from its answers.
  giveBack(getParent(), true);
  removeSelf();
}

void CFSSuccessDialogLayer::removeSelf() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (client->getObserver() == this) client->setObserver(nullptr);
  removeLater(this);
}

void CFSSuccessDialogLayer::cfRemoveWaitingLayer(float) { m_popups.removeSpinner(); }

void CFSSuccessDialogLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The answer is handled from the scheduler rather than inside the client's call, since handling
  // it may remove this dialog or pop its scene.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CFSSuccessDialogLayer::cfUpdate), 0);
}

void CFSSuccessDialogLayer::notify(int code) {
  // A put-on sent on a connection that ended is never answered: the dialog is usable again.
  m_pending.onConnectionEvent(code);
  // The spinner stays while a put-on that the event did not end is still waited for.
  if (m_pending.empty()) stopWaiting();
}

void CFSSuccessDialogLayer::stopWaiting() {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CFSSuccessDialogLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

// Only the answer to a put-on still waited for (its ticket) puts the piece on, and only the piece
// it asked for.
void CFSSuccessDialogLayer::onReply(const CReplyInbox::Reply& reply) {
  // Taking the ticket also removes it, so a repeated answer, or one to a request given up, finds
  // nothing and stops here.
  const std::optional<int64_t> instance = m_pending.take(reply.ticket);
  if (!instance) return;
  stopWaiting();
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) return tips(text("badRequest"));
  if (reply.code != pb::OK) return tips(text("equipFail"));
  // The dialog may have been given another piece meanwhile: an answer for instance 41 while 57 is
  // shown is logged and dropped.
  if (!m_pEquip || m_pEquip->equipId != *instance) {
    eng::log("CFSSuccessDialogLayer::cfUpdate  piece %lld is no longer shown", static_cast<long long>(*instance));
    return;
  }
  // Must come before okCallback, which takes the guide exits only at step 7.
  if (inGuide()) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 7);
  CPbModel::sharedPbModel()->putOnEquip(m_pEquip);
  tips(text("equipSuccess"));
  okCallback(nullptr);
}

// The put-ons sent are given up: their late answers reach no screen.
void CFSSuccessDialogLayer::onPlayerRecordReplaced() {
  // Cleared before the search so that no path keeps a pointer into the replaced record;
  // m_llEquipId stays, as the search needs it.
  m_pEquip = nullptr;
  m_pending.giveUp();
  stopWaiting();
  if (const _PlayerInfo* player = CPbModel::sharedPbModel()->player())
    for (_PlayerEquipment* piece : player->equipments)
      if (piece && piece->equipId == m_llEquipId) {
        // Only the pointer changes; the name, level and picture already shown are not redrawn.
        m_pEquip = piece;
        return;
      }
  eng::log("CFSSuccessDialogLayer::onPlayerRecordReplaced  piece %lld is gone, closing",
           static_cast<long long>(m_llEquipId));
  giveBack(getParent(), true);
  removeSelf();
}

void CFSSuccessDialogLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  // At step 6 the sign marks the equip button, and that button is the one left out when the menu's
  // items are disabled. The sign is made once and reused on a later enter.
  if (inGuide() && guideStep() == 6 && m_pMiiEquip) {
    if (!m_pGuideSign) m_pGuideSign = CGuideSign::parkedOn(this);
    if (m_pGuideSign) m_pGuideSign->setPosition(m_pMiiEquip->getPosition());
    CTools::enableMenuItemExcept(m_mMenu, m_pMiiEquip, false);
  }
  CTools::scaleChild(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CFSSuccessDialogLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // By now giveBack may have registered the parent, so the observer is cleared only if it is still
  // this dialog.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CFSSuccessDialogLayer::Callbacks CFSSuccessDialogLayer::callbacks() {
  return {ENG_SEL(CFSSuccessDialogLayer::equipCallback), ENG_SEL(CFSSuccessDialogLayer::okCallback)};
}

void CFSSuccessDialogLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_pMiiEquip", m_pMiiEquip, __LINE__);
  binder.bind("m_sTitle", m_sTitle, __LINE__);
  binder.bind("m_lEquipName", m_lEquipName, __LINE__);
  binder.bind("m_lInfo", m_lInfo, __LINE__);
}

void CFSSuccessDialogLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  m_pIcon = eng::SpriteNode::create();
  m_pIcon->setPosition(kIconPos);
  addChild(m_pIcon);
  m_pLevel = eng::Label::create("", CConstants::DEF_FONT_TYPE, 14);
  // Anchored at its right edge, the text ends at x 365 and grows leftwards, so "+12" ends where
  // "+5" does.
  m_pLevel->setAnchorPoint(eng::Point(1, 0.5f));
  m_pLevel->setPosition(kLevelPos);
  m_pLevel->setVisible(false);
  addChild(m_pLevel);
}

// ---- the failure dialog ----

void CFSFailDialogLayer::setContentInfo(const std::string& info) {
  if (m_lInfo) m_lInfo->setString(info);
}

void CFSFailDialogLayer::okCallback(eng::Ref*) {
  giveBack(getParent(), false);
  removeLater(this);
}

void CFSFailDialogLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CFSFailDialogLayer::Callbacks CFSFailDialogLayer::callbacks() { return {ENG_SEL(CFSFailDialogLayer::okCallback)}; }

void CFSFailDialogLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_lInfo", m_lInfo, __LINE__); }

// ---- the progress layer ----

void CFSLoadingLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A second call would otherwise add another wheel and icon over the first.
  if (m_pWheel) return;
  eng::FrameCache* frames = eng::FrameCache::get();
  // The sheet is loaded only when the frame is not cached yet; if it is still lacking afterwards,
  // an empty sprite stands in and the bar can be built all the same.
  if (!frames->hasFrame(WHEEL_FRAME)) frames->addSheet(SHEET);
  const eng::Point centre(CENTRE_X, CENTRE_Y);
  eng::SpriteNode* wheel = frames->hasFrame(WHEEL_FRAME) ? eng::SpriteNode::createWithFrameName(WHEEL_FRAME)
                                                         : eng::SpriteNode::create();
  m_pWheel = eng::ProgressBar::create(wheel);
  m_pWheel->setType(eng::ProgressType::Radial);
  m_pWheel->setPosition(centre);
  // Each turn fills the wheel from empty: a progress-to alone would start the second from full.
  eng::ProgressBar* turning = m_pWheel;
  // The reset takes no time and the fill runs evenly over TURN_SECONDS, so one second into each
  // turn the wheel stands at 25 percent.
  m_pWheel->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::Call::create("CFSLoadingLayer::cfEmptyWheel", [turning] { turning->setPercentage(0); }),
       eng::ProgressTo::create(TURN_SECONDS, 100.0f)})));
  addChild(m_pWheel);
  m_pIcon = eng::SpriteNode::create();
  m_pIcon->setScale(ICON_SCALE);
  m_pIcon->setPosition(centre);
  addChild(m_pIcon);
}

void CFSLoadingLayer::setEquipData(const _EquipmentDataCfg* equip) {
  // The icon exists only after onNodeLoaded, so an earlier call changes nothing.
  if (!equip || !m_pIcon) return;
  // A frame the cache lacks is its placeholder, logged once by the cache.
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(equip->icon + CConstants::EXT_PNG))
    m_pIcon->setDisplayFrame(frame);
}

void CFSLoadingLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}
