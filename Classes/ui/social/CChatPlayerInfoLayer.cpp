/*
 * Fills a small pop-up from a copied player record and passes the player's choices on to the
 * window that opened it. The scene hooks must run before updateInfo, or there is no head sprite to
 * fill; updateInfo then stores the owner and the copy that the buttons read. The whisper, mail and
 * friend buttons hand the nickname or the record to the chat window, while the detail button opens
 * the card as a child and locks the menu until the card reports that it closed. The owner must
 * outlive the pop-up, because it is held as a plain pointer.
 */
#include "CChatPlayerInfoLayer.h"

#include "CChatLayer.h"
#include "CConfig.h"
#include "CFriendAddLayer.h"
#include "CItemLook.h"
#include "CPbModel.h"
#include "CSimplePlayerInfoLayer.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "CUiKit.h"
#include "eng/Texture.h"

namespace {
const eng::Point kHeadPos(170, 190);
constexpr int kHeadPart = 1;

// What the pop-up and its card show of a player: every field but the battle team.
std::unique_ptr<_BriefPlayerInfo> copyOf(const _BriefPlayerInfo& player) {
  // A field added to the record later keeps its default in the copy until a line for it is added
  // here.
  auto copy = std::make_unique<_BriefPlayerInfo>();
  copy->id = player.id;
  copy->level = player.level;
  copy->hp = player.hp;
  copy->mp = player.mp;
  copy->atk = player.atk;
  copy->def = player.def;
  copy->ag = player.ag;
  copy->nickName = player.nickName;
  copy->online = player.online;
  copy->friendAddSwitch = player.friendAddSwitch;
  copy->friendFightSwitch = player.friendFightSwitch;
  copy->equippedEquipment = player.equippedEquipment;
  copy->skills = player.skills;
  return copy;
}
}  // namespace

CChatPlayerInfoLayer::CChatPlayerInfoLayer() = default;
CChatPlayerInfoLayer::~CChatPlayerInfoLayer() = default;

// Null when the owner is another kind of node; the callbacks then skip the whisper, mail or
// application without a message.
CChatLayer* CChatPlayerInfoLayer::chatWindow() const { return dynamic_cast<CChatLayer*>(m_pOwner); }

CSimplePlayerInfoLayer* CChatPlayerInfoLayer::card() const {
  // Searched among the children on each call, so no pointer is left behind when the card goes
  // away.
  for (eng::Node* child : getChildren())
    if (auto* shown = dynamic_cast<CSimplePlayerInfoLayer*>(child)) return shown;
  return nullptr;
}

void CChatPlayerInfoLayer::updateInfo(eng::Node* owner, const _BriefPlayerInfo& player) {
  m_pOwner = owner;
  m_pPlayer = copyOf(player);
  showHead();
  if (m_lName) m_lName->setString(m_pPlayer->nickName);
  if (m_lLevel) m_lLevel->setString(CTools::formatText("Lv.%d", "Lv.%d", m_pPlayer->level));
}

// The last head piece the player wears, or the default head.
void CChatPlayerInfoLayer::showHead() {
  if (!m_pHeadIcon) return;
  bool found = false;
  // The loop runs on after a match, so with two head pieces worn the later id's icon replaces the
  // earlier one. An id without a row is skipped.
  for (int id : m_pPlayer->equippedEquipment) {
    const _EquipmentDataCfg* row = CItemLook::equipRow(id, "CChatPlayerInfoLayer::updateInfo");
    if (!row || row->equipPart != kHeadPart) continue;
    found = true;
    CItemLook::showTexture(m_pHeadIcon, CItemLook::equipIcon(row, "CChatPlayerInfoLayer::updateInfo"));
  }
  if (!found) CItemLook::showTexture(m_pHeadIcon, eng::TextureCache::get()->addImage(DEFAULT_HEAD));
}

void CChatPlayerInfoLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

// ---- buttons ----

void CChatPlayerInfoLayer::close() {
  // The owner is unlocked before the removal, which may destroy this object and m_pOwner with it.
  if (auto* owner = dynamic_cast<IMenuSwitch*>(m_pOwner)) owner->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

void CChatPlayerInfoLayer::closeCallback(eng::Ref*) { close(); }

void CChatPlayerInfoLayer::onPlayerCardClosed() { setMenuEnable(true); }

void CChatPlayerInfoLayer::pmCallback(eng::Ref*) {
  CChatLayer* chat = chatWindow();
  // Copied to locals because close() may destroy the pop-up and its record.
  const std::string nickName = m_pPlayer ? m_pPlayer->nickName : std::string();
  close();
  if (chat && !nickName.empty()) chat->privateMessage(nickName);
}

// The pop-up goes first: the composer then locks the chat window until it closes.
void CChatPlayerInfoLayer::emailCallback(eng::Ref*) {
  CChatLayer* chat = chatWindow();
  const std::string nickName = m_pPlayer ? m_pPlayer->nickName : std::string();
  close();
  if (chat && !nickName.empty()) chat->onChatPlayerSendEmail(nickName);
}

void CChatPlayerInfoLayer::detailCallback(eng::Ref*) {
  if (!m_pPlayer || card()) return;
  setMenuEnable(false);
  auto* shown = dynamic_cast<CSimplePlayerInfoLayer*>(
      CUiKit::addPanel("CChatPlayerInfoLayer::detailCallback", this, CSimplePlayerInfoLayer::CCBI,
                       CUiKit::loadersFor({"CSimplePlayerInfoLayer", "CPlayerPose"}), CARD_Z));
  // Without a card nothing would call onPlayerCardClosed, so the menu is switched on here.
  if (!shown) return setMenuEnable(true);
  shown->updateInfo(m_pPlayer.get());
}

void CChatPlayerInfoLayer::addFriendCallback(eng::Ref*) {
  if (!m_pPlayer || m_popups.dialog()) return;
  // A refusal is a text key shown in a dialog and ends the attempt; null lets the application go
  // on to the chat window.
  if (const char* refusal = CFriendAddLayer::refusalFor(*m_pPlayer))
    return m_popups.showDialog(CConfig::sharedConfig()->getString(refusal));
  if (CChatLayer* chat = chatWindow()) chat->onChatPlayerAddFriend(*m_pPlayer);
}

void CChatPlayerInfoLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

// ---- scene-file hooks ----

void CChatPlayerInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  m_pHeadIcon = eng::SpriteNode::create();
  m_pHeadIcon->setPosition(kHeadPos);
  addChild(m_pHeadIcon);
}

void CChatPlayerInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CChatPlayerInfoLayer::Callbacks CChatPlayerInfoLayer::callbacks() {
  return {ENG_SEL(CChatPlayerInfoLayer::closeCallback), ENG_SEL(CChatPlayerInfoLayer::pmCallback),
          ENG_SEL(CChatPlayerInfoLayer::detailCallback), ENG_SEL(CChatPlayerInfoLayer::emailCallback),
          ENG_SEL(CChatPlayerInfoLayer::addFriendCallback)};
}

void CChatPlayerInfoLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
}
