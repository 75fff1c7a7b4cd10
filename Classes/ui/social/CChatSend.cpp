// The writing side of the chat window: the send types and their input boxes, item links in a
// world message, sending, the answers to a send and the player's own messages in the history.
#include "CChatLayer.h"

#include "CChatTrumpetLayer.h"

#include "CConfig.h"
#include "CFriendGone.h"
#include "CItemChooseLayer.h"
#include "CItemLook.h"
#include "CMarqueeLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Must equal CChatTrumpetLayer::TRUMPET_ITEM: the pop-up counts this item before a send, and
// cfSendMessageSuccess takes one off after it.
const int kTrumpetItem = 1;
// Read as centres, the world box spans x 115 to 325 (220 plus and minus 105), and the whisper pair
// fills the same stretch: the receiver 115 to 175, the text 205 to 325. Moving one means moving
// the others.
const eng::Size kWorldInputSize(210, 22);
const eng::Point kWorldInputAt(220, 60);
const eng::Size kPmInputSize(120, 22);
const eng::Point kPmInputAt(265, 60);
const eng::Size kReceiverSize(60, 22);
const eng::Point kReceiverAt(145, 60);

using uikit::text;
using uikit::tips;

// How a picked item of each kind is linked: bound or not, and whether it has a level.
struct LinkRule {
  int kind;
  bool bound;
};
// Only a kind listed here can be linked. The level is not part of the rule: onItemClicked takes it
// from the piece of equipment and sets -1 for the other kinds.
const LinkRule kLinkRules[] = {{CConstants::ITEM_TYPE_QUEST, true},
                               {CConstants::ITEM_TYPE_GOODS, false},
                               {CConstants::ITEM_TYPE_EQUIP, true},
                               {CConstants::ITEM_TYPE_MATERIAL, false}};

// A refused send's text by its code.
const char* sendRefusal(int code) {
  static const struct {
    int code;
    const char* key;
  } kRefusals[] = {{pb::BAD_REQUEST_TRIES_LIMIT, "chatReceiveLimit"},
                   {pb::BAD_PARAMETER_USER_NICKNAME, "chatReceiveNoExist"},
                   {pb::BAD_REQUEST_RECEIVER_OFFLINE, "chatReceiveNoOnLine"}};
  for (const auto& refusal : kRefusals)
    if (refusal.code == code) return refusal.key;
  // Codes outside the table end at the general failure text, so the result is never null.
  return "chatFail";
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}
}  // namespace

// ---- input boxes ----

eng::EditBox* CChatLayer::makeBox(const eng::Size& size, const eng::Point& position, int maxChars, const char* id) {
  // The box belongs to the window as its child; the caller keeps a plain pointer and must give it
  // up through removeInput.
  eng::EditBox* box = CUiKit::makeEditBox(size, position, maxChars);
  box->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  box->setFileId(id);  // what the runner's queries name
  addChild(box);
  return box;
}

void CChatLayer::makeWorldInput(bool delegated) {
  m_pWorldInput = makeBox(kWorldInputSize, kWorldInputAt, INPUT_CHARS, "chatInput");
  if (delegated) m_pWorldInput->setDelegate(this);
}

void CChatLayer::removeInput(eng::EditBox** box) {
  // Takes the member's address so that it can null it: the send-type callbacks test the member to
  // decide whether a new box is needed. An empty member is left as it is.
  if (!*box) return;
  (*box)->setDelegate(nullptr);
  (*box)->removeFromParentAndCleanup(true);
  *box = nullptr;
}

void CChatLayer::clearLinks() {
  // These four change together: link i and text i describe the same item, and the length is the
  // byte size of the accepted text.
  m_vecLinks.clear();
  m_vecLinkTexts.clear();
  m_strAccepted.clear();
  m_iAcceptedLength = 0;
}

// ---- send types ----

void CChatLayer::tsWorldCallback(eng::Ref*) {
  m_iSendType = pb::WORLD;
  if (m_lTypeLabel) m_lTypeLabel->setString(text("world"));
  show(m_lPmSayLabel, false);
  show(m_mAddAttach, true);
  removeInput(&m_pPmInput);
  removeInput(&m_pReceiverInput);
  // An existing world box keeps its text and links. A new one starts empty, so links left from an
  // older box would be sent without any text naming them.
  if (!m_pWorldInput) {
    makeWorldInput(true);
    clearLinks();
  }
  show(m_typeSelectLayer, false);
}

void CChatLayer::tsPmCallback(eng::Ref*) {
  m_iSendType = pb::WHISPER;
  if (m_lTypeLabel) m_lTypeLabel->setString(text("privateMessage"));
  show(m_lPmSayLabel, true);
  show(m_mAddAttach, false);
  // The links go with the world box, since sendCallback attaches m_vecLinks whatever the send
  // type.
  if (m_pWorldInput) {
    removeInput(&m_pWorldInput);
    clearLinks();
  }
  if (!m_pPmInput) m_pPmInput = makeBox(kPmInputSize, kPmInputAt, INPUT_CHARS, "chatWhisper");
  if (!m_pReceiverInput) m_pReceiverInput = makeBox(kReceiverSize, kReceiverAt, RECEIVER_CHARS, "chatReceiver");
  show(m_typeSelectLayer, false);
}

void CChatLayer::tsCorporationCallback(eng::Ref*) {
  // The corporation channel is not open: its messages go to the world channel.
  m_iSendType = pb::WORLD;
  if (m_lTypeLabel) m_lTypeLabel->setString(text("corporation"));
  show(m_lPmSayLabel, true);
  removeInput(&m_pPmInput);
  removeInput(&m_pReceiverInput);
  if (!m_pWorldInput) {
    makeWorldInput(false);
    clearLinks();
  }
  show(m_typeSelectLayer, false);
}

void CChatLayer::privateMessage(const std::string& nickName) {
  // The switch comes first because it creates the receiver box that is then filled. A whisper text
  // already typed stays.
  tsPmCallback(nullptr);
  if (m_pReceiverInput) m_pReceiverInput->setText(nickName);
}

// ---- item links ----

void CChatLayer::addAttachCallback(eng::Ref*) {
  auto* chooser = dynamic_cast<CItemChooseLayer*>(
      openPopup("CChatLayer::addAttachCallback", CItemChooseLayer::CCBI, "CItemChooseLayer"));
  if (chooser) chooser->updateRquire(this, CItemChooseLayer::CHOOSE_CHAT_ITEM, 0, 0);
}

void CChatLayer::addPmAttachCallback(eng::Ref*) {}

void CChatLayer::onItemClicked(CItemChooseLayer* chooser) {
  // Unlocked before the first test, so that each early return below leaves the window usable.
  setMenuEnable(true);
  if (m_vecLinks.size() >= LINKS_MAX) return tips("chatItemLimit");
  IItemCell* cell = chooser ? chooser->getSelectedItem() : nullptr;
  if (!cell || !m_pWorldInput) return;
  const int kind = cell->getItemType();
  for (const LinkRule& rule : kLinkRules) {
    if (rule.kind != kind) continue;
    PBItemInfo link;
    link.set_binded(rule.bound);
    if (kind == CConstants::ITEM_TYPE_EQUIP) {
      const _PlayerEquipment* piece = cell->getEquipInfo();
      if (!piece) return;
      link.set_itemid(piece->itemId);
      link.set_itemcount(1);
      link.set_reinforementlevel(piece->reinforceLevel);
    } else {
      link.set_itemid(cell->getItemId());
      link.set_itemcount(cell->getItemCount());
      link.set_reinforementlevel(-1);
    }
    return addLink(link, CItemLook::nameOf(kind, link.itemid()));
  }
  eng::log("CChatLayer::onItemClicked  an item of kind %d is not linked", kind);
}

void CChatLayer::addLink(const PBItemInfo& link, const std::string& name) {
  const std::string linkText = "[" + name + "]";
  m_vecLinks.push_back(link);
  m_vecLinkTexts.push_back(linkText);
  // Example: "hi " with an item named Sword becomes "hi [Sword]", so m_iAcceptedLength is 10. The
  // link goes at the end of the text, and onItemClicked has already made sure that the world box
  // exists.
  m_strAccepted = m_pWorldInput->getText() + linkText;
  m_iAcceptedLength = static_cast<int>(m_strAccepted.size());
  m_pWorldInput->setText(m_strAccepted);
}

// Brackets are never typed at the end of the world input, and a deletion that reaches a link
// removes the whole link text with its item.
void CChatLayer::editBoxTextChanged(eng::EditBox* box, const std::string& typed) {
  if (!box || box != m_pWorldInput) return;
  // Longer than before means that text was added; the comparison also proves that typed is not
  // empty, so back() is valid.
  if (static_cast<size_t>(m_iAcceptedLength) < typed.size()) {
    if (typed.back() == '[' || typed.back() == ']') {
      box->setText(m_strAccepted);
      return;
    }
    m_strAccepted = typed;
  } else if (!m_vecLinkTexts.empty() && endsWith(m_strAccepted, m_vecLinkTexts.back())) {
    // Only the newest link's own text counts as a link: a "]" typed inside the text does not.
    m_strAccepted.resize(m_strAccepted.size() - m_vecLinkTexts.back().size());
    // From "hi [Sword]" one backspace gives 9 bytes against 10: the accepted text is cut to "hi ",
    // and the item and its text leave both lists together so that the indexes still match.
    m_vecLinks.pop_back();
    m_vecLinkTexts.pop_back();
    box->setText(m_strAccepted);
  } else {
    m_strAccepted = typed;
  }
  m_iAcceptedLength = static_cast<int>(m_strAccepted.size());
}

void CChatLayer::editBoxEditingDidBegin(eng::EditBox*) { eng::log("CChatLayer::editBoxEditingDidBegin"); }

void CChatLayer::editBoxEditingDidEnd(eng::EditBox*) { eng::log("CChatLayer::editBoxEditingDidEnd"); }

void CChatLayer::editBoxReturn(eng::EditBox*) { eng::log("CChatLayer::editBoxReturn"); }

// ---- sending ----

bool CChatLayer::coolingDown() const {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return false;
  // The unsigned cast turns a negative difference, as after the clock was set back, into a huge
  // number, so the cool-down does not hold the player: -1 becomes 4294967295.
  const auto since = static_cast<uint32_t>(CPbModel::millisecondsBetween(player->lastWorldChatTime, CPbModel::millisecondNow()));
  return since < static_cast<uint32_t>(WORLD_COOLDOWN_MS);
}

void CChatLayer::openCoolDown() {
  if (CUiKit::addPanel("CChatLayer::sendCallback", this, "ccbi/CChatCoolDownLayer.ccbi",
                       CUiKit::loadersFor({"CChatCoolDownLayer"}), POPUP_Z))
    return;  // the window stays locked until the pop-up closes
  tips("chatReceiveLimit");
  setMenuEnable(true);
}

void CChatLayer::sendCallback(eng::Ref*) {
  // Locked from the start: the paths below unlock the window when nothing goes out, or leave that
  // to the answer or the cool-down pop-up. Whispers skip the cool-down test.
  setMenuEnable(false);
  if (m_iSendType == pb::WORLD && coolingDown()) return openCoolDown();
  Pending pending(Pending::SEND);
  pending.channel = m_iSendType;
  if (m_iSendType == pb::WORLD && m_pWorldInput) pending.message = m_pWorldInput->getText();
  if (m_iSendType == pb::WHISPER) {
    if (m_pPmInput) pending.message = m_pPmInput->getText();
    if (m_pReceiverInput) pending.receiver = m_pReceiverInput->getText();
  }
  // With a request out the window stays locked until its answer.
  if (m_popups.spinnerShown()) return;
  pending.links = m_vecLinks;
  sendMessage(pending);
}

bool CChatLayer::onSendTrumpetMessage(const std::string& message, const std::vector<PBItemInfo>& links) {
  // Returning false makes the pop-up switch its controls back on; true keeps them off until the
  // answer.
  if (m_popups.spinnerShown()) return false;
  Pending pending(Pending::SEND);
  pending.channel = pb::TRUMPET;
  pending.message = message;
  pending.links = links;
  return sendMessage(pending);
}

bool CChatLayer::sendMessage(const Pending& pending) {
  // A message with neither text nor item is not sent: the server takes none.
  const bool empty = pending.message.empty() && pending.links.empty();
  if (empty) tips("chatFail");
  if (empty || !roomForRequest()) {
    setMenuEnable(true);
    return false;
  }
  // The call takes pointers to non-const items, so it gets a local copy. This vector must not grow
  // once its addresses are in links, or a reallocation would leave them dangling.
  std::vector<PBItemInfo> items = pending.links;
  std::vector<PBItemInfo*> links;
  for (PBItemInfo& link : items) links.push_back(&link);
  const auto ticket = CProtocolClient::sharedProtocolClient()->sendChatMessage(
      static_cast<pb::PBChatMessageType>(pending.channel), pending.message, pending.receiver, links);
  // finishSend works from the Pending and not from the input boxes, so it reports on what was
  // really sent. If the request is not kept, the window is unlocked at once.
  if (keepRequest(ticket, pending)) return true;
  setMenuEnable(true);
  return false;
}

void CChatLayer::finishSend(const Pending& pending, int code) {
  if (code == pb::OK) return cfSendMessageSuccess(pending);
  // A whisper to a friend who removed the friendship: the friend goes from the list.
  if (code == pb::BAD_REQUEST_NOT_FRIEND && pending.channel == pb::WHISPER)
    return CFriendGone::refusedByName(pending.receiver);
  // The inputs and the links stay for another try.
  tips(sendRefusal(code));
  if (pending.channel == pb::TRUMPET) trumpetRefused();
}

void CChatLayer::trumpetRefused() {
  // m_pTrumpetPopup can still hold a pop-up that the player closed; the parent test tells one on
  // screen from one already removed.
  auto* popup = dynamic_cast<CChatTrumpetLayer*>(m_pTrumpetPopup.get());
  if (!popup || popup->getParent() != this) return;
  // The window's own menus stay locked and only the pop-up gets its controls back, since it is
  // still open.
  setMenuEnable(false);
  popup->setMenuEnable(true);
}

void CChatLayer::cfSendMessageSuccess(const Pending& pending) {
  if (pending.channel == pb::TRUMPET) {
    if (m_pTrumpetPopup && m_pTrumpetPopup->getParent() == this) m_pTrumpetPopup->removeFromParentAndCleanup(true);
    m_pTrumpetPopup = nullptr;
    sendTrumpetMessage(pending.message);
    tips("trumpetSuccess");
    // The trumpet is paid here, after the server's OK, so a refused broadcast takes nothing off
    // the local count.
    CPbModel::sharedPbModel()->subItem(kTrumpetItem, 1);
    return;
  }
  recordMessage(ownMessage(pending.channel, pending.message, pending.receiver, pending.links));
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Starts the cool-down that coolingDown measures; a whisper leaves the time alone.
  if (pending.channel == pb::WORLD && player) player->lastWorldChatTime = CPbModel::millisecondNow();
  for (eng::EditBox* box : {m_pWorldInput, m_pPmInput})
    if (box) box->setText("");
  clearLinks();
  tips("chatSuccess");
}

void CChatLayer::sendTrumpetMessage(const std::string& message) {
  std::shared_ptr<_ChatMessage> record = ownMessage(pb::TRUMPET, message, "", {});
  recordMessage(record);
  // The queue shares the record with the history, and a push beyond MAX_TRUMPETS drops the oldest.
  ChatMessageList& queue = CChatHistory::trumpets();
  queue.push_back(record);
  while (queue.size() > CPbModel::MAX_TRUMPETS) queue.pop_front();
  CMarqueeLayer::show();
}

std::shared_ptr<_ChatMessage> CChatLayer::ownMessage(int type, const std::string& message, const std::string& receiver,
                                                     const std::vector<PBItemInfo>& links) const {
  // The same record as a message from the server, by the same conversion.
  pb::PBChatMessage sent;
  sent.set_messagetype(static_cast<pb::PBChatMessageType>(type));
  sent.set_message(message);
  if (const _PlayerInfo* player = CPbModel::sharedPbModel()->player()) {
    sent.set_sender(player->nickName);
    sent.set_senderid(player->playerId);
  }
  for (const PBItemInfo& link : links) *sent.add_item() = link;
  std::shared_ptr<_ChatMessage> record(makeChatMessage(sent));
  // The receiver is set on the finished record, because the message built above does not carry it.
  record->receiver = receiver;
  return record;
}

// ---- the trumpet ----

void CChatLayer::onPopupClosed() {
  setMenuEnable(true);
  // Makes the window the observer again, whichever object held that place while the pop-up was
  // open.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CChatLayer::trumpetCallback(eng::Ref*) {
  m_pTrumpetPopup = openPopup("CChatLayer::trumpetCallback", "ccbi/CChatTrumpetLayer.ccbi", "CChatTrumpetLayer");
}
