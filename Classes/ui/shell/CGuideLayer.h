#pragma once
// The role creation of a new player, pushed by the home over itself: the guide NPC welcomes the
// player, who picks a nickname (checked locally, then by the server), touches one of three
// starter creatures, looks at its three forms and confirms; the server then creates the role.
//
// The panels ask through the guide, which keeps each request under its ticket with the nickname
// (and starter) it names: only a request's own answer gives a verdict or creates the role. A
// panel's spinner timing out gives its request up; its late answer changes nothing.
#include <string>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"

class CGuideBuildRoleLayer;
class CGuidePetChooseLayer;

class CGuideLayer : public CUiScreen<CGuideLayer>,
                    public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CGuideLayer.ccbi";
  static constexpr const char* HALO = "btn_guide_halo.png";
  static constexpr const char* HALO_SELECTED = "btn_guide_halo_s.png";
  // The longest NPC speech, in bytes.
  static constexpr size_t CONTENT_MAX = 1023;
  enum { STEP_NICKNAME = 0, STEP_CHOOSE_PET = 1, STEP_CONFIRM = 2 };

  void setNickname(const std::string& nickName) { m_strNickname = nickName; }
  const std::string& getNickname() const { return m_strNickname; }
  int getStep() const { return m_nStep; }
  int getPetId() const { return m_nPetId; }
  CGuideBuildRoleLayer* getBuildRoleLayer() const { return m_pBuildRoleLayer; }
  CGuidePetChooseLayer* getPetChooseLayer() const { return m_pPetChooseLayer; }

  void prevStep();
  void nextStep();
  void updateStep();

  // ---- what the panels ask; false when nothing went out ----
  bool askNicknameCheck(const std::string& nickName);
  bool askRoleCreation(int creatureId);
  // Requests waited for (tests).
  size_t pendingCount() const { return m_pending.size(); }

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  bool ccTouchBegan(eng::Touch* touch) override;
  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A request of a panel and what its answer acts on.
  struct Ask {
    enum Kind { CHECK, CREATE };
    Kind kind = CHECK;
    std::string nickName;  // the nickname checked, or the role's
    int creatureId = 0;    // the starter of the role
  };
  bool send(const Ask& ask);
  // The spinner of the panel that asks requests of the kind; null without that panel.
  CSpinnerDialog* popupsOf(Ask::Kind kind) const;
  void onReply(const CReplyInbox::Reply& reply);
  void refused(const Ask& ask, int code);
  void showStarters(bool visible);
  void showNicknameStep();
  void showChooseStep();
  void showConfirmStep();

  eng::Retained<eng::SpriteNode> m_pPet1;
  eng::Retained<eng::SpriteNode> m_pPet2;
  eng::Retained<eng::SpriteNode> m_pPet3;
  eng::Retained<eng::SpriteNode> m_pPet1Halo;
  eng::Retained<eng::SpriteNode> m_pPet2Halo;
  eng::Retained<eng::SpriteNode> m_pPet3Halo;
  eng::Retained<eng::Label> m_pTtfNpcName;
  eng::Retained<eng::Label> m_pContent;
  eng::Retained<eng::SpriteNode> m_pGuideNpc;
  eng::Retained<CGuideBuildRoleLayer> m_pBuildRoleLayer;
  eng::Retained<CGuidePetChooseLayer> m_pPetChooseLayer;
  int m_nStep = STEP_NICKNAME;
  std::string m_strNickname;
  int m_nPetId = 0;
  int m_nPetIndex = 0;
  CRequestTickets<Ask> m_pending;
  CReplyInbox m_replies;
};

class CGuideLayerLoader : public CUiLoader<CGuideLayerLoader, CGuideLayer> {};

// Shows a creature's full picture ("sprite/<body image>.png") on the node; false without a row.
bool showPetBody(eng::SpriteNode* node, int creatureId);

// The nickname panel of the role creation.
class CGuideBuildRoleLayer : public CUiScreen<CGuideBuildRoleLayer>,
                             public eng::EditBoxDelegate {
public:
  static constexpr int NICKNAME_MAX_CHARS = 7;

  ~CGuideBuildRoleLayer() override;

  void checkNameCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  // The server's verdict on the nickname its request named (or on the role creation); a
  // refusal's code chooses its text.
  void checkNicknameResult(const std::string& nickName, bool accepted, int code = 0);
  void genEditBoxNickname();
  void removeEditBoxNickname();
  CSpinnerDialog& popups() { return m_popups; }

  eng::EditBox* getEditBox() const { return m_pEditBoxNickname; }
  bool isNicknameOk() const { return m_bNicknameOk; }

  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  std::string nickname() const;
  void showCheckResult(const char* key);

  eng::EditBox* m_pEditBoxNickname = nullptr;
  eng::Retained<eng::Menu> m_pMenu;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu), CSpinnerDialog::Form::GUARDED};
  eng::Retained<eng::Label> m_pTtfCheckResult;
  bool m_bNicknameOk = false;
  // The nickname the pending or last verdict is about.
  std::string m_strCheckedNickname;
};

class CGuideBuildRoleLayerLoader : public CUiLoader<CGuideBuildRoleLayerLoader, CGuideBuildRoleLayer> {};

// The confirmation panel: the chosen starter's three forms and the role creation.
class CGuidePetChooseLayer : public CUiScreen<CGuidePetChooseLayer> {
public:
  static constexpr int FORMS = 3;

  void setPetId(int creatureId);
  int getLevelIndex() const { return m_nLevelIndex; }
  void okCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void prevLevelCallback(eng::Ref* sender);
  void nextLevelCallback(eng::Ref* sender);
  CSpinnerDialog& popups() { return m_popups; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  eng::Retained<eng::Menu> m_pMenu;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu), CSpinnerDialog::Form::GUARDED};
  eng::Retained<eng::SpriteNode> m_pPet;
  int m_nPetId = 0;
  int m_nLevelIndex = 0;
};

class CGuidePetChooseLayerLoader : public CUiLoader<CGuidePetChooseLayerLoader, CGuidePetChooseLayer> {};
