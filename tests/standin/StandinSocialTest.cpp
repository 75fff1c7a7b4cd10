// Two players of the stand-in over real sockets where one player's act changes the other's game:
// a friendship removed by one side, and the asking price of a priced mail paid to its seller by a
// system mail, which keeps the seller's saved gold and what their client holds the same until
// they take the coins.
#include <gtest/gtest.h>

#include "../e2e/StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBMailGetResponse mailsOf(StandinPlayer& player) {
  auto reply = player.call(pb::MAIL_REQUEST, mailRequest(pb::GET_MAIL_LIST));
  EXPECT_TRUE(reply && reply->code() == pb::OK);
  return reply ? bodyOf<pb::PBMailGetResponse>(*reply) : pb::PBMailGetResponse();
}

const pb::PBMail* newest(const pb::PBMailGetResponse& list) {
  return list.mail_size() > 0 ? &list.mail(list.mail_size() - 1) : nullptr;
}

int codeOf(const std::optional<pb::PBServerPacket>& reply) { return reply ? reply->code() : -1; }

class StandinSocial : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  // The gold of the player's game as the stand-in saved it.
  int savedGold(const StandinPlayer& p) const {
    Json::Value game;
    std::istringstream in(readFile(m_dir / ("state/games/" + std::to_string(p.login.userid()) + ".json")));
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr)) return -1;
    return game["player"]["gold"].asInt();
  }
  // Ann applies, Bob approves: friends on both sides.
  void befriend(StandinPlayer& ann, StandinPlayer& bob) {
    ASSERT_EQ(codeOf(ann.call(pb::FRIEND_REQUEST, friendRequest(pb::ADD_FRIEND, bob.login.userid()))), pb::OK);
    ASSERT_TRUE(bob.awaitPacket(pb::FRIEND_APPLICATION_NOTIFICATION));
    pb::PBFriendRequest approve = friendRequest(pb::HANDLE_FRIEND_APPLY, ann.login.userid());
    approve.set_applicationoperation(pb::APPROVE);
    ASSERT_EQ(codeOf(bob.call(pb::FRIEND_REQUEST, approve)), pb::OK);
    ASSERT_TRUE(ann.awaitPacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION));
  }
  // Ann's mail to Bob: one experience potion for an asking price.
  void sellPotion(StandinPlayer& ann, StandinPlayer& bob, int price) {
    pb::PBMailRequest mail = potionMail(bob.player.nickname(), "A potion", "Yours for a price");
    mail.set_offer(price);
    ASSERT_EQ(codeOf(ann.call(pb::MAIL_REQUEST, mail)), pb::OK);
    ASSERT_TRUE(bob.awaitPacket(pb::MAIL_NOTIFICATION));  // pushed to him at once
  }

  TempDir m_dir;
  Standin m_server;
};

// Bob removes Ann: Ann's friend list no longer holds him, and what she sends naming him (a fight,
// a deletion) is refused "not a friend".
TEST_F(StandinSocial, AFriendRemovedByTheOtherIsNoLongerListedAndRequestsNamingThemAreRefused) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  befriend(ann, bob);
  pb::PBFriendRequest page = friendRequest(pb::FRIEND_LIST);
  page.set_page(0);
  ASSERT_EQ(bodyOf<pb::PBPlayerListResponse>(*ann.call(pb::FRIEND_REQUEST, page)).totalcount(), 1);

  ASSERT_EQ(codeOf(bob.call(pb::FRIEND_REQUEST, friendRequest(pb::DELETE_FRIEND, ann.login.userid()))), pb::OK);
  auto list = bodyOf<pb::PBPlayerListResponse>(*ann.call(pb::FRIEND_REQUEST, page));
  EXPECT_EQ(list.totalcount(), 0);
  EXPECT_EQ(list.player_size(), 0);
  pb::PBBattleRequest fight;
  fight.set_battletype(pb::FRIEND_FIGHT);
  fight.set_rivalplayerid(bob.login.userid());
  expectAnswers(ann, {ask("a fight of the friend gone", pb::BATTLE_REQUEST, fight, pb::BATTLE_RESPONSE,
                          pb::BAD_REQUEST_NOT_FRIEND),
                      ask("a deletion of the friend gone", pb::FRIEND_REQUEST,
                          friendRequest(pb::DELETE_FRIEND, bob.login.userid()), pb::DELETE_FRIEND_RESPONSE,
                          pb::BAD_REQUEST_NOT_FRIEND)});
}

// The buyer pays the price; the seller gets it as a system mail carrying the coins (pushed while
// they play, in the list when they come back), and their gold, saved and in their client, grows
// only when they take it.
TEST_F(StandinSocial, APricePaidReachesTheSellerAsASystemMailAndTheGoldGrowsWhenItIsTaken) {
  const struct {
    const char* name;
    bool sellerOnline;
  } cases[] = {{"the seller playing", true}, {"the seller away", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandinPlayer ann(m_server), bob(m_server);
    ASSERT_TRUE(ann.join());
    ASSERT_TRUE(bob.join());
    sellPotion(ann, bob, 50);
    const int annGold = ann.player.gold();
    const int bobGold = bob.player.gold();
    if (!c.sellerOnline) {
      ASSERT_TRUE(ann.game.send(pb::QUIT_GAME_REQUEST));
      ASSERT_EQ(ann.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);
    }
    const pb::PBMailGetResponse offered = mailsOf(bob);
    const pb::PBMail* bought = newest(offered);
    ASSERT_NE(bought, nullptr);
    ASSERT_EQ(bought->offer(), 50);
    ASSERT_EQ(codeOf(bob.call(pb::MAIL_REQUEST, mailRequest(pb::PICK_MAIL_ATTACHMENT, bought->id()))), pb::OK);
    EXPECT_EQ(ownRecord(bob).gold(), bobGold - 50);
    EXPECT_EQ(savedGold(bob), bobGold - 50);

    pb::PBMail payment;
    if (c.sellerOnline) {
      auto arrival = ann.awaitPacket(pb::MAIL_NOTIFICATION);
      ASSERT_TRUE(arrival);
      auto pushed = bodyOf<pb::PBMailNotification>(*arrival);
      ASSERT_EQ(pushed.mail_size(), 1);
      payment = pushed.mail(0);
    } else {
      ASSERT_TRUE(ann.enter());
      EXPECT_EQ(ann.player.gold(), annGold);
    }
    // The seller's saved gold is what the client shows: the price waits in the mailbox.
    EXPECT_EQ(savedGold(ann), annGold);
    EXPECT_EQ(ownRecord(ann).gold(), annGold);
    const pb::PBMailGetResponse box = mailsOf(ann);
    const pb::PBMail* listed = newest(box);
    ASSERT_NE(listed, nullptr);
    if (c.sellerOnline) {
      EXPECT_EQ(listed->id(), payment.id());
    }
    EXPECT_EQ(listed->type(), pb::SYSTEM);
    EXPECT_EQ(listed->status(), pb::UNPICK);
    EXPECT_EQ(listed->sendcoin(), 50);
    EXPECT_EQ(listed->attachment_size(), 0);
    EXPECT_NE(listed->content().find(bob.player.nickname()), std::string::npos) << listed->content();
    ASSERT_EQ(codeOf(ann.call(pb::MAIL_REQUEST, mailRequest(pb::PICK_MAIL_ATTACHMENT, listed->id()))), pb::OK);
    EXPECT_EQ(ownRecord(ann).gold(), annGold + 50);
    EXPECT_EQ(savedGold(ann), annGold + 50);
    EXPECT_EQ(codeOf(ann.call(pb::MAIL_REQUEST, mailRequest(pb::PICK_MAIL_ATTACHMENT, listed->id()))),
              pb::BAD_REQUEST_MAIL_INVALIDATED);
  }
}

// A seller whose mailbox is full cannot be paid: the purchase is refused and changes nothing.
TEST_F(StandinSocial, APurchaseWhoseSellerHasAFullMailboxIsRefused) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  sellPotion(ann, bob, 50);
  ASSERT_TRUE(ann.game.send(pb::QUIT_GAME_REQUEST));
  ASSERT_EQ(ann.call(pb::DUMMY_REQUEST)->payloadtype(), pb::DUMMY_RESPONSE);
  pb::PBMailRequest note = mailRequest(pb::SEND_MAIL);
  note.set_receiver(ann.player.nickname());
  note.set_title("Hi");
  note.set_content("A note");
  // The welcome letter and the notes fill Ann's box (200 mails).
  int sent = 0;
  while (sent < 200 && codeOf(bob.call(pb::MAIL_REQUEST, note)) == pb::OK) ++sent;
  ASSERT_EQ(sent, 199);

  const int bobGold = bob.player.gold();
  const pb::PBMail* bought = nullptr;
  const pb::PBMailGetResponse list = mailsOf(bob);
  for (const pb::PBMail& mail : list.mail())
    if (mail.offer() == 50) bought = &mail;
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(codeOf(bob.call(pb::MAIL_REQUEST, mailRequest(pb::PICK_MAIL_ATTACHMENT, bought->id()))),
            pb::BAD_REQUEST_STATE);
  EXPECT_EQ(ownRecord(bob).gold(), bobGold);
  EXPECT_EQ(itemCountOf(ownRecord(bob), 2), itemCountOf(bob.player, 2));
  const pb::PBMailGetResponse after = mailsOf(bob);
  for (const pb::PBMail& mail : after.mail())
    if (mail.id() == bought->id()) {
      EXPECT_EQ(mail.status(), pb::UNPICK);
    }
}

}  // namespace
