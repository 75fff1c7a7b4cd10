#pragma once
// The adventure map: six places on one picture with their level ranges, under the four frames of
// the home (user, function, chat, social). An open place lays the adventure chooser over the map;
// the map carries guides 2 and 6 to their place, plays its music and asks once for the NPC stars.
#include <array>

#include "CFeatureLinks.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;

class CMapOneLayer : public CUiScreen<CMapOneLayer>, public IObserver, public IFrameHolder {
public:
  static constexpr const char* CCBI = "ccbi/CMapOneLayer.ccbi";
  static constexpr int PLACE_COUNT = 6;
  static constexpr int CHOOSER_TAG = CFeatureLinks::ADVENTURE_CHOOSER_TAG;
  static constexpr int CHAT_WINDOW_TAG = 108;
  static constexpr float GUIDE_SIGN_DELAY = 3.0f;

  // Pushes the map on its own display scene with the frames' loaders; false (logged) when the
  // scene file does not read.
  static bool open(const char* caller);

  void setMenuEnable(bool enable) override;
  void updateMenuItem();
  CGuideSign* getGuideSign() override;
  void onPrivateMessage(const std::string& nickName) override;
  void updateGuideState();
  void cfDelayShowGuideSign(float elapsed);

  void homeCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void placeCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // The place buttons, place 1 to 6 (tests, the runner).
  eng::MenuItemImage* place(int index) const { return m_arrPlaces[static_cast<size_t>(index)]; }
  eng::BitmapLabel* levelLabel(int index) const { return m_arrLevels[static_cast<size_t>(index)]; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  IChatFrame* chatFrame() const;
  static IGuideFrame* guideFrame(eng::Layer* frame);
  std::vector<IGuideFrame*> frames() const;
  void takeObserver();
  void pointAtCastle();

  eng::Retained<eng::Menu> m_mMenu;
  std::array<eng::Retained<eng::MenuItemImage>, PLACE_COUNT> m_arrPlaces;
  std::array<eng::Retained<eng::BitmapLabel>, PLACE_COUNT> m_arrLevels;
  // The scene id of each place, in the same order.
  std::array<int, PLACE_COUNT> m_arrSceneIds{{1, 2, 3, 4, 5, 6}};
  // The home's frames, each an IGuideFrame (the chat frame an IChatFrame).
  eng::Retained<eng::Layer> m_pUserFrameLayer;
  eng::Retained<eng::Layer> m_pFuncFrameLayer;
  eng::Retained<eng::Layer> m_pChatFrameLayer;
  eng::Retained<eng::Layer> m_pSocialFrameLayer;
  eng::Retained<CGuideSign> m_pGuideSign;
};

class CMapOneLayerLoader : public CUiLoader<CMapOneLayerLoader, CMapOneLayer> {};
