#pragma once
// What the screens of one feature know of another's beyond the interfaces of IFrameHooks.h and
// opening a screen by its scene file and class: the tags under which a screen finds another
// feature's screen on the scene, and the ways into a feature that take more than a screen read
// from its file. Each way in is set by the feature that owns it when the screens register
// (CUiScreens.cpp), and stays null while that feature is left out; the caller checks.
namespace eng {
class Node;
class Scene;
}  // namespace eng

struct CFeatureLinks {
  // The adventure chooser, laid over the home or the map.
  static constexpr int ADVENTURE_CHOOSER_TAG = 1001;
  // The character sheet and the bag, as the smithy finds them under itself.
  static constexpr int CHARACTER_SHEET_TAG = 103;
  static constexpr int BAG_TAG = 110;
  // The egg lottery and its result over the home.
  static constexpr int LOTTERY_Z = 304;

  // A new login scene: the way back to login of the disconnection and kick-out dialogs.
  eng::Scene* (*loginScene)() = nullptr;
  // The adventure map pushed over the running scene.
  bool (*openMap)(const char* caller) = nullptr;
  // The adventure chooser over the parent for the place chosen last (the first place at first).
  eng::Node* (*openAdventureChooser)(eng::Node* parent, const char* caller) = nullptr;
  // The battle scene for the battle the game state holds.
  bool (*openBattle)(const char* caller) = nullptr;
  // The egg lottery that the game state holds, laid over the parent under the tag: false when
  // there is none or it can never be played out (then it is dropped).
  bool (*showPendingLottery)(eng::Node* parent, int tag, const char* caller) = nullptr;
  // The handbook's tip of a newly collected entry.
  void (*illustrationTip)(int id) = nullptr;

  // The one set of links, filled once the screens have registered.
  static CFeatureLinks& shared();
};
