#pragma once
// The hub of the game: a town with eight feature buttons, the four frames laid over it (user,
// function, chat, social), the gift-centre mark, and the driver of the newbie guide, which starts
// every guide here and gives the home the guide's look.
#include <optional>
#include <string>
#include <vector>

#include "CFeatureLinks.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CFunctionFrameLayer;
class CGuideSign;
class CSocialFrameLayer;
class CUserFrameLayer;

class CHomeLayer : public CUiScreen<CHomeLayer>,
                   public IObserver,
                   public IFrameHolder,
                   public IHomeScreen {
public:
  static constexpr const char* CCBI = "ccbi/CHomeLayer.ccbi";
  static constexpr int LOTTERY_TAG = 102;
  static constexpr int LOTTERY_Z = CFeatureLinks::LOTTERY_Z;
  static constexpr int FRIEND_TAG = 105;
  static constexpr int CHAT_WINDOW_TAG = 108;
  static constexpr float GUIDE_SIGN_DELAY = 4.0f;
  // The longest formatted guide prompt, in bytes.
  static constexpr size_t PROMPT_MAX = 255;

  // A display scene holding the home read from its scene file with the frames' loaders and its
  // timelines handed over; null when the file does not read.
  static eng::Scene* createScene();

  void setAnimationManager(eng::TimelineManager* manager);
  eng::TimelineManager* getAnimationManager() const { return m_pAnimationManager; }
  void setMenuEnable(bool enable) override;
  void setChatMenuEnable(bool enable) override;
  void onPrivateMessage(const std::string& nickName) override;
  void updateGiftCenter() override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  void goCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void shopCallback(eng::Ref* sender);
  void storageCallback(eng::Ref* sender);
  void giftCenterCallback(eng::Ref* sender);
  void smithyCallback(eng::Ref* sender);
  void researchCallback(eng::Ref* sender);
  void arenaCallback(eng::Ref* sender);
  void spriteTreeCallback(eng::Ref* sender);

  // ---- the guide driver ----
  // Starts or resumes a guide on this entry; true when one took the screen over.
  bool doGuide();
  void updateGuideState();
  void restoreState() override;
  CGuideSign* getGuideSign() override;
  void cfDelayShowGuideSign(float elapsed);

  // The frames (null while the scene file holds none).
  CUserFrameLayer* getUserFrame() const { return m_pUserFrameLayer; }
  CFunctionFrameLayer* getFunctionFrame() const { return m_pFuncFrameLayer; }
  CSocialFrameLayer* getSocialFrame() const { return m_pSocialFrameLayer; }
  IChatFrame* getChatFrame() const;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The frames in the order the guide look walks them: user, chat, social, function.
  std::vector<IGuideFrame*> frames() const;
  void takeObserverBack();
  // The friends panel is over the home and not on its way out.
  bool friendsPanelOpen() const;
  void startRoleCreation();
  bool showLottery();
  void openFeature(const char* caller, const char* path, std::initializer_list<const char*> loaders, int tag = -1);
  void reopenAfterMissing();
  void openAdventureHere();
  void openGateDialog(const char* textKey);
  void runTimeline(const char* name);
  // Guide driver helpers.
  void startGuide(int id, const std::string& spriteName = std::string());
  // Guides 2 and 3, which resume or end here too: true or false when one decided the entry, empty
  // when the next guides are asked.
  std::optional<bool> doFirstGuides(int step);
  void takeHomeOut();
  void prompt(const std::string& text);
  void pointLater();
  void pointAt(eng::Node* button);
  std::string formatPrompt(const char* key, const std::string& name) const;

  eng::Retained<eng::TimelineManager> m_pAnimationManager;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiStorage;
  eng::Retained<eng::MenuItemImage> m_pMiiShop;
  eng::Retained<eng::MenuItemImage> m_pMiiGo;
  eng::Retained<eng::MenuItemImage> m_pMiiSpriteTree;
  eng::Retained<eng::MenuItemImage> m_pMiiResearch;
  eng::Retained<eng::MenuItemImage> m_pMiiArena;
  eng::Retained<eng::MenuItemImage> m_pMiiSmithy;
  eng::Retained<eng::MenuItemImage> m_pMiiGiftcenter;
  eng::Retained<eng::SpriteNode> m_pGiftcenter;
  eng::Retained<CUserFrameLayer> m_pUserFrameLayer;
  eng::Retained<CFunctionFrameLayer> m_pFuncFrameLayer;
  eng::Retained<eng::Layer> m_pChatFrameLayer;  // an IChatFrame
  eng::Retained<CSocialFrameLayer> m_pSocialFrameLayer;
  CGuideSign* m_pGuideSign = nullptr;
};

class CHomeLayerLoader : public CUiLoader<CHomeLayerLoader, CHomeLayer> {};
