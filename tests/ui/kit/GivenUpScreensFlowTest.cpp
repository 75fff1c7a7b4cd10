// Screens with one request out at a time, as the screen pattern gives them: a request whose spinner
// timed out is given up but owed, the screen's buttons work again, its late answer opens and tells
// nothing (no panel, no credit, no toast; a profile change the server made is still remembered)
// and is logged once, and the request asked after the time-out is changed by its own answer alone. One table over the egg draw, the mail composer,
// the profile change and the rankings.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CGameData.h"
#include "CLotteryLayer.h"
#include "CMD5.h"
#include "CModifyPlayerInfoLayer.h"
#include "CRankLayer.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CSetLayer.h"
#include "CUiTools.h"
#include "MailTestKit.h"

using namespace mailtest;

namespace {

class ScreensGivenUp : public MailFlowTest {
protected:
  // The enter-game reply with an egg draw whose one pick is 500 coins, then the home.
  void enterWithDraw() {
    CLotteryLayer::Draw draw;
    draw.add_eggprizes()->set_itemid(2);
    draw.add_eggprizes()->set_gold(500);
    draw.add_pickedegg(1);
    enterHomeWithDraw(player(12), draw);
  }
  CLotteryLayer* lottery() const { return firstOf<CLotteryLayer>(scene()); }
  std::optional<RecordedRequest> drawEgg() {
    auto* menu = dynamic_cast<eng::Menu*>(findMember(lottery(), "m_pMenu"));
    if (!menu) return std::nullopt;
    tapNode(dynamic_cast<eng::MenuItem*>(menu->getChildByTag(5)));
    advance(CLotteryLayer::REVEAL_DELAY + 0.1f);
    advance(CLotteryLayer::REQUEST_DELAY + 0.1f);
    return nextRequest(m_game, pb::RECEIVE_EGG_LUCKY_REQUEST);
  }

  void openProfile() {
    CGameData::sharedGameData()->setUserInfo("dev501", MD5_CTX::md5Text("pw501x", 6).c_str());
    CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED, true);
    enterHome(player(10));
    tap("menuCallback");
    advance(0.8f);
    tap("setCallback");
    settle(1);
    tapNode(findCallback(firstOf<CSetLayer>(scene()), "modifyCallback"));
    settle(1);
  }
  CModifyPlayerInfoLayer* profile() const { return firstOf<CModifyPlayerInfoLayer>(scene()); }
  std::optional<RecordedRequest> changeAccount() {
    if (!profile()) return std::nullopt;
    profile()->getAccountBox()->setText("ann_2");
    tapNode(findCallback(profile(), "modifyCallback"));
    settle(1);
    return nextRequest(m_game, pb::UPDATE_PROFILE_REQUEST);
  }

  void openComposer() {
    openMailbox(player(10), {{12, pb::MESSAGE, "Cid", "Hello", {}}});
    showTab(CEmailLayer::TAB_PLAYER);
    press(tab(CEmailLayer::TAB_PLAYER), "newMailCallback");
    ASSERT_NE(composer(), nullptr);
    composer()->getReceiverBox()->typeText("Cid");
    composer()->getTitleBox()->typeText("Hi");
  }
  std::optional<RecordedRequest> sendMail() {
    if (!composer()) return std::nullopt;
    tapNode(findCallback(composer(), "sendCallback"));
    settle(1);
    return nextMail(pb::SEND_MAIL);
  }

  // The rankings with the arena list answered.
  void openRankings() {
    enterHome(player(10));
    tap("menuCallback");
    advance(0.8f);
    tap("rankCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CRankLayer"; }));
    settle(1);
    std::optional<RecordedRequest> arena = nextRequest(m_game, pb::RANKING_REQUEST);
    ASSERT_TRUE(arena.has_value());
    replyAndSettle(m_game, *arena, pb::RANKINGS_ARENA_RESPONSE, &rankingOf(), 0);
  }
  CRankLayer* ranks() const { return firstOf<CRankLayer>(scene()); }
  std::optional<RecordedRequest> askLevels() {
    tap("levelCallback");
    settle(1);
    return nextRequest(m_game, pb::RANKING_REQUEST);
  }
  static const pb::PBRankingsResponse& rankingOf() {
    static const pb::PBRankingsResponse answer = [] {
      pb::PBRankingsResponse out;
      pb::PBRanking* row = out.add_rankings();
      row->set_playerid(1);
      row->set_nickname("Ann");
      row->set_level(20);
      return out;
    }();
    return answer;
  }

  void reply(const RecordedRequest& request, pb::PBPayloadType type, int code, bool ranking) {
    replyAndSettle(m_game, request, type, ranking ? &rankingOf() : nullptr, code);
  }
};

struct ScreenCase {
  const char* name;
  std::function<void()> open;
  // One tap that asks the server; its request.
  std::function<std::optional<RecordedRequest>()> ask;
  pb::PBPayloadType lateType;  // the given-up request's answer
  int lateCode;
  pb::PBPayloadType ownType;   // the answer of the request asked after the time-out
  bool ranking;                // the own answer carries a ranking list
  std::function<eng::Node*()> screen;
  const char* menu;
  bool asksAgain;  // false: the screen asks once (the draw), only its close button is left
  std::function<std::vector<std::string>()> state;
  std::vector<std::string> before, after;  // after the late answer; after the own answer
  const char* owner;  // the late answer's log line, or the name it is under (a screen's inbox)
};

// The line a late answer leaves: the whole line, or the inbox's under the screen's name.
std::string lateLine(const ScreenCase& c) {
  const std::string owner = c.owner;
  if (owner.find("  ") != std::string::npos) return owner;
  return owner + "  reply " + std::to_string(c.lateType) + " (code " + std::to_string(c.lateCode) +
         ") answers a request given up, changes nothing";
}

std::string look(bool is) { return is ? "shown" : "gone"; }

TEST_F(ScreensGivenUp, EachScreensLateAnswerToARequestGivenUpChangesNothingAndTheNextGetsItsOwn) {
  const ScreenCase cases[] = {
      {"egg draw", [this] { enterWithDraw(); }, [this] { return drawEgg(); },
       pb::RECEIVE_EGG_LUCKY_RESPONSE, 0, pb::RECEIVE_EGG_LUCKY_RESPONSE, false,
       [this]() -> eng::Node* { return lottery(); }, "m_pMenu", false,
       [this] {
         return std::vector<std::string>{look(firstOf<CLotteryResultLayer>(scene()) != nullptr),
                                         look(lottery() != nullptr)};
       },
       {"gone", "shown"}, {}, "CProtocolClient::dispatchQueued  RECEIVE_EGG_LUCKY_RESPONSE answers ticket"},
      {"mail composer", [this] { openComposer(); }, [this] { return sendMail(); },
       pb::MAIL_SEND_RESPONSE, 0, pb::MAIL_SEND_RESPONSE, false,
       [this]() -> eng::Node* { return composer(); }, "m_mMenu", true,
       [this] { return std::vector<std::string>{look(composer() != nullptr)}; }, {"shown"},
       {"gone"}, "CProtocolClient::dispatchQueued  MAIL_SEND_RESPONSE answers ticket"},
      {"profile change", [this] { openProfile(); },
       [this] { return changeAccount(); }, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, 0,
       pb::UPDATE_AUTO_ACCOUNT_RESPONSE, false, [this]() -> eng::Node* { return profile(); }, "m_mMenu",
       true,
       [this] {
         return std::vector<std::string>{CGameData::sharedGameData()->getUserInfo(0)->userName,
                                         look(profile() != nullptr)};
       },
       // The server made the change: its late answer still becomes the remembered account.
       {"ann_2", "shown"}, {"ann_2", "gone"},
       "CModifyPlayerInfoLayer  reply 78 (code 0) answers a change given up at its time-out"},
      {"rankings, refused late", [this] { openRankings(); },
       [this] { return askLevels(); }, pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST,
       pb::RANKINGS_LEVEL_RESPONSE, true, [this]() -> eng::Node* { return ranks(); }, "m_pMenu", true,
       [this] { return std::vector<std::string>{look(ranks()->isBuilt(CRankLayer::TAB_LEVEL))}; },
       {"gone"}, {"shown"}, "CRankLayer::cfUpdate  ranking 1 (code 100) answers a request whose spinner timed out"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.open();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<RecordedRequest> first = c.ask();
    ASSERT_TRUE(first.has_value());
    auto waiting = [&] {
      eng::Node* screen = c.screen();
      return screen && firstOf<CRotateLoadingLayer>(screen) != nullptr;
    };
    EXPECT_TRUE(waiting());
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    // The time-out: the buttons work again.
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(menuEnabled(c.menu, c.screen()));
    std::optional<RecordedRequest> second;
    if (c.asksAgain) {
      second = c.ask();
      ASSERT_TRUE(second.has_value());
      EXPECT_TRUE(waiting());
    }
    const size_t toastsBefore = toasts().size();
    const auto goldBefore = me().gold;
    reply(*first, c.lateType, c.lateCode, false);
    EXPECT_EQ(c.state(), c.before);
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_EQ(me().gold, goldBefore);
    EXPECT_EQ(waiting(), c.asksAgain);
    EXPECT_TRUE(logged(lateLine(c))) << lateLine(c);
    if (!second) {
      EXPECT_TRUE(menuEnabled(c.menu, c.screen()));
      continue;
    }
    reply(*second, c.ownType, 0, c.ranking);
    EXPECT_EQ(c.state(), c.after);
    EXPECT_FALSE(waiting());
  }
}

}  // namespace
