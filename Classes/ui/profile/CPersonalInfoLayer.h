#pragma once
// The player's character sheet: the paper-doll figure, name, level, the five attributes, the
// knowledge value, the experience bar, the six worn slots, the unworn pieces in pages of six, the
// two major and two assist skill slots and the equipped rage skill. It sends nothing and never
// observes the connection: the equipment details (opened on a cell) and the skill screens tell it
// of every change through its return hooks.
//
// It keeps no pointer into the player record across a replaced record: the cells, the figure and
// the skill slots are built again from the new one.
#include <array>
#include <vector>

#include "CFeatureLinks.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "eng/ProgressBar.h"

class CGuideSign;
class CMyEquipButtonLayer;
struct _CharacterSkillDataCfg;
struct _PlayerInfo;
struct _PlayerSkill;

class CPersonalInfoLayer : public CUiScreen<CPersonalInfoLayer>,
                           public IEquipCellOwner,
                           public IEquipInfoOwner,
                           public IPlayerRecordListener,
                           public IEquipStrengthenOpener {
public:
  static constexpr const char* CCBI = "ccbi/CPersonalInfoLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/personalinfo.plist";
  static constexpr int TAG = CFeatureLinks::CHARACTER_SHEET_TAG;
  static constexpr int SLOT_COUNT = 6;  // worn slots, by slot type
  static constexpr int PAGE_SIZE = 6;   // unworn pieces on one page
  static constexpr int SKILL_SLOTS = 2; // of each kind, major and assist
  // Skill rows: the table's type of a major and of an assist skill, the kind of a rage skill.
  static constexpr int SKILL_TYPE_ASSIST = 1;
  static constexpr int SKILL_TYPE_MAJOR = 2;
  static constexpr int SKILL_KIND_RAGE = 4;

  ~CPersonalInfoLayer() override;

  // ---- what other screens call ----
  void putOnEquipment(int slotType, _PlayerEquipment* equip) override;
  void getOffEquipment(int slotType, _PlayerEquipment* equip) override;
  void returnFromEquipLayer() override;
  void returnFromSkillLayer();
  void returnFromEquipStrengthenLayer() override;
  void updateRageSkill(const char* name);
  void setMenuEnable(bool enable) override;
  void restoreState();
  void onEquipSelected(CMyEquipButtonLayer* cell) override;
  void onPackageSelected(CMyEquipButtonLayer* cell) override;
  void onPlayerRecordReplaced() override;

  // ---- buttons ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void majorSkillCallback(eng::Ref* sender);
  void assistSkillCallback(eng::Ref* sender);
  void rageSkillCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);

  // ---- what it shows ----
  void updatePersonInfo(_PlayerInfo* player);
  void updatePersonSkillInfo(std::vector<_PlayerSkill*> skills);
  void clearPersonSkillInfo();
  void updatePackageEquipment();
  void updateGuideState();
  CGuideSign* getGuideSign();

  CMyEquipButtonLayer* getWornCell(int slot) const;
  CMyEquipButtonLayer* getPackageCell(int index) const;
  CPlayerPose* getPose() const { return m_playerPose; }
  int getPageOffset() const { return m_iPageOffset; }
  int getPackageFilled() const { return m_iPackageFilled; }
  _PlayerSkill* getMajorSkill(int slot) const;
  _PlayerSkill* getAssistSkill(int slot) const;
  eng::ProgressBar* getExpBar() const { return m_pExpBar; }
  eng::Label* getExpLabel() const { return m_pExpLabel; }
  // The four labels of a skill slot (major or assist, slot 0 or 1): name, level, power, mana.
  eng::Label* getSkillLabel(bool major, int slot, int line) const;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // One skill slot: the skill placed there (in the player record) and its four labels.
  struct SkillSlot {
    _PlayerSkill* skill = nullptr;
    std::array<eng::Label*, 4> labels{};  // children of the sheet
  };
  void buildCells();
  CMyEquipButtonLayer* addCell(int index, bool worn);
  void buildExpBar();
  void buildSkillLabels();
  void showWorn();
  void dressPose(int slotType, int id);
  void showSkillIn(SkillSlot& slot, _PlayerSkill* skill, const _CharacterSkillDataCfg& row);
  void openEquipInfo(CMyEquipButtonLayer* cell, int operation);
  void openSkillList(eng::Ref* sender, int kind, const SkillSlot* slots);
  eng::SpriteNode* unEquipMark(bool major, int slot) const;
  void setCellMenus(bool enable);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  eng::Retained<eng::MenuItemImage> m_mMajorSkillFirst;
  eng::Retained<eng::MenuItemImage> m_mMajorSkillSecond;
  eng::Retained<eng::MenuItemImage> m_mAssistSkillFirst;
  eng::Retained<eng::MenuItemImage> m_mAssistSkillSecond;
  eng::Retained<eng::MenuItemImage> m_mRageSkill;
  eng::Retained<eng::SpriteNode> m_sMajorSkillFirstUnEquip;
  eng::Retained<eng::SpriteNode> m_sMajorSkillSecondUnEquip;
  eng::Retained<eng::SpriteNode> m_sAssistSkillFirstUnEquip;
  eng::Retained<eng::SpriteNode> m_sAssistSkillSecondUnEquip;
  SkillSlot m_major[SKILL_SLOTS];
  SkillSlot m_assist[SKILL_SLOTS];
  eng::Retained<eng::Label> m_lPersonalName;
  eng::Retained<eng::Label> m_lPersonalLevel;
  eng::Retained<eng::Label> m_lPersonalBlood;
  eng::Retained<eng::Label> m_lPersonalMana;
  eng::Retained<eng::Label> m_lPersonalAttack;
  eng::Retained<eng::Label> m_lPersonalDefense;
  eng::Retained<eng::Label> m_lPersonalAgile;
  eng::Retained<eng::Label> m_lPersonalExperience;
  eng::Retained<eng::Label> m_lRageSkillLabel;
  eng::Retained<CPlayerPose> m_playerPose;
  eng::Label* m_pExpLabel = nullptr;  // children of the sheet
  eng::ProgressBar* m_pExpBar = nullptr;
  std::array<CMyEquipButtonLayer*, SLOT_COUNT> m_arrWorn{};
  std::array<CMyEquipButtonLayer*, PAGE_SIZE> m_arrPackage{};
  int m_iPageOffset = 0;
  int m_iPackageFilled = 0;
  CGuideSign* m_pGuideSign = nullptr;  // child of the sheet
};

class CPersonalInfoLayerLoader : public CUiLoader<CPersonalInfoLayerLoader, CPersonalInfoLayer> {};
