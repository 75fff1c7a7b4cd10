// The ledger of owed requests: which entry each answer completes, what a given-up ticket and a
// connection event do, and the bound on what a screen may add.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CRequestLedger.h"
#include "client.pb.h"
#include "server.pb.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

constexpr uint64_t kFirst = 7;
constexpr uint64_t kSecond = 8;

// One step of a case: a request entered under a name, given up, answered (with the name of the
// entry the answer must complete, "" for none, and whether a screen still waited for it), or a
// connection started or ended.
struct Step {
  enum Kind { SEND, HOLD, GO_OUT, GIVE_UP, ANSWER, START, END } kind;
  std::string name;     // SEND, HOLD, GO_OUT, GIVE_UP: the request's; ANSWER: the entry expected
  int type = 0;         // SEND, HOLD: request type; ANSWER: payload type
  // -1 stands for a request whose type has no operations, or whose operation is not named.
  int operation = -1;   // SEND, HOLD
  // Looked at only when the answer completed an entry, so steps that expect "" leave it at its
  // default.
  bool awaited = true;  // ANSWER
  uint64_t connection = kFirst;
};

// The helpers fill Step by position, in the order kind, name, type, operation, awaited,
// connection. A member moved or put in between would shift their values.
Step send(const std::string& name, int type, int operation = -1) { return {Step::SEND, name, type, operation}; }
// Takes no connection: the entry starts under kFirst, and goOut names the one it really leaves on.
Step hold(const std::string& name, int type, int operation = -1) { return {Step::HOLD, name, type, operation}; }
// A held request leaves on the connection opened for it.
Step goOut(const std::string& name, uint64_t connection) { return {Step::GO_OUT, name, 0, -1, true, connection}; }
Step giveUp(const std::string& name) { return {Step::GIVE_UP, name}; }
Step answer(int payloadType, const std::string& completes, bool awaited = true, uint64_t connection = kFirst) {
  return {Step::ANSWER, completes, payloadType, -1, awaited, connection};
}
Step start(uint64_t connection) { return {Step::START, "", 0, -1, true, connection}; }
Step end(uint64_t connection) { return {Step::END, "", 0, -1, true, connection}; }

struct Case {
  const char* what;
  std::vector<Step> steps;
  // Entries left in the ledger after the last step, such as 1 where the battle request was passed
  // over and stayed unanswered.
  size_t owedAfter;
};

// Together the cases fix the matching rule: an answer completes the oldest request that went out
// on its connection and can be answered by that type, while a plain refusal fits any type. With
// buy, reward and buy owed, a buy answer takes the first, a refusal the reward and the next buy
// answer the last, leaving 0. A given-up request keeps its place in that order; otherwise its late
// answer would go to a newer request of the same type.
const Case kCases[] = {
    {"answers of mixed types complete their own requests in order",
     {send("buy", pb::ITEM_MANAGEMENT_REQUEST, pb::BUY_COMMODITY), send("sell", pb::ITEM_MANAGEMENT_REQUEST, pb::SELL_ITEM),
      send("mail", pb::MAIL_REQUEST, pb::SEND_MAIL), answer(pb::COMMODITY_BUY_RESPONSE, "buy"),
      answer(pb::ITEM_SELL_RESPONSE, "sell"), answer(pb::MAIL_SEND_RESPONSE, "mail")},
     0},
    {"an answer passes over older requests of other types",
     {send("battle", pb::BATTLE_REQUEST), send("fuse", pb::SPRITE_MANAGEMENT_REQUEST, pb::FUSE),
      answer(pb::SPRITE_FUSE_RESPONSE, "fuse")},
     1},
    {"the plain refusal completes the oldest request whatever it asked",
     {send("battle", pb::BATTLE_REQUEST), send("battle2", pb::BATTLE_REQUEST), answer(pb::BAD_REQUEST_RESPONSE, "battle"),
      answer(pb::BATTLE_RESPONSE, "battle2")},
     0},
    {"a plain refusal of a skill cast, then a battle that answers the next request",
     {send("cast", pb::CAST_SKILL_REQUEST), answer(pb::BAD_REQUEST_RESPONSE, "cast"), send("battle", pb::BATTLE_REQUEST),
      answer(pb::BATTLE_RESPONSE, "battle")},
     0},
    {"a refusal in the middle of three",
     {send("a", pb::ITEM_MANAGEMENT_REQUEST, pb::BUY_COMMODITY), send("b", pb::RECEIVE_QUEST_REWARD_REQUEST),
      send("c", pb::ITEM_MANAGEMENT_REQUEST, pb::BUY_COMMODITY), answer(pb::COMMODITY_BUY_RESPONSE, "a"),
      answer(pb::BAD_REQUEST_RESPONSE, "b"), answer(pb::COMMODITY_BUY_RESPONSE, "c")},
     0},
    {"the quick battle's answer is the plain type, with any code",
     {send("quick", pb::QUICK_BATTLE_REQUEST), answer(pb::BAD_REQUEST_RESPONSE, "quick")},
     0},
    {"a type that also comes unasked completes only an owed request",
     {answer(pb::REFRESH_RIVAL_LIST_RESPONSE, ""), send("refresh", pb::ARENA_REQUEST, pb::REFRESH_RIVAL_LIST),
      answer(pb::REFRESH_RIVAL_LIST_RESPONSE, "refresh"), answer(pb::REFRESH_RIVAL_LIST_RESPONSE, "")},
     0},
    {"a given-up request is still owed: its late answer is its own and reaches no screen",
     {send("first", pb::ITEM_MANAGEMENT_REQUEST, pb::BUY_COMMODITY), giveUp("first"),
      send("second", pb::ITEM_MANAGEMENT_REQUEST, pb::BUY_COMMODITY), answer(pb::COMMODITY_BUY_RESPONSE, "first", false),
      answer(pb::COMMODITY_BUY_RESPONSE, "second")},
     0},
    {"a late plain refusal completes the given-up request, not the newer one",
     {send("first", pb::MAIL_REQUEST, pb::SEND_MAIL), giveUp("first"), send("second", pb::MAIL_REQUEST, pb::SEND_MAIL),
      answer(pb::BAD_REQUEST_RESPONSE, "first", false), answer(pb::MAIL_SEND_RESPONSE, "second")},
     0},
    {"requests of one connection are not answered on another",
     {send("old", pb::BATTLE_REQUEST), answer(pb::BATTLE_RESPONSE, "", true, kSecond), answer(pb::BATTLE_RESPONSE, "old")},
     0},
    {"a connection that ends takes its requests with it",
     {send("a", pb::BATTLE_REQUEST), send("b", pb::CHAT_REQUEST, pb::SEND_MESSAGE), end(kFirst),
      answer(pb::BATTLE_RESPONSE, "")},
     0},
    {"a new connection ends the old one's requests but keeps those held for it",
     {send("sent", pb::BATTLE_REQUEST), hold("held", pb::BATTLE_REQUEST), start(kSecond), goOut("held", kSecond),
      answer(pb::BATTLE_RESPONSE, "", true, kFirst), answer(pb::BATTLE_RESPONSE, "held", true, kSecond)},
     0},
    {"a held request completes nothing before it went out",
     {hold("held", pb::BATTLE_REQUEST), answer(pb::BATTLE_RESPONSE, "")},
     1},
    {"a request never answered is not entered",
     {send("quit", pb::QUIT_GAME_REQUEST), answer(pb::BAD_REQUEST_RESPONSE, "")},
     0},
};

void play(const Case& c) {
  SCOPED_TRACE(c.what);
  CRequestLedger ledger;
  // The cases speak in names and the ledger in tickets, so two maps translate both ways. A name
  // may be entered once in a case, as a second entry would replace the first one's ticket.
  std::map<std::string, CRequestLedger::Ticket> tickets;
  std::map<CRequestLedger::Ticket, std::string> names;
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::SEND:
      case Step::HOLD: {
        // SEND and HOLD differ only in the last argument. A held entry cannot be completed until
        // sentHeld puts it on a connection, and the start of a new connection does not discard it.
        const CRequestLedger::Ticket ticket = ledger.enter(step.connection, step.type, step.operation, step.kind == Step::HOLD);
        tickets[step.name] = ticket;
        names[ticket] = step.name;
        break;
      }
      case Step::GO_OUT:
        // at() throws for a name not entered before, so a slip in a case stops the test instead of
        // making up a ticket.
        ledger.sentHeld(tickets.at(step.name), step.connection);
        break;
      case Step::GIVE_UP:
        ledger.giveUp(tickets.at(step.name));
        // Giving up ends only the waiting. The entry stays owed, so that the late answer has
        // something to complete.
        EXPECT_TRUE(ledger.owed(tickets.at(step.name)));
        EXPECT_FALSE(ledger.awaited(tickets.at(step.name)));
        break;
      case Step::ANSWER: {
        const CRequestLedger::Answer got = ledger.complete(step.connection, step.type, 0);
        // Ticket 0 means that the answer completed nothing, which the cases write as an empty
        // name.
        EXPECT_EQ(got.ticket == 0 ? "" : names[got.ticket], step.name) << "answer " << step.type;
        if (got.ticket != 0) {
          EXPECT_EQ(got.awaited, step.awaited) << step.name;
        }
        break;
      }
      case Step::START:
        ledger.connectionStarted(step.connection);
        break;
      case Step::END:
        ledger.connectionEnded(step.connection);
        break;
    }
  }
  // Shows what the answers alone do not, such as a second request left behind when its connection
  // ended.
  EXPECT_EQ(ledger.size(), c.owedAfter);
}

TEST(RequestLedger, EachAnswerCompletesItsOwnRequest) {
  for (const Case& c : kCases) play(c);
}

TEST(RequestLedger, AScreenAddsNoMoreThanTheBoundWhileTheServerOwesThem) {
  CRequestLedger ledger;
  for (size_t i = 0; i < CRequestLedger::MAX_OWED; ++i) {
    ASSERT_TRUE(ledger.hasRoom(kFirst));
    // Each request is given up at once and still counts, because the server still owes its answer.
    // If giving up made room, a screen could go on adding requests without end.
    ledger.giveUp(ledger.enter(kFirst, pb::BATTLE_REQUEST, -1));
  }
  // After MAX_OWED entries kFirst is full while kSecond has room, as the bound holds for each
  // connection by itself. One answer then frees one place.
  EXPECT_FALSE(ledger.hasRoom(kFirst));
  EXPECT_TRUE(ledger.hasRoom(kSecond));
  ledger.complete(kFirst, pb::BATTLE_RESPONSE, 0);
  EXPECT_TRUE(ledger.hasRoom(kFirst));
  // MAX_OWED - 1 given-up entries are still owed here, and all of them must go with the
  // connection.
  ledger.connectionEnded(kFirst);
  EXPECT_EQ(ledger.owedOn(kFirst), 0u);
}

TEST(RequestLedger, EveryAnsweredRequestKnowsItsAnswerTypes) {
  // Each operation of the requests with operations has an answer of its own.
  struct Row {
    int type;
    int operation;
    int answer;
  };
  // The answer's name need not follow the request's: a registration is answered by a login and a
  // skill cast by a battle.
  const Row rows[] = {
      {pb::SPRITE_MANAGEMENT_REQUEST, pb::ABANDON, pb::SPRITE_ABANDON_RESPONSE},
      {pb::ITEM_MANAGEMENT_REQUEST, pb::USE_COUPON_GIFTBAG, pb::USE_COUPON_GIFTBAG_RESPONSE},
      {pb::FRIEND_REQUEST, pb::DELETE_FRIEND, pb::DELETE_FRIEND_RESPONSE},
      {pb::UPDATE_PROFILE_REQUEST, pb::UPDATE_NICKNAME, pb::UPDATE_NICKNAME_RESPONSE},
      {pb::REGIST_REQUEST, -1, pb::LOGIN_RESPONSE},
      {pb::CAST_SKILL_REQUEST, -1, pb::BATTLE_RESPONSE},
  };
  // Whole lists are compared, so a named operation must leave exactly one answer type, not merely
  // include the right one.
  for (const Row& row : rows) EXPECT_EQ(CRequestLedger::answersOf(row.type, row.operation), std::vector<int>{row.answer});
  // An operation the client does not name: any answer of its request type.
  EXPECT_EQ(CRequestLedger::answersOf(pb::EXPAND_REQUEST, -1).size(), 4u);
  // Having no answer types goes with the case above in which a quit request is not entered and a
  // refusal finds nothing to complete.
  EXPECT_TRUE(CRequestLedger::answersOf(pb::QUIT_GAME_REQUEST, -1).empty());
}

}  // namespace
