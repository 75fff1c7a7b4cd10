#pragma once
// The four rage skills of the player (over the character sheet) or of one creature (over the
// creature panel's host): which are learned and which one is equipped. A skill is learned for the
// ingots of its table row, after a confirmation when it costs any (missing ingots offer the shop),
// and a learned one is equipped in place of the one equipped before; the owner of the panel is
// told the skill equipped, and gets its menus and the connection back when the panel closes.
//
// Whose skills they are is read once, when the panel is built. Each request keeps the slot it asks
// for (and the slot an equip replaces), so an answer changes only what it was asked for; the skills
// are looked up in the player record by id each time, so a new record (a reconnect) is read as it is.
// A player's skill above the player's level is not offered: the panel names the level it needs. A
// refusal is told. A request whose spinner gave up, or that a panel closed since left owed, stays
// owed below the screens: its late answer changes nothing here, and each request is completed by
// the answer to its own ticket only.
#include <optional>
#include <string>

#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "client.pb.h"

struct _PlayerInfo;

class CRageSkillLayer : public CUiScreen<CRageSkillLayer>, public IObserver, public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CRageSkillLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/rageskill.plist";
  static constexpr const char* LEARNED_LABEL = "rageskill_label_learned.png";
  static constexpr int SLOTS = 4;
  static constexpr int PLAYER_SKILL_IDS[SLOTS] = {740, 741, 742, 743};
  static constexpr int SPRITE_SKILL_IDS[SLOTS] = {736, 737, 738, 739};
  static constexpr int PLAYER_RAGE_KIND = 4;   // CharacterSkillData skillKind
  static constexpr int SPRITE_RAGE_TYPE = 3;   // PetSkills skillType

  void setMenuEnable(bool enable);

  void rageSkillCallback(eng::Ref* sender);
  void learnCallback(eng::Ref* sender);
  void equipCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void learnDialogOkCallback();
  void cfOpenShop();

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  // The server's record came: what is learned and equipped is read from it again.
  void onPlayerRecordReplaced() override;
  ~CRageSkillLayer() override;

  // What the panel shows (tests, the runner).
  bool forSprite() const { return m_bForSprite; }
  int spriteIndex() const { return m_iSpriteIndex; }
  int selectedSlot() const { return m_iSelected; }
  int equippedSlot() const { return m_iEquipped; }
  bool learned(int slot) const { return slot >= 0 && slot < SLOTS && m_bLearned[slot]; }
  bool spinnerShown() const { return m_popups.spinnerShown(); }
  size_t requestsUnanswered() const { return m_pending.size(); }
  CDialogLayer* dialog() const { return m_popups.dialog(); }
  int skillIdOf(int slot) const;

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  using Operation = com::brisvale::vesko::zav::protocol::PBSkillOperation;
  struct Pending {
    Operation ask;
    int slot;
    int oldSlot;  // the slot an equip replaces, -1 for none
  };
  // What the panel shows of a slot's table row, or found false.
  struct RowView {
    bool found = false;
    std::string name;
    std::string info;
    int ingotCost = 0;
    int needLevel = 0;  // the player's level a player's skill is learned from
  };

  RowView rowOf(int slot) const;
  // Runs f on the slot's skill record in the owner's list (a player or a creature skill, both with
  // level and active); false, f not run, when the list lacks it.
  template <class F>
  bool withSkill(int slot, F f) const;
  void readSkills();
  void select(int slot);
  void showEquipped();
  // The learn buttons and labels of the slots, from what is learned.
  void showLearned();
  void send(Operation operation, int slot, int oldSlot);
  // The request itself; a creature's goes through the wait for the places (CPlaceWait).
  void sendNow(Operation operation, int slot, int oldSlot);
  void finish(const CReplyInbox::Reply& reply);
  void finishLearn(const Pending& pending);
  void finishEquip(const Pending& pending);
  void tellOwner(const std::string& name);
  static int slotOf(eng::Ref* sender);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mSkill[SLOTS];
  eng::Retained<eng::MenuItemImage> m_mLearn[SLOTS];
  eng::Retained<eng::MenuItemImage> m_mEquip;
  eng::Retained<eng::SpriteNode> m_sLearnLabel[SLOTS];
  eng::Retained<eng::SpriteNode> m_sEquipLabel;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lInfo;
  eng::Retained<eng::SpriteNode> m_sPicture[SLOTS];
  eng::Retained<eng::SpriteNode> m_sEquipedIcon;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
  CRequestTickets<Pending> m_pending;
  CPlaceWait m_wait{m_popups, "CRageSkillLayer"};

  bool m_bForSprite = false;
  int m_iSpriteIndex = -1;
  bool m_bLearned[SLOTS] = {false, false, false, false};
  int m_iSelected = -1;
  int m_iEquipped = -1;
  int m_iLearning = -1;  // the slot whose learning is being confirmed
};

class CRageSkillLayerLoader : public CUiLoader<CRageSkillLayerLoader, CRageSkillLayer> {};
