// The four roles of the battle screen: which creature each shows, how a role is drawn (creature
// picture, or a player's figure dressed in the worn equipment), its texts and bars, and hiding.
#include <cstdio>

#include "CBattleLayer.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"
#include "eng/ProgressBar.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Two uses: its height places the players' figures, and it is the picture of the hidden
// placeholder in a player's role.
const char* const kNudeFrame = "personal_nude.png";
const char* const kDefaultPlayerIcon = "def_icon_player.png";
// The name shown for a creature whose table row is missing.
const char* const kErrorName = "#errorAtkerName#";
// Both offsets are unscaled and are multiplied by CBattleFx::scale() where the figures are placed.
const float kFigureSide = 20.0f;
const float kFigureDrop = 10.0f;
const float kNpcIconScale = 0.5f;

// A maximum of zero or less gives an empty bar instead of a division by zero. Nothing is clamped:
// 30 of 120 gives 25, 150 of 120 gives 125.
float percentOf(int value, int maximum) {
  return maximum > 0 ? static_cast<float>(value) / static_cast<float>(maximum) * 100.0f : 0.0f;
}

// Two ints take at most 11 characters each, so with " / " and the end mark 26 bytes suffice and
// the text is not cut.
std::string valueText(int value, int maximum) {
  char text[32];
  std::snprintf(text, sizeof text, "%d / %d", value, maximum);
  return text;
}

void setText(eng::Label* label, const std::string& text) {
  if (label) label->setString(text);
}

void setPercent(eng::ProgressBar* bar, float percent) {
  if (bar) bar->setPercentage(percent);
}

// An empty result means "no picture": the name is empty or did not pass checkResName. Callers must
// test for it before they load anything.
std::string picturePath(const char* folder, const std::string& name, const char* caller) {
  if (name.empty() || !CTools::checkResName(name, true, caller)) return std::string();
  return std::string(folder) + name + CConstants::EXT_PNG;
}
}  // namespace

// ---- which creature a role shows ----

int CBattleLayer::getRoleIndex(int creatureIndex) const {
  // A plain lookup that changes nothing. The overload below also hands out a free role, so use
  // this one where asking must not place a creature on the screen.
  for (int role = 0; role < ROLE_COUNT; ++role)
    if (m_nRoleCreature[role] == creatureIndex) return role;
  return -1;
}

// Finds the creature's role or gives it a free one on its own side: roles 0 and 1 for the own
// side, 2 and 3 for the enemy. With role 2 taken, a new enemy gets role 3; with both taken the
// result is -1 and nothing changes. A negative m_nRoleCreature marks a free role.
int CBattleLayer::getRoleIndex(int creatureIndex, const Creature& creature) {
  const int shown = getRoleIndex(creatureIndex);
  if (shown >= 0 || !validCreature(creatureIndex)) return shown;
  const int first = creature.isenemy() ? 2 : 0;
  for (int role = first; role < first + 2; ++role) {
    if (m_nRoleCreature[role] >= 0) continue;
    // The index is stored first because setRoleVisible reads it to tell a player from a creature.
    // The HP and MP must be in place before updateRole, which writes them into the texts and bars.
    m_nRoleCreature[role] = creatureIndex;
    m_nRoleHp[role] = creature.inithp();
    m_nRoleMp[role] = creature.initmp();
    setRoleVisible(role, true);
    // A role taken over shows its new creature at once, not the last one's picture and values.
    updateRole(role, creatureIndex);
    return role;
  }
  return -1;
}

// Goes by the creature the role holds now, so m_nRoleCreature must be set before the call. The
// player's figure is not touched here; hideDead and hideAllRole hide it themselves.
void CBattleLayer::setRoleVisible(int role, bool visible) {
  if (!validRole(role)) return;
  const int shown = m_nRoleCreature[role];
  // A player's role is drawn by the player's figure; its picture only marks the place.
  const bool player = validCreature(shown) && m_vecCreature[shown].creaturetype() == pb::PLAYER;
  if (m_pRole[role]) m_pRole[role]->setVisible(visible && !player);
  if (m_roles[role].pos) m_roles[role].pos->setVisible(visible);
}

// A player's name depends on the side: the enemy's comes from m_rival, the own one from the player
// record. A missing table row or player record leaves the switch, is logged and yields kErrorName,
// so the label still gets a text.
std::string CBattleLayer::getCreatureName(const Creature& creature) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(creature.creatureid());
  switch (creature.creaturetype()) {
    case pb::NPC:
      if (const _NpcDataCfg* row = config->getNpcDataCfg(id)) return row->name;
      break;
    case pb::PLAYER:
      if (creature.isenemy()) return m_rival.nickName;
      if (const _PlayerInfo* player = CPbModel::sharedPbModel()->player()) return player->nickName;
      break;
    case pb::MONSTER:
    case pb::SPRITE:
      if (const _PetDataCfg* row = config->getPetDataCfg(id)) return row->name;
      break;
    default:
      break;
  }
  logOnce("CBattleLayer::getCreatureName  no name for type " + std::to_string(creature.creaturetype()) + " id " +
          std::to_string(creature.creatureid()));
  return kErrorName;
}

// ---- drawing a role ----

void CBattleLayer::updateRole(int role, int creatureIndex) {
  // Safe to repeat for a role already drawn: a creature's sprite is reused, a player's figures are
  // made once, and only the texts and bars are written anew each time.
  if (!validRole(role) || !validCreature(creatureIndex)) return;
  const Creature& creature = m_vecCreature[creatureIndex];
  if (creature.creaturetype() == pb::PLAYER)
    drawPlayer(role);
  else
    showCreaturePicture(role, pictureOf(role, creature));
  showValues(role, creature);
}

// Besides returning the body picture, this sets the rival's icon when the creature is an NPC. An
// empty result also comes from a row whose picture name fails the check; only a missing row is
// logged here.
std::string CBattleLayer::pictureOf(int role, const Creature& creature) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(creature.creatureid());
  if (creature.creaturetype() == pb::NPC) {
    if (const _NpcDataCfg* row = config->getNpcDataCfg(id)) {
      const std::string icon = picturePath(CConfig::FOLDER_NPC, row->image, "CBattleLayer::updateRole");
      // Without a usable icon file the icon keeps the picture and scale it had.
      if (m_pRivalIcon && !icon.empty()) {
        m_pRivalIcon->setPictureFile(icon);
        m_pRivalIcon->setScale(kNpcIconScale);
      }
      return picturePath(CConfig::FOLDER_NPC, row->battleImage, "CBattleLayer::updateRole");
    }
  } else if (const _PetDataCfg* row = config->getPetDataCfg(id)) {
    return picturePath(CConfig::FOLDER_PET, row->bodyImage, "CBattleLayer::updateRole");
  }
  logOnce("CBattleLayer::updateRole  no picture for role " + std::to_string(role) + " creature " +
          std::to_string(creature.creatureid()));
  return std::string();
}

// The role's sprite is made at the first call and reused after that. With an empty file a reused
// sprite keeps its last picture, while a new one stays blank.
void CBattleLayer::showCreaturePicture(int role, const std::string& file) {
  eng::Retained<eng::SpriteNode>& picture = m_pRole[role];
  if (!picture) {
    picture = file.empty() ? nullptr : eng::SpriteNode::createWithFile(file);
    // A blank sprite stands in when the file gives none, because the lines below and later calls
    // need a node in the role.
    if (!picture) picture = eng::SpriteNode::create();
    // Only a new sprite is positioned; a reused one stays where it is.
    if (m_roles[role].pos) picture->setPosition(m_roles[role].pos->getPosition());
    addChild(picture, Z_CREATURE);
  } else {
    if (!file.empty()) picture->setPictureFile(file);
    picture->setVisible(true);
    if (m_roles[role].pos) m_roles[role].pos->setVisible(true);
  }
  // The anchor is the middle of the lower edge, so pictures of different heights stand on the same
  // ground point.
  picture->setAnchorPoint(eng::Point(0.5f, 0.0f));
  picture->setFlipX(ownRole(role));
}

// Creatures show the level sent with the battle. For players that level is only the fallback, used
// when no rival card is held or there is no player record.
int CBattleLayer::levelShown(int role, const Creature& creature) const {
  if (creature.creaturetype() != pb::PLAYER) return creature.level();
  // A player's level is the player's own: the player record on the own side, the rival's card
  // (kept when the battle began) on the other.
  if (!ownRole(role)) return m_rival.held ? m_rival.level : creature.level();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  return player ? player->level : creature.level();
}

// The current values come from the role (m_nRoleHp, m_nRoleMp), the maximum from the creature's
// initial ones. A role just taken over holds the initial values, so it shows 80 / 80 and a full
// bar; at 20 HP it shows 20 / 80 and 25 percent.
void CBattleLayer::showValues(int role, const Creature& creature) {
  RoleMembers& members = m_roles[role];
  setText(members.name, getCreatureName(creature));
  char level[32];
  std::snprintf(level, sizeof level, "Lv.%d", levelShown(role, creature));
  setText(members.level, level);
  setText(members.hp, valueText(m_nRoleHp[role], creature.inithp()));
  setPercent(m_pHpBar[role], percentOf(m_nRoleHp[role], creature.inithp()));
  setText(members.mp, valueText(m_nRoleMp[role], creature.initmp()));
  setPercent(m_pMpBar[role], percentOf(m_nRoleMp[role], creature.initmp()));
}

// ---- players ----

void CBattleLayer::drawPlayer(int role) {
  const eng::Point at = m_roles[role].pos ? m_roles[role].pos->getPosition() : eng::Point();
  // A side's figures are built once. If building failed the pointers are still null, so the next
  // draw tries again.
  if (ownRole(role) ? m_pSelfPose != nullptr : m_pRivalPose != nullptr) return;
  if (ownRole(role))
    makeOwnFigures(at);
  else
    makeRivalFigures(at);
  // Done even when the figures could not be built, so the role has a sprite in either case.
  makePlaceholder(role, ownRole(role));
}

// Gives 0 when the frame is not in the cache; the figures then stand kFigureDrop below the role's
// point instead of being raised by half the height.
float CBattleLayer::nudeHeight() const {
  const eng::PictureFrame* frame = eng::FrameCache::get()->frame(kNudeFrame);
  return frame ? frame->originalSize().height : 0.0f;
}

// Builds two figures with the same equipment: m_pSelfPose is added to the layer, m_pSelfHead is
// only held, for the skill banner to show as the caster's head.
void CBattleLayer::makeOwnFigures(const eng::Point& at) {
  CPlayerPose* figure = createPlayerPose();
  CPlayerPose* head = createPlayerPose();
  // Both or none: the members are set only after this check, so a half-built pair is not kept.
  if (!figure || !head) return;
  const float s = CBattleFx::scale();
  // At scale 2, with the role at (100, 50) and a frame 120 high, x is 100 + 20 * 2 = 140 and y is
  // 50 + (60 - 10) * 2 = 150.
  const eng::Point place(at.x + kFigureSide * s, at.y + (nudeHeight() / 2 - kFigureDrop) * s);
  m_pSelfPose = figure;
  m_pSelfHead = head;
  addChild(m_pSelfPose, Z_FIGURE);
  for (CPlayerPose* figure : {m_pSelfPose.get(), m_pSelfHead.get()}) {
    figure->setFaceDirection(CConstants::FACE_MIRRORED);
    figure->setPlayerPos(place.x, place.y);
  }
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  for (const _PlayerEquipment* piece : player->equipments) {
    // The record also lists pieces that are not worn; those are skipped.
    if (!piece || !piece->equipped) continue;
    const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(piece->itemId));
    if (!row) continue;
    // The table counts parts from 1, the figure from one less, so part 1 is dressed at index 0.
    // Part 1 also supplies the head icon below.
    putOnEquipment(row->equipPart - 1, piece->itemId, m_pSelfPose);
    putOnEquipment(row->equipPart - 1, piece->itemId, m_pSelfHead);
    if (row->equipPart == 1) setHeadIcon(m_pMyIcon, piece->itemId);
  }
}

// The counterpart of makeOwnFigures: the side offset is subtracted, the figures are not mirrored,
// and the ids come from m_rival, where no piece needs a check for being worn.
void CBattleLayer::makeRivalFigures(const eng::Point& at) {
  CPlayerPose* figure = createPlayerPose();
  CPlayerPose* head = createPlayerPose();
  if (!figure || !head) return;
  const float s = CBattleFx::scale();
  const eng::Point place(at.x - kFigureSide * s, at.y + (nudeHeight() / 2 - kFigureDrop) * s);
  m_pRivalPose = figure;
  m_pRivalHead = head;
  addChild(m_pRivalPose, Z_FIGURE);
  for (CPlayerPose* figure : {m_pRivalPose.get(), m_pRivalHead.get()}) figure->setPlayerPos(place.x, place.y);
  if (m_rival.equipment.empty() && m_pRivalIcon)
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(kDefaultPlayerIcon)) m_pRivalIcon->setDisplayFrame(frame);
  for (int id : m_rival.equipment) {
    const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(id));
    if (!row) continue;
    putOnEquipment(row->equipPart - 1, id, m_pRivalPose);
    putOnEquipment(row->equipPart - 1, id, m_pRivalHead);
    if (row->equipPart == 1) setHeadIcon(m_pRivalIcon, id);
  }
}

// Keeps a hidden sprite in the player's role. If a creature stood there before, its sprite is
// reused and not added to the layer a second time.
void CBattleLayer::makePlaceholder(int role, bool flipped) {
  eng::Retained<eng::SpriteNode>& picture = m_pRole[role];
  eng::PictureFrame* frame = eng::FrameCache::get()->frame(kNudeFrame);
  if (!picture) {
    picture = frame ? eng::SpriteNode::createWithFrame(frame) : eng::SpriteNode::create();
    addChild(picture, Z_CREATURE);
  } else if (frame) {
    picture->setDisplayFrame(frame);
  }
  picture->setAnchorPoint(eng::Point(0.5f, 0.1f));
  if (m_roles[role].pos) picture->setPosition(m_roles[role].pos->getPosition());
  // Comes after setRoleVisible when a role is taken over, and keeps the sprite hidden behind the
  // figure.
  picture->setVisible(false);
  picture->setFlipX(flipped);
}

// Does nothing when the icon, the table row or the texture is missing, so the icon keeps its old
// picture.
void CBattleLayer::setHeadIcon(eng::SpriteNode* icon, int equipId) {
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(equipId));
  if (!icon || !row) return;
  const std::string file = picturePath(CConfig::FOLDER_EQUIP, row->poseImage, "CBattleLayer::updateRole");
  eng::Texture* texture = file.empty() ? nullptr : eng::TextureCache::get()->addImage(file);
  if (!texture) return;
  icon->setTexture(texture);
  // The rectangle covers the whole new texture, whatever part of the earlier one was shown.
  icon->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
}

// Null means the layout could not be read or is not well formed; callers must check. The log entry
// is written once, though each draw may try again.
CPlayerPose* CBattleLayer::createPlayerPose() {
  auto* figure = CUiTools::readLayer<CPlayerPose>(CPlayerPose::CCBI, {{"CPlayerPose", CPlayerPoseLoader::loader()}}, this);
  if (figure && figure->isWellFormed()) return figure;
  logOnce(std::string("CBattleLayer::createPlayerPose  screen missing: ") + CPlayerPose::CCBI);
  return nullptr;
}

// Indexes outside the figure's parts are dropped, so a table row with an odd part number leaves
// the figure as it was.
void CBattleLayer::putOnEquipment(int partIndex, int equipId, CPlayerPose* figure) {
  if (figure && partIndex >= CPlayerPose::PART_HEAD && partIndex < CPlayerPose::PART_COUNT) figure->dress(partIndex, equipId);
}

// Null until drawPlayer has built that side's figures.
CPlayerPose* CBattleLayer::sideFigure(int role) const { return ownRole(role) ? m_pSelfPose : m_pRivalPose; }

// ---- hiding ----

void CBattleLayer::hideDead(int role, int creatureIndex) {
  // Hides the role only once it has been freed, so the caller must clear m_nRoleCreature first. If
  // another creature has taken the role it stays visible.
  if (validRole(role) && m_nRoleCreature[role] < 0) setRoleVisible(role, false);
  if (!validCreature(creatureIndex) || m_vecCreature[creatureIndex].creaturetype() != pb::PLAYER) return;
  // The figure is found through the creature's side, since the freed role no longer tells who
  // stood there.
  if (CPlayerPose* figure = m_vecCreature[creatureIndex].isenemy() ? m_pRivalPose : m_pSelfPose) figure->setVisible(false);
}

void CBattleLayer::hideAllRole() {
  for (int role = 0; role < ROLE_COUNT; ++role) setRoleVisible(role, false);
  // Creatures are walked by their index in the battle, not by role, and only the first ROLE_COUNT
  // of them are looked at.
  for (size_t i = 0; i < m_vecCreature.size() && i < ROLE_COUNT; ++i) {
    if (m_vecCreature[i].creaturetype() != pb::PLAYER) continue;
    if (CPlayerPose* figure = m_vecCreature[i].isenemy() ? m_pRivalPose : m_pSelfPose) figure->setVisible(false);
  }
  if (m_pLbTtfBattleDialog) m_pLbTtfBattleDialog->setString("");
}
