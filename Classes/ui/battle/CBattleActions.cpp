// One step of the replay: the acting creature's attack or skill with its effect and the struck
// creature's shake, and every creature effect of the step applied to the roles, shown as numbers
// and written into the message ticker; deaths free their roles.
#include <algorithm>

#include "CBattleLayer.h"
#include "CStatMath.h"
#include "CBattleNumbers.h"
#include "CConfig.h"
#include "CMusicManage.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const float kPointRise = 50.0f;
const float kNumberStagger = 0.2f;

// What one effect type changes and writes. attribute: the string key of the changed value (the
// limits add "upperlimit"); fixed: the key of a text shown whatever the amount.
enum class Change { NONE, HP, MP, HP_LIMIT, MP_LIMIT };
struct EffectRule {
  pb::PBEffectType type;
  Change change;
  const char* attribute;
  bool limit;
  const char* fixed;
};
// A row with Change::NONE leaves HP and MP alone but still writes its text. A row may leave
// attribute null only when it has a fixed text, because effectText reads the attribute otherwise.
const EffectRule kEffectRules[] = {
    {pb::HP, Change::HP, "blood", false, nullptr},           {pb::MP, Change::MP, "mana", false, nullptr},
    {pb::ATK, Change::NONE, "attack", false, nullptr},       {pb::DEF, Change::NONE, "defense", false, nullptr},
    {pb::AG, Change::NONE, "agile", false, nullptr},         {pb::HP_LIMIT, Change::HP_LIMIT, "blood", true, nullptr},
    {pb::MP_LIMIT, Change::MP_LIMIT, "mana", true, nullptr}, {pb::ATK_LIMIT, Change::NONE, "attack", true, nullptr},
    {pb::DODGE, Change::NONE, nullptr, false, "dodgemsg"},   {pb::FREEZE, Change::NONE, nullptr, false, "frozenmsg"}};

// Null for a type without a row; playCreatureEffect then skips the effect, with neither text nor
// number.
const EffectRule* ruleOf(int type) {
  for (const EffectRule& rule : kEffectRules)
    if (rule.type == type) return &rule;
  return nullptr;
}

using uikit::text;

std::string effectText(const EffectRule& rule, int v) {
  if (rule.fixed) return text(rule.fixed);
  // An amount of zero writes nothing, but a fixed text has already been returned by then. For HP
  // and -30 the subPoint format gets the blood text and 30: the format tells the direction, so the
  // amount goes in without its sign.
  if (v == 0) return std::string();
  std::string attribute = text(rule.attribute);
  if (rule.limit) attribute += text("upperlimit");
  return CUiTools::cutUtf8(CTools::formatString(v > 0 ? "addPoint" : "subPoint", attribute, CBattleFx::magnitude(v)),
                           CBattleLayer::EFFECT_TEXT_MAX);
}

// The floating number: HP changes and HP-limit changes only; a lowered limit shows no sign.
std::string numberText(const EffectRule& rule, int v) {
  if (v == 0 || (rule.change != Change::HP && rule.change != Change::HP_LIMIT)) return std::string();
  char number[CBattleLayer::NUMBER_TEXT_MAX + 1];
  // The amount is passed without its sign, so the format supplies it: HP +25 gives "+25", HP -25
  // gives "-25" and HP_LIMIT -25 gives "25". The buffer size caps the text at NUMBER_TEXT_MAX
  // characters.
  const char* format = v > 0 ? "+%d" : rule.change == Change::HP ? "-%d" : "%d";
  std::snprintf(number, sizeof number, format, CBattleFx::magnitude(v));
  return number;
}

// An action that carries no state counts as neither suspended nor failed.
bool suspended(const pb::PBActionInfo& action) { return action.has_state() && action.state() == pb::SUSPENDED; }
bool castFailed(const pb::PBActionInfo& action) { return action.has_state() && action.state() == pb::CAST_FAILED; }
}  // namespace

// Walks the step's actions in order. Until one of them arms the step, each is played by
// playVisibleAction; after that the rest only apply their effects. A step in which nothing armed
// is passed on here, while an armed one is left to the action that armed it.
void CBattleLayer::playActions(const Step& step, int role) {
  m_strMsg.clear();
  const auto& actions = step.actioninfolist();
  if (actions.empty() || !validCreature(step.creatureindex())) {
    passStep(PASS_DELAY);
    return;
  }
  // A copy, because applying effects may change the limits of the creatures in m_vecCreature while
  // the step is still playing.
  const Creature actor = m_vecCreature[step.creatureindex()];
  if (actions.size() > MAX_ACTIONS) logOnce("CBattleLayer::playActions  actions beyond the bound left out");
  bool armed = false;
  for (int i = 0; i < actions.size() && i < MAX_ACTIONS; ++i) {
    const pb::PBActionInfo& action = actions.Get(i);
    if (armed) {
      // The step shows its first attack or skill; what the later actions change still happens.
      if (suspended(action) || castFailed(action)) continue;
      // The message starts afresh with the attacker's name, so the text of the previous action is
      // not carried into this one.
      m_strMsg = m_strAtkerName + " ";
      applyEffects(action);
      continue;
    }
    if (suspended(action)) {
      popupFurySkillLayer(action.actionid());
      // The message timer stops only when the popup really lies on the layer; if none came up, the
      // timer keeps running.
      if (getChildByTag(FURY_TAG)) unschedule(ENG_SEL(CBattleLayer::cfPlayBattleMsg));
      // Leaves without passStep and without playing the remaining actions.
      return;
    }
    armed = playVisibleAction(action, role, actor);
  }
  if (!armed) passStep(IDLE_DELAY);
}

// Returns true when the action arms the step. A failed cast counts as well: it has already called
// passStep, and a false here could make playActions pass the step a second time.
bool CBattleLayer::playVisibleAction(const ActionInfo& action, int role, const Creature& actor) {
  if (castFailed(action)) {
    passStep(PASS_DELAY);
    return true;
  }
  switch (action.actiontype()) {
    case pb::COMMON_ATTACK:
    case pb::SKILL:
    case pb::DURABLE_EFFECT:
      playAttackOrSkill(action, role, actor);
      return true;
    default:
      // Other action types have no attack picture: the target shakes, the values change, and false
      // lets a later action still arm the step.
      shakeTarget(action);
      applyEffects(action);
      return false;
  }
}

void CBattleLayer::playAttackOrSkill(const ActionInfo& action, int role, const Creature& actor) {
  const eng::Point from = pointOf(role);
  const int target = targetRole(action);
  // Without a creature effect there is no target: the effect plays at the caster.
  const eng::Point to = target >= 0 ? pointOf(target) : from;
  if (action.actiontype() == pb::COMMON_ATTACK) {
    playSkillEffect(role, "fengren", from, to, false);
    shakeTarget(action);
    // The opening words must be in place before applyEffects, because playCreatureEffect appends
    // to m_strMsg and queues it at once.
    m_strMsg = m_strAtkerName + " " + text("attackTo") + ", ";
    applyEffects(action);
    return;
  }
  // Without an id no skill row can be looked up, so no effect is played; the step is passed on and
  // the values still change.
  if (!action.has_actionid()) {
    passStep(IDLE_DELAY);
    shakeTarget(action);
    applyEffects(action);
    return;
  }
  const int id = action.actionid();
  m_nAtkerType = actor.creaturetype();
  const CConfig* config = CConfig::sharedConfig();
  const _PetSkillsCfg* pet = config->getPetSkillsCfg(static_cast<unsigned>(id));
  const _CharacterSkillDataCfg* player = config->getCharacterSkillDataCfg(static_cast<unsigned>(id));
  if (!pet && !player) {
    logOnce("CBattleLayer::playActions  no skill row " + std::to_string(id));
    applyEffects(action);
    passStep(PASS_DELAY);
    return;
  }
  // An id may have a row in both tables; the pet row then decides the effect, its release and the
  // sound, whoever acts.
  playSkillEffect(role, pet ? pet->effectName : player->effectName, from, to,
                  pet ? pet->showRelease : player->showRelease);
  const std::string& sound = pet ? pet->sound : player->sound;
  if (!sound.empty() && CTools::checkResName(sound, true, "CBattleLayer::playActions"))
    CMusicManage::playSoundEffect(sound.c_str());
  // The name follows the kind of actor, not the row that gave the effect. A monster or sprite
  // takes the pet row's name, any other actor the player row's; if that row is missing, the id
  // itself is shown, for example "12".
  const bool creatureSkill = actor.creaturetype() == pb::MONSTER || actor.creaturetype() == pb::SPRITE;
  std::string skillName = std::to_string(id);
  if (creatureSkill && pet) skillName = pet->name;
  if (!creatureSkill && player) skillName = player->name;
  m_strMsg = m_strAtkerName + " " + text("useSkill") + skillName + ", ";
  shakeTarget(action);
  applyEffects(action);
}

void CBattleLayer::applyEffects(const ActionInfo& action) {
  const auto& targets = action.creatureeffects();
  if (targets.size() > MAX_CREATURE_EFFECTS) logOnce("CBattleLayer::applyEffects  creature effects beyond the bound left out");
  for (int i = 0; i < targets.size() && i < MAX_CREATURE_EFFECTS; ++i) playCreatureEffect(targets.Get(i));
}

// Prefers the figure standing in the role, then the role's place on the layer, and gives the
// origin when neither exists. The point is raised by 50 times the scale, so by 25 at scale 0.5.
eng::Point CBattleLayer::pointOf(int role) const {
  const float rise = kPointRise * CBattleFx::scale();
  if (!validRole(role)) return eng::Point();
  if (m_pRole[role]) return m_pRole[role]->getPosition() + eng::Point(0, rise);
  if (m_roles[role].pos) return m_roles[role].pos->getPosition() + eng::Point(0, rise);
  return eng::Point();
}

// The first creature effect alone decides the target, even when the action strikes several. -1
// means no effect, an invalid creature or no role for it.
int CBattleLayer::targetRole(const ActionInfo& action) {
  if (action.creatureeffects().empty()) return -1;
  const int index = action.creatureeffects(0).creatureindex();
  return validCreature(index) ? getRoleIndex(index, m_vecCreature[index]) : -1;
}

void CBattleLayer::shakeTarget(const ActionInfo& action) {
  if (action.creatureeffects().empty()) return;
  // Picks one of four directions: a draw of 0.57 at scale 1 gives 5, and 5 % 4 is 1. The draw
  // comes before the role is looked up, so it is used up even when nothing shakes.
  const int direction = static_cast<int>(CBattleFx::draw() * 10 * CBattleFx::scale()) % 4;
  const int role = targetRole(action);
  if (role < 0) return;
  const int index = action.creatureeffects(0).creatureindex();
  // Players are shaken through their side figure, other creatures through the node of their role.
  eng::Node* node = m_vecCreature[index].creaturetype() == pb::PLAYER ? static_cast<eng::Node*>(sideFigure(role))
                                                                      : static_cast<eng::Node*>(m_pRole[role]);
  if (node) shake(node, direction);
}

void CBattleLayer::playCreatureEffect(const CreatureEffect& target) {
  const int index = target.creatureindex();
  if (!validCreature(index)) {
    logOnce("CBattleLayer::playCreatureEffect  creature " + std::to_string(index) + " passed over");
    return;
  }
  const int role = getRoleIndex(index, m_vecCreature[index]);
  if (role < 0) {
    logOnce("CBattleLayer::playCreatureEffect  no free role for creature " + std::to_string(index));
    return;
  }
  const std::string name = getCreatureName(m_vecCreature[index]);
  const auto& effects = target.effects();
  for (int j = 0; j < effects.size() && j < MAX_EFFECTS; ++j) {
    const EffectRule* rule = ruleOf(effects.Get(j).effecttype());
    if (!rule) continue;
    const int v = effects.Get(j).variation();
    m_strMsg += name + " ";
    // The order matters: values change first, a death frees the role next, then the display is
    // updated with the new values. DIED also differs from UNSEEN, so updateRole runs after roleDie
    // too, and the effects that follow a death are still worked through.
    const ValueChange change = changeRoleValues(role, index, effects.Get(j).effecttype(), v);
    if (change == ValueChange::DIED) roleDie(index);
    if (change != ValueChange::UNSEEN) updateRole(role, index);
    m_strMsg += effectText(*rule, v) + ", ";
    // Queued after every effect, with all the text gathered so far: a second effect queues the
    // first one's text again with its own added.
    queueMessage();
    const std::string number = numberText(*rule, v);
    if (!number.empty()) showNumber(role, number, v > 0, j);
  }
}

CBattleLayer::ValueChange CBattleLayer::changeRoleValues(int role, int index, int effectType, int v) {
  const EffectRule* rule = ruleOf(effectType);
  if (!rule || !validRole(role) || !validCreature(index)) return ValueChange::UNSEEN;
  // The references index the role and creature arrays directly, so the range checks above must
  // come first.
  Creature& creature = m_vecCreature[index];
  int& hp = m_nRoleHp[role];
  int& mp = m_nRoleMp[role];
  switch (rule->change) {
    case Change::HP:
      // The sum saturates instead of overflowing. HP 40 with -55 becomes 0 and reports DIED; HP 90
      // with +30 and a limit of 100 becomes 100.
      hp = statmath::addSaturated(hp, v);
      if (hp <= 0) {
        hp = 0;
        return ValueChange::DIED;
      }
      hp = std::min(hp, creature.inithp());
      return ValueChange::SHOWN;
    case Change::MP:
      // MP is held between 0 and its limit: 10 with +60 and a limit of 50 gives 50, 10 with -20
      // gives 0. Running out of it is no death.
      mp = std::max(0, std::min(statmath::addSaturated(mp, v), creature.initmp()));
      return ValueChange::SHOWN;
    case Change::HP_LIMIT:
      // The current value moves along with its limit: 20 of 100 with +30 becomes 50 of 130. UNSEEN
      // keeps playCreatureEffect from calling updateRole for it.
      hp = std::max(0, statmath::addSaturated(hp, v));
      creature.set_inithp(statmath::addSaturated(creature.inithp(), v));
      return ValueChange::UNSEEN;
    case Change::MP_LIMIT:
      mp = std::max(0, statmath::addSaturated(mp, v));
      creature.set_initmp(statmath::addSaturated(creature.initmp(), v));
      return ValueChange::UNSEEN;
    case Change::NONE:
      break;
  }
  return ValueChange::UNSEEN;
}

void CBattleLayer::showNumber(int role, const std::string& number, bool addition, int index) {
  CLbBmfFadeOut* label = CLbBmfFadeOut::create(number.c_str(), addition ? CLbBmfFadeOut::FONT_ADD : CLbBmfFadeOut::FONT_SUB,
                                               -1, eng::TextHAlignment::Left, eng::Point());
  if (!label) return;
  eng::Point at = m_roles[role].pos ? m_roles[role].pos->getPosition() : eng::Point();
  // Over a standing figure the number starts two thirds up its height, 60 above its position for a
  // height of 90; otherwise it starts at the role's place.
  if (m_pRole[role]) at = m_pRole[role]->getPosition() + eng::Point(0, 2 * m_pRole[role]->getContentSize().height / 3);
  label->setPosition(at);
  label->setScale(CBattleFx::scale());
  addChild(label, Z_NUMBER);
  // Numbers of one creature start 0.2 s apart by effect index, so the third effect waits 0.4 s and
  // does not cover the first.
  label->doAction(ownRole(role), kNumberStagger * index);
}

void CBattleLayer::queueMessage() {
  // The ticker shows one message a second; a queue longer than the bound drops its oldest.
  if (m_vecMsg.size() >= MAX_MESSAGES) m_vecMsg.erase(m_vecMsg.begin());
  m_vecMsg.push_back(CUiTools::cutUtf8(m_strMsg, MESSAGE_MAX));
}

void CBattleLayer::roleDie(int creatureIndex) {
  const int role = getRoleIndex(creatureIndex);
  if (role < 0) return;
  // The role is given up at once, while the figure stays visible until the delayed call hides it.
  m_nRoleCreature[role] = -1;
  m_nDieRole = role;
  m_nDieCreature = creatureIndex;
  // Only the count of the side that owns the role goes down.
  --(ownRole(role) ? m_nSelfCount : m_nRivalCount);
  // Every death is hidden 0.1 s later, also when several creatures die in one action.
  runAction(CBattleFx::sequence({eng::Delay::create(HIDE_DEAD_DELAY),
                                 eng::Call::create("CBattleLayer::cfDelayHideRole",
                                                   [this, role, creatureIndex] { hideDead(role, creatureIndex); })}));
}
