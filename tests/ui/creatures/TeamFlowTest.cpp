// The creature team, as a player uses it: opened from the home and the function frame on the
// battle tab, slots opening by capacity and level, creatures dragged between slots (the request
// checked field by field, the game state changed only by its answer), the shown creature sent to
// the rest pen, slots bought for ingots, the skill area and the skills screen it opens, refusals
// and answers that answer nothing, the rest pen tab, and a malformed scene file.
#include <filesystem>
#include <fstream>

#include "CDialogLayer.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSkillLayer.h"
#include "CTools.h"
#include "CUiKit.h"
#include "TeamTestKit.h"
#include "eng/Texture.h"

using namespace teamtest;

namespace {

// The creature skills screen of a later feature, as the skill buttons see it: it records what
// its opener hands it.
class CProbeSkillLayer : public CUiScreen<CProbeSkillLayer>, public ISpriteSkillScreen {
public:
  // Keeps what the opener passed without taking ownership. The call count is what tells a call
  // that passes no skill from no call at all, since both leave s_pShown null.
  void updateInfo(_SpriteInfo* sprite, int index, _SpriteSkill* shown) override {
    s_pSprite = sprite;
    s_iIndex = index;
    s_pShown = shown;
    ++s_iCalls;
  }
  // Static, because the loader creates the layer and the test has no instance of its own to ask.
  // The values stay readable after the screen is popped and carry over from one press to the next
  // until the next call overwrites them.
  static _SpriteInfo* s_pSprite;
  static int s_iIndex;
  static _SpriteSkill* s_pShown;
  static int s_iCalls;
};
// The starting values are told apart from a real call by the index: -1 is no creature, while 0 is
// the first one.
_SpriteInfo* CProbeSkillLayer::s_pSprite = nullptr;
int CProbeSkillLayer::s_iIndex = -1;
_SpriteSkill* CProbeSkillLayer::s_pShown = nullptr;
int CProbeSkillLayer::s_iCalls = 0;
class CProbeSkillLayerLoader : public CUiLoader<CProbeSkillLayerLoader, CProbeSkillLayer> {};

// The player's usual team: the gold-horn beast in slot 1, the water bubble in slot 2, the
// thunder cub resting.
pb::PBPlayerInfo usualTeam(int battleSlots = 3) {
  // Each triple is the creature's id, its level and its position. Positions count from 1, and 0
  // means the rest pen. With the default capacity of 3 at player level 12, slot 3 is open and
  // empty and slot 4 is closed, which the drag and tap tests rely on.
  return teamPlayer(12, {{11, 12, 1}, {31, 8, 2}, {41, 5, 0}}, battleSlots);
}

// Checks a move from both sides: expectMove reads the request that reached the game server, while
// expectWaiting and expectIdle read the locks on the screen before and after the answer.
class Team : public TeamFlowTest {
protected:
  // Two tests register another loader, or none, under the name CSkillLayer. The registration is
  // global, so the real loader is put back here, or the tests that run afterwards would inherit
  // the replacement.
  void TearDown() override {
    CUiKit::registerLoaderMaker("CSkillLayer", &CSkillLayerLoader::loader);
    TeamFlowTest::TearDown();
  }
  // Yields an empty optional when no move request came, so callers assert on it before reading the
  // body.
  std::optional<RecordedRequest> moveRequest() { return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST); }
  // Looks for the message anywhere in the list. Tests that have already raised another toast use
  // this, where a comparison with the whole list would depend on whether the older one is still
  // there.
  bool toastShown(const std::string& message) const {
    const std::vector<std::string> shown = toasts();
    return std::find(shown.begin(), shown.end(), message) != shown.end();
  }
  // The two numbers count differently: index is the creature's place in the player record, from 0,
  // and target is a battle position, from 1, with 0 for the rest pen.
  void expectMove(const RecordedRequest& request, int index, int target) {
    const auto& body = request.as<pb::PBSpriteManagementRequest>();
    EXPECT_EQ(body.operation(), pb::BATTLE_POSITION);
    EXPECT_EQ(body.spriteindex(), index);
    // A protobuf number that was not set also reads as 0, and 0 is the rest pen here. Only the
    // presence check proves that the target was really sent.
    ASSERT_TRUE(body.has_targetbattleindex());
    EXPECT_EQ(body.targetbattleindex(), target);
    EXPECT_FALSE(body.has_secondspriteindex());
    EXPECT_FALSE(body.has_attributetype());
  }
  // Everything locked while a request waits, the creature's picture where it was dropped.
  void expectWaiting() {
    EXPECT_TRUE(slots()->isWaiting());
    EXPECT_FALSE(menuEnabled("m_mMenu", team()));
    EXPECT_FALSE(menuEnabled("m_mMenu", slots()));
    // Disabling the menus does not stop a drag, which arrives through the touch dispatcher. The
    // panel has to leave the dispatcher too, or a second creature could be dragged while the first
    // move is open.
    EXPECT_FALSE(harness().director().touchDispatcher()->isRegistered(slots()));
  }
  // The reverse of expectWaiting, plus the hidden drag picture. It is also used where nothing was
  // ever sent, to show that a refused action leaves no lock behind.
  void expectIdle() {
    EXPECT_FALSE(slots()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", team()));
    EXPECT_TRUE(menuEnabled("m_mMenu", slots()));
    EXPECT_TRUE(harness().director().touchDispatcher()->isRegistered(slots()));
    EXPECT_FALSE(slots()->getDragPicture()->isVisible());
  }
  // Presses the confirming button, not the closing one. In the slot purchase this goes on to the
  // ingot check and the request, so a test that wants to decline taps m_pMenuItemClose instead.
  void closeDialog() {
    tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
    settle(1);
  }
};

TEST_F(Team, OpensFromTheHomeAndTheFunctionFrameOnTheBattleTab) {
  openTeam(usualTeam());
  EXPECT_EQ(team()->getTag(), CSpriteLayer::TAG);
  EXPECT_EQ(team()->getShownTab(), CSpriteLayer::TAB_FIGHT);
  // Server answers go to the one current observer. While the battle tab is shown that must be the
  // slots panel, or the answer to a move would not reach it.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(slots()));
  // Each creature of a battle slot in its slot, with its picture and level; the rest pen's not.
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    // The same number serves for both sides only because the first two creatures of usualTeam
    // stand in the record in the order of their slots.
    EXPECT_EQ(slots()->getSlotSprite(slot), me().sprites[static_cast<size_t>(slot)]);
    EXPECT_EQ(slots()->getSlotPicture(slot)->getTag(), slot);
    EXPECT_TRUE(slots()->getSlotPicture(slot)->isVisible());
    EXPECT_TRUE(slots()->getSlotLevel(slot)->isVisible());
  }
  // Compares texture objects, not file names, so it relies on the cache handing out the same
  // object for the same path.
  EXPECT_EQ(slots()->getSlotPicture(0)->texture(), eng::TextureCache::get()->addImage("sprite/pet_11_s.png"));
  EXPECT_EQ(slots()->getSlotLevel(0)->getString(), "12");
  EXPECT_EQ(slots()->getSlotLevel(1)->getString(), "8");
  for (int slot : {2, 3}) {
    EXPECT_EQ(slots()->getSlotSprite(slot), nullptr);
    // A filled slot's picture carries the slot number as its tag, and -1 marks an empty one. Slot
    // 0 is a valid number, so 0 could not serve as the mark.
    EXPECT_EQ(slots()->getSlotPicture(slot)->getTag(), -1);
    EXPECT_FALSE(slots()->getSlotPicture(slot)->isVisible());
  }
  // Nothing is chosen yet: no details, no skills.
  EXPECT_FALSE(info()->isVisible());
  EXPECT_FALSE(shown("m_mSkillMenu"));

  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  // Leaving the team must hand the observer back, or answers would still be directed to a panel
  // that is gone.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  tap("menuCallback");
  advance(0.8f);
  tap("spriteCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  EXPECT_EQ(team()->getTag(), CSpriteLayer::TAG);
}

TEST_F(Team, SlotsOpenByTheirCapacityAndTheSecondAndThirdByThePlayersLevel) {
  struct OpenCase {
    int capacity, level;
    int open;                       // the capacity afterwards, in the game state too
    bool open10, open20, openVcoin;  // the opening buttons shown
  };
  // Level only ever adds slots. Capacity 1 at level 12 becomes 2, at level 25 it becomes 3, and
  // level 20 is already enough for the third. Capacity 3 at level 5 stays 3, so a slot that is
  // already open is not taken away. The fourth does not open by level: at 25 its button is still
  // shown.
  const OpenCase cases[] = {
      {1, 5, 1, true, true, true},    {1, 12, 2, false, true, true}, {1, 25, 3, false, false, true},
      {2, 5, 2, false, true, true},   {2, 20, 3, false, false, true}, {3, 5, 3, false, false, true},
      {4, 5, 4, false, false, false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + " level " + std::to_string(c.level));
    restart();
    openTeam(teamPlayer(c.level, {{11, 6, 1}}, c.capacity));
    EXPECT_EQ(me().battleSpriteCapacity, c.open);
    // Counts enabled items, whether visible or not. With capacity 4 all three opening buttons are
    // hidden, yet the count is 4 + 4 = 8: four slots, the rest button and the three openings.
    EXPECT_EQ(enabledItems("m_mMenu", slots()).size(), static_cast<size_t>(c.open) + 4);  // the open slots, rest, openings
    EXPECT_EQ(shown("m_m10Open"), c.open10);
    EXPECT_EQ(shown("m_m20Open"), c.open20);
    EXPECT_EQ(shown("m_mVcoinOpen"), c.openVcoin);
    EXPECT_EQ(button("m_mSpriteFourthColumn")->isEnabled(), c.open == 4);
  }
}

// One drag and its expected end. Slots in from count from 0, while target and after hold positions
// that count from 1, so slot 2 in a case name is from 1 and position 2.
struct DragCase {
  const char* name;
  std::vector<SpriteSpec> sprites;  // the second creature is the one dragged, unless from is 0
  int from;            // the slot dragged from, 0-3
  eng::Point to;       // where the finger leaves, in the panel
  int target;          // the position asked for; 0: nothing is asked
  const char* toast;   // the fixed toast without a request (null: none)
  std::vector<int> after;  // the positions once the move is answered
};

TEST_F(Team, ADraggedCreatureMovesOrChangesPlacesOnlyWhenTheServerAgrees) {
  const auto& centre = CSpriteFightColumnLayer::SLOT_CENTRES;
  const std::vector<SpriteSpec> twoFirst = {{11, 12, 1}, {31, 8, 2}};
  // The last two rows fix the reach of a slot: a drop 39.9 from the centre counts and one at
  // exactly 40 does not. A drop on an occupied slot swaps both creatures, {1, 2} becoming {2, 1}.
  // Slot 1 may not be left empty, so moving its creature to a free slot is refused with a toast,
  // while a closed slot or a miss is ignored silently.
  const DragCase cases[] = {
      {"slot 2 onto the empty slot 3", twoFirst, 1, centre[2], 3, nullptr, {1, 3}},
      {"slot 2 onto slot 1 changes places", twoFirst, 1, centre[0], 1, nullptr, {2, 1}},
      {"slot 3 onto the empty slot 2", {{11, 12, 1}, {31, 8, 3}}, 2, centre[1], 2, nullptr, {1, 2}},
      {"slot 1 onto the empty slot 3", twoFirst, 0, centre[2], 0, "spriteRestFirstChangeNot", {1, 2}},
      {"slot 2 onto the closed slot 4", twoFirst, 1, centre[3], 0, nullptr, {1, 2}},
      {"39.9 from the centre of slot 3", twoFirst, 1, {centre[2].x + 39.9f, centre[2].y}, 3, nullptr, {1, 3}},
      {"40 from the centre of slot 3", twoFirst, 1, {centre[2].x + 40.0f, centre[2].y}, 0, nullptr, {1, 2}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openTeam(teamPlayer(12, c.sprites, 3));
    dragInPanel(centre[c.from], c.to);
    if (c.target == 0) {
      // The whole list is compared, so a case without a toast key also proves that no toast
      // appeared.
      EXPECT_EQ(toasts(), c.toast ? std::vector<std::string>{text(c.toast)} : std::vector<std::string>{});
      EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
      EXPECT_EQ(positions(), c.after);
      expectIdle();
      continue;
    }
    auto request = moveRequest();
    ASSERT_TRUE(request);
    // The request names the creature, not the slot. In the third case the drag starts at from 2,
    // but the creature is second in the record, so index 1 is expected.
    expectMove(*request, c.from == 0 ? 0 : 1, c.target);
    expectWaiting();
    EXPECT_TRUE(slots()->getDragPicture()->isVisible());
    // The picture stays where the finger left it until the answer comes; it does not jump to the
    // slot ahead of the server.
    EXPECT_EQ(slots()->getDragPicture()->getPosition(), c.to);
    // Nothing changes before the answer.
    EXPECT_EQ(positions(), (std::vector<int>{c.sprites[0].position, c.sprites[1].position}));
    answer(*request, pb::SPRITE_BATTLE_POSITION_RESPONSE);
    EXPECT_EQ(positions(), c.after);
    EXPECT_EQ(toasts(), std::vector<std::string>{text("spriteChangeFightSuccess")});
    expectIdle();
    EXPECT_FALSE(info()->isVisible());
    // Checks both creatures, so in the swap the one that was not dragged must have moved as well.
    // Positions count from 1 and slots from 0, hence the minus one.
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(slots()->getSlotSprite(c.after[i] - 1), me().sprites[i]);
  }
}

TEST_F(Team, ACreatureDroppedOnItsOwnSlotIsShownAsATapShowsIt) {
  openTeam(usualTeam());
  // The finger does move, but the drop still belongs to slot 2, where the drag began. That must
  // count as choosing the creature and not as a move to position 2.
  dragInPanel(CSpriteFightColumnLayer::SLOT_CENTRES[1], {190, 230});
  EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  EXPECT_EQ(slots()->getSelectedSlot(), 1);
  EXPECT_TRUE(info()->isVisible());
  EXPECT_EQ(label("m_lName"), "水泡泡");
  EXPECT_EQ(label("m_lLevel"), "Lv.8");
  EXPECT_EQ(info()->getIndex(), 1);
  EXPECT_TRUE(button("m_mSpriteSecondColumn")->isSelected());
  EXPECT_FALSE(button("m_mSpriteFirstColumn")->isSelected());
  // Choosing another slot has to release the button of the one before, so that one slot at a time
  // looks selected.
  tapSlot(0);
  EXPECT_EQ(label("m_lName"), "金角兽");
  EXPECT_TRUE(button("m_mSpriteFirstColumn")->isSelected());
  EXPECT_FALSE(button("m_mSpriteSecondColumn")->isSelected());
  expectIdle();
}

TEST_F(Team, TheRestTabAndATapOnAnEmptySlotShowTheRestPen) {
  openTeam(usualTeam());
  tap("restColumnCallback");
  settle(1);
  EXPECT_EQ(team()->getShownTab(), CSpriteLayer::TAB_REST);
  EXPECT_FALSE(slots()->isVisible());
  ASSERT_NE(team()->restPanel(), nullptr);
  EXPECT_TRUE(team()->restPanel()->isVisible());
  // The observer follows the shown tab, so answers to what is asked from the rest pen reach its
  // panel and not the hidden slots.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), dynamic_cast<IObserver*>(team()->restPanel()));
  tap("fightColumnCallback");
  settle(1);
  EXPECT_EQ(team()->getShownTab(), CSpriteLayer::TAB_FIGHT);
  // Turning back hides the panel but does not destroy it, so the pointer can still be read here.
  EXPECT_FALSE(team()->restPanel()->isVisible());
  // A tap on an empty slot turns to the rest pen tab the same way.
  tapSlot(2);
  EXPECT_EQ(team()->getShownTab(), CSpriteLayer::TAB_REST);
  EXPECT_TRUE(team()->restPanel()->isVisible());
  EXPECT_TRUE(menuEnabled("m_mMenu", team()));
}

// A refusal made on the client: the slot to show, counted from 0, and the text that explains why
// its creature may not rest.
struct RestCase {
  const char* name;
  std::vector<SpriteSpec> sprites;
  int restPlaces;
  int slot;          // the slot shown
  const char* tip;  // the dialog's text key
};

TEST_F(Team, TheRestButtonKeepsOneCreatureInBattleTheFirstSlotFilledAndThePenWithinItsPlaces) {
  // The order of the rules matters. A lone creature in slot 1 breaks two of them, and the dialog
  // names the "least one" rule. The pen case therefore shows slot 3, with another creature left in
  // slot 1, so neither earlier rule applies. Five creatures at position 0 then fill the 5 places.
  const RestCase cases[] = {
      {"one creature in battle", {{11, 12, 1}, {41, 5, 0}}, 10, 0, "spriteRestLeastOne"},
      {"the first slot", {{11, 12, 1}, {31, 8, 2}}, 10, 0, "spriteRestFirstNot"},
      {"the pen full", {{11, 12, 1}, {31, 8, 3}, {41, 5, 0}, {51, 5, 0}, {61, 5, 0}, {71, 5, 0}, {12, 5, 0}}, 5, 2,
       "spriteRestCapacityLimit"},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openTeam(teamPlayer(12, c.sprites, 3, c.restPlaces));
    tapSlot(c.slot);
    tap("restCallback");
    settle(1);
    EXPECT_EQ(dialogText(), text(c.tip));
    // The dialog locks both menus just as a waiting request does, but nothing was sent, so
    // confirming it is enough to unlock them.
    EXPECT_FALSE(menuEnabled("m_mMenu", slots()));
    EXPECT_FALSE(menuEnabled("m_mMenu", team()));
    EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
    closeDialog();
    EXPECT_EQ(dialogCount(), 0);
    expectIdle();
  }
}

TEST_F(Team, TheShownCreatureGoesToTheRestPenWhenTheServerAgrees) {
  openTeam(usualTeam());
  tapSlot(1);
  tap("restCallback");
  auto refused = moveRequest();
  ASSERT_TRUE(refused);
  expectMove(*refused, 1, 0);
  expectWaiting();
  // The refusal comes as the normal response type with an error code. The screen must read the
  // code and not take the type alone for success.
  answer(*refused, pb::SPRITE_BATTLE_POSITION_RESPONSE, pb::BAD_REQUEST_STATE);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("spriteRestFail")});
  EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0}));
  expectIdle();

  // No slot is tapped again in between: the refused creature is still the shown one, so the button
  // can be pressed straight away for a second try.
  tap("restCallback");
  auto request = moveRequest();
  ASSERT_TRUE(request);
  expectMove(*request, 1, 0);
  answer(*request, pb::SPRITE_BATTLE_POSITION_RESPONSE);
  EXPECT_EQ(positions(), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(slots()->getSlotSprite(1), nullptr);
  EXPECT_TRUE(toastShown(text("spriteRestSuccess")));
  EXPECT_FALSE(info()->isVisible());
  expectIdle();
  // With no creature shown the button sends nothing, whatever slot was chosen before.
  tap("restCallback");
  settle(1);
  EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  EXPECT_EQ(dialogCount(), 0);
}

TEST_F(Team, ASlotOpensForFiveHundredIngotsWhenTheServerAgrees) {
  // Player level 5 keeps the third slot from opening by itself, and 600 ingots pay for one opening
  // at 500 but not for two.
  openTeam(teamPlayer(5, {{11, 6, 1}}, 2, 10, 600));
  press("m_m20Open");
  settle(1);
  EXPECT_EQ(dialogText(), CTools::formatString("expandfightcolunm", text("advance"), text("third")));
  // Closing asks nothing.
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemClose"));
  settle(1);
  EXPECT_TRUE(noRequest(pb::EXPAND_REQUEST));
  expectIdle();

  press("m_mVcoinOpen");
  settle(1);
  EXPECT_EQ(dialogText(), CTools::formatString("expandfightcolunm", std::string(), text("fourth")));
  // Confirming sends the request. The dialog itself asks nothing, as the closed one above showed.
  closeDialog();
  auto refused = nextRequest(m_game, pb::EXPAND_REQUEST);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->as<pb::PBExpandRequest>().operation(), pb::EXPAND_SPRITE_BATTLE);
  expectWaiting();
  answer(*refused, pb::EXPAND_SPRITE_BATTLE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS);
  // The client takes no ingots in advance, so after a refusal there is nothing to give back and
  // both numbers are as before.
  EXPECT_EQ(me().ingots, 600);
  EXPECT_EQ(me().battleSpriteCapacity, 2);
  // The toast is not read at once: a moment has to pass after the answer before it is there.
  advance(0.2f);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("spriteColumnExpandFail")});
  expectIdle();

  press("m_m20Open");
  settle(1);
  closeDialog();
  auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::EXPAND_SPRITE_BATTLE_RESPONSE);
  // Only the accepted answer charges and opens: 600 - 500 = 100 ingots, and the capacity goes from
  // 2 to 3.
  EXPECT_EQ(me().ingots, 100);
  EXPECT_EQ(me().battleSpriteCapacity, 3);
  EXPECT_FALSE(shown("m_m20Open"));
  EXPECT_TRUE(button("m_mSpriteThirdColumn")->isEnabled());
  EXPECT_TRUE(toastShown(text("spriteColumnExpandSuccess")));
  expectIdle();

  // 100 ingots left: the next opening asks nothing.
  press("m_mVcoinOpen");
  settle(1);
  closeDialog();
  settle(1);
  // The price is checked on the client once the dialog is confirmed, so the dialog still opens
  // with too few ingots and the shortage is told afterwards.
  EXPECT_TRUE(toastShown(text("vcoinlack")));
  EXPECT_TRUE(noRequest(pb::EXPAND_REQUEST));
}

TEST_F(Team, TheSkillAreaShowsOnlyTheSkillsItCanAndTheirButtonsHandOnlyThose) {
  // Puts the probe in place of the real skills screen, so that the arguments passed by the skill
  // buttons can be read.
  CUiKit::registerLoaderMaker("CSkillLayer", &CProbeSkillLayerLoader::loader);
  CProbeSkillLayer::s_iCalls = 0;
  pb::PBPlayerInfo record = usualTeam();
  // A rage skill, a physical skill, one not equipped, a magic skill never learnt, one the tables lack.
  addSkills(record, 0, {{736, true, 1}, {302, true, 2}, {306, false, 1}, {307, true, 0}, {9999, true, 1}});
  // The written scene file has a root of class CSkillLayer, the name the probe's loader is
  // registered under, so opening that file creates the probe.
  openTeam(record, [] {
    writeDownloaded("ccbi/CSkillLayer.ccbi", R"({"format": 1, "root": {"kind": "Layer", "class": "CSkillLayer"}})");
  });
  tapSlot(0);
  // Kept as a reference and read again after the skills screen has come and gone, which holds only
  // because the slots panel lives on beneath it.
  const CSpriteSkillArea& area = slots()->skillArea();
  // Of the five skills only 302 passes: 736 is a rage skill and belongs to the detail panel, 306
  // is not equipped, 307 has level 0 and 9999 has no table entry. The one left moves up to the
  // first place, though it is second in the record.
  EXPECT_EQ(area.shownCount(), 1);
  ASSERT_NE(area.shownSkill(0), nullptr);
  EXPECT_EQ(area.shownSkill(0)->skillId, 302);
  for (int slot : {1, 2, 3}) EXPECT_EQ(area.shownSkill(slot), nullptr);
  // The numeral comes from the skill's level, which is 2 in the record.
  EXPECT_EQ(area.text(0, 0)->getString(), "金刃斩II");
  EXPECT_EQ(area.text(0, 1)->getString(), text("physicssimple"));
  EXPECT_EQ(area.text(0, 2)->getString(), text("power") + ":40");
  EXPECT_EQ(area.text(0, 3)->getString(), text("mana") + ":10");
  EXPECT_TRUE(area.text(0, 0)->isVisibleInTree());
  EXPECT_FALSE(area.text(1, 0)->isVisible());
  EXPECT_FALSE(shown("m_sFirstSkillUnEquip"));
  for (const char* mark : {"m_sSecondSkillUnEquip", "m_sThirdSkillUnEquip", "m_sFourthSkillUnEquip"})
    EXPECT_TRUE(shown(mark)) << mark;
  // The rage skill is the detail panel's.
  EXPECT_TRUE(shown("m_mRageSkill", info()));
  EXPECT_EQ(label("m_lRageskill"), "龙炎怒");

  // The second skill button looks empty: the skills screen is told of no skill there, so
  // equipping into it replaces nothing.
  press("m_mSecondSkill");
  ASSERT_TRUE(pump([&] { return firstOf<CProbeSkillLayer>(scene()) != nullptr; }));
  // Without the count the null skill below would prove nothing, as null is also the starting
  // value.
  EXPECT_EQ(CProbeSkillLayer::s_iCalls, 1);
  EXPECT_EQ(CProbeSkillLayer::s_pSprite, me().sprites[0]);
  EXPECT_EQ(CProbeSkillLayer::s_iIndex, 0);
  EXPECT_EQ(CProbeSkillLayer::s_pShown, nullptr);
  harness().director().popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  // The probe does not report back when it is popped, so the test makes this call itself. It is
  // what returns the observer to the slots panel.
  team()->returnFromSkillLayer();
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(slots()));
  press("m_mFirstSkill");
  ASSERT_TRUE(pump([&] { return firstOf<CProbeSkillLayer>(scene()) != nullptr; }));
  // The filled button passes the very object the area shows, so the null from the second button
  // was about that empty place and not a fixed argument.
  EXPECT_EQ(CProbeSkillLayer::s_pShown, area.shownSkill(0));
}

TEST_F(Team, SkillsNeedLevelFiveAndAMissingSkillsScreenKeepsTheTab) {
  // With no maker registered the skills screen cannot be created, which is how its absence is
  // produced.
  CUiKit::registerLoaderMaker("CSkillLayer", nullptr);
  // The player is level 12, but the second creature is only level 4. The limit of five is on the
  // creature, so its button is refused and the first creature's is not.
  openTeam(teamPlayer(12, {{11, 12, 1}, {31, 4, 2}}));
  tapSlot(1);
  press("m_mFirstSkill");
  settle(1);
  EXPECT_EQ(dialogText(), text("activeSkillNeed5Lv"));
  closeDialog();
  expectIdle();
  tapSlot(0);
  press("m_mFirstSkill");
  settle(2);
  EXPECT_TRUE(logged("CSpriteFightColumnLayer::skillCallback  screen missing: ccbi/CSkillLayer.ccbi"));
  EXPECT_EQ(screen(), "CSpriteLayer");
  // The home and the team, and no half-opened scene on top of them.
  EXPECT_EQ(harness().stackDepth(), 2u);
  expectIdle();
}

TEST_F(Team, AnswersToNothingAskedAndAnswersAfterANewPlayerRecordChangeNothing) {
  openTeam(usualTeam());
  // A move answered by a bad-request reply.
  dragSlot(1, 2);
  auto request = moveRequest();
  ASSERT_TRUE(request);
  // This reply has the general bad-request type and not the type of a move response. It must still
  // end the wait, or the screen would stay locked.
  answer(*request, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST);
  advance(0.2f);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("badRequest")});
  EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0}));
  expectIdle();
  // An answer that nothing asked for.
  ASSERT_TRUE(m_game.sendPacket(pb::SPRITE_BATTLE_POSITION_RESPONSE, nullptr, 0));
  // Waiting for the log line shows that the packet was really handled. Without it the unchanged
  // positions below could be read before it arrived.
  EXPECT_TRUE(pump([&] { return logged("CSpriteFightColumnLayer::cfUpdate  reply 9 (code 0) answers no request"); }));
  EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0}));
  // A new player record arrives while a move waits: the late answer moves nothing in it.
  dragSlot(1, 2);
  request = moveRequest();
  ASSERT_TRUE(request);
  const pb::PBPlayerInfo again = usualTeam();
  deliverEnterGame(&again, false, false);
  settle(2);
  // The new record ends the wait by itself, although the old request has not been answered yet.
  EXPECT_FALSE(slots()->isWaiting());
  EXPECT_EQ(slots()->getSlotSprite(0), me().sprites[0]);
  // If it were applied, this accepted answer would put the second creature of the new record at
  // position 3.
  answer(*request, pb::SPRITE_BATTLE_POSITION_RESPONSE);
  EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0}));
  expectIdle();
}

TEST_F(Team, AMemberOfTheWrongKindKeepsTheTeamClosed) {
  loadAllTables();
  enterHome(usualTeam());
  // Takes the scene file in use, changes the kind of one node and writes the result as a
  // downloaded file, so the wrong kind is the only difference.
  std::ifstream original(eng::FileUtils::get()->fullPath(CSpriteFightColumnLayer::CCBI));
  std::string content((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  const std::string label = R"({"kind": "Label", "member": "m_lName")";
  const size_t at = content.find(label);
  // The search needs the exact text, spacing included. If the file is ever written differently the
  // test stops here and does not go on with an unchanged file.
  ASSERT_NE(at, std::string::npos);
  content.replace(at, label.size(), R"({"kind": "Sprite", "member": "m_lName")");
  writeDownloaded(CSpriteFightColumnLayer::CCBI, content);
  tap("spriteTreeCallback");
  settle(2);
  // The fault is in the slots panel, but the team screen that contains it does not open either,
  // and the home stays the only scene.
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(harness().stackDepth(), 1u);
  EXPECT_TRUE(logged("CUiKit  ccbi/CSpriteFightColumnLayer.ccbi binds a member to a node of another kind, not opened"));
  EXPECT_TRUE(logged("CHomeLayer::spriteTreeCallback  screen missing: ccbi/CSpriteLayer.ccbi"));
  ASSERT_EQ(harness().messageBoxes().size(), 1u);
  EXPECT_EQ(harness().messageBoxes()[0].title, "Assert error");
  // The home's menu must work again after the failed opening, or the player would be stuck there.
  EXPECT_TRUE(menuEnabled("m_pMenu"));
}

TEST_F(Team, TheTeamGuideSwingsThePointerBetweenTheFirstTwoSlotsAndEnds) {
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  openTeam(usualTeam());
  // Set after the team is open, so the tab press below is what picks up step 4 and moves it to 5.
  rt->setDataInt(CRunTimeData::RT_GUIDE_ID, 7);
  rt->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
  tap("fightColumnCallback");
  EXPECT_EQ(guideStep(), 5);
  CGuideSign* sign = firstOf<CGuideSign>(slots());
  ASSERT_NE(sign, nullptr);
  advance(1.0f);
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guideFightPos")});
  EXPECT_NE(sign->getPosition(), eng::Point(0, 0));
  // About 4.1 seconds after the press the guide is over, and both its id and step are back at 0.
  advance(3.1f);
  EXPECT_EQ(guideId(), 0);
  EXPECT_EQ(guideStep(), 0);
  // The sign is parked, not removed, so the pointer found earlier still holds.
  EXPECT_EQ(sign->getPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
  EXPECT_TRUE(menuEnabled("m_mMenu", team()));
}

TEST_F(Team, TheSkillGuideLeadsFromTheFirstSlotToItsFirstSkill) {
  loadAllTables();
  enterHome(usualTeam());
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 5);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  // Makes the home take up the guide values just written, since it was already open when they were
  // set.
  home()->restoreState();
  tap("spriteTreeCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
  settle(2);
  EXPECT_EQ(guideStep(), 1);  // written by the home's team button
  EXPECT_FALSE(menuEnabled("m_mMenu", team()));
  // Everything but the wanted button is disabled, so the player cannot leave the guide's path.
  // After the tap on the slot the same holds for the first skill.
  EXPECT_EQ(enabledItems("m_mMenu", slots()), std::vector<std::string>{"m_mSpriteFirstColumn"});
  tapSlot(0);
  EXPECT_EQ(guideStep(), 2);
  EXPECT_TRUE(enabledItems("m_mMenu", slots()).empty());
  EXPECT_EQ(enabledItems("m_mSkillMenu", slots()), std::vector<std::string>{"m_mFirstSkill"});
  EXPECT_EQ(firstOf<CGuideSign>(slots())->getPosition(), findMember(slots(), "m_mFirstSkill")->getPosition());
  press("m_mFirstSkill");
  EXPECT_EQ(guideStep(), 3);
}

}  // namespace
