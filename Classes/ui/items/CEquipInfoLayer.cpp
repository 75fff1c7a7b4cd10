/*
 * Shows one item or piece of equipment in a panel and lets the player put a piece on, take it off
 * or carry it to the smithy. The update methods fill the labels and choose the buttons, and
 * updateEquipData also keeps the piece the buttons act on. A press sends one request and keeps,
 * under its ticket, the payload type expected back; replies are queued and handled on the next
 * tick. A change goes to the model first, then to the parent, and then the panel closes. While
 * open it observes the connection, which removeSelf hands to the parent.
 */
#include "CEquipInfoLayer.h"

#include <cstdio>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const char* const kItemTitle = "label_iteminfo.png";
const eng::Point kIconPos(310, 205);
const eng::Point kLevelPos(329, 185);
// Scales both the picture and the level label, so the label's 18 point font is drawn at 13.5.
const float kIconScale = 0.75f;
const float kLevelFont = 18.0f;
const eng::Color3B kSuitComplete(0, 255, 0);
const eng::Color3B kSuitPartial(255, 0, 0);
// The guide id under which updateGuideState points at the strengthen button and a press on it
// moves the guide to step 3.
const int kEquipGuide = 3;

using uikit::text;
using uikit::tips;
CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

// Takes null, so a label the scene file did not bind is passed over.
void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}
}  // namespace

CEquipInfoLayer::~CEquipInfoLayer() {
  // The model must not keep a pointer to a freed panel. existing() may answer null, when there is
  // no list left to leave, and the call is also made for a panel that onNodeLoaded turned away
  // before it registered.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// ---- what it shows ----

void CEquipInfoLayer::updateItemData(int itemType, int itemId) {
  // The type is remembered even for a kind that is not shown here; for such a kind the labels and
  // buttons stay as they were.
  m_iItemType = itemType;
  if (itemType != CConstants::ITEM_TYPE_QUEST && itemType != CConstants::ITEM_TYPE_GOODS &&
      itemType != CConstants::ITEM_TYPE_MATERIAL)
    return;
  const _ItemLook look = CItemLook::of(itemType, itemId);
  if (m_sTitle) m_sTitle->setDisplayFrame(eng::FrameCache::get()->frame(kItemTitle));
  if (m_lName) m_lName->setString(look.name);
  if (m_lItemInfo) {
    m_lItemInfo->setString(look.description);
    m_lItemInfo->setVisible(true);
  }
  CItemLook::showPicture(m_pIcon, look.picture);
  // These labels are meant for equipment, so they are hidden for a plain item. The casts give the
  // members one common type, which a braced list in a range loop needs.
  for (eng::Node* node : {static_cast<eng::Node*>(m_lSuitName), static_cast<eng::Node*>(m_lType),
                          static_cast<eng::Node*>(m_pLevel), static_cast<eng::Node*>(m_lInfo),
                          static_cast<eng::Node*>(m_lSuitEffectInfo), static_cast<eng::Node*>(m_lSuitEffect1),
                          static_cast<eng::Node*>(m_lSuitEffect2), static_cast<eng::Node*>(m_lSuitEffect3),
                          static_cast<eng::Node*>(m_lRequireLevel)})
    show(node, false);
  showButtons(VIEW_ONLY);
}

void CEquipInfoLayer::updateEquipData(int slotType, _PlayerEquipment* equip, int operation) {
  m_iItemType = CConstants::ITEM_TYPE_EQUIP;
  m_iSlotType = slotType;
  m_pEquip = equip;
  // The id is kept beside the pointer because the pointer dies with the player record, and
  // onPlayerRecordReplaced then needs the id to find the piece again.
  m_llEquipId = equip ? equip->equipId : -1;
  m_iOperation = operation;
  // Without a piece the buttons go, but the texts are left unchanged.
  if (!equip) {
    showButtons(VIEW_ONLY);
    return;
  }
  const _EquipmentDataCfg* suit = CTools::getEquipSuitData(equip->itemId);
  // Counts the suit pieces of the player, so the number shown depends on the record at this moment
  // and not on the piece alone.
  const int worn = CTools::getEquipSuitHave(CPbModel::sharedPbModel()->player(), suit);
  showEquipment(equip->itemId, equip->reinforceLevel, CTools::getEquipAttr(equip), worn);
  showButtons(operation);
}

void CEquipInfoLayer::updateChatItemData(const _ItemInfo& item) {
  const CConstants::ITEM_TYPE kind = CTools::getItemType(item.itemId);
  m_iItemType = kind;
  // Relies on the order of the enum: kinds that come after material are not shown, and the panel
  // keeps its contents.
  if (kind > CConstants::ITEM_TYPE_MATERIAL) return;
  if (kind != CConstants::ITEM_TYPE_EQUIP) {
    updateItemData(kind, item.itemId);
    return;
  }
  const _EquipmentDataCfg* row = CItemLook::equipRow(item.itemId, "CEquipInfoLayer::updateChatItemData");
  // Parts are counted from 1 and slots from 0, so part 1 is slot 0; without a row the slot is -1.
  m_iSlotType = row ? row->equipPart - 1 : -1;
  // The piece belongs to someone else, so no pointer is kept, and equipCallback and getOffCallback
  // do nothing without one.
  m_pEquip = nullptr;
  m_llEquipId = -1;
  m_iOperation = VIEW_ONLY;
  // A link shows the piece as another player holds it: one piece of its suit.
  showEquipment(item.itemId, item.reinforceLevel, CTools::getEquipAttr(item.itemId, item.reinforceLevel), 1);
  showButtons(VIEW_ONLY);
}

// Fills the texts shared by an owned piece and a chat link; the caller chooses the buttons
// afterwards. A piece without a table row still shows, with the unknown name, no part and a
// required level of 0.
void CEquipInfoLayer::showEquipment(int itemId, int level, const std::string& attributes, int suitWorn) {
  const _EquipmentDataCfg* row = CItemLook::equipRow(itemId, "CEquipInfoLayer::showEquipment");
  if (m_lName) m_lName->setString(row ? row->name : text("unknownItem"));
  // Clears only what hangs on m_sHead; the picture is m_pIcon, a child of the panel itself, and
  // survives this.
  if (m_sHead) m_sHead->removeAllChildrenWithCleanup(true);
  CItemLook::showPicture(m_pIcon, CItemLook::of(CConstants::ITEM_TYPE_EQUIP, itemId).picture);
  if (m_pLevel) {
    char value[32];
    // The longest int takes 11 characters, so with the sign, the blank and the closing zero 14 of
    // the 32 bytes are enough. A level of 7 reads "+ 7", while level 0 is written but hidden
    // below.
    std::snprintf(value, sizeof value, "+ %d", level);
    m_pLevel->setString(value);
    m_pLevel->setVisible(level > 0);
  }
  if (m_lType) {
    const char* part = CItemLook::partKey(row ? row->equipPart : 0);
    m_lType->setString(part ? text(part) : "");
  }
  // Set before showSuit is called, because the suit lines are placed under this label by its
  // height.
  if (m_lInfo) m_lInfo->setString(attributes);
  show(m_lItemInfo, false);
  showSuit(itemId, suitWorn);
  if (m_lRequireLevel) {
    m_lRequireLevel->setString(CTools::formatString("requireEquipLevel", row ? row->requiredLevel : 0));
    m_lRequireLevel->setVisible(true);
  }
}

// Lays out the suit line from three labels side by side, so that the count in the middle can have
// its own colour, with the effect text beneath. Each text is set before its width is read, as the
// next label starts where it ends: a first label at x 100 and 60 wide puts the count at 160, and a
// count 10 wide puts the bracket at 170.
void CEquipInfoLayer::showSuit(int itemId, int suitWorn) {
  const _EquipmentDataCfg* suit = CTools::getEquipSuitData(itemId);
  if (m_lSuitName) m_lSuitName->setString(suit ? suit->name : "");
  for (eng::Label* label : {m_lSuitEffect1, m_lSuitEffect2, m_lSuitEffect3, m_lSuitEffectInfo}) show(label, suit != nullptr);
  // The placing reads all four of these labels, so it is skipped if one is not bound.
  if (!suit || !m_lSuitEffect1 || !m_lSuitEffect2 || !m_lSuitEffect3 || !m_lInfo) return;
  const int need = CTools::getEquipSuitNeed(suit);
  // With 4 pieces needed, 3 worn shows red and 4 shows green.
  m_lSuitEffect2->setColor(suitWorn >= need ? kSuitComplete : kSuitPartial);
  m_lSuitEffect1->setString(CTools::formatString("suiteffect2", need));
  // One label height below the attributes: with those at y 150 and 40 high, the suit line lies at
  // 110.
  m_lSuitEffect1->setPositionY(m_lInfo->getPositionY() - m_lInfo->getContentSize().height);
  m_lSuitEffect2->setString(std::to_string(suitWorn));
  m_lSuitEffect2->setPosition(eng::Point(m_lSuitEffect1->getPositionX() + m_lSuitEffect1->getContentSize().width,
                                         m_lSuitEffect1->getPositionY()));
  m_lSuitEffect3->setString("）");
  m_lSuitEffect3->setPosition(eng::Point(m_lSuitEffect2->getPositionX() + m_lSuitEffect2->getContentSize().width,
                                         m_lSuitEffect1->getPositionY()));
  if (m_lSuitEffectInfo) {
    m_lSuitEffectInfo->setString(CTools::getEquipSuitAttr(suit));
    m_lSuitEffectInfo->setPositionY(m_lSuitEffect1->getPositionY() - m_lSuitEffect1->getContentSize().height);
  }
}

void CEquipInfoLayer::showButtons(int operation) {
  // An unknown operation changes nothing. Otherwise PUT_ON and TAKE_OFF each show their own button
  // together with strengthen, and VIEW_ONLY hides all three.
  if (operation != PUT_ON && operation != TAKE_OFF && operation != VIEW_ONLY) return;
  for (eng::Node* node : {static_cast<eng::Node*>(m_mEquip), static_cast<eng::Node*>(m_sEquipLabel)})
    show(node, operation == PUT_ON);
  for (eng::Node* node : {static_cast<eng::Node*>(m_mGetOff), static_cast<eng::Node*>(m_sGetOffLabel)})
    show(node, operation == TAKE_OFF);
  for (eng::Node* node : {static_cast<eng::Node*>(m_mStrengthen), static_cast<eng::Node*>(m_sStrengthenLabel)})
    show(node, operation != VIEW_ONLY);
}

void CEquipInfoLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

// ---- putting on and taking off ----

bool CEquipInfoLayer::canSend() {
  // The spinner marks a request still waiting, so a second press sends nothing until it is gone.
  return !m_popups.spinnerShown() && CRequestTickets<int>::roomFor("CEquipInfoLayer");
}

// Keeps the payload type the answer must carry, which onReply uses both to match the answer and to
// tell putting on from taking off.
void CEquipInfoLayer::sent(CRequestLedger::Ticket ticket, int payloadType) {
  if (m_pending.keep(ticket, payloadType)) m_popups.showSpinner();
}

void CEquipInfoLayer::cfRemoveWaitingLayer(float) { m_popups.removeSpinner(); }

void CEquipInfoLayer::equipCallback(eng::Ref*) {
  if (!m_pEquip) return;
  const _EquipmentDataCfg* row = CItemLook::equipRow(m_pEquip->itemId, "CEquipInfoLayer::equipCallback");
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Without the row the required level is unknown, so nothing is sent.
  if (!row || !player) return;
  // Checked here so that no request is spent: at level 29 a piece for level 30 only brings the
  // toast.
  if (player->level < row->requiredLevel) {
    tips(CTools::formatString("equipLevelLimit", row->requiredLevel));
    return;
  }
  if (canSend())
    sent(CProtocolClient::sharedProtocolClient()->equipManage(pb::EQUIP_EQUIPMENT, m_pEquip->equipId, -1, -1),
         pb::EQUIPT_EQUIP_RESPONSE);
}

void CEquipInfoLayer::getOffCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!m_pEquip || !player) return;
  // A piece taken off needs a free bag place: with 19 of 20 used the request goes out, with 20 of
  // 20 the dialog offers the storage instead.
  if (player->bagUsed < player->bagCapacity) {
    if (canSend())
      sent(CProtocolClient::sharedProtocolClient()->equipManage(pb::UNEQUIP_EQUIPMENT, m_pEquip->equipId, -1, -1),
           pb::EQUIPT_UNEQUIP_RESPONSE);
    return;
  }
  if (m_pDialog) return;
  m_pDialog = CDialogLayer::open(this, text("getOffBagFull"),
                                 eng::MenuHandler::bind(this, ENG_SEL(CEquipInfoLayer::dialogCloseCallback)),
                                 eng::MenuHandler::bind(this, ENG_SEL(CEquipInfoLayer::dialogOkCallback)));
  // The menus are locked only once there is a dialog, since its buttons are what frees them again.
  if (m_pDialog) setMenuEnable(false);
}

void CEquipInfoLayer::dialogCloseCallback(eng::Ref*) {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  // A request still out keeps the menus locked until its spinner goes.
  setMenuEnable(!m_popups.spinnerShown());
}

void CEquipInfoLayer::dialogOkCallback(eng::Ref* sender) {
  // Removes the dialog and frees the menus first, so the panel is usable after the storage is
  // left.
  dialogCloseCallback(sender);
  CUiKit::pushFeature("CEquipInfoLayer::dialogOkCallback", CStorageLayer::CCBI,
                      {{"CStorageLayer", CStorageLayerLoader::loader()}}, CStorageLayer::TAG);
}

void CEquipInfoLayer::strengthenCallback(eng::Ref*) {
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kEquipGuide) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
  // The smithy gets the id and not the pointer; -1 stands for no piece.
  const int64_t equipId = m_pEquip ? m_pEquip->equipId : -1;
  eng::Node* smithy = CUiKit::pushFeature("CEquipInfoLayer::strengthenCallback", "ccbi/CSmithyLayer.ccbi",
                                          CUiKit::loadersFor({"CSmithyLayer"}));
  // A smithy that did not open makes this cast null; the hooks are then skipped and the panel
  // closes all the same.
  if (auto* hooks = dynamic_cast<ISmithy*>(smithy)) {
    hooks->strengthenCallback(nullptr);
    hooks->strengthenEquip(equipId);
  }
  // Must come before removeSelf, after which getParent() no longer leads to the owner.
  if (auto* owner = dynamic_cast<IMenuSwitch*>(getParent())) owner->setMenuEnable(true);
  removeSelf();
}

void CEquipInfoLayer::closeCallback(eng::Ref*) {
  if (auto* owner = dynamic_cast<IMenuSwitch*>(getParent())) owner->setMenuEnable(true);
  removeSelf();
}

void CEquipInfoLayer::removeSelf() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Handed over only if this panel is still the observer, since a screen opened meanwhile, such as
  // the smithy, may have taken the place. It is done while the parent can still be asked for; a
  // parent that is no observer leaves none set.
  if (client->getObserver() == this) client->setObserver(dynamic_cast<IObserver*>(getParent()));
  // Kept to the end of the frame: the caller may be a listener loop that still holds this.
  retain();
  autorelease();
  removeFromParentAndCleanup(true);
}

// ---- answers ----

void CEquipInfoLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Nothing is sorted out here: each reply is queued, and onReply later drops those that do not
  // match a kept ticket.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CEquipInfoLayer::cfUpdate), 0);
}

void CEquipInfoLayer::notify(int code) {
  m_pending.onConnectionEvent(code);
}

void CEquipInfoLayer::cfUpdate(float) {
  // onReply may close the panel in the middle of this loop; the object outlives it because
  // removeSelf holds it to the end of the frame.
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

// Only an answer to the request sent counts: put on, take off, or the server's refusal of it.
void CEquipInfoLayer::onReply(const CReplyInbox::Reply& reply) {
  // Looked up without being taken, so a reply of the wrong type leaves the request waiting for its
  // proper answer.
  const int* kept = m_pending.find(reply.ticket);
  if (!kept || (reply.payloadType != *kept && reply.payloadType != pb::BAD_REQUEST_RESPONSE)) return;
  const int expected = *m_pending.take(reply.ticket);
  cfRemoveWaitingLayer(0);
  const bool putOn = expected == pb::EQUIPT_EQUIP_RESPONSE;
  if (reply.code != pb::OK) {
    tips(text(putOn ? "equipFail" : "getOffFail"));
    // After a refusal the panel stays open with the same piece, so the player can try again.
    return;
  }
  finishChange(putOn);
}

// The model changes first, so the owner finds the new state when it is told of the piece. The
// owner is reached through getParent(), which is why removeSelf comes last.
void CEquipInfoLayer::finishChange(bool putOn) {
  CPbModel* model = CPbModel::sharedPbModel();
  if (putOn)
    model->putOnEquip(m_pEquip);
  else
    model->getOffEquip(m_pEquip);
  if (auto* owner = dynamic_cast<IEquipInfoOwner*>(getParent())) {
    if (putOn)
      owner->putOnEquipment(m_iSlotType, m_pEquip);
    else
      owner->getOffEquipment(m_iSlotType, m_pEquip);
    owner->returnFromEquipLayer();
    owner->setMenuEnable(true);
  }
  tips(text(putOn ? "equipSuccess" : "getOffSuccess"));
  removeSelf();
}

void CEquipInfoLayer::onPlayerRecordReplaced() {
  // A plain item or a chat link holds nothing of the record and can stay as it is.
  if (!m_pEquip) return;
  // The piece was freed with the old record: only its id is read.
  const int64_t instance = m_llEquipId;
  m_pEquip = nullptr;
  m_pending.giveUp();
  if (const _PlayerInfo* player = CPbModel::sharedPbModel()->player())
    for (_PlayerEquipment* piece : player->equipments)
      if (piece && piece->equipId == instance) {
        // Takes the new pointer and fills the texts again, with the slot and buttons the panel had
        // before.
        updateEquipData(m_iSlotType, piece, m_iOperation);
        return;
      }
  eng::log("CEquipInfoLayer::onPlayerRecordReplaced  piece %lld is gone, closing", static_cast<long long>(instance));
  // Closing this way also frees the owner's menus, which removeSelf alone would not do.
  closeCallback(nullptr);
}

// ---- the guide ----

CGuideSign* CEquipInfoLayer::getGuideSign() {
  if (!m_pGuideSign) m_pGuideSign = CGuideSign::parkedOn(this);
  return m_pGuideSign;
}

void CEquipInfoLayer::updateGuideState() {
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != kEquipGuide || rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) != 2)
    return;
  // The menu as a whole has to accept touches before its items are locked one by one; strengthen
  // is the one left out of the locking.
  setMenuEnable(true);
  CTools::enableMenuItemExcept(m_pMenu, m_mStrengthen, false);
  if (CGuideSign* sign = getGuideSign())
    if (m_mStrengthen) sign->setPosition(m_mStrengthen->getPosition());
}

// ---- scene-file hooks ----

void CEquipInfoLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  CTools::scaleChild(this);
  // Answers now come to this panel, until removeSelf passes the connection to the parent.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  updateGuideState();
}

CEquipInfoLayer::Callbacks CEquipInfoLayer::callbacks() {
  // The handlers for the buttons of the scene file; those of the full bag dialog are missing
  // because getOffCallback binds them itself.
  return {ENG_SEL(CEquipInfoLayer::equipCallback), ENG_SEL(CEquipInfoLayer::getOffCallback),
          ENG_SEL(CEquipInfoLayer::closeCallback), ENG_SEL(CEquipInfoLayer::strengthenCallback)};
}

// The strings are the names the scene file is matched by and have to agree with it. The icon and
// level label are not listed, as onNodeLoaded creates them in code.
void CEquipInfoLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sTitle", m_sTitle, __LINE__);
  binder.bind("m_sHead", m_sHead, __LINE__);
  binder.bind("m_sNature", m_sNature, __LINE__);
  binder.bind("m_sEquipLabel", m_sEquipLabel, __LINE__);
  binder.bind("m_sGetOffLabel", m_sGetOffLabel, __LINE__);
  binder.bind("m_sStrengthenLabel", m_sStrengthenLabel, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lSuitName", m_lSuitName, __LINE__);
  binder.bind("m_lType", m_lType, __LINE__);
  binder.bind("m_lInfo", m_lInfo, __LINE__);
  binder.bind("m_lItemInfo", m_lItemInfo, __LINE__);
  binder.bind("m_lSuitEffect1", m_lSuitEffect1, __LINE__);
  binder.bind("m_lSuitEffect2", m_lSuitEffect2, __LINE__);
  binder.bind("m_lSuitEffect3", m_lSuitEffect3, __LINE__);
  binder.bind("m_lSuitEffectInfo", m_lSuitEffectInfo, __LINE__);
  binder.bind("m_lRequireLevel", m_lRequireLevel, __LINE__);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_mEquip", m_mEquip, __LINE__);
  binder.bind("m_mGetOff", m_mGetOff, __LINE__);
  binder.bind("m_mStrengthen", m_mStrengthen, __LINE__);
}

void CEquipInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // Leaves before the listener is added and the icon and level label are made, so both pointers
  // stay unset in a panel that is not opened.
  if (!isWellFormed()) return;  // not opened: its openers drop it
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  m_pIcon = eng::SpriteNode::create();
  m_pIcon->setScale(kIconScale);
  m_pIcon->setPosition(kIconPos);
  addChild(m_pIcon);
  m_pLevel = eng::Label::create("+ 0", CConstants::DEF_FONT_TYPE, kLevelFont);
  m_pLevel->setScale(kIconScale);
  // Anchored at the lower right corner, so a longer level text grows to the left and its end stays
  // in place.
  m_pLevel->setAnchorPoint(eng::Point(1, 0));
  m_pLevel->setPosition(kLevelPos);
  // Hidden until showEquipment meets a level above 0.
  m_pLevel->setVisible(false);
  addChild(m_pLevel);
  show(m_sNature, false);
}
