// A creature's skills: learning an unlearned one, upgrading a learned one to the next level of its
// series and equipping a learned one (in place of an equipped one, or into a free skill slot),
// against the coins and runes of the skill table. A rage skill is learned for the ingots of its row
// and has no further level; a creature has one rage skill equipped at most, apart from its four
// ordinary skill slots.
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kRunes = 6;
// Compared with the skillType column of the creature skill table, to tell rage skills from
// ordinary ones.
constexpr int kRageSkill = 3;
constexpr int kSkillSlots = 4;

// What a request points at, filled by find(). The creature and skill pointers lead into the
// player's own record, so a change made through them changes the game directly. The row is the one
// of the skill's id as it stood when the request came in.
struct Target {
  pb::PBSpriteInfo* creature = nullptr;
  pb::PBSpriteSkill* skill = nullptr;
  const _PetSkillsCfg* row = nullptr;
};

// Learn and equip have their own answer types; the default covers upgrade, as skills() refuses
// unknown operations before it gets here.
pb::PBPayloadType answerOf(pb::PBSkillOperation operation) {
  switch (operation) {
    case pb::LEARN: return pb::SPRITE_SKILL_LEARN_RESPONSE;
    case pb::EQUIP: return pb::SPRITE_SKILL_EQUIP_RESPONSE;
    default: return pb::SPRITE_SKILL_UPGRADE_RESPONSE;
  }
}

pb::PBSpriteSkill* skillOf(pb::PBSpriteInfo* creature, int skillId) {
  for (pb::PBSpriteSkill& skill : *creature->mutable_skills())
    if (skill.skillid() == skillId) return &skill;
  return nullptr;
}

bool isRage(const Target& t) { return t.row->skillType == kRageSkill; }

// The creature and its skill the request names.
pb::PBResponseCode find(CRequest& r, const pb::PBSpriteSkillManagementRequest& request, Target* target) {
  pb::PBPlayerInfo* player = r.player();
  const int index = request.spriteindex();
  // The index comes from the client, so it is bounded before mutable_sprites() uses it.
  if (index < 0 || index >= player->sprites_size()) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  target->creature = player->mutable_sprites(index);
  target->skill = skillOf(target->creature, request.skillid());
  if (!target->skill) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  target->row = r.rules().tables().getPetSkillsCfg(static_cast<unsigned>(request.skillid()));
  // The creature has the skill but the table has no row for it, hence a different code from an
  // unknown id. After any failure the target is only partly filled and must not be used.
  if (!target->row) return pb::BAD_PARAMETER;
  return pb::OK;
}

pb::PBResponseCode pay(CRequest& r, const _PetSkillsCfg& row) {
  pb::PBPlayerInfo* player = r.player();
  // Coins and runes are both checked before either is taken, so a player short of runes keeps the
  // coins.
  if (player->gold() < row.moneyCost) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  if (r.rules().heldCount(*player, kRunes) < row.runeCost) return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  const pb::PBResponseCode paid = CGameRules::spendGold(player, row.moneyCost);
  // A row that costs no runes is paid once the coins are spent, without calling takeItems() for a
  // count of zero.
  if (paid != pb::OK || row.runeCost <= 0) return paid;
  return r.rules().takeItems(player, kRunes, row.runeCost);
}

pb::PBResponseCode learn(CRequest& r, const Target& t, const pb::PBSpriteSkillManagementRequest&) {
  // Level 0 marks a skill the creature has but has not learned, so a learned one cannot be paid
  // for again.
  if (t.skill->level() > 0) return pb::BAD_REQUEST_STATE;
  // A rage skill costs ingots alone: the coins and runes of its row are not looked at.
  const pb::PBResponseCode code = isRage(t) ? CGameRules::spendIngots(r.player(), t.row->ingotCost) : pay(r, *t.row);
  if (code == pb::OK) t.skill->set_level(1);
  return code;
}

pb::PBResponseCode upgrade(CRequest& r, const Target& t, const pb::PBSpriteSkillManagementRequest&) {
  if (t.skill->level() <= 0 || isRage(t)) return pb::BAD_REQUEST_STATE;
  // Each level of a skill is its own table row with consecutive ids. The series must match too,
  // because after the last level of one series id + 1 may belong to another skill.
  const _PetSkillsCfg* next = r.rules().tables().getPetSkillsCfg(t.row->id + 1);
  if (!next || next->seriesId != t.row->seriesId) return pb::BAD_REQUEST_STATE;
  if (t.creature->level() < next->level) return pb::BAD_REQUEST_STATE;
  // The price is that of the level being reached, not of the current row.
  const pb::PBResponseCode code = pay(r, *next);
  if (code != pb::OK) return code;
  // Id and level move together: a skill with id 101 at level 2 becomes id 102 at level 3. Its
  // active flag is left alone, so an equipped skill stays equipped.
  t.skill->set_skillid(t.skill->skillid() + 1);
  t.skill->set_level(t.skill->level() + 1);
  return pb::OK;
}

int equippedCount(CRequest& r, const pb::PBSpriteInfo& creature) {
  int count = 0;
  for (const pb::PBSpriteSkill& skill : creature.skills()) {
    const _PetSkillsCfg* row = r.rules().tables().getPetSkillsCfg(static_cast<unsigned>(skill.skillid()));
    // Rage skills do not use up an ordinary slot, and a skill without a table row is not counted.
    if (skill.active() && row && row->skillType != kRageSkill) ++count;
  }
  return count;
}

// The rage skill equipped in place of the one named as old, or as the creature's only one.
pb::PBResponseCode equipRage(CRequest& r, const Target& t, const pb::PBSpriteSkillManagementRequest& request) {
  // The old skill is optional here, but once named it must be equipped and a rage skill. Every
  // check comes before the first change, so a refusal leaves both skills as they were.
  pb::PBSpriteSkill* old = request.has_oldskillid() ? skillOf(t.creature, request.oldskillid()) : nullptr;
  if (request.has_oldskillid() && (!old || !old->active())) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  const _PetSkillsCfg* oldRow = old ? r.rules().tables().getPetSkillsCfg(static_cast<unsigned>(old->skillid())) : nullptr;
  if (old && (!oldRow || oldRow->skillType != kRageSkill)) return pb::BAD_PARAMETER;
  for (const pb::PBSpriteSkill& skill : t.creature->skills()) {
    const _PetSkillsCfg* row = r.rules().tables().getPetSkillsCfg(static_cast<unsigned>(skill.skillid()));
    // Any equipped rage skill other than the one being replaced blocks the change. With no old
    // skill named, old is null and every equipped one blocks it.
    if (skill.active() && row && row->skillType == kRageSkill && &skill != old) return pb::BAD_REQUEST_STATE;
  }
  if (old) old->set_active(false);
  t.skill->set_active(true);
  return pb::OK;
}

pb::PBResponseCode equip(CRequest& r, const Target& t, const pb::PBSpriteSkillManagementRequest& request) {
  // As the new skill is not active and an old one must be, the two can never be the same skill in
  // the swaps below.
  if (t.skill->level() <= 0 || t.skill->active()) return pb::BAD_REQUEST_STATE;
  if (isRage(t)) return equipRage(r, t, request);
  if (request.has_oldskillid()) {
    pb::PBSpriteSkill* old = skillOf(t.creature, request.oldskillid());
    if (!old || !old->active()) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
    old->set_active(false);
  } else if (equippedCount(r, *t.creature) >= kSkillSlots) {
    // Reached only when no old skill is named: with four ordinary skills equipped, 4 >= 4 refuses
    // a fifth.
    return pb::BAD_REQUEST_STATE;
  }
  t.skill->set_active(true);
  return pb::OK;
}

void skills(CRequest& r, const pb::PBSpriteSkillManagementRequest& request) {
  using Operation = pb::PBResponseCode (*)(CRequest&, const Target&, const pb::PBSpriteSkillManagementRequest&);
  static const std::map<int, Operation> kOperations = {{pb::LEARN, learn}, {pb::EQUIP, equip}, {pb::UPGRADE, upgrade}};
  auto it = kOperations.find(request.operation());
  // An operation outside the map is refused before anything is looked up, as it has no answer type
  // of its own.
  if (it == kOperations.end()) return r.refuse(pb::BAD_REQUEST);
  Target target;
  pb::PBResponseCode code = find(r, request, &target);
  if (code == pb::OK) code = it->second(r, target, request);
  r.reply(answerOf(request.operation()), code);
}

}  // namespace

void addSkillHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBSpriteSkillManagementRequest>(pb::SPRITE_SKILL_MANAGEMENT_REQUEST, pb::BAD_REQUEST_RESPONSE,
                                                   CHandlerRegistry::GAME, &skills);
}

}  // namespace standin
