/*
 * Declares the role creation as one main layer with two panels. The main layer keeps the step, the
 * nickname and the chosen creature, and observes the server's replies; the nickname panel owns the
 * edit box and the verdict on the name, and the confirmation panel owns the form being looked at.
 * Control moves by step from nickname to choice to confirmation and can also go back. The getters
 * let the panels and the main layer read each other's state.
 */
#pragma once
// The role creation of a new player, pushed by the home over itself: the guide NPC welcomes the
// player, who picks a nickname (checked locally, then by the server), touches one of three
// starter creatures, looks at its three forms and confirms; the server then creates the role.
#include <string>

#include "CUiTools.h"
#include "IObserver.h"

// Declared ahead because the main layer points to both panels, while their definitions follow
// further down.
class CGuideBuildRoleLayer;
class CGuidePetChooseLayer;

class CGuideLayer : public eng::Layer,
                    public eng::SelectorResolver,
                    public eng::MemberAssigner,
                    public eng::NodeLoadedListener,
                    public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CGuideLayer.ccbi";
  static constexpr const char* HALO = "btn_guide_halo.png";
  static constexpr const char* HALO_SELECTED = "btn_guide_halo_s.png";
  // The longest NPC speech, in bytes.
  static constexpr size_t CONTENT_MAX = 1023;
  // The values rise in the order the player goes through the steps, and m_nStep starts at the
  // first, so a new step has to be numbered by its place in that order.
  enum { STEP_NICKNAME = 0, STEP_CHOOSE_PET = 1, STEP_CONFIRM = 2 };

  static CGuideLayer* create();
  ~CGuideLayer() override;

  // Stores the name without any check, so the local check and the server's verdict have to come
  // first.
  void setNickname(const std::string& nickName) { m_strNickname = nickName; }
  const std::string& getNickname() const { return m_strNickname; }
  int getStep() const { return m_nStep; }
  // 0 until a starter has been picked.
  int getPetId() const { return m_nPetId; }
  // Both panel getters return null as long as the panel does not exist, so callers have to test
  // the result.
  CGuideBuildRoleLayer* getBuildRoleLayer() const { return m_pBuildRoleLayer; }
  CGuidePetChooseLayer* getPetChooseLayer() const { return m_pPetChooseLayer; }

  void prevStep();
  void nextStep();
  void updateStep();

  // Called on the main thread, and only while this layer is the connection's one observer; the
  // home underneath does not hear these replies in the meantime.
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  bool ccTouchBegan(eng::Touch* touch) override;
  void onEnter() override;
  void onExit() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void onReply(const CReplyInbox::Reply& reply);
  void showStarters(bool visible);
  void showNicknameStep();
  void showChooseStep();
  void showConfirmStep();

  // Each starter has its picture and its halo in separate members with the same number, so a
  // change to one starter has to keep the pair together.
  eng::SpriteNode* m_pPet1 = nullptr;
  eng::SpriteNode* m_pPet2 = nullptr;
  eng::SpriteNode* m_pPet3 = nullptr;
  eng::SpriteNode* m_pPet1Halo = nullptr;
  eng::SpriteNode* m_pPet2Halo = nullptr;
  eng::SpriteNode* m_pPet3Halo = nullptr;
  eng::Label* m_pTtfNpcName = nullptr;
  eng::Label* m_pContent = nullptr;
  eng::SpriteNode* m_pGuideNpc = nullptr;
  CGuideBuildRoleLayer* m_pBuildRoleLayer = nullptr;
  CGuidePetChooseLayer* m_pPetChooseLayer = nullptr;
  int m_nStep = STEP_NICKNAME;
  std::string m_strNickname;
  // The creature's id, as setPetId and showPetBody take it, and not a position among the three
  // starters; the position is kept apart in m_nPetIndex.
  int m_nPetId = 0;
  int m_nPetIndex = 0;
  CReplyInbox m_replies;
};

class CGuideLayerLoader : public CUiLoader<CGuideLayerLoader, CGuideLayer> {};

// Shows a creature's full picture ("sprite/<body image>.png") on the node; false without a row.
bool showPetBody(eng::SpriteNode* node, int creatureId);

// The nickname panel of the role creation.
class CGuideBuildRoleLayer : public eng::Layer,
                             public eng::SelectorResolver,
                             public eng::MemberAssigner,
                             public eng::NodeLoadedListener,
                             public eng::EditBoxDelegate {
public:
  // Counted in characters, not bytes: seven characters of three UTF-8 bytes each take 21 bytes, so
  // comparing std::string::size() with this limit would refuse valid names.
  static constexpr int NICKNAME_MAX_CHARS = 7;

  static CGuideBuildRoleLayer* create();
  ~CGuideBuildRoleLayer() override;

  void checkNameCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  // The server's verdict on the nickname last sent for checking.
  void checkNicknameResult(bool accepted);
  // The edit box is made and removed by code of its own, apart from the rest of the panel, so it
  // can be absent while the panel exists.
  void genEditBoxNickname();
  void removeEditBoxNickname();
  void showRotateLoadingLayer();
  void cfRemoveRotateLaod(float elapsed);

  // Null before the edit box is generated, so callers have to test it.
  eng::EditBox* getEditBox() const { return m_pEditBoxNickname; }
  // Speaks about the nickname in m_strCheckedNickname, not about whatever the box holds now; the
  // name has to be the same for the answer to count.
  bool isNicknameOk() const { return m_bNicknameOk; }

  // Heard because text edited after a check is a different name, to which an earlier verdict does
  // not apply.
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  std::string nickname() const;
  void showCheckResult(const char* key);

  eng::EditBox* m_pEditBoxNickname = nullptr;
  eng::Menu* m_pMenu = nullptr;
  eng::Node* m_pRotateLoading = nullptr;
  eng::Label* m_pTtfCheckResult = nullptr;
  // Starts false, so a name the server has not yet judged does not pass as accepted.
  bool m_bNicknameOk = false;
  // The nickname the pending or last verdict is about.
  std::string m_strCheckedNickname;
};

class CGuideBuildRoleLayerLoader : public CUiLoader<CGuideBuildRoleLayerLoader, CGuideBuildRoleLayer> {};

// The confirmation panel: the chosen starter's three forms and the role creation.
class CGuidePetChooseLayer : public eng::Layer,
                             public eng::SelectorResolver,
                             public eng::MemberAssigner,
                             public eng::NodeLoadedListener {
public:
  // Three forms make 0 to 2 the valid range of m_nLevelIndex, which starts at the first form.
  static constexpr int FORMS = 3;

  static CGuidePetChooseLayer* create();
  ~CGuidePetChooseLayer() override;

  // The panel starts with creature id 0, so this has to be called with the chosen starter before
  // its forms can be shown.
  void setPetId(int creatureId);
  int getLevelIndex() const { return m_nLevelIndex; }
  void okCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void prevLevelCallback(eng::Ref* sender);
  void nextLevelCallback(eng::Ref* sender);
  void showRotateLoadingLayer();
  void cfRemoveRotateLaod(float elapsed);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Menu* m_pMenu = nullptr;
  // Held as a plain node, so this header needs no declaration of the loading layer's class.
  eng::Node* m_pRotateLoading = nullptr;
  eng::SpriteNode* m_pPet = nullptr;
  int m_nPetId = 0;
  int m_nLevelIndex = 0;
};

class CGuidePetChooseLayerLoader : public CUiLoader<CGuidePetChooseLayerLoader, CGuidePetChooseLayer> {};
