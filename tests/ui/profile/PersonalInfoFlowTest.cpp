// The character sheet, opened from the user frame's head picture as a player would: the figure
// dressed from the worn pieces, the values, the experience bar, the skill slots, the pages of
// unworn pieces, putting a piece on from a page and taking it off from a worn slot through the
// equipment details (the requests checked field by field), the skill screens' openers, the guide
// and a replaced player record.
#include "CEquipInfoLayer.h"
#include "CGuideSign.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CProtocolClient.h"
#include "CRageSkillLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUserFrameLayer.h"
#include "BagTestKit.h"

using namespace bagtest;

namespace {

struct SkillSpec {
  int skillId;
  bool active;
  bool hidden;
};

void addSkills(pb::PBPlayerInfo& info, const std::vector<SkillSpec>& skills) {
  for (const SkillSpec& spec : skills) {
    pb::PBPlayerSkill* skill = info.add_playerskills();
    skill->set_skillid(spec.skillId);
    skill->set_active(spec.active);
    skill->set_level(1);
    skill->set_hidden(spec.hidden);
  }
}

class PersonalInfo : public BagFlowTest {
protected:
  void openSheet(const pb::PBPlayerInfo& info) {
    enterHome(info);
    tapNode(findMember(userFrame(), "m_pMiiHead"));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    settle(2);
  }
  CPersonalInfoLayer* sheet() const { return firstOf<CPersonalInfoLayer>(scene()); }
  CEquipInfoLayer* details() const { return firstOf<CEquipInfoLayer>(scene()); }
  std::string sheetLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(sheet(), member));
    return node ? node->getString() : "(none)";
  }
  bool itemEnabled(const char* member) const {
    auto* node = dynamic_cast<eng::MenuItem*>(findMember(sheet(), member));
    return node && node->isEnabled();
  }
  bool visible(const char* member) const {
    eng::Node* node = findMember(sheet(), member);
    return node && node->isVisible();
  }
  // The table ids on the page of unworn pieces, in cell order.
  std::vector<int> page() const {
    std::vector<int> ids;
    for (int i = 0; i < CPersonalInfoLayer::PAGE_SIZE; ++i)
      if (_PlayerEquipment* piece = sheet()->getPackageCell(i)->getEquipInfo()) ids.push_back(piece->itemId);
    return ids;
  }
  int wornId(int slot) const {
    _PlayerEquipment* piece = sheet()->getWornCell(slot)->getEquipInfo();
    return piece ? piece->itemId : 0;
  }
  std::vector<std::string> skillLines(bool major, int slot) const {
    std::vector<std::string> lines;
    for (int line = 0; line < 4; ++line) lines.push_back(sheet()->getSkillLabel(major, slot, line)->getString());
    return lines;
  }
  _PlayerEquipment* piece(int itemId) const {
    for (_PlayerEquipment* each : me().equipments)
      if (each->itemId == itemId) return each;
    return nullptr;
  }
  static std::string line(const char* key, int value) { return text(key) + ": " + std::to_string(value); }
};

TEST_F(PersonalInfo, TheHeadPictureOpensTheSheetWithTheFigureValuesAndWornPieces) {
  pb::PBPlayerInfo info = bagPlayer(10, {{}, {}, {}, {}, {{102, 0}}, {101, 104, 105}});
  info.set_knowledge(42);
  openSheet(info);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->getTag(), CPersonalInfoLayer::TAG);
  EXPECT_EQ(harness().stackDepth(), 2u);
  EXPECT_EQ(sheetLabel("m_lPersonalName"), "Ann");
  EXPECT_EQ(sheetLabel("m_lPersonalLevel"), "Lv.10");
  EXPECT_EQ(sheetLabel("m_lPersonalBlood"), line("blood", CTools::getPlayerBlood(&me())));
  EXPECT_EQ(sheetLabel("m_lPersonalMana"), line("mana", CTools::getPlayerMana(&me())));
  EXPECT_EQ(sheetLabel("m_lPersonalAttack"), line("attack", CTools::getPlayerAttack(&me())));
  EXPECT_EQ(sheetLabel("m_lPersonalDefense"), line("defense", CTools::getPlayerDefence(&me())));
  EXPECT_EQ(sheetLabel("m_lPersonalAgile"), line("agile", CTools::getPlayerAgile(&me())));
  EXPECT_EQ(sheetLabel("m_lPersonalExperience"), line("experience", 42));
  // Head, weapon and necklace worn; only head and weapon are drawn on the figure.
  EXPECT_EQ((std::vector<int>{wornId(0), wornId(1), wornId(2), wornId(3), wornId(4), wornId(5)}),
            (std::vector<int>{101, 0, 0, 104, 105, 0}));
  CPlayerPose* pose = sheet()->getPose();
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->partId(CPlayerPose::PART_HEAD), 101);
  EXPECT_EQ(pose->partId(CPlayerPose::PART_WEAPON), 104);
  EXPECT_TRUE(pose->partPicture(CPlayerPose::PART_HEAD)->isVisible());
  EXPECT_FALSE(pose->partPicture(CPlayerPose::PART_COAT)->isVisible());
  EXPECT_EQ(page(), std::vector<int>{102});
  EXPECT_FALSE(itemEnabled("m_mLeft"));
  EXPECT_FALSE(itemEnabled("m_mRight"));
  // Back to the home.
  tapNode(findCallback(sheet(), "returnCallback"));
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

TEST_F(PersonalInfo, APieceIsPutOnFromAPageAndTakenOffFromItsWornSlot) {
  openSheet(bagPlayer(10, {{}, {}, {}, {}, {{102, 0}, {134, 0}}, {}}));
  ASSERT_EQ(page(), (std::vector<int>{102, 134}));
  const int64_t coat = piece(102)->equipId;
  tapNode(sheet()->getPackageCell(0)->getButton());
  settle(1);
  ASSERT_NE(details(), nullptr);
  EXPECT_EQ(details()->getOperation(), CEquipInfoLayer::PUT_ON);
  EXPECT_FALSE(menuEnabled("m_mMenu", sheet()));
  tapNode(findMember(details(), "m_mEquip"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBEquiptManagementRequest>();
  EXPECT_EQ(body.operation(), pb::EQUIP_EQUIPMENT);
  EXPECT_EQ(body.equiptid(), coat);
  EXPECT_FALSE(body.has_itemid());
  answer(*request, pb::EQUIPT_EQUIP_RESPONSE);
  EXPECT_EQ(details(), nullptr);
  EXPECT_EQ(wornId(1), 102);
  EXPECT_EQ(sheet()->getPose()->partId(CPlayerPose::PART_COAT), 102);
  EXPECT_EQ(page(), std::vector<int>{134});
  EXPECT_EQ(sheetLabel("m_lPersonalDefense"), line("defense", CTools::getPlayerDefence(&me())));
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
  EXPECT_EQ(toasts(), std::vector<std::string>{text("equipSuccess")});

  tapNode(sheet()->getWornCell(1)->getButton());
  settle(1);
  ASSERT_NE(details(), nullptr);
  EXPECT_EQ(details()->getOperation(), CEquipInfoLayer::TAKE_OFF);
  tapNode(findMember(details(), "m_mGetOff"));
  request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBEquiptManagementRequest>().operation(), pb::UNEQUIP_EQUIPMENT);
  EXPECT_EQ(request->as<pb::PBEquiptManagementRequest>().equiptid(), coat);
  answer(*request, pb::EQUIPT_UNEQUIP_RESPONSE);
  EXPECT_EQ(wornId(1), 0);
  EXPECT_EQ(sheet()->getPose()->partId(CPlayerPose::PART_COAT), -1);
  EXPECT_FALSE(sheet()->getPose()->partPicture(CPlayerPose::PART_COAT)->isVisible());
  EXPECT_EQ(page(), (std::vector<int>{102, 134}));
  EXPECT_FALSE(piece(102)->equipped);
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
}

// Pages of six: what each page shows and which arrows work, for 13 and for exactly 6 pieces.
TEST_F(PersonalInfo, UnwornPiecesArePagedBySix) {
  const std::vector<int> ids = {101, 102, 103, 104, 105, 111, 112, 114, 121, 122, 123, 124, 125};
  std::vector<std::pair<int, int>> thirteen;
  for (int id : ids) thirteen.emplace_back(id, 0);
  openSheet(bagPlayer(40, {{}, {}, {}, {}, thirteen, {}}));
  struct Step {
    const char* press;  // nullptr: the first page as opened
    std::vector<int> shown;
    bool left, right;
  };
  const Step steps[] = {
      {nullptr, {101, 102, 103, 104, 105, 111}, false, true},
      {"rightCallback", {112, 114, 121, 122, 123, 124}, true, true},
      {"rightCallback", {125}, true, false},
      {"rightCallback", {125}, true, false},  // no page past the last piece
      {"leftCallback", {112, 114, 121, 122, 123, 124}, true, true},
      {"leftCallback", {101, 102, 103, 104, 105, 111}, false, true},
      {"leftCallback", {101, 102, 103, 104, 105, 111}, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.press ? step.press : "opened");
    if (step.press) {
      if (std::string(step.press) == "leftCallback")
        sheet()->leftCallback(nullptr);
      else
        sheet()->rightCallback(nullptr);
      settle(1);
    }
    EXPECT_EQ(page(), step.shown);
    EXPECT_EQ(itemEnabled("m_mLeft"), step.left);
    EXPECT_EQ(itemEnabled("m_mRight"), step.right);
  }
  EXPECT_EQ(sheet()->getPageOffset(), 0);

  restart();
  thirteen.resize(6);
  openSheet(bagPlayer(40, {{}, {}, {}, {}, thirteen, {}}));
  EXPECT_EQ(page().size(), 6u);
  EXPECT_FALSE(itemEnabled("m_mRight"));
  EXPECT_FALSE(itemEnabled("m_mLeft"));
}

// Putting on the only piece of the last page goes back to the page before.
TEST_F(PersonalInfo, AnEmptiedLastPageGoesBackAPage) {
  std::vector<std::pair<int, int>> seven;
  for (int id : {101, 102, 103, 104, 105, 111, 112}) seven.emplace_back(id, 0);
  openSheet(bagPlayer(40, {{}, {}, {}, {}, seven, {}}));
  sheet()->rightCallback(nullptr);
  ASSERT_EQ(page(), std::vector<int>{112});
  tapNode(sheet()->getPackageCell(0)->getButton());
  settle(1);
  tapNode(findMember(details(), "m_mEquip"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::EQUIPT_EQUIP_RESPONSE);
  EXPECT_EQ(sheet()->getPageOffset(), 0);
  EXPECT_EQ(page(), (std::vector<int>{101, 102, 103, 104, 105, 111}));
  EXPECT_FALSE(itemEnabled("m_mLeft"));
  EXPECT_FALSE(itemEnabled("m_mRight"));
}

TEST_F(PersonalInfo, SkillSlotsShowTwoActiveSkillsOfEachKindAndTheRageSkill) {
  pb::PBPlayerInfo info = player(10);
  // Majors 1, 6, 21 active (the third not shown), assist 11 active, 16 hidden though active,
  // 12 inactive; rage 740 listed but not active, then 741 active.
  addSkills(info, {{1, true, false}, {16, true, true}, {6, true, false}, {12, false, false}, {21, true, false},
                   {11, true, false}, {740, false, false}, {741, true, false}});
  openSheet(info);
  const _CharacterSkillDataCfg* first = CConfig::sharedConfig()->getCharacterSkillDataCfg(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(skillLines(true, 0), (std::vector<std::string>{first->name, "Lv." + std::to_string(first->col2),
                                                           text("power") + ":" + std::to_string(first->power),
                                                           text("mana") + ":" + std::to_string(first->manaCost)}));
  EXPECT_EQ(sheet()->getMajorSkill(0)->skillId, 1);
  EXPECT_EQ(sheet()->getMajorSkill(1)->skillId, 6);
  EXPECT_EQ(sheet()->getAssistSkill(0)->skillId, 11);
  EXPECT_EQ(sheet()->getAssistSkill(1), nullptr);
  EXPECT_EQ(skillLines(false, 1), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_FALSE(visible("m_sMajorSkillFirstUnEquip"));
  EXPECT_FALSE(visible("m_sMajorSkillSecondUnEquip"));
  EXPECT_FALSE(visible("m_sAssistSkillFirstUnEquip"));
  EXPECT_TRUE(visible("m_sAssistSkillSecondUnEquip"));
  EXPECT_TRUE(visible("m_mRageSkill"));
  EXPECT_TRUE(visible("m_lRageSkillLabel"));
  EXPECT_EQ(sheetLabel("m_lRageSkillLabel"), CConfig::sharedConfig()->getCharacterSkillDataCfg(741)->name);
}

TEST_F(PersonalInfo, WithoutARageSkillTheRageButtonStaysHidden) {
  pb::PBPlayerInfo info = player(10);
  addSkills(info, {{1, true, false}, {9999, true, false}});  // a skill the table does not hold is left out
  openSheet(info);
  EXPECT_FALSE(visible("m_mRageSkill"));
  EXPECT_FALSE(visible("m_lRageSkillLabel"));
  EXPECT_EQ(sheet()->getMajorSkill(0)->skillId, 1);
  EXPECT_EQ(sheet()->getMajorSkill(1), nullptr);
}

// The experience within the level against the table's need: integer percentage, an empty bar
// and a need of 0 for a level the table does not hold.
TEST_F(PersonalInfo, TheExperienceBarShowsTheLevelsShare) {
  struct Case {
    int level;
    int exp;
    std::string text;
    float percent;
  };
  const Case cases[] = {{1, 37, "37 / 110", 33}, {1, 0, "0 / 110", 0}, {999, 0, "0 / 0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    restart();
    pb::PBPlayerInfo info = player(c.level);
    info.set_exp(c.exp);
    openSheet(info);
    EXPECT_EQ(sheet()->getExpLabel()->getString(), c.text);
    EXPECT_EQ(sheet()->getExpBar()->percentage(), c.percent);
  }
}

TEST_F(PersonalInfo, SkillSlotsOpenTheSkillListAndTheRageButtonOpensItsPanel) {
  pb::PBPlayerInfo info = player(10);
  addSkills(info, {{740, true, false}, {1, true, false}});
  openSheet(info);
  // Each skill slot opens the list of its kind on the skill it holds (none for an empty slot).
  const struct {
    const char* slot;
    int kind;
    int current;
  } slots[] = {{"m_mMajorSkillFirst", CPersonalSkillLayer::KIND_MAJOR, 1},
               {"m_mMajorSkillSecond", CPersonalSkillLayer::KIND_MAJOR, 0},
               {"m_mAssistSkillFirst", CPersonalSkillLayer::KIND_ASSIST, 0}};
  for (const auto& each : slots) {
    SCOPED_TRACE(each.slot);
    tapNode(findMember(sheet(), each.slot));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalSkillLayer"; }));
    CPersonalSkillLayer* list = firstOf<CPersonalSkillLayer>(scene());
    EXPECT_EQ(list->getKind(), each.kind);
    EXPECT_EQ(list->getCurrentSkill() ? list->getCurrentSkill()->skillId : 0, each.current);
    tapNode(findCallback(list, "returnCallback"));
    ASSERT_TRUE(pump([&] { return screen() == "CPersonalInfoLayer"; }));
    EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
  }
  // The rage-skill button lays the player's rage-skill panel over the sheet, whose menus wait for it.
  tapNode(findMember(sheet(), "m_mRageSkill"));
  settle(1);
  EXPECT_FALSE(CRunTimeData::sharedRunTimeData()->getDataBool(CRunTimeData::RT_RAGE_SKILL_FOR_SPRITE));
  EXPECT_EQ(screen(), "CPersonalInfoLayer");
  CRageSkillLayer* rage = firstOf<CRageSkillLayer>(sheet());
  ASSERT_NE(rage, nullptr);
  EXPECT_FALSE(menuEnabled("m_mMenu", sheet()));
  tapNode(findCallback(rage, "returnCallback"));
  settle(1);
  EXPECT_EQ(firstOf<CRageSkillLayer>(sheet()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", sheet()));
}

// The equipment guide: only the first unworn piece can be pressed, the hand points at it, and
// pressing it moves the guide on.
TEST_F(PersonalInfo, TheEquipmentGuidePointsAtTheFirstPiece) {
  openSheet(bagPlayer(10, {{}, {}, {}, {}, {{131, 0}}, {}}));
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 3);
  sheet()->updateGuideState();
  EXPECT_FALSE(menuEnabled("m_mMenu", sheet()));
  EXPECT_EQ(sheet()->getGuideSign()->getPosition(), eng::Point(305, 225));
  tapNode(sheet()->getWornCell(0)->getButton());
  settle(1);
  EXPECT_EQ(details(), nullptr);
  tapNode(sheet()->getPackageCell(0)->getButton());
  settle(1);
  EXPECT_EQ(guideStep(), 2);
  ASSERT_NE(details(), nullptr);
  EXPECT_EQ(details()->getOperation(), CEquipInfoLayer::PUT_ON);
}

// A reconnect's enter-game reply replaces the record while the sheet is open: cells, figure and
// skill slots are built from the new one, and a piece gone from it leaves its slot empty.
TEST_F(PersonalInfo, ANewPlayerRecordRebuildsTheSheetFromIt) {
  pb::PBPlayerInfo info = bagPlayer(10, {{}, {}, {}, {}, {{102, 0}}, {101}});
  addSkills(info, {{1, true, false}});
  openSheet(info);
  pb::PBPlayerInfo next = bagPlayer(12, {{}, {}, {}, {}, {{103, 0}, {134, 0}}, {104}});
  addSkills(next, {{6, true, false}});
  deliverEnterGame(&next, false, false);
  settle(2);
  EXPECT_EQ(wornId(0), 0);
  EXPECT_EQ(wornId(3), 104);
  EXPECT_EQ(sheet()->getWornCell(3)->getEquipInfo(), piece(104));
  EXPECT_EQ(sheet()->getPose()->partId(CPlayerPose::PART_HEAD), -1);
  EXPECT_EQ(sheet()->getPose()->partId(CPlayerPose::PART_WEAPON), 104);
  EXPECT_EQ(page(), (std::vector<int>{103, 134}));
  EXPECT_EQ(sheet()->getPackageCell(0)->getEquipInfo(), piece(103));
  EXPECT_EQ(sheet()->getMajorSkill(0), me().skills.at(0));
  EXPECT_EQ(sheetLabel("m_lPersonalLevel"), "Lv.12");
  // The cells work on the new record.
  tapNode(sheet()->getPackageCell(1)->getButton());
  settle(1);
  tapNode(findMember(details(), "m_mEquip"));
  auto request = nextRequest(m_game, pb::EQUIPT_MANAGEMENT_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBEquiptManagementRequest>().equiptid(), piece(134)->equipId);
}

// After the smithy the worn slots are read again: a piece no longer worn leaves its slot.
TEST_F(PersonalInfo, ReturningFromStrengtheningReadsTheWornSlotsAgain) {
  openSheet(bagPlayer(10, {{}, {}, {}, {}, {}, {101, 104}}));
  piece(104)->equipped = false;
  piece(101)->reinforceLevel = 3;
  sheet()->returnFromEquipStrengthenLayer();
  EXPECT_EQ(wornId(3), 0);
  EXPECT_EQ(sheet()->getPose()->partId(CPlayerPose::PART_WEAPON), -1);
  EXPECT_EQ(wornId(0), 101);
  EXPECT_EQ(sheet()->getWornCell(0)->getLevelLabel()->getString(), "+ 3");
  EXPECT_EQ(page(), std::vector<int>{104});
}

// Worn-slot hooks with a slot type no cell has change nothing.
TEST_F(PersonalInfo, HooksWithASlotOutOfRangeAreIgnored) {
  openSheet(bagPlayer(10, {{}, {}, {}, {}, {{102, 0}}, {101}}));
  for (int slot : {-1, 6, 100}) {
    sheet()->putOnEquipment(slot, piece(102));
    sheet()->getOffEquipment(slot, piece(101));
  }
  EXPECT_TRUE(logged("CPersonalInfoLayer::putOnEquipment  no worn slot -1"));
  EXPECT_EQ(wornId(0), 101);
  EXPECT_EQ(wornId(1), 0);
}

}  // namespace
