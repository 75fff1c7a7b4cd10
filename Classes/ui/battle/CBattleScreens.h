#pragma once
// The screens of this folder that are opened by class name: the map, the battle and the arena.
class CBattleScreens {
public:
  CBattleScreens() = delete;
  // Registers each screen's loader maker with the kit (CUiKit::registerLoaderMaker), one line
  // each, and sets the ways into this feature that other features take (CFeatureLinks).
  static void registerScreens();
};
