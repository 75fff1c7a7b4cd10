#pragma once
// Shared run of the late-answer flow tables: a request whose spinner timed out is carried out by
// the server after all, and its answer comes when no screen waits for it any more (the screen
// still open, closed, or after a retry the server refused). The client asks for its record again;
// the server's record is answered, and what the client then holds must be the server's, with no
// outcome shown for the late answer (one for the retry's refusal).
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CConfig.h"
#include "CPbModel.h"
#include "CUiTools.h"
#include "ClientRecords.h"
#include "HomeTestKit.h"

namespace lateanswer {

using namespace hometest;

// The parts of a record a request changes, one line each, from the client's record and from the
// server's message alike: coins, ingots, knowledge, the starter gift, creatures (id and level, in
// order), bag cells (stacks by kind, equipment pieces in order), quests, achievements, the chat
// channels' switches and player skills.
class RecordLines {
public:
  static std::string of(const _PlayerInfo& held) {
    RecordLines out;
    out.line("coins") << held.gold;
    out.line("ingots") << held.ingots;
    out.line("knowledge") << held.knowledge;
    out.line("starter gift") << held.newbieGiftBagReceived;
    std::ostream& creatures = out.line("creatures");
    for (const _SpriteInfo* each : held.sprites) creatures << ' ' << each->creatureId << ':' << each->level;
    const std::pair<const char*, const ItemMap*> kinds[] = {{"goods", &held.commodities},
                                                            {"materials", &held.materials},
                                                            {"quest items", &held.questItems},
                                                            {"gift bags", &held.giftBags}};
    for (const auto& kind : kinds) {
      std::ostream& stacks = out.line(kind.first);
      for (const auto& stack : *kind.second) stacks << ' ' << stack.first << 'x' << stack.second->itemCount;
    }
    std::ostream& pieces = out.line("pieces");
    for (const _PlayerEquipment* each : held.equipments)
      pieces << ' ' << piece(each->itemId, each->equipId, each->reinforceLevel, each->equipped);
    std::ostream& quests = out.line("quests");
    for (const _PlayerQuest* each : held.quests)
      quests << ' ' << each->questId << ':' << each->status << '/' << each->progress;
    std::ostream& achievements = out.line("achievements");
    for (const pb::PBPlayerAchievement& each : held.achievements)
      achievements << ' ' << each.achievementid() << ':' << each.status();
    out.line("channels") << held.worldChatSwitch << held.privateChatSwitch;
    std::ostream& skills = out.line("skills");
    for (const _PlayerSkill* each : held.skills)
      skills << ' ' << each->skillId << ':' << each->level << (each->active ? "+" : "");
    return out.text();
  }

  static std::string of(const pb::PBPlayerInfo& sent) {
    RecordLines out;
    out.line("coins") << sent.gold();
    out.line("ingots") << sent.ingots();
    out.line("knowledge") << sent.knowledge();
    out.line("starter gift") << (sent.has_newbiegiftbagreceived() ? sent.newbiegiftbagreceived() : true);
    std::ostream& creatures = out.line("creatures");
    for (const pb::PBSpriteInfo& each : sent.sprites()) creatures << ' ' << each.creatureid() << ':' << each.level();
    const std::pair<const char*, const google::protobuf::RepeatedPtrField<pb::PBItemInfo>*> kinds[] = {
        {"goods", &sent.playercommodities()},
        {"materials", &sent.playermaterials()},
        {"quest items", &sent.playerquestitems()},
        {"gift bags", &sent.playergiftbags()}};
    for (const auto& kind : kinds) {
      std::map<int, int> byId;  // the client keeps one stack of an id, ascending
      for (const pb::PBItemInfo& stack : *kind.second)
        if (stack.itemcount() > 0) byId[stack.itemid()] += stack.itemcount();
      std::ostream& stacks = out.line(kind.first);
      for (const auto& stack : byId) stacks << ' ' << stack.first << 'x' << stack.second;
    }
    std::ostream& pieces = out.line("pieces");
    for (const pb::PBPlayerEquipment& each : sent.playerequipments())
      pieces << ' ' << piece(each.itemid(), each.equiptid(), each.reinforementlevel(), each.equipt());
    std::ostream& quests = out.line("quests");
    for (const pb::PBPlayerQuest& each : sent.playerquests())
      quests << ' ' << each.questid() << ':' << each.status() << '/' << each.processcount();
    std::ostream& achievements = out.line("achievements");
    for (const pb::PBPlayerAchievement& each : sent.playerachievements())
      achievements << ' ' << each.achievementid() << ':' << each.status();
    out.line("channels") << sent.worldchatswitch() << sent.privatechatswitch();
    std::ostream& skills = out.line("skills");
    for (const pb::PBPlayerSkill& each : sent.playerskills())
      skills << ' ' << each.skillid() << ':' << each.level() << (each.active() ? "+" : "");
    return out.text();
  }

private:
  static std::string piece(int itemId, int64_t equipId, int level, bool worn) {
    return std::to_string(itemId) + "#" + std::to_string(equipId) + "+" + std::to_string(level) + (worn ? "w" : "");
  }
  std::ostream& line(const char* name) {
    if (m_out.tellp() > 0) m_out << '\n';
    m_out << name << ':';
    return m_out;
  }
  std::string text() const { return m_out.str(); }

  std::ostringstream m_out;
};

// How the late answer comes: with the screen still open, after it closed, or after a retry the
// server refused (it had carried out the first).
enum class Way { OPEN, CLOSED, RETRIED };
inline const char* wayName(Way way) {
  return way == Way::OPEN ? "the screen open" : way == Way::CLOSED ? "the screen closed" : "a retry refused";
}
constexpr Way kWays[] = {Way::OPEN, Way::CLOSED, Way::RETRIED};

// One request of the table.
struct LateRow {
  const char* name;
  pb::PBPlayerInfo before;                                // the record the home opens with
  std::function<void()> open;                             // from the home to the screen
  std::function<std::optional<RecordedRequest>()> ask;    // the taps that send the request
  std::function<void()> close;                            // back to the home
  pb::PBPayloadType answer;                               // the server's OK answer
  const google::protobuf::Message* body;                  // its body; null: none
  int refusal;                                            // the retry's refusal code
  std::function<std::string()> refused;                   // what the player is shown of it; none: no retry
  pb::PBPlayerInfo server;                                // the server's record after the request
  std::function<void()> enter = nullptr;                  // the way into the home; none: before's plain entry
};

template <class Kit>
class LateAnswerFlow : public Kit {
protected:
  using Kit::advance;
  using Kit::dialogCount;
  using Kit::dialogText;
  using Kit::enterHome;
  using Kit::logged;
  using Kit::m_game;
  using Kit::pump;
  using Kit::replyAndSettle;
  using Kit::restart;
  using Kit::toasts;

  // The toasts, then the dialog up.
  std::vector<std::string> seen() const {
    std::vector<std::string> out = toasts();
    if (dialogCount() > 0) out.push_back(dialogText());
    return out;
  }
  static std::string said(const char* key) { return CConfig::sharedConfig()->getString(key); }
  _PlayerInfo& held() const { return *CPbModel::sharedPbModel()->player(); }

  // The home asks for the NPC records again as it opens; the server answers that before what the
  // test answers, as it answers a connection's requests in order.
  void answerHomeAsks(int askedBefore) {
    if (m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST) > askedBefore)
      replyAndSettle(m_game, m_game.requestsOf(pb::CHALLENGE_RECORDS_REQUEST).back(), pb::CHANLLENGE_RECORDS_RESPONSE);
  }

  // What a kit needs between the fresh engine and the home (its tables).
  virtual void prepare() {}

  void run(const LateRow& row, Way way) {
    SCOPED_TRACE(std::string(row.name) + ", " + wayName(way));
    restart();
    prepare();
    if (row.enter)
      row.enter();
    else
      enterHome(row.before);
    row.open();
    if (::testing::Test::HasFatalFailure()) return;
    std::optional<RecordedRequest> first = row.ask();
    ASSERT_TRUE(first.has_value()) << "the request did not go out";
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    std::optional<RecordedRequest> retry;
    if (way == Way::CLOSED) {
      const int asked = m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST);
      row.close();
      pump([&] { return m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST) > asked; }, 30);
      answerHomeAsks(asked);
    } else if (way == Way::RETRIED) {
      retry = row.ask();
      ASSERT_TRUE(retry.has_value()) << "the retry did not go out";
    }
    const std::vector<std::string> before = seen();
    replyAndSettle(m_game, *first, row.answer, row.body, 0);
    EXPECT_TRUE(logged("which no screen waits for: nothing is opened"));
    EXPECT_EQ(seen(), before) << "the late answer was shown";
    std::vector<std::string> after = before;
    if (retry) {
      replyAndSettle(m_game, *retry, pb::BAD_REQUEST_RESPONSE, nullptr, row.refusal);
      after.push_back(row.refused());
      EXPECT_TRUE(pump([&] { return seen().size() >= after.size(); }, 60));
    }
    this->answerRecordAskedAgain(m_game, &row.server);
    this->settle(4);
    EXPECT_EQ(RecordLines::of(held()), RecordLines::of(row.server));
    EXPECT_EQ(seen(), after);
  }

  void runAll(const std::vector<LateRow>& rows) {
    for (const LateRow& row : rows)
      for (Way way : kWays)
        if (way != Way::RETRIED || row.refused) run(row, way);
  }
};

}  // namespace lateanswer
