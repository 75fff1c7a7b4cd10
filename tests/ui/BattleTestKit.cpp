#include "BattleTestKit.h"

#include <filesystem>
#include <fstream>

#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"
#include "eng/FileUtils.h"
#include "eng/SceneReader.h"

namespace battletest {

// Creature indices in steps and effects are passed through unchecked. They refer to positions in
// the creature list, so reordering creatures retargets every step. The grade is VICTORY whatever
// the effects add up to.
pb::PBBattleResponse script(const std::vector<CreatureSpec>& creatures, const std::vector<StepSpec>& steps) {
  pb::PBBattleResponse battle;
  pb::PBBattlepProcedure* procedure = battle.mutable_battleppocedure();
  for (const CreatureSpec& spec : creatures) {
    pb::PBBattleCreature* creature = procedure->add_battlecreatures();
    creature->set_creaturetype(spec.type);
    creature->set_creatureid(spec.id);
    creature->set_isenemy(spec.enemy);
    creature->set_inithp(spec.hp);
    creature->set_initmp(spec.mp);
    creature->set_level(spec.level);
  }
  for (const StepSpec& spec : steps) {
    pb::PBBattleStep* step = procedure->add_battlesteps();
    step->set_creatureindex(spec.creature);
    for (const ActionSpec& actionSpec : spec.actions) {
      pb::PBActionInfo* action = step->add_actioninfolist();
      action->set_actiontype(actionSpec.type);
      // A negative id or state leaves the protobuf field unset, while 0 is written explicitly.
      if (actionSpec.id >= 0) action->set_actionid(actionSpec.id);
      if (actionSpec.state >= 0) action->set_state(static_cast<pb::PBActionState>(actionSpec.state));
      for (const EffectSpec& effectSpec : actionSpec.effects) {
        pb::PBCreatureEffect* target = action->add_creatureeffects();
        target->set_creatureindex(effectSpec.creature);
        for (const auto& change : effectSpec.changes) {
          pb::PBEffect* effect = target->add_effects();
          effect->set_effecttype(change.first);
          effect->set_variation(change.second);
        }
      }
    }
  }
  battle.set_battleresultgrade(pb::VICTORY);
  return battle;
}

// Indices 0 and 1 are the own side, 2 and 3 the enemies. Id 11 occurs on both sides with different
// types, so the id alone does not identify a creature.
std::vector<CreatureSpec> twoAgainstTwo() {
  return {{pb::SPRITE, 11, false, 100, 50, 5},
          {pb::SPRITE, 12, false, 100, 50, 25},
          {pb::NPC, 11, true, 80, 40, 1},
          {pb::MONSTER, 21, true, 80, 40, 7}};
}

std::vector<CreatureSpec> oneAgainstOne() { return {{pb::SPRITE, 11, false, 100, 50, 5}, {pb::MONSTER, 21, true, 80, 40, 7}}; }

// Yields steps + 1 steps, because an opening step with creature index -1 comes first and raises
// the limits of creature 0.
pb::PBBattleResponse longBattle(int steps) {
  const std::vector<CreatureSpec> creatures = {
      {pb::SPRITE, 11, false, 5000, 500, 10}, {pb::SPRITE, 21, false, 5000, 500, 12}, {pb::PLAYER, 0, false, 5000, 500, 15},
      {pb::NPC, 11, true, 5000, 500, 9},      {pb::MONSTER, 31, true, 5000, 500, 8},  {pb::MONSTER, 41, true, 5000, 500, 8}};
  // Every effect of the skill tables: the frame animations and the special effects.
  const int skills[] = {301, 306, 311, 316, 321, 326, 331, 336, 341, 346, 351, 356, 361,
                        366, 736, 737, 738, 739, 1,   11,  16,  21,  740, 743};
  const pb::PBEffectType types[] = {pb::HP, pb::MP,       pb::ATK,       pb::DEF,   pb::AG,
                                    pb::HP_LIMIT, pb::MP_LIMIT, pb::ATK_LIMIT, pb::DODGE, pb::FREEZE};
  std::vector<StepSpec> list;
  list.push_back({-1, {{pb::SKILL, 11, {{0, {{pb::HP_LIMIT, 100}, {pb::MP_LIMIT, 50}}}}}}});
  for (int i = 0; i < steps; ++i) {
    const int actor = i % 6;
    // The offset grows by one per round of six, so the pairings change. At i = 7 actor 1 hits 5,
    // (1 + 3 + 1) % 6; at i = 18 actor 0 hits itself, (0 + 3 + 3) % 6.
    const int target = (actor + 3 + i / 6) % 6;
    const pb::PBEffectType type = types[i % 10];
    const pb::PBBattleActionType kind = i % 4 == 0 ? pb::COMMON_ATTACK : i % 4 == 3 ? pb::DURABLE_EFFECT : pb::SKILL;
    // The -1 makes script() omit the action id for common attacks.
    const int id = kind == pb::COMMON_ATTACK ? -1 : skills[i % (sizeof skills / sizeof skills[0])];
    // For i = 7 this is a DURABLE_EFFECT with id 336: creature 5 gets HP -47 and ATK_LIMIT +5,
    // then creature 0 gets HP -20. When i is a multiple of 10 the first target receives two HP
    // effects.
    list.push_back({actor, {{kind, id, {{target, {{pb::HP, -40 - i}, {type, 5 + i % 7}}}, {(target + 1) % 6, {{pb::HP, -20}}}}}}});
  }
  return script(creatures, list);
}

// One record for the whole process, created on first use. It outlives each test, hence the reset
// in SetUp().
PopupRecord& popups() {
  static PopupRecord s_record;
  return s_record;
}

namespace {

class TestResultLayer : public eng::Layer {
public:
  static TestResultLayer* create() { return CUiTools::createNode<TestResultLayer>(); }
};

class TestFuryLayer : public eng::Layer, public IBattleFuryPopup {
public:
  static TestFuryLayer* create() { return CUiTools::createNode<TestFuryLayer>(); }
  void setRole(eng::Node* portrait, int faceDir) override {
    // The count accumulates over calls, whereas face and portrait keep only the latest values.
    ++popups().furyRoles;
    popups().furyFace = faceDir;
    popups().furyPortrait = portrait;
  }
  void setSkillId(int actionId) override { popups().furySkillId = actionId; }
};

class TestResultLoader : public CUiLoader<TestResultLoader, TestResultLayer> {};
class TestFuryLoader : public CUiLoader<TestFuryLoader, TestFuryLayer> {};

eng::NodeLoader* makeResultLoader() { return TestResultLoader::loader(); }
eng::NodeLoader* makeFuryLoader() { return TestFuryLoader::loader(); }

// The folder must end in a slash, since "ccbi" is appended directly. The temporary stream closes
// at the end of its statement, so the file is complete on return.
void writeScene(const std::string& folder, const std::string& className) {
  std::filesystem::create_directories(folder + "ccbi");
  std::ofstream(folder + "ccbi/" + className + ".ccbi")
      << "{ \"format\": 1, \"root\": { \"kind\": \"Layer\", \"class\": \"" << className << "\" } }\n";
}

}  // namespace

void BattleFlowTest::SetUp() {
  startHarness();
  loadScreenText();
  CTools::init();
  popups() = PopupRecord();
  m_strDownload = harness().writablePath() + "download/";
}

// The loader makers are registered outside the fixture, so they are set back to null here, even
// for tests that did not call withPopups().
void BattleFlowTest::TearDown() {
  CUiKit::registerLoaderMaker("CBattleResultLayer", nullptr);
  CUiKit::registerLoaderMaker("CFurySkillLayer", nullptr);
  m_pHarness.reset();
}

// The class name written into each scene file is the same string its loader maker is registered
// under; the two must stay equal.
void BattleFlowTest::withPopups() {
  writeScene(m_strDownload, "CBattleResultLayer");
  writeScene(m_strDownload, "CFurySkillLayer");
  eng::FileUtils::get()->setDownloadPath(m_strDownload);
  CUiKit::registerLoaderMaker("CBattleResultLayer", &makeResultLoader);
  CUiKit::registerLoaderMaker("CFurySkillLayer", &makeFuryLoader);
}

// The model gets its own heap copy, so the argument may be a temporary.
void BattleFlowTest::hold(const pb::PBBattleResponse& battle) {
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_BATTLE_RESPONSE, new pb::PBBattleResponse(battle));
}

// True only if a CBattleLayer is found in the running scene afterwards, not merely because a scene
// was created.
bool BattleFlowTest::openBattle() {
  eng::Scene* scene = CBattleLayer::createScene();
  if (!scene) return false;
  runScene(scene);
  return battle() != nullptr;
}

CBattleLayer* BattleFlowTest::battle() const {
  eng::Scene* running = eng::Director::get()->runningScene();
  return running ? firstOf<CBattleLayer>(running) : nullptr;
}

float BattleFlowTest::now() const { return static_cast<float>(m_pHarness->host().now()); }

// Returns the seconds waited, or -1 on timeout. A condition that already holds can give 0, so test
// for a negative value.
float BattleFlowTest::until(const std::function<bool()>& pred, float maxSeconds) {
  const float start = now();
  return m_pHarness->runUntil(pred, maxSeconds) ? now() - start : -1.0f;
}

// Waits until the current step is past index, so reaching index itself is not enough. Unlike
// until(), it returns the clock reading, not the time waited.
float BattleFlowTest::untilStep(int index, float maxSeconds) {
  if (!m_pHarness->runUntil([&] { return battle() && battle()->currentStep() > index; }, maxSeconds)) return -1.0f;
  return now();
}

void BattleFlowTest::playToEnd(float maxSeconds) {
  m_pHarness->runUntil(
      [&] {
        // Looked up again on each poll, because the layer may disappear while the harness runs;
        // that also ends the wait.
        CBattleLayer* layer = battle();
        return !layer || layer->getChildByTag(CBattleLayer::RESULT_TAG) || layer->getChildByTag(CBattleLayer::FURY_TAG);
      },
      maxSeconds);
}

// Roles run from 0 to 3. Rival labels are numbered in reverse: role 2 with "hp" reads
// m_pLbRivalHpVal2, role 3 reads m_pLbRivalHpVal1. Any unrecognised kind falls through to the MP
// label, and a missing label yields its member name in the text.
std::string BattleFlowTest::roleText(int role, const char* which) const {
  static const char* const kOwn[] = {"1", "2"};
  static const char* const kRival[] = {"2", "1"};
  const std::string side = role < 2 ? "My" : "Rival";
  const std::string number = role < 2 ? kOwn[role] : kRival[role - 2];
  const std::string kind = which;
  const std::string member = kind == "name"    ? "m_pLb" + side + "Name" + number
                             : kind == "level" ? "m_pLb" + side + "Level" + number
                             : kind == "hp"    ? "m_pLb" + side + "HpVal" + number
                                               : "m_pLb" + side + "MpVal" + number;
  auto* label = dynamic_cast<eng::Label*>(findMember(battle(), member));
  return label ? label->getString() : "(no " + member + ")";
}

// Needs an open battle, since the layer is dereferenced without a check. Matches keep the order of
// getChildren().
std::vector<eng::Node*> BattleFlowTest::childrenAt(int z) const {
  std::vector<eng::Node*> out;
  for (eng::Node* child : battle()->getChildren())
    if (child->getZOrder() == z) out.push_back(child);
  return out;
}

bool BattleFlowTest::logged(const std::string& text) const { return m_pHarness->log().contains(text); }

}  // namespace battletest
