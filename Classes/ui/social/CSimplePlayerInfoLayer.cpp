/*
 * Fills a card laid out by a scene file with one player's name, level, stats and worn equipment.
 * Loading binds the labels and the figure by name and then adds the slot icons, so updateInfo has
 * to come after loading for the pieces to show. Closing tells the parent before the card is taken
 * out of the tree.
 */
#include "CSimplePlayerInfoLayer.h"

#include "CConfig.h"
#include "CItemLook.h"
#include "CPlayerPose.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
// The worn slots by equipment part 1..6: head, coat, trousers, weapon, jewelry, card.
const eng::Point kSlotPos[CSimplePlayerInfoLayer::SLOT_COUNT] = {{216, 220}, {216, 172}, {216, 124},
                                                                 {216, 76},  {277, 76},  {338, 76}};

void setText(eng::Label* label, const std::string& text) {
  if (label) label->setString(text);
}
}  // namespace

eng::SpriteNode* CSimplePlayerInfoLayer::slotIcon(int slot) const {
  // Also null for a valid slot until onNodeLoaded has made the icons.
  return slot >= 0 && slot < SLOT_COUNT ? m_arrIcons[static_cast<size_t>(slot)] : nullptr;
}

void CSimplePlayerInfoLayer::updateInfo(const _BriefPlayerInfo* player) {
  if (!player) return;
  CConfig* config = CConfig::sharedConfig();
  setText(m_lName, player->nickName);
  setText(m_lLevel, CTools::formatText("Lv.%d", "Lv.%d", player->level));
  // Each entry ties a label to its text key and value, so an hp of 350 reads as the configured
  // text for "blood" followed by ":350".
  const std::pair<eng::Label*, std::pair<const char*, int>> stats[] = {
      {m_lBlood, {"blood", player->hp}},   {m_lMana, {"mana", player->mp}},  {m_lAttack, {"attack", player->atk}},
      {m_lDefence, {"defense", player->def}}, {m_lAgile, {"agile", player->ag}}};
  for (const auto& stat : stats)
    setText(stat.first, CTools::formatText("%s:%d", "%s:%d", config->getString(stat.second.first).c_str(),
                                           stat.second.second));
  for (int id : player->equippedEquipment) {
    const _EquipmentDataCfg* row = CItemLook::equipRow(id, "CSimplePlayerInfoLayer::updateInfo");
    if (!row || row->equipPart < 1 || row->equipPart > SLOT_COUNT) continue;
    eng::Texture* texture = CItemLook::equipIcon(row, "CSimplePlayerInfoLayer::updateInfo");
    // A piece without an icon texture is skipped altogether, so it does not dress the figure
    // either.
    if (!texture) continue;
    // Parts count from 1 and slots from 0: a weapon, part 4, goes to slot 3, drawn at (216, 76).
    // If two pieces share a part, the later one in the list is applied last.
    const int slot = row->equipPart - 1;
    CItemLook::showTexture(slotIcon(slot), texture);
    // The figure may have fewer parts than the card has slots; a slot beyond them gets its icon
    // only.
    if (slot < CPlayerPose::PART_COUNT && m_pPlayerPose) m_pPlayerPose->dress(slot, static_cast<int>(row->id));
  }
}

void CSimplePlayerInfoLayer::closeCallback(eng::Ref*) {
  // The parent is told first, since after the removal getParent no longer leads to it and the card
  // itself may be freed.
  if (auto* popup = dynamic_cast<IPlayerCardOwner*>(getParent())) popup->onPlayerCardClosed();
  removeFromParentAndCleanup(true);
}

// ---- scene-file hooks ----

void CSimplePlayerInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    eng::SpriteNode* icon = eng::SpriteNode::create();
    icon->setScale(ICON_SCALE);
    icon->setPosition(kSlotPos[slot]);
    addChild(icon);
    // The array holds plain pointers; being children of the card keeps the icons alive.
    m_arrIcons[static_cast<size_t>(slot)] = icon;
  }
}

void CSimplePlayerInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CSimplePlayerInfoLayer::Callbacks CSimplePlayerInfoLayer::callbacks() {
  return {ENG_SEL(CSimplePlayerInfoLayer::closeCallback)};
}

void CSimplePlayerInfoLayer::bindMembers(eng::MemberBinder& binder) {
  // The strings are the names looked up at binding, so renaming a member in the code alone must
  // leave its string unchanged.
  binder.bind("m_pPlayerPose", m_pPlayerPose, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lLevel", m_lLevel, __LINE__);
  binder.bind("m_lCorporation", m_lCorporation, __LINE__);
  binder.bind("m_lBlood", m_lBlood, __LINE__);
  binder.bind("m_lMana", m_lMana, __LINE__);
  binder.bind("m_lAttack", m_lAttack, __LINE__);
  binder.bind("m_lDefence", m_lDefence, __LINE__);
  binder.bind("m_lAgile", m_lAgile, __LINE__);
}
