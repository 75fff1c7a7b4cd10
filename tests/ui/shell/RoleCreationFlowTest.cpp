// The role creation of a new player: the nickname checked locally and by the server, the three
// starters, their forms, the creation request and what the server's answers do, and requests
// given up at their spinner's time-out.
#include "CConfig.h"
#include "CConstants.h"
#include "CGuideLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiTools.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"
#include "eng/FileUtils.h"
#include "eng/Texture.h"

using namespace hometest;

namespace {

// Seven characters of three bytes each.
const char* const kSevenWide = "\xE7\xB2\xBE\xE7\x81\xB5\xE5\xA4\xA7\xE9\x99\x86\xE7\x9A\x84\xE5\x90\x91\xE5\xAF\xBC";

class RoleCreation : public HomeFlowTest {
protected:
  void SetUp() override {
    HomeFlowTest::SetUp();
    if (HasFatalFailure()) return;
    deliverEnterGame(nullptr, true, false);
    runHome();
    settle(2);
    ASSERT_EQ(screen(), "CGuideLayer");
  }
  CGuideLayer* guide() { return firstOf<CGuideLayer>(scene()); }
  CGuideBuildRoleLayer* namePanel() { return guide()->getBuildRoleLayer(); }
  CGuidePetChooseLayer* petPanel() { return guide()->getPetChooseLayer(); }
  std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
  std::string content() { return dynamic_cast<eng::Label*>(findMember(guide(), "m_pContent"))->getString(); }
  std::string checkResult() {
    return dynamic_cast<eng::Label*>(findMember(namePanel(), "m_pTtfCheckResult"))->getString();
  }
  void typeName(const std::string& name) { ASSERT_TRUE(namePanel()->getEditBox()->typeText(name)); }
  void tapIn(eng::Node* root, const std::string& callback) { tapNode(findCallback(root, callback)); }
  // Types the name, checks it and lets the server accept it.
  void acceptName(const std::string& name) {
    typeName(name);
    tapIn(namePanel(), "checkNameCallback");
    auto check = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->as<pb::PBNickNameCheckRequest>().nickname(), name);
    replyAndSettle(m_game, *check, pb::NICKNAME_CHECK_RESPONSE, nullptr, 0);
  }
  void toStarters(const std::string& name) {
    acceptName(name);
    tapIn(namePanel(), "okCallback");
    settle(1);
  }
  eng::SpriteNode* pet(int i) {
    return dynamic_cast<eng::SpriteNode*>(findMember(guide(), "m_pPet" + std::to_string(i)));
  }
};

TEST_F(RoleCreation, WelcomeStepShowsTheGuideNpcAndTheNicknamePanel) {
  EXPECT_EQ(content(), text("guideWelcome"));
  EXPECT_EQ(harness().labelText("member:m_pTtfNpcName"), CConfig::sharedConfig()->getNpcDataCfg(1)->name);
  EXPECT_TRUE(namePanel()->isVisible());
  EXPECT_FALSE(petPanel()->isVisible());
  EXPECT_FALSE(pet(1)->isVisible());
  ASSERT_NE(namePanel()->getEditBox(), nullptr);
  EXPECT_EQ(namePanel()->getEditBox()->maxLength(), 7);
}

TEST_F(RoleCreation, LocalNicknameChecksSendNothing) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "nicknameEmptyError"}, {"a b", "nicknameMatchError"},
      {std::string(kSevenWide) + "\xE5\xAD\x97", "nicknameSizeError"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    namePanel()->getEditBox()->setText(c.first);
    tapIn(namePanel(), "checkNameCallback");
    EXPECT_EQ(checkResult(), text(c.second));
  }
  settle(10);
  EXPECT_EQ(m_game.countRequests(pb::NICKNAME_CHECK_REQUEST), 0);
  // Seven wide characters pass and go to the server, with the spinner up.
  typeName(kSevenWide);
  tapIn(namePanel(), "okCallback");
  EXPECT_TRUE(nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST).has_value());
  EXPECT_FALSE(menuEnabled("m_pMenu", namePanel()));
}

TEST_F(RoleCreation, RefusedNicknameSaysItIsTaken) {
  typeName("Ann");
  tapIn(namePanel(), "checkNameCallback");
  auto check = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
  ASSERT_TRUE(check);
  replyAndSettle(m_game, *check, pb::NICKNAME_CHECK_RESPONSE, nullptr, pb::BAD_PARAMETER_USER_NICKNAME);
  EXPECT_EQ(checkResult(), text("nicknameExist"));
  EXPECT_FALSE(namePanel()->isNicknameOk());
  EXPECT_TRUE(menuEnabled("m_pMenu", namePanel()));
  EXPECT_EQ(guide()->getStep(), 0);
}

TEST_F(RoleCreation, OnlyATakenNameSaysSo) {
  const std::pair<int, const char*> cases[] = {{pb::BAD_PARAMETER_USERNAME_EXIST, "nicknameExist"},
                                               {pb::SERVER_ERROR, "badRequest"},
                                               {pb::BAD_REQUEST_STATE, "badRequest"}};
  for (const auto& [code, key] : cases) {
    SCOPED_TRACE(code);
    namePanel()->getEditBox()->setText("");
    typeName("Ann");
    tapIn(namePanel(), "checkNameCallback");
    auto check = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
    ASSERT_TRUE(check);
    replyAndSettle(m_game, *check, pb::NICKNAME_CHECK_RESPONSE, nullptr, code);
    EXPECT_EQ(checkResult(), text(key));
    EXPECT_FALSE(namePanel()->isNicknameOk());
  }
}

TEST_F(RoleCreation, AnEditAfterAcceptanceIsCheckedAgain) {
  acceptName("Ann");
  EXPECT_EQ(checkResult(), text("nicknameOk"));
  typeName("Annabel");
  tapIn(namePanel(), "okCallback");
  auto second = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->as<pb::PBNickNameCheckRequest>().nickname(), "Annabel");
  EXPECT_EQ(guide()->getStep(), 0);
}

TEST_F(RoleCreation, StartersFormsAndTheCreationRequest) {
  toStarters("Ann");
  ASSERT_EQ(guide()->getStep(), 1);
  EXPECT_EQ(content(), CTools::formatString("guideChoosePet", "Ann"));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(pet(i)->isVisible()) << i;
  EXPECT_FALSE(namePanel()->isVisible());

  // A touch beside the pictures is left to others.
  EXPECT_TRUE(harness().tapAt(eng::Point(20, 20)).claimedBy.empty());
  EXPECT_EQ(guide()->getStep(), 1);
  auto tapped = harness().tapNode(pet(2));
  EXPECT_EQ(tapped.claimedBy, std::vector<std::string>{"CGuideLayer"});
  ASSERT_EQ(guide()->getStep(), 2);
  EXPECT_TRUE(petPanel()->isVisible());
  const int base = pet(2)->getTag();
  const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(base);
  ASSERT_NE(row, nullptr);
  const std::string element = text(CConstants::PET_ELEMENTS_TEXT[row->element - 1]);
  EXPECT_EQ(content(), CTools::formatString("guideConfirmChoosePet2", row->name.c_str(), element.c_str(),
                                            row->name.c_str(), row->name.c_str()));
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(guide(), "m_pPet2Halo"))->displayFrameName(),
            CGuideLayer::HALO_SELECTED);
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(guide(), "m_pPet1Halo"))->displayFrameName(), CGuideLayer::HALO);

  const int expected[] = {1, 2, 0};
  for (int index : expected) {
    tapIn(petPanel(), "nextLevelCallback");
    EXPECT_EQ(petPanel()->getLevelIndex(), index);
  }
  tapIn(petPanel(), "prevLevelCallback");
  EXPECT_EQ(petPanel()->getLevelIndex(), 2);
  // The third form's full picture is shown.
  auto* picture = dynamic_cast<eng::SpriteNode*>(findMember(petPanel(), "m_pPet"));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->texture(), nullptr);
  EXPECT_EQ(picture->texture()->path(),
            eng::FileUtils::get()->fullPath("sprite/" + CConfig::sharedConfig()->getPetDataCfg(base + 2)->bodyImage + ".png"));

  // Back and another starter: its first form.
  tapIn(petPanel(), "returnCallback");
  EXPECT_EQ(guide()->getStep(), 1);
  harness().tapNode(pet(3));
  EXPECT_EQ(guide()->getPetId(), pet(3)->getTag());
  EXPECT_EQ(petPanel()->getLevelIndex(), 0);
  tapIn(petPanel(), "nextLevelCallback");

  // Confirming a later form still sends the base form.
  tapIn(petPanel(), "okCallback");
  auto create = nextRequest(m_game, pb::INIT_PLAYER_REQUEST);
  ASSERT_TRUE(create);
  EXPECT_EQ(create->as<pb::PBInitPlayerRequest>().nickname(), "Ann");
  EXPECT_EQ(create->as<pb::PBInitPlayerRequest>().creatureid(), pet(3)->getTag());

  // The role is made: the guide goes and the home enters with the new player.
  pb::PBInitPlayerResponse made;
  *made.mutable_playerinfo() = player(1, {{pet(3)->getTag(), 1, 1}});
  made.mutable_lucydraw();
  replyAndSettle(m_game, *create, pb::INIT_PLAYER_RESPONSE, &made, 0);
  settle(4);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(harness().stackDepth(), 1u);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  EXPECT_TRUE(nextRequest(m_game, pb::CHALLENGE_RECORDS_REQUEST).has_value());
}

TEST_F(RoleCreation, TheCreationAnswerCountsWhenAnEnterGameAnswerFollowsInTheSameFrame) {
  toStarters("Ann");
  harness().tapNode(pet(1));
  tapIn(petPanel(), "okCallback");
  ASSERT_TRUE(nextRequest(m_game, pb::INIT_PLAYER_REQUEST).has_value());
  // The creation's answer and, right behind it in one write, an enter-game answer such as a
  // reconnect brings: both reach the guide before its continuation runs.
  pb::PBInitPlayerResponse made;
  *made.mutable_playerinfo() = player(1, {{pet(1)->getTag(), 1, 1}});
  pb::PBEnterGameResponse entered;
  *entered.mutable_playerinfo() = player(1, {{pet(1)->getTag(), 1, 1}});
  ASSERT_TRUE(m_game.sendRaw(ScriptedServer::framedPacket(pb::INIT_PLAYER_RESPONSE, &made, 0) +
                             ScriptedServer::framedPacket(pb::ENTER_GAME_RESPONSE, &entered, 0)));
  EXPECT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  EXPECT_EQ(harness().stackDepth(), 1u);
}

TEST_F(RoleCreation, ARefusedCreationGoesBackToTheNickname) {
  toStarters("Ann");
  harness().tapNode(pet(1));
  tapIn(petPanel(), "okCallback");
  EXPECT_FALSE(menuEnabled("m_pMenu", petPanel()));
  auto create = nextRequest(m_game, pb::INIT_PLAYER_REQUEST);
  ASSERT_TRUE(create);
  replyAndSettle(m_game, *create, pb::INIT_PLAYER_RESPONSE, nullptr, pb::BAD_PARAMETER);
  EXPECT_EQ(guide()->getStep(), 0);
  // A refusal that does not say the name is taken gets the general failure text.
  EXPECT_EQ(checkResult(), text("badRequest"));
  EXPECT_TRUE(namePanel()->isVisible());
  EXPECT_FALSE(petPanel()->isVisible());
  // The answer came, so the confirmation is usable again when the player gets back to it.
  EXPECT_TRUE(menuEnabled("m_pMenu", petPanel()));
}

// A check given up at its spinner's time-out: its late verdict (taken, free or refused plainly)
// gives none and leaves the next check waiting, and the next check's own verdict is the one shown.
TEST_F(RoleCreation, ANicknameCheckGivenUpGivesNoVerdictAndTheNextCheckGetsItsOwn) {
  const struct {
    const char* name;
    pb::PBPayloadType type;
    int code;
  } cases[] = {{"free late", pb::NICKNAME_CHECK_RESPONSE, 0},
               {"taken late", pb::NICKNAME_CHECK_RESPONSE, pb::BAD_PARAMETER_USER_NICKNAME},
               {"refused plainly late", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    deliverEnterGame(nullptr, true, false);
    runHome();
    settle(2);
    ASSERT_EQ(screen(), "CGuideLayer");
    typeName("Ann");
    tapIn(namePanel(), "checkNameCallback");
    auto first = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
    ASSERT_TRUE(first);
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_TRUE(menuEnabled("m_pMenu", namePanel()));
    EXPECT_EQ(guide()->pendingCount(), 0u);
    namePanel()->getEditBox()->setText("");
    typeName("Bea");
    tapIn(namePanel(), "checkNameCallback");
    auto second = nextRequest(m_game, pb::NICKNAME_CHECK_REQUEST);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->as<pb::PBNickNameCheckRequest>().nickname(), "Bea");
    const std::string before = checkResult();

    replyAndSettle(m_game, *first, c.type, nullptr, c.code);
    EXPECT_EQ(checkResult(), before);
    EXPECT_FALSE(namePanel()->isNicknameOk());
    EXPECT_FALSE(menuEnabled("m_pMenu", namePanel()));
    EXPECT_EQ(guide()->pendingCount(), 1u);

    replyAndSettle(m_game, *second, pb::NICKNAME_CHECK_RESPONSE, nullptr, 0);
    EXPECT_EQ(checkResult(), text("nicknameOk"));
    EXPECT_TRUE(namePanel()->isNicknameOk());
    EXPECT_TRUE(menuEnabled("m_pMenu", namePanel()));
    tapIn(namePanel(), "okCallback");
    settle(1);
    EXPECT_EQ(guide()->getStep(), 1);
    EXPECT_EQ(content(), CTools::formatString("guideChoosePet", "Bea"));
  }
}

// A creation given up at its spinner's time-out: its late refusal leaves the confirmation as it
// is, still waiting for the creation asked since, whose own answer makes the role.
TEST_F(RoleCreation, ACreationGivenUpChangesNothingOnItsLateRefusalAndTheNextCreationMakesTheRole) {
  toStarters("Ann");
  harness().tapNode(pet(1));
  tapIn(petPanel(), "okCallback");
  auto first = nextRequest(m_game, pb::INIT_PLAYER_REQUEST);
  ASSERT_TRUE(first);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_TRUE(menuEnabled("m_pMenu", petPanel()));
  tapIn(petPanel(), "okCallback");
  auto second = nextRequest(m_game, pb::INIT_PLAYER_REQUEST);
  ASSERT_TRUE(second);

  replyAndSettle(m_game, *first, pb::INIT_PLAYER_RESPONSE, nullptr, pb::BAD_PARAMETER);
  EXPECT_EQ(guide()->getStep(), 2);
  EXPECT_TRUE(petPanel()->isVisible());
  EXPECT_FALSE(menuEnabled("m_pMenu", petPanel()));
  EXPECT_EQ(checkResult(), text("nicknameOk"));

  pb::PBInitPlayerResponse made;
  *made.mutable_playerinfo() = player(1, {{pet(1)->getTag(), 1, 1}});
  replyAndSettle(m_game, *second, pb::INIT_PLAYER_RESPONSE, &made, 0);
  EXPECT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  EXPECT_EQ(harness().stackDepth(), 1u);
}

}  // namespace
