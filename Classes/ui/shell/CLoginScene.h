#pragma once
// The login scene: the login-type screen over the background layer.
#include "CLoginBgLayer.h"
#include "CUiScreen.h"

class CLoginScene : public eng::Scene {
public:
  static constexpr const char* CCBI = "ccbi/CLoginTypeLayer.ccbi";

  // A new login scene holding the login-type screen.
  static CLoginScene* scene();
  static CLoginScene* create();
  bool init() override;

private:
};
