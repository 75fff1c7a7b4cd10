#pragma once
// The screens of this folder that are opened by class name: the frames laid over the home and the map.
class CShellScreens {
public:
  CShellScreens() = delete;
  // Registers each screen's loader maker with the kit (CUiKit::registerLoaderMaker), one line
  // each, and sets the ways into this feature that other features take (CFeatureLinks).
  static void registerScreens();
};
