// The rest pen, as a player uses it: the rest tab of the creature team shows the resting
// creatures with the count against the pen's places, a picked creature goes into the first free
// open battle slot or is released after a confirmation (the requests checked field by field, the
// game state changed only by their answers), the pen is enlarged for ingots up to ten places, the
// strip pages by its arrows, and answers that answer nothing change nothing.
#include "CDialogLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CProtocolClient.h"
#include "CSpriteRestColumnLayer.h"
#include "CTools.h"
#include "TeamTestKit.h"

using namespace teamtest;

namespace {

class RestPen : public TeamFlowTest {
protected:
  // The team screen on its rest tab.
  void openPen(const pb::PBPlayerInfo& info) {
    openTeam(info);
    tap("restColumnCallback");
    settle(2);
    ASSERT_NE(pen(), nullptr);
  }
  CSpriteRestColumnLayer* pen() const { return firstOf<CSpriteRestColumnLayer>(scene()); }
  // The list indices of the creatures the strip shows, in order.
  std::vector<int> strip() const {
    std::vector<int> out;
    for (const CMySpriteButtonLayer* cell : pen()->cells()) out.push_back(cell->getSpriteIndex());
    return out;
  }
  void pick(size_t cell) {
    tapNode(pen()->cells().at(cell)->getButton());
    settle(1);
  }
  void pressPen(const char* callback) {
    tap(callback);
    settle(1);
  }
  void dialogButton(const char* member) {
    tapNode(findMember(firstOf<CDialogLayer>(scene()), member));
    settle(1);
  }
  std::optional<RecordedRequest> spriteRequest() { return nextRequest(m_game, pb::SPRITE_MANAGEMENT_REQUEST); }
  bool toastShown(const char* key) const {
    const std::vector<std::string> shown = toasts();
    return std::find(shown.begin(), shown.end(), text(key)) != shown.end();
  }
  void expectIdle() {
    EXPECT_FALSE(pen()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", pen()));
    EXPECT_TRUE(menuEnabled("m_mMenu", team()));
    EXPECT_EQ(dialogCount(), 0);
  }
  void expectWaiting() {
    EXPECT_TRUE(pen()->isWaiting());
    EXPECT_FALSE(menuEnabled("m_mMenu", pen()));
    EXPECT_FALSE(menuEnabled("m_mMenu", team()));
  }
  std::string count() const { return dynamic_cast<eng::Label*>(findMember(pen(), "m_lRestColumnNum"))->getString(); }
};

TEST_F(RestPen, TheRestTabShowsTheRestingCreaturesAndTheirCountAgainstThePlaces) {
  openPen(teamPlayer(12, {{11, 12, 1}, {31, 8, 0}, {41, 5, 2}, {51, 7, 0}, {61, 3, 0}, {71, 9, 0}}, 3, 5));
  EXPECT_EQ(team()->getShownTab(), CSpriteLayer::TAB_REST);
  EXPECT_FALSE(slots()->isVisible());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(pen()));
  EXPECT_EQ(strip(), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(count(), text("columnnum") + ": 4 / 5");
  EXPECT_EQ(pen()->cells()[2]->getPosition(), eng::Point(132, 8));
  EXPECT_EQ(pen()->cells()[2]->getLevelLabel()->getString(), "3");
  // Nothing picked: no details, no actions.
  EXPECT_EQ(pen()->selectedCell(), nullptr);
  EXPECT_FALSE(pen()->spriteInfo()->isVisible());
  EXPECT_FALSE(findMember(pen(), "m_mFight")->isVisible());
  // A pick shows the creature; the tab shown again keeps the same panel and observes again.
  pick(0);
  EXPECT_TRUE(pen()->spriteInfo()->isVisible());
  EXPECT_EQ(label("m_lName", pen()->spriteInfo()), "水泡泡");
  EXPECT_EQ(pen()->spriteInfo()->getIndex(), 1);
  EXPECT_TRUE(findMember(pen(), "m_mFreeCaptive")->isVisible());
  CSpriteRestColumnLayer* first = pen();
  tap("fightColumnCallback");
  settle(1);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(slots()));
  tap("restColumnCallback");
  settle(1);
  EXPECT_EQ(pen(), first);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(pen()));
}

struct PageCase {
  int resting;
  float width;
  bool leftAtStart;
  std::vector<float> offsetsAfterLeft;  // the offset after each press of the left arrow
  bool leftAfter, rightAfter;
};

TEST_F(RestPen, TheArrowsPageTheStripOneCellAtATime) {
  const PageCase cases[] = {
      {3, 386, false, {}, false, false},
      {6, 396, true, {0}, false, false},
      {7, 462, true, {-66, -66}, false, true},
      {9, 594, true, {-66, -132, -198, -198}, false, true},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.resting) + " resting");
    restart();
    std::vector<SpriteSpec> sprites = {{11, 12, 1}};
    for (int i = 0; i < c.resting; ++i) sprites.push_back({31, 5, 0});
    openPen(teamPlayer(12, sprites, 3, 10));
    EXPECT_EQ(pen()->strip()->getContentSize().width, c.width);
    EXPECT_EQ(pen()->scrollView()->getContentSize().width, c.width);
    EXPECT_EQ(dynamic_cast<eng::MenuItem*>(findMember(pen(), "m_mLeft"))->isEnabled(), c.leftAtStart);
    EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(pen(), "m_mRight"))->isEnabled());
    for (float offset : c.offsetsAfterLeft) {
      pressPen("leftCallback");
      advance(0.3f);
      EXPECT_EQ(pen()->scrollView()->getContentOffset().x, offset);
    }
    if (c.offsetsAfterLeft.empty()) continue;
    EXPECT_EQ(dynamic_cast<eng::MenuItem*>(findMember(pen(), "m_mLeft"))->isEnabled(), c.leftAfter);
    EXPECT_EQ(dynamic_cast<eng::MenuItem*>(findMember(pen(), "m_mRight"))->isEnabled(), c.rightAfter);
    if (!c.rightAfter) continue;
    pressPen("rightCallback");
    advance(0.3f);
    EXPECT_EQ(pen()->scrollView()->getContentOffset().x, c.offsetsAfterLeft.back() + 66);
    EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(pen(), "m_mLeft"))->isEnabled());
  }
}

struct FightCase {
  const char* name;
  std::vector<SpriteSpec> sprites;  // the last one rests and is sent
  int battleSlots;
  int target;  // 0: every open slot taken
};

TEST_F(RestPen, APickedCreatureGoesIntoTheFirstFreeOpenSlotWhenTheServerAgrees) {
  const FightCase cases[] = {
      {"slots 1 and 3 taken", {{11, 12, 1}, {31, 8, 3}, {41, 5, 0}}, 3, 2},
      {"only slot 1 taken", {{11, 12, 1}, {41, 5, 0}}, 4, 2},
      {"slots 1 to 3 taken, the fourth closed", {{11, 12, 1}, {31, 8, 2}, {21, 8, 3}, {41, 5, 0}}, 3, 0},
      {"a capacity beyond four from the wire", {{11, 12, 1}, {31, 8, 2}, {21, 8, 3}, {22, 8, 4}, {41, 5, 0}}, 9, 0},
  };
  for (const FightCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openPen(teamPlayer(12, c.sprites, c.battleSlots, 10));
    const int index = static_cast<int>(c.sprites.size()) - 1;
    pick(0);
    pressPen("fightCallback");
    if (c.target == 0) {
      EXPECT_EQ(toasts(), std::vector<std::string>{text("spriteFightFull")});
      EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
      expectIdle();
      continue;
    }
    auto request = spriteRequest();
    ASSERT_TRUE(request);
    const auto& body = request->as<pb::PBSpriteManagementRequest>();
    EXPECT_EQ(body.operation(), pb::BATTLE_POSITION);
    EXPECT_EQ(body.spriteindex(), index);
    ASSERT_TRUE(body.has_targetbattleindex());
    EXPECT_EQ(body.targetbattleindex(), c.target);
    EXPECT_FALSE(body.has_secondspriteindex());
    EXPECT_FALSE(body.has_attributetype());
    expectWaiting();
    EXPECT_EQ(positions().back(), 0);
    answer(*request, pb::SPRITE_BATTLE_POSITION_RESPONSE);
    EXPECT_EQ(positions().back(), c.target);
    EXPECT_TRUE(toastShown("spriteFightSuccess"));
    // It leaves the strip and shows in its battle slot.
    EXPECT_TRUE(strip().empty());
    EXPECT_EQ(slots()->getSlotSprite(c.target - 1), me().sprites.back());
    EXPECT_FALSE(pen()->spriteInfo()->isVisible());
    expectIdle();
  }
}

TEST_F(RestPen, ARefusedSendChangesNothingAndASendNeedsACreatureShown) {
  openPen(teamPlayer(12, {{11, 12, 1}, {41, 5, 0}}, 3, 10));
  pressPen("fightCallback");
  EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  pick(0);
  pressPen("fightCallback");
  auto request = spriteRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::SPRITE_BATTLE_POSITION_RESPONSE, pb::BAD_REQUEST_STATE);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("spriteFightFail")});
  EXPECT_EQ(positions(), (std::vector<int>{1, 0}));
  EXPECT_EQ(strip(), std::vector<int>{1});
  expectIdle();
}

TEST_F(RestPen, AReleasedCreatureLeavesTheListAndTheBattleSlotsNameTheirCreaturesAgain) {
  openPen(teamPlayer(12, {{41, 5, 0}, {11, 12, 1}, {31, 8, 2}, {51, 7, 0}}, 3, 10));
  pick(0);
  pressPen("freeCaptiveCallback");
  EXPECT_EQ(dialogText(), CTools::formatString("spriteFreeCaptiveTips", std::string("火狐")));
  EXPECT_FALSE(menuEnabled("m_mMenu", pen()));
  // Closing asks nothing.
  dialogButton("m_pMenuItemClose");
  EXPECT_TRUE(noRequest(pb::SPRITE_MANAGEMENT_REQUEST));
  expectIdle();
  pressPen("freeCaptiveCallback");
  dialogButton("m_pMenuItemOk");
  auto request = spriteRequest();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBSpriteManagementRequest>();
  EXPECT_EQ(body.operation(), pb::ABANDON);
  EXPECT_EQ(body.spriteindex(), 0);
  EXPECT_FALSE(body.has_targetbattleindex());
  EXPECT_FALSE(body.has_secondspriteindex());
  expectWaiting();
  EXPECT_EQ(me().sprites.size(), 4u);
  answer(*request, pb::SPRITE_ABANDON_RESPONSE);
  EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(toastShown("spriteFreeCaptiveSuccess"));
  EXPECT_EQ(strip(), std::vector<int>{2});
  // The battle slots hold the new indices: a later move names the right creature.
  EXPECT_EQ(slots()->getSlotSprite(0), me().sprites[0]);
  EXPECT_EQ(slots()->getSlotPicture(0)->getTag(), 0);
  EXPECT_EQ(slots()->getSlotPicture(1)->getTag(), 1);
  expectIdle();
  // A refused release keeps the creature.
  pick(0);
  pressPen("freeCaptiveCallback");
  dialogButton("m_pMenuItemOk");
  request = spriteRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteManagementRequest>().spriteindex(), 2);
  answer(*request, pb::SPRITE_ABANDON_RESPONSE, pb::BAD_REQUEST_STATE);
  EXPECT_TRUE(toastShown("spriteFreeCaptiveFail"));
  EXPECT_EQ(me().sprites.size(), 3u);
  expectIdle();
}

// The server names the creatures of a training end by their places after what it answered
// before: a notice that comes right behind a release (in the same read) waits until the pen has
// taken the creature out, and finishes the creature the server means.
TEST_F(RestPen, ATrainingEndRightBehindAReleaseFinishesTheCreatureTheServerNames) {
  pb::PBPlayerInfo info = teamPlayer(12, {{41, 5, 0}, {11, 12, 1}, {31, 8, 0}, {51, 7, 0}}, 3, 10);
  info.mutable_sprites(2)->set_intraining(true);
  openPen(info);
  const int fighterExp = me().sprites[1]->exp;
  pick(0);
  pressPen("freeCaptiveCallback");
  dialogButton("m_pMenuItemOk");
  auto request = spriteRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteManagementRequest>().spriteindex(), 0);
  pb::PBSpriteTrainingFinishedNotification finished;
  finished.add_spriteindex(1);  // the trained creature's place once the first one is gone
  ASSERT_TRUE(m_game.sendRaw(ScriptedServer::framedPacket(pb::SPRITE_ABANDON_RESPONSE, nullptr, 0) +
                             ScriptedServer::framedPacket(pb::SPRITE_TRAINING_FINISHED_NOTIFICATION, &finished)));
  ASSERT_TRUE(pump([&] { return logged("SPRITE_TRAINING_FINISHED_NOTIFICATION waits for the screens"); }));
  settle(2);
  ASSERT_EQ(me().sprites.size(), 3u);
  EXPECT_EQ(me().sprites[1]->creatureId, 31);
  EXPECT_FALSE(me().sprites[1]->inTraining);
  _SpriteInfo paid;  // what one training pays a creature of level 8
  paid.level = 8;
  paid.exp = CConfig::sharedConfig()->getPetTrainingExperienceCfg(8)->trainExp;
  CTools::calcPetLevel(&paid);
  EXPECT_EQ(me().sprites[1]->level, paid.level);
  EXPECT_EQ(me().sprites[1]->exp, paid.exp);
  EXPECT_EQ(me().sprites[0]->creatureId, 11);
  EXPECT_EQ(me().sprites[0]->exp, fighterExp);
  EXPECT_FALSE(logged("is not training"));
  EXPECT_TRUE(toastShown("spriteFreeCaptiveSuccess"));
  expectIdle();
}

TEST_F(RestPen, ThePenGrowsOnePlaceForAHundredIngotsUpToTen) {
  openPen(teamPlayer(12, {{11, 12, 1}, {41, 5, 0}}, 3, 9, 150));
  pressPen("expandCallback");
  EXPECT_EQ(dialogText(), text("expandrestcolumn"));
  dialogButton("m_pMenuItemOk");
  auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBExpandRequest>().operation(), pb::EXPAND_SPRITE_REST);
  expectWaiting();
  EXPECT_EQ(me().restSpriteCapacity, 9);
  answer(*request, pb::EXPAND_SPRITE_REST_RESPONSE);
  EXPECT_EQ(me().ingots, 50);
  EXPECT_EQ(me().restSpriteCapacity, 10);
  EXPECT_EQ(count(), text("columnnum") + ": 1 / 10");
  EXPECT_TRUE(toastShown("spriteRestExpandSuccess"));
  expectIdle();
  pressPen("expandCallback");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(toastShown("spriteRestColumnLimit"));
  EXPECT_TRUE(noRequest(pb::EXPAND_REQUEST));
}

struct ExpandCase {
  const char* name;
  int places, ingots;
  int code;          // the server's answer
  const char* toast;
  int placesAfter, ingotsAfter;
};

TEST_F(RestPen, TooFewIngotsAskNothingAndARefusalChangesNothing) {
  const ExpandCase cases[] = {
      {"99 ingots", 5, 99, -1, "vcoinlack", 5, 99},
      {"refused", 5, 300, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS, "spriteRestExpandFail", 5, 300},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openPen(teamPlayer(12, {{11, 12, 1}, {41, 5, 0}}, 3, c.places, c.ingots));
    pressPen("expandCallback");
    dialogButton("m_pMenuItemOk");
    if (c.code >= 0) {
      auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
      ASSERT_TRUE(request);
      answer(*request, pb::EXPAND_SPRITE_REST_RESPONSE, c.code);
      EXPECT_TRUE(toastShown(c.toast));
    } else {
      EXPECT_TRUE(toastShown(c.toast));
      EXPECT_TRUE(noRequest(pb::EXPAND_REQUEST));
    }
    EXPECT_EQ(me().restSpriteCapacity, c.placesAfter);
    EXPECT_EQ(me().ingots, c.ingotsAfter);
    expectIdle();
  }
}

TEST_F(RestPen, AnswersToNothingAskedAndAnswersAfterANewPlayerRecordChangeNothing) {
  const pb::PBPlayerInfo usual = teamPlayer(12, {{11, 12, 1}, {41, 5, 0}}, 3, 10);
  openPen(usual);
  // A send answered by a bad-request reply.
  pick(0);
  pressPen("fightCallback");
  auto request = spriteRequest();
  ASSERT_TRUE(request);
  answer(*request, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST);
  EXPECT_TRUE(toastShown("badRequest"));
  EXPECT_EQ(positions(), (std::vector<int>{1, 0}));
  expectIdle();
  // A release answer that nothing asked for.
  ASSERT_TRUE(m_game.sendPacket(pb::SPRITE_ABANDON_RESPONSE, nullptr, 0));
  EXPECT_TRUE(pump([&] { return logged("CSpriteRestColumnLayer::cfUpdate  reply 10 (code 0) answers no request"); }));
  EXPECT_EQ(me().sprites.size(), 2u);
  // A new player record arrives while a release waits: the late answer removes nothing from it.
  pick(0);
  pressPen("freeCaptiveCallback");
  dialogButton("m_pMenuItemOk");
  request = spriteRequest();
  ASSERT_TRUE(request);
  deliverEnterGame(&usual, false, false);
  settle(2);
  EXPECT_FALSE(pen()->isWaiting());
  EXPECT_EQ(strip(), std::vector<int>{1});
  answer(*request, pb::SPRITE_ABANDON_RESPONSE);
  EXPECT_EQ(me().sprites.size(), 2u);
  expectIdle();
}

}  // namespace
