// The friends panel: loading, the tabs, the card, closing, the whisper and the mail composer.
#include "CFriendLayer.h"

#include "CConfig.h"
#include "CFriendAddLayer.h"
#include "CFriendApplyLayer.h"
#include "CFriendListLayer.h"
#include "CItemLook.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"
#include "eng/Texture.h"

namespace {
// The index in both tables is the slot number, which setPlayerInfo derives as equipPart - 1.
// bindMembers reads SLOT_COUNT names from each, so the tables and that constant have to change
// together.
const char* const kSlotIcons[] = {"m_pPlayerHead",    "m_pPlayerCoat",    "m_pPlayerTrousers",
                                  "m_pPlayerWeapon",  "m_pPlayerJewelry", "m_pPlayerCard"};
const char* const kSlotTexts[] = {"m_pTtfHead", "m_pTtfCoat", "m_pTtfTrousers", "m_pTtfWeapon", "m_pTtfJewelry",
                                  "m_pTtfCard"};
// The figure parts of the first four slots.
const int kFigureParts = CPlayerPose::PART_COUNT;

void setText(eng::Label* label, const std::string& text) {
  if (label) label->setString(text);
}


template <class T>
T* readTab(CFriendLayer* panel, const char* caller, const char* file, const char* className) {
  // A root node that is not a T makes the cast give null, so the caller's tab pointer stays null.
  return dynamic_cast<T*>(CUiKit::addPanel(caller, panel, std::string(CConfig::FOLDER_CCBI) + file,
                                           CUiKit::loadersFor({className})));
}
}  // namespace

eng::SpriteNode* CFriendLayer::slotIcon(int slot) const {
  return slot >= 0 && slot < SLOT_COUNT ? m_arrSlotIcons[static_cast<size_t>(slot)].get() : nullptr;
}

eng::Label* CFriendLayer::slotText(int slot) const {
  return slot >= 0 && slot < SLOT_COUNT ? m_arrSlotTexts[static_cast<size_t>(slot)].get() : nullptr;
}

// ---- the tabs ----

void CFriendLayer::showTab(Tab tab) {
  // The tab shown and the button marked go together, so both are set from the same value here. The
  // tabs other than the list are read on first use, hence the null checks.
  CUiTools::showSelected(m_pMiiFriendList, tab == TAB_LIST);
  CUiTools::showSelected(m_pMiiAddFriend, tab == TAB_ADD);
  CUiTools::showSelected(m_pMiiApplyList, tab == TAB_APPLY);
  if (m_pFriendList) m_pFriendList->setVisible(tab == TAB_LIST);
  if (m_pFriendAdd) m_pFriendAdd->setVisible(tab == TAB_ADD);
  if (m_pFriendApply) m_pFriendApply->setVisible(tab == TAB_APPLY);
}

void CFriendLayer::friendListCallback(eng::Ref*) {
  showTab(TAB_LIST);
  if (m_pFriendList) m_pFriendList->onShow();
}

// The tab is read before showTab, so that the visibility pass already includes it. A tab just read
// gets no onShow; that call is for later showings. When reading fails the pointer stays null,
// nothing is called through it, and the next press tries to read the file again.
template <class T>
void CFriendLayer::showOrRead(T*& tab, Tab which, const char* caller, const char* file, const char* className) {
  const bool existed = tab != nullptr;
  if (!existed) tab = readTab<T>(this, caller, file, className);
  showTab(which);
  if (existed) tab->onShow();
}

void CFriendLayer::addFriendCallback(eng::Ref*) {
  showOrRead(m_pFriendAdd, TAB_ADD, "CFriendLayer::addFriendCallback", "CFriendAddLayer.ccbi", "CFriendAddLayer");
}

void CFriendLayer::applyListCallback(eng::Ref*) {
  showOrRead(m_pFriendApply, TAB_APPLY, "CFriendLayer::applyListCallback", "CFriendApplyLayer.ccbi",
             "CFriendApplyLayer");
}

// ---- the card ----

void CFriendLayer::setPlayerInfo(const _BriefPlayerInfo* player) {
  // A null player leaves the card as it is; initPlayerInfo is the way to blank it.
  if (!player) return;
  CConfig* config = CConfig::sharedConfig();
  setText(m_pTtfPlayerName, player->nickName);
  setText(m_pTtfPlayerLevel, CTools::formatText("Lv.%d", "Lv.%d", player->level));
  const std::pair<eng::Label*, std::pair<const char*, int>> stats[] = {
      {m_pTtfPlayerHp, {"blood", player->hp}},   {m_pTtfPlayerMp, {"mana", player->mp}},
      {m_pTtfPlayerAtk, {"attack", player->atk}}, {m_pTtfPlayerDef, {"defense", player->def}},
      {m_pTtfPlayerAg, {"agile", player->ag}}};
  for (const auto& stat : stats)
    setText(stat.first, CTools::formatText("%s: %d", "%s: %d", config->getString(stat.second.first).c_str(),
                                           stat.second.second));
  if (m_pTtfFurySkillName) {
    // Hidden first, so a player without skills, or with a skill id the configuration does not
    // know, does not keep the name shown for the player before. Just the first skill is looked up.
    m_pTtfFurySkillName->setVisible(false);
    const _CharacterSkillDataCfg* skill =
        player->skills.empty() ? nullptr
                               : config->getCharacterSkillDataCfg(static_cast<unsigned>(player->skills.front()));
    if (skill) {
      m_pTtfFurySkillName->setString(skill->name);
      m_pTtfFurySkillName->setVisible(true);
    }
  }
  // Every slot goes back to its empty look, text shown and icon hidden, before the equipment is
  // put on. Without this step, a slot the new player leaves empty would still show the previous
  // player's item.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (eng::Label* text = slotText(slot)) text->setVisible(true);
    if (eng::SpriteNode* icon = slotIcon(slot)) icon->setVisible(false);
  }
  if (m_pPlayerPose)
    for (int part = 0; part < kFigureParts; ++part) m_pPlayerPose->dress(part, -1);
  for (int id : player->equippedEquipment) {
    // Ids of 0 or less are skipped before the cast, which would turn -1 into a huge unsigned
    // number. equipPart counts from 1 and slots from 0, so a row with equipPart 3 goes to slot 2,
    // the trousers.
    const _EquipmentDataCfg* row = id > 0 ? config->getEquipmentDataCfg(static_cast<unsigned>(id)) : nullptr;
    if (row) showEquipment(row->equipPart - 1, row);
  }
}

void CFriendLayer::showEquipment(int slot, const _EquipmentDataCfg* row) {
  // An equipPart of 0 arrives here as slot -1 and one of 7 as slot 6; both are dropped.
  if (!row || slot < 0 || slot >= SLOT_COUNT) return;
  eng::Texture* texture = CItemLook::equipIcon(row, "CFriendLayer::showEquipment");
  // Without a texture the slot keeps its empty look and the figure is not dressed either, so icon
  // and figure agree.
  if (!texture) return;
  // The slots below kFigureParts have a counterpart on the figure; the others show as an icon
  // alone. The figure is dressed before the icon is checked, so a missing icon node does not stop
  // it.
  if (slot < kFigureParts && m_pPlayerPose) m_pPlayerPose->dress(slot, static_cast<int>(row->id));
  eng::SpriteNode* icon = slotIcon(slot);
  if (!icon) return;
  CItemLook::showTexture(icon, texture);
  if (eng::Label* text = slotText(slot)) text->setVisible(false);
  icon->setVisible(true);
}

void CFriendLayer::initPlayerInfo() {
  // A default card goes through the same path as a real one, which resets stats, slots and figure
  // together. The local is enough, since setPlayerInfo keeps no pointer to it.
  const _BriefPlayerInfo blank;
  setPlayerInfo(&blank);
  setText(m_pTtfFurySkillName, "");
}

// ---- menus, whisper, mail ----

void CFriendLayer::setPanelMenuEnable(bool enable) {
  // Once the panel is closing, a late call to enable the menu leaves it disabled, so no button
  // works during the slide.
  if (m_mMenu) m_mMenu->setEnabled(enable && !m_bClosing);
}

void CFriendLayer::setMenuEnable(bool enable) {
  setPanelMenuEnable(enable);
  if (m_pFriendList) m_pFriendList->setMenuEnable(enable);
}

IFrameHolder* CFriendLayer::screenBelow() const {
  // The panel sits in a frame and the frame in the screen, hence two steps up. The result is null
  // when either parent is absent or the screen is no IFrameHolder.
  eng::Node* frame = getParent();
  return dynamic_cast<IFrameHolder*>(frame ? frame->getParent() : nullptr);
}

void CFriendLayer::onPrivateMessage(const std::string& nickName) {
  eng::Node* frame = getParent();
  // Closing comes first, so the screen below has the connection and its menus back before the
  // whisper is handed to the frame. The panel is still attached then, as its removal waits for the
  // end of the slide.
  hideCallback(nullptr);
  if (auto* social = dynamic_cast<IWhisperOpener*>(frame)) social->onPrivateMessage(nickName);
}

void CFriendLayer::updateFriendList() {
  if (m_pFriendList) m_pFriendList->updateList();
}

void CFriendLayer::onEmailSelected(const std::string& nickName) {
  // The panel is locked while the composer is open. If the node made cannot take a receiver, the
  // menus are enabled again at once, or the player would be left with dead buttons.
  setMenuEnable(false);
  eng::Node* composer = CUiKit::addPanel("CFriendLayer::onEmailSelected", this, "ccbi/CEmailNewLayer.ccbi",
                                         CUiKit::loadersFor({"CEmailNewLayer"}), COMPOSER_Z);
  auto* mail = dynamic_cast<IMailComposer*>(composer);
  if (!mail) return setMenuEnable(true);
  mail->setReceiver(nickName);
}

void CFriendLayer::hideCallback(eng::Ref*) {
  // A second press during the slide has no effect; otherwise a second move and a second removal
  // would be queued.
  if (m_bClosing) return;
  if (m_pFriendAdd) m_pFriendAdd->clearNickname();
  if (IFrameHolder* below = screenBelow()) {
    // The screen below takes over the answers before its menus are enabled, so a request sent from
    // there finds its own observer in place.
    if (auto* observer = dynamic_cast<IObserver*>(below)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
    below->setMenuEnable(true);
  }
  setMenuEnable(false);
  // From here on onEnter no longer claims the connection and setPanelMenuEnable no longer enables
  // the buttons.
  m_bClosing = true;
  const float width = eng::Director::get()->winSize().width;
  // Moves right by one window width in SLIDE_SECONDS, then calls cfRemoveSelf. The removal is the
  // last step of the sequence, so the panel stays in the tree until the slide is over.
  runAction(eng::Sequence::create(eng::MoveBy::create(SLIDE_SECONDS, eng::Point(width, 0)),
                                  eng::Call::create(this, ENG_SEL(CFriendLayer::cfRemoveSelf)), nullptr));
}

void CFriendLayer::cfRemoveSelf() { removeFromParentAndCleanup(true); }

// ---- the scene-file hooks ----

void CFriendLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // An incomplete scene file stops the set-up here: no observer is set and no tab is read.
  if (!isWellFormed()) return;
  eng::FrameCache::get()->addSheet(SHEET);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  if (m_pPlayerPose) m_pPlayerPose->setFaceDirection(CConstants::FACE_MIRRORED);
  m_pFriendList = readTab<CFriendListLayer>(this, "CFriendLayer::onNodeLoaded", "CFriendListLayer.ccbi",
                                            "CFriendListLayer");
  showTab(TAB_LIST);
  initPlayerInfo();
}

void CFriendLayer::onEnter() {
  eng::Layer::onEnter();
  // onExit gives the connection up, so each entry claims it again, except while closing, when
  // hideCallback has already passed it to the screen below.
  if (!m_bClosing) CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
  CTools::releaseSkillEffect();
}

void CFriendLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared only if it is still this panel. After hideCallback the observer may be the screen
  // below, and clearing it would cut that screen off from its answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CFriendLayer::Callbacks CFriendLayer::callbacks() {
  return {ENG_SEL(CFriendLayer::hideCallback), ENG_SEL(CFriendLayer::friendListCallback),
          ENG_SEL(CFriendLayer::addFriendCallback), ENG_SEL(CFriendLayer::applyListCallback)};
}

void CFriendLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_pMiiFriendList", m_pMiiFriendList, __LINE__);
  binder.bind("m_pMiiAddFriend", m_pMiiAddFriend, __LINE__);
  binder.bind("m_pMiiApplyList", m_pMiiApplyList, __LINE__);
  binder.bind("m_pTtfPlayerName", m_pTtfPlayerName, __LINE__);
  binder.bind("m_pTtfPlayerLevel", m_pTtfPlayerLevel, __LINE__);
  binder.bind("m_pTtfPlayerHp", m_pTtfPlayerHp, __LINE__);
  binder.bind("m_pTtfPlayerMp", m_pTtfPlayerMp, __LINE__);
  binder.bind("m_pTtfPlayerAtk", m_pTtfPlayerAtk, __LINE__);
  binder.bind("m_pTtfPlayerDef", m_pTtfPlayerDef, __LINE__);
  binder.bind("m_pTtfPlayerAg", m_pTtfPlayerAg, __LINE__);
  binder.bind("m_pPlayerPose", m_pPlayerPose, __LINE__);
  // Name s is bound to element s, which keeps the table index, the array index and the slot number
  // the same.
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kSlotIcons[s], m_arrSlotIcons[s], __LINE__);
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kSlotTexts[s], m_arrSlotTexts[s], __LINE__);
  binder.bind("m_pTtfFurySkillName", m_pTtfFurySkillName, __LINE__);
}
