#pragma once
// Shared set-up of the home-screen flow tests: a scripted game server the client is connected
// to, a player record delivered through a real enter-game reply, the home scene built the way
// the server choice builds it, and finders for its frames and pop-ups.
#include <string>
#include <vector>

#include "PlayerRecords.h"
#include "UiTestKit.h"

class CFunctionFrameLayer;
class CHomeLayer;
class CSocialFrameLayer;
class CUserFrameLayer;

namespace hometest {

using namespace uitest;

// The player-record builders (tests/support/PlayerRecords.h).
using playerrecord::addEquipment;
using playerrecord::addMaterial;
using playerrecord::player;
using playerrecord::SpriteSpec;

class HomeFlowTest : public UiFlowTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh engine and game state, connected to the same game server (the servers keep running,
  // so no port is given up between the cases of one test).
  void restart();

  // The enter-game reply arrives from the game server; then the home scene runs.
  void enterHome(const pb::PBPlayerInfo& info, bool roleNeeded = false, bool withLuckyDraw = false);
  // Only the reply (no home yet).
  void deliverEnterGame(const pb::PBPlayerInfo* info, bool roleNeeded, bool withLuckyDraw);
  // The enter-game reply with this egg draw, then the home.
  void enterHomeWithDraw(const pb::PBPlayerInfo& info, const pb::PBEggLuckyDraw& draw);
  // The reply alone, once the game state has taken it.
  void deliver(const pb::PBEnterGameResponse& reply);
  // Runs the home scene as the first scene, as the server choice leaves it.
  void runHome();

  void connectGame();

  CHomeLayer* home() const;
  CUserFrameLayer* userFrame() const;
  CFunctionFrameLayer* functionFrame() const;
  CSocialFrameLayer* socialFrame() const;
  eng::MenuItem* item(const std::string& member) const;
  // The texts of the guide prompts on the running scene, oldest first.
  std::vector<std::string> prompts() const;
  // The texts of the toasts on the running scene, oldest first.
  std::vector<std::string> toasts() const;
  // Members of the menu items of a menu that are enabled.
  std::vector<std::string> enabledItems(const std::string& menuMember, eng::Node* root = nullptr) const;
  // Whether the menu of that member name below root (the running scene by default) is enabled.
  bool menuEnabled(const std::string& menuMember, eng::Node* root = nullptr) const;
  eng::Point signPosition() const;
  // Whether a log line holds the text.
  bool logged(const std::string& text) const;
  // Frames until virtual time has advanced, pumping the sockets.
  void advance(float seconds);
  int guideId() const;
  int guideStep() const;

  ScriptedServer m_game;
};

}  // namespace hometest
