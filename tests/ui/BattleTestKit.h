#pragma once
// Shared set-up of the battle replay tests: battle scripts written as tables, the battle held in
// the game state, the battle scene run on the virtual clock, stand-ins for the result and
// fury-skill pop-ups registered under their class names, and read-outs of what the replay shows.
#include <string>
#include <vector>

#include "CBattleLayer.h"
#include "UiTestKit.h"

namespace battletest {

using namespace uitest;

// One effect on one creature: (type, variation) pairs.
struct EffectSpec {
  int creature;
  std::vector<std::pair<pb::PBEffectType, int>> changes;
};
struct ActionSpec {
  pb::PBBattleActionType type;
  int id = -1;  // -1: no actionId
  std::vector<EffectSpec> effects;
  int state = -1;  // -1: no state
};
struct StepSpec {
  int creature;
  std::vector<ActionSpec> actions;
};
struct CreatureSpec {
  pb::PBCreatureType type;
  int id;
  bool enemy;
  int hp;
  int mp;
  int level;
};

pb::PBBattleResponse script(const std::vector<CreatureSpec>& creatures, const std::vector<StepSpec>& steps);
// Own creatures 11 and 12 (HP 100, MP 50) against NPC 11 and monster 21 (HP 80, MP 40).
std::vector<CreatureSpec> twoAgainstTwo();
// Own creature 11 against monster 21.
std::vector<CreatureSpec> oneAgainstOne();
// A 3-against-3 battle of `steps` steps using every action and effect type.
pb::PBBattleResponse longBattle(int steps);

// The pop-up stand-ins: what the battle asked of them.
struct PopupRecord {
  int furyRoles = 0;
  int furyFace = -1;
  eng::Node* furyPortrait = nullptr;
  int furySkillId = 0;
};
PopupRecord& popups();

class BattleFlowTest : public UiFlowTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a copy of the battle into the game state (as the dispatch of a battle reply does).
  void hold(const pb::PBBattleResponse& battle);
  // Builds the battle scene and runs it as the first scene; false when nothing was built.
  bool openBattle();
  CBattleLayer* battle() const;
  // Registers the stand-ins of the result and fury-skill screens (their scene files lie in a
  // download folder of the test).
  void withPopups();

  // Frames until the step loop has started step `index` (0-based) or the time is up; the virtual
  // time at which it started, or -1.
  float untilStep(int index, float maxSeconds = 30.0f);
  // Frames until pred or maxSeconds; the time taken (or -1).
  float until(const std::function<bool()>& pred, float maxSeconds = 30.0f);
  float now() const;
  // Frames until the replay has played every step and its pop-up (or end) came.
  void playToEnd(float maxSeconds = 120.0f);

  std::string roleText(int role, const char* which) const;  // "name", "level", "hp", "mp"
  std::vector<eng::Node*> childrenAt(int z) const;
  template <class T>
  std::vector<T*> childrenOf() const {
    std::vector<T*> out;
    for (eng::Node* child : battle()->getChildren())
      if (T* typed = dynamic_cast<T*>(child)) out.push_back(typed);
    return out;
  }
  bool logged(const std::string& text) const;

  std::string m_strDownload;
};

}  // namespace battletest
