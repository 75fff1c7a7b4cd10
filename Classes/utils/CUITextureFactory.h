#pragma once
// Interface sprite sheets loaded into and removed from the picture-frame cache by group.
// Main thread only.

class CUITextureFactory {
public:
  enum RESTYPE { RES_PUBLIC = 0, RES_LOADING = 1, RES_LOGIN = 2, RES_GUIDE = 3, RES_LOTTERY = 4 };

  static void load(int type);
  static void release(int type);
  // Adds (removes) the frames of name + ".plist", with the texture name + ".png", for each name.
  static void loadImg(const char* const* names, int count);
  static void releaseImg(const char* const* names, int count);
  static void loadProperty() {}

  CUITextureFactory() = delete;
};
