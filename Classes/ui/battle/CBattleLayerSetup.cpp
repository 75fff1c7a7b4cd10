// The battle screen's set-up once its scene file is read: bars, tables, background, the initial
// step's raised maxima, the roles given out at the start and the single-creature bar frames.
#include "CBattleLayer.h"
#include "CStatMath.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"
#include "eng/ProgressBar.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// The tables the replay reads; a loader does nothing once its table is filled.
const struct {
  const char* file;
  void (CConfig::*load)(const char*);
} kTables[] = {{"SceneInformation.csv", &CConfig::loadSceneInformationCfg},
               {"PetData.csv", &CConfig::loadPetDataCfg},
               {"NpcData.csv", &CConfig::loadNpcDataCfg},
               {"PetSkills.csv", &CConfig::loadPetSkillsCfg},
               {"CharacterSkillData.csv", &CConfig::loadCharacterSkillDataCfg},
               {"EquipmentData.csv", &CConfig::loadEquipmentDataCfg},
               {"animate.csv", &CConfig::loadAnimateCfg}};

const char* const kHpFrame = "battle_hp.png";
const char* const kMpFrame = "battle_mp.png";
const char* const kRivalOneFrame = "battle_bar_rival_one.png";
const char* const kSelfOneFrame = "battle_bar_self_one.png";
const char* const kBackgroundPrefix = "battle_bg_";
const char* const kDefaultRivalKey = "battleRival";

void reorder(eng::Node* node, int z) {
  if (node && node->getParent()) node->getParent()->reorderChild(node, z);
}

void showFrame(eng::SpriteNode* picture, const char* frameName) {
  if (!picture) return;
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(frameName)) picture->setDisplayFrame(frame);
}

eng::ProgressBar* makeBar(const char* frameName, eng::SpriteNode* background) {
  eng::SpriteNode* picture = eng::SpriteNode::createWithFrameName(frameName);
  if (!picture || !background) return nullptr;
  return CBattleFx::fillingBar(picture, background->getPosition(), eng::Point(0.5f, 0.5f));
}
}  // namespace

// The order matters. The tables come before the background, which looks up its scene row. The
// battle is copied before applyInitialStep raises values in the copy, and giveOutRoles then reads
// the raised values and counts the creatures. hideOneBar needs these counts, and the loop over
// updateRole needs the roles given out.
void CBattleLayer::setUpScreen() {
  makeBars();
  loadTables();
  showBackground();
  updateQuickBattleProp();
  if (!takeHeldBattle()) {
    eng::log("CBattleLayer::onNodeLoaded  no battle held");
    // Makes createScene drop the layer, since this function has no result to report the failure
    // with.
    m_bNoBattle = true;
    return;
  }
  applyInitialStep();
  copyRival();
  giveOutRoles();
  hideOneBar();
  for (int role = 0; role < ROLE_COUNT; ++role)
    if (m_nRoleCreature[role] >= 0) updateRole(role, m_nRoleCreature[role]);
  beginReplay();
}

void CBattleLayer::makeBars() {
  // The nodes from the scene file are sorted anew so that labels (303) lie over bars (302), and
  // both over effects (300) and numbers (301).
  for (eng::Node* node : {static_cast<eng::Node*>(m_pMyBar), static_cast<eng::Node*>(m_pRivalBar),
                          static_cast<eng::Node*>(m_pMyIcon), static_cast<eng::Node*>(m_pRivalIcon)})
    reorder(node, Z_BAR);
  for (int i = 0; i < ROLE_COUNT; ++i) {
    RoleMembers& role = m_roles[i];
    for (eng::Node* label : {role.name, role.level, role.hp, role.mp}) reorder(label, Z_LABEL);
    reorder(role.hpBg, Z_BAR);
    reorder(role.mpBg, Z_BAR);
    m_pHpBar[i] = makeBar(kHpFrame, role.hpBg);
    m_pMpBar[i] = makeBar(kMpFrame, role.mpBg);
    for (eng::ProgressBar* bar : {m_pHpBar[i].get(), m_pMpBar[i].get()})
      if (bar) addChild(bar, Z_BAR);
  }
}

void CBattleLayer::loadTables() {
  CConfig* config = CConfig::sharedConfig();
  for (const auto& table : kTables)
    (config->*table.load)(
        eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + table.file).c_str());
}

void CBattleLayer::showBackground() {
  // Each early return on the way leaves the picture as the scene file set it.
  if (!m_pBg) return;
  const int sceneId = CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID);
  const _SceneInformationCfg* row = CConfig::sharedConfig()->getSceneInformationCfg(static_cast<unsigned>(sceneId));
  if (!row) {
    logOnce("CBattleLayer::showBackground  no scene row " + std::to_string(sceneId));
    return;
  }
  if (!CTools::checkResName(row->battleBg, true, "CBattleLayer::showBackground")) return;
  eng::Texture* texture = eng::TextureCache::get()->addImage(kBackgroundPrefix + row->battleBg + CConstants::EXT_JPG);
  if (!texture) return;
  m_pBg->setTexture(texture);
  // Shows the whole new texture, whose size may differ from that of the picture it replaces.
  m_pBg->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
}

void CBattleLayer::applyInitialStep() {
  auto* procedure = m_battle.mutable_battleppocedure();
  // Only an opening step without an acting creature counts as initial. It is worked in here, in
  // the layer's own copy, because cfPlayBattleProc passes such a step over. An inithp of 500 with
  // an HP_LIMIT effect of 80 becomes 580, which giveOutRoles then takes as the starting HP.
  if (procedure->battlesteps_size() == 0 || procedure->battlesteps(0).creatureindex() >= 0) return;
  const int creatures = procedure->battlecreatures_size();
  for (const pb::PBActionInfo& action : procedure->battlesteps(0).actioninfolist())
    for (const pb::PBCreatureEffect& target : action.creatureeffects()) {
      const int index = target.creatureindex();
      // The index comes from the battle data, and mutable_battlecreatures needs one within the
      // list. A wrong one is skipped, and the other targets still count.
      if (index < 0 || index >= creatures) {
        logOnce("CBattleLayer::applyInitialStep  creature " + std::to_string(index) + " passed over");
        continue;
      }
      pb::PBBattleCreature* creature = procedure->mutable_battlecreatures(index);
      for (const pb::PBEffect& effect : target.effects()) {
        if (effect.effecttype() == pb::HP_LIMIT) creature->set_inithp(statmath::addSaturated(creature->inithp(), effect.variation()));
        if (effect.effecttype() == pb::MP_LIMIT) creature->set_initmp(statmath::addSaturated(creature->initmp(), effect.variation()));
      }
    }
}

void CBattleLayer::copyRival() {
  const auto* rival =
      static_cast<const _BriefPlayerInfo*>(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL));
  // Starting from an empty record keeps nothing of an earlier rival. The fields are copied, so the
  // replay does not depend on the run-time data staying in place; held stays false when only the
  // default name is used.
  m_rival = Rival();
  if (!rival) {
    m_rival.nickName = CConfig::sharedConfig()->getString(kDefaultRivalKey);
    return;
  }
  m_rival.held = true;
  m_rival.nickName = rival->nickName;
  m_rival.level = rival->level;
  m_rival.equipment = rival->equippedEquipment;
}

void CBattleLayer::giveOutRoles() {
  m_vecCreature.clear();
  const auto& listed = m_battle.battleppocedure().battlecreatures();
  if (listed.size() > MAX_CREATURES) eng::log("CBattleLayer::giveOutRoles  %d creatures, only %d kept", listed.size(), MAX_CREATURES);
  for (int i = 0; i < listed.size() && i < MAX_CREATURES; ++i) {
    const pb::PBBattleCreature& creature = listed.Get(i);
    // Creatures without a role are kept too: steps name creatures by their place in the battle's
    // list, so m_vecCreature must have the same order.
    m_vecCreature.push_back(creature);
    int& count = creature.isenemy() ? m_nRivalCount : m_nSelfCount;
    const int role = (creature.isenemy() ? 2 : 0) + count;
    // count is the number already met on this side. In the order own, rival, own, rival the roles
    // are 0, 2, 1 and 3. A third own creature would come to role 2, a rival's, and a third rival
    // to role 4, beyond the array, so count is tested before the array is read.
    if (count <= 1 && m_nRoleCreature[role] < 0) {
      m_nRoleCreature[role] = i;
      m_nRoleHp[role] = creature.inithp();
      m_nRoleMp[role] = creature.initmp();
    }
    ++count;
  }
}

void CBattleLayer::hideOneBar() {
  // Role 3 is the second rival and role 1 the second own creature. A side with fewer than two gets
  // the other bar frame and loses its second set of members.
  if (m_nRivalCount < 2) {
    showFrame(m_pRivalBar, kRivalOneFrame);
    hideRoleMembers(3);
  }
  if (m_nSelfCount <= 1) {
    showFrame(m_pMyBar, kSelfOneFrame);
    hideRoleMembers(1);
  }
}

void CBattleLayer::hideRoleMembers(int role) {
  RoleMembers& members = m_roles[role];
  // The HP and MP bars are listed beside the scene members because makeBars adds them to the layer
  // itself; hiding their backgrounds alone would leave them on the screen.
  for (eng::Node* node : std::initializer_list<eng::Node*>{members.name, members.level, members.hp, members.mp,
                                                          members.hpBg, members.mpBg, members.pos, m_pHpBar[role],
                                                          m_pMpBar[role]})
    if (node) node->setVisible(false);
}
