#pragma once
// Shared set-up of the battle replay tests: battle scripts written as tables, the battle held in
// the game state, the battle scene run on the virtual clock, stand-ins for the result and
// fury-skill pop-ups registered under their class names, and read-outs of what the replay shows.
#include <string>
#include <vector>

#include "BattleScripts.h"
#include "CBattleLayer.h"
#include "UiTestKit.h"

namespace battletest {

using namespace uitest;
using namespace battlescript;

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
