#pragma once
// The creature skills screen: one creature's ordinary skills as a list (the ones not learnt above
// the learnt ones), the details and costs of the one selected, and its buttons: learn, upgrade to
// the next level of its series, equip (into the skill slot it was opened from, in place of the
// skill there). Costs are coins and runes from the skill table; missing runes lead to the shop.
// The newbie guide of creature skills passes through it (learn, equip, upgrade, then home).
//
// The screen names the creature and its skills by their indices in the player record, never by
// pointers kept across answers: each request keeps what its answer changes, an answer changes the
// game state only for the request it answers, and a new player record forgets what was asked.
// Opened from the creature team's skill slots ("CSkillLayer"), over the team screen (tag 100).
#include <string>
#include <vector>

#include "CMySkillButtonLayer.h"
#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSkillPanelMembers.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;
struct _PetSkillsCfg;

class CSkillLayer : public CUiScreen<CSkillLayer>,
                    public CSkillPanelMembers,
                    public IObserver,
                    public IMenuSwitch,
                    public IPlayerRecordListener,
                    public ISpriteSkillScreen,
                    public ISkillRowOwner {
public:
  static constexpr const char* CCBI = "ccbi/CSkillLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/skill.plist";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr int RUNES = 6;
  static constexpr int RAGE_SKILL = 3;
  static constexpr float ROW_STEP = 34.0f;
  static constexpr float ROW_X = 14.0f;
  static constexpr float VIEW_SIZE = 175.0f;
  // The most rows the list shows, whatever the player record holds.
  static constexpr int ROWS_MAX = 32;
  static constexpr int GUIDE = 5;
  static constexpr float GUIDE_HOME_DELAY = 4.1f;

  ~CSkillLayer() override;

  // The skill table's row of a skill, looked up as the rows do (CMySkillButtonLayer::skillRow).
  static const _PetSkillsCfg* skillRow(int skillId, const char* caller);
  // The row of the next level of the skill's series, or null at its last level.
  static const _PetSkillsCfg* nextRow(const _PetSkillsCfg& row);

  // ---- what the opener and the rows call ----
  void updateInfo(_SpriteInfo* sprite, int index, _SpriteSkill* shown) override;
  void setMenuEnable(bool enable) override;
  void setSkillInfoVisible(bool visible);
  void onSkillSelected(CMySkillButtonLayer* row) override;
  void updateSkillLayer();
  void updateSkillInfo();

  // ---- buttons and the buy-runes dialog ----
  void learnSkillCallback(eng::Ref* sender);
  void strengthenSkillCallback(eng::Ref* sender);
  void equipSkillCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void onDialogOkCallback(eng::Ref* sender);
  void onDialogCancelCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfDelayBack2Home(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the screen shows (tests, the runner) ----
  const std::vector<CMySkillButtonLayer*>& rows() const { return m_vecRows; }
  CMySkillButtonLayer* selectedRow() const { return m_pSelectedRow; }
  int selectedSkillIndex() const { return m_iSelectedSkill; }
  int spriteIndex() const { return m_iSpriteIndex; }
  eng::ScrollView* listView() const { return m_pListView; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  enum class Ask { LEARN, EQUIP, UPGRADE };
  // A request sent and what its answer changes: the creature and its skills by their indices.
  struct Pending {
    Ask ask = Ask::LEARN;
    int spriteIndex = -1;
    int skillIndex = -1;  // the skill learnt, upgraded or equipped
    int skillId = 0;      // its id when asked
    int slotIndex = -1;   // the skill it replaces in its slot, or -1
  };

  _PlayerInfo* player() const;
  // The creature shown, read afresh from the player record by its index; null when gone.
  _SpriteInfo* sprite() const;
  // The creature's skill at the index, or null.
  _SpriteSkill* skillAt(int skillIndex) const;
  _SpriteSkill* selectedSkill() const { return skillAt(m_iSelectedSkill); }
  int runes() const;
  // The rows to list: unlearnt first, then learnt, each in the creature's order.
  std::vector<int> listedSkills() const;
  void layOutRows(float height);
  void showCosts(const _SpriteInfo& creature, const _SpriteSkill& skill, const _PetSkillsCfg& row);
  void showPrice(const _PetSkillsCfg& price, bool asUpgrade, const _SpriteInfo& creature);
  void showButtons(bool learned, bool hasNext, bool active);
  void openRunesDialog(const char* key);
  void closeDialog();
  // Whether the request may go out now; keepRequest keeps the one that went out, with the spinner.
  bool beginRequest(const Pending& pending);
  void keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending);
  // A request by the creature's place goes out once the places are in step (CPlaceWait), finding
  // again the skill as it stood when asked.
  struct Sought {
    Pending asked;
    int level;       // the skill's level when asked
    int oldSkillId;  // the equipped skill it replaces, or -1
  };
  void sendSkill(const Pending& asked);
  void sendSkillAt(int index, const Sought& sought);
  // The place of the creature's skill with the id, the hint first; -1 when it has none.
  int skillIndexOf(int skillId, int hint) const;
  void finish(const CReplyInbox::Reply& reply);
  void learnSuccess(const Pending& pending);
  void equipSuccess(const Pending& pending);
  void upgradeSuccess(const Pending& pending);
  void endRequest();
  // The skill of the answer still as asked: the creature and the skill at their indices.
  _SpriteSkill* answeredSkill(const Pending& pending) const;
  void pay(const _PetSkillsCfg& price);
  void updateGuideState();
  // The one button the guide leaves usable at its step now, or null.
  eng::MenuItemImage* guideButton() const;
  void pointAt(eng::Node* button);
  // Pops the screen; the team below observes again and reads its skills, then shows the toast.
  void backToTeam(const std::string& toast);


  std::vector<CMySkillButtonLayer*> m_vecRows;  // children of the container, by row number
  CMySkillButtonLayer* m_pSelectedRow = nullptr;
  eng::Layer* m_pContainer = nullptr;   // child of the list view
  eng::ScrollView* m_pListView = nullptr;  // child of the screen
  int m_iSpriteIndex = -1;
  int m_iSlotSkill = -1;      // the skill in the slot the screen was opened from, by index, or -1
  int m_iSelectedSkill = -1;  // the selected skill, by its index in the creature's skills
  int m_iSelectedRow = 0;     // the row number selected; kept across rebuilds
  int m_iSavedOffset = 0;     // the list's offset when a request was sent
  CDialogLayer* m_pDialog = nullptr;      // the buy-runes dialog while shown
  CGuideSign* m_pGuideSign = nullptr;     // child at z 304 once made
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CSkillLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSkillLayerLoader : public CUiLoader<CSkillLayerLoader, CSkillLayer> {};
