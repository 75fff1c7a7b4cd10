// The headless runner: plays the phone's glue for the game on this machine. A terminating signal
// takes the path of the Java host's save-and-exit; at the end the game shuts down on its one
// path (its singletons in their fixed order, then the engine) before the process exits.
//
// The game adds one command to the runner's scripts: "battle explore|capture SCENE" or "battle
// challenge NPC" asks the game server for that battle from the screen shown (without the map) and
// opens the battle scene on its answer.
#include <cstdlib>
#include <sstream>

#include "CBattleStart.h"
#include "CGameApp.h"
#include "CLifetime.h"
#include "JniBridge.h"
#include "Runner.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

const struct {
  const char* word;
  pb::PBBattleType type;
} kBattleKinds[] = {{"explore", pb::EXPLOR}, {"capture", pb::CAPTURE}, {"challenge", pb::CHALLENGE}};

std::string battleCommand(const std::string& rest) {
  std::istringstream words(rest);
  std::string kind, number, extra;
  words >> kind >> number >> extra;
  char* end = nullptr;
  const long id = std::strtol(number.c_str(), &end, 10);
  for (const auto& entry : kBattleKinds) {
    if (kind != entry.word) continue;
    if (number.empty() || *end != '\0' || id <= 0 || id > 1000000 || !extra.empty()) break;
    const bool challenge = entry.type == pb::CHALLENGE;
    std::string error;
    if (!CBattleStart::request(entry.type, challenge ? 0 : static_cast<int>(id), challenge ? static_cast<int>(id) : 0,
                               &error))
      return "battle: " + error;
    return std::string();
  }
  return "battle needs explore, capture or challenge and a scene or NPC id";
}

}  // namespace

int main(int argc, char** argv) {
  CGameApp app;
  eng::runner::addCommand("battle", &battleCommand);
  const int status = eng::runner::main(argc, argv, app, &jnibridge::saveDataAndExit);
  CLifetime::shutdown();
  return status;
}
