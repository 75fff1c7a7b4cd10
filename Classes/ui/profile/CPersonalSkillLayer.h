#pragma once
// The player's skills of one kind (major or assist), opened by the character sheet from one of
// its skill slots: the skills the player's level reaches, those not yet learned first, with the
// chosen skill's details and what its next step (learning or the next level) costs. A skill is
// learned and upgraded for coins and runes (item 6; missing runes offer the shop) and equipped
// into the slot the list was opened from, which sends the player back to the sheet.
//
// One request at a time; what its answer changes is kept with it (the skill by id, the slot's
// skill it replaces) under its ticket, so an answer changes only the skill it was asked for, and
// only the answer to a request this list still waits for changes anything. A new player record
// (a reconnect) builds the list again from the new record.
#include <optional>
#include <string>
#include <vector>

#include "CMyPersonalSkillButtonLayer.h"
#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CSkillPanelMembers.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"
#include "client.pb.h"

class CDialogLayer;
struct _CharacterSkillDataCfg;
struct _PlayerSkill;

class CPersonalSkillLayer : public CUiScreen<CPersonalSkillLayer>,
                            public CSkillPanelMembers,
                            public IObserver,
                            public IMenuSwitch,
                            public IPersonalSkillList,
                            public IPersonalSkillRowOwner,
                            public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CPersonalSkillLayer.ccbi";
  static constexpr const char* SHEET = CMyPersonalSkillButtonLayer::SHEET;
  static constexpr int RUNE_ITEM = 6;
  static constexpr int KIND_ASSIST = 1;
  static constexpr int KIND_MAJOR = 2;
  static constexpr int KIND_RAGE = 4;
  static constexpr float ROW_STEP = 34.0f;
  static constexpr float ROW_X = 14.0f;
  static constexpr float VIEW_SIZE = 175.0f;
  // The most rows the list shows.
  static constexpr int ROWS_MAX = 64;

  CPersonalSkillLayer();
  ~CPersonalSkillLayer() override;

  // ---- what the sheet and the rows call ----
  void updateInfo(int kind, _PlayerSkill* current) override;
  void onSkillSelected(CMyPersonalSkillButtonLayer* row) override;
  void setMenuEnable(bool enable) override;
  void updateSkillLayer();
  void updateSkillInfo(_PlayerSkill* skill);
  void setSkillInfoVisible(bool visible);

  // ---- buttons ----
  void learnSkillCallback(eng::Ref* sender);
  void strengthenSkillCallback(eng::Ref* sender);
  void equipSkillCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void onDialogOkCallback(eng::Ref* sender);
  void onDialogCancelCallback(eng::Ref* sender);

  // ---- the connection ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  static void cfTellEquipped(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the list shows (tests, the runner) ----
  int getKind() const { return m_nKind; }
  const std::vector<CMyPersonalSkillButtonLayer*>& getRows() const { return m_pRows; }
  CMyPersonalSkillButtonLayer* getSelectedRow() const { return m_pSelectedRow; }
  _PlayerSkill* getSelectedSkill() const { return m_pSelectedSkill; }
  _PlayerSkill* getCurrentSkill() const { return m_pCurrentSkill; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  bool requestPending() const { return !m_pending.empty(); }
  CDialogLayer* dialog() const { return m_pDialog; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  using Operation = com::brisvale::vesko::zav::protocol::PBSkillOperation;
  // A request sent: the operation, the skill asked for and the slot's skill an equip replaces.
  struct Pending {
    Operation operation;
    int skillId;
    int oldSkillId;  // -1 for none
  };

  static const _CharacterSkillDataCfg* rowOf(int skillId);
  // The row of the next level of a learned skill: id + 1 of the same series, or null.
  static const _CharacterSkillDataCfg* nextRowOf(const _PlayerSkill& skill);
  static _PlayerSkill* skillById(int skillId);
  bool listed(const _PlayerSkill& skill, int playerLevel) const;
  void showRequirements(const _PlayerSkill& skill, const _PlayerInfo& player);
  void showButtons(const _PlayerSkill& skill);
  void sendRequest(Operation operation, int oldSkillId);
  void openRuneDialog(const char* textKey);
  void closeDialog();
  // Pops the list's scene and tells the sheet below; the scene now on top.
  eng::Scene* backToSheet();
  void finish(const CReplyInbox::Reply& reply);
  void finishLearn(const Pending& pending);
  void finishUpgrade(const Pending& pending);
  void finishEquip(const Pending& pending);


  std::vector<CMyPersonalSkillButtonLayer*> m_pRows;  // children of the container
  CMyPersonalSkillButtonLayer* m_pSelectedRow = nullptr;
  eng::Layer* m_pContainer = nullptr;                 // child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;           // child of the list
  int m_nKind = 0;
  _PlayerSkill* m_pCurrentSkill = nullptr;            // the opening slot's skill, in the player record
  int m_nCurrentSkillId = -1;                         // its id, to find it in a new record
  _PlayerSkill* m_pSelectedSkill = nullptr;
  CDialogLayer* m_pDialog = nullptr;                  // the rune dialog, a child while shown
  int m_nOffsetY = 0;
  int m_nSelectedIndex = 0;
  CRequestTickets<Pending> m_pending;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
  static std::string s_strEquipped;  // the toast of the last equip, told on the sheet
};

class CPersonalSkillLayerLoader : public CUiLoader<CPersonalSkillLayerLoader, CPersonalSkillLayer> {};
