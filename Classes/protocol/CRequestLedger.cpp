/*
 * Matches each answer from the server to the request it belongs to, using a queue in the order of
 * entering and a fixed table of answer types. enter looks up what may answer a request and appends
 * an entry, complete removes the first entry on that connection that fits, and giveUp only marks
 * an entry so that it keeps its place in the queue. Held entries take part in matching once
 * sentHeld has put them on a connection. Entries also leave through end, or when their connection
 * is replaced or ends, and those last two report what was asked.
 */
#include "CRequestLedger.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "client.pb.h"
#include "eng/Log.h"
#include "server.pb.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// The same -1 that callers pass for a request without an operation, so such a request finds its
// row at the first lookup.
constexpr int kAnyOperation = -1;

// (request type, operation) -> its answer type; kAnyOperation for a request without operations.
// A request not listed is never answered (leaving the game). The plain refusal answers any of them,
// and is the quick battle's only answer.
const std::map<std::pair<int, int>, int>& answerTable() {
  // The key needs both halves because LEARN, EQUIP and UPGRADE each appear under the sprite and
  // the player skill requests with different answers. Different requests may share an answer, as a
  // battle and a cast skill do; then only their order in the queue tells them apart.
  static const std::map<std::pair<int, int>, int> table = {
      {{UPDATE_REQUEST, kAnyOperation}, UPDATE_RESPONSE},
      {{REGIST_REQUEST, kAnyOperation}, LOGIN_RESPONSE},
      {{LOGIN_REQUEST, kAnyOperation}, LOGIN_RESPONSE},
      {{SERVER_LIST_REQUEST, kAnyOperation}, SERVER_LIST_RESPONSE},
      {{ENTER_GAME_REQUEST, kAnyOperation}, ENTER_GAME_RESPONSE},
      {{NICKNAME_CHECK_REQUEST, kAnyOperation}, NICKNAME_CHECK_RESPONSE},
      {{INIT_PLAYER_REQUEST, kAnyOperation}, INIT_PLAYER_RESPONSE},
      {{RECEIVE_EGG_LUCKY_REQUEST, kAnyOperation}, RECEIVE_EGG_LUCKY_RESPONSE},
      {{BATTLE_REQUEST, kAnyOperation}, BATTLE_RESPONSE},
      {{CAPTURE_REQUEST, kAnyOperation}, CAPTURE_RESPONSE},
      {{SPRITE_MANAGEMENT_REQUEST, BATTLE_POSITION}, SPRITE_BATTLE_POSITION_RESPONSE},
      {{SPRITE_MANAGEMENT_REQUEST, ABANDON}, SPRITE_ABANDON_RESPONSE},
      {{SPRITE_MANAGEMENT_REQUEST, FUSE}, SPRITE_FUSE_RESPONSE},
      {{SPRITE_MANAGEMENT_REQUEST, ENFORCE}, SPRITE_ENFORCE_RESPONSE},
      {{SPRITE_MANAGEMENT_REQUEST, EVOLVE}, SPRITE_EVOLVE_RESPONSE},
      {{SPRITE_SKILL_MANAGEMENT_REQUEST, LEARN}, SPRITE_SKILL_LEARN_RESPONSE},
      {{SPRITE_SKILL_MANAGEMENT_REQUEST, EQUIP}, SPRITE_SKILL_EQUIP_RESPONSE},
      {{SPRITE_SKILL_MANAGEMENT_REQUEST, UPGRADE}, SPRITE_SKILL_UPGRADE_RESPONSE},
      {{PLAYER_SKILL_MANAGEMENT_REQUEST, LEARN}, PLAYER_SKILL_LEARN_RESPONSE},
      {{PLAYER_SKILL_MANAGEMENT_REQUEST, EQUIP}, PLAYER_SKILL_EQUIP_RESPONSE},
      {{PLAYER_SKILL_MANAGEMENT_REQUEST, UPGRADE}, PLAYER_SKILL_UPGRADE_RESPONSE},
      {{SPRITE_TRAINING_REQUEST, BASIC_TRAINING}, SPRITE_TRAINING_BASIC_RESPONSE},
      {{SPRITE_TRAINING_REQUEST, QUICK_TRAINING}, SPRITE_TRAINING_QUICK_RESPONSE},
      {{SPRITE_TRAINING_REQUEST, HARD_TRAINING}, SPRITE_TRAINING_HARD_RESPONSE},
      {{SPRITE_TRAINING_REQUEST, REST}, SPRITE_TRAINING_REST_RESPONSE},
      {{QUICK_BATTLE_REQUEST, kAnyOperation}, BAD_REQUEST_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, BUY_COMMODITY}, COMMODITY_BUY_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, USE_COMMODITY}, COMMODITY_USAGE_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, SELL_ITEM}, ITEM_SELL_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, RECEIVE_NEWBIE_GIFTBAG}, RECEIVE_NEWBIE_GIFTBAG_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, RECEIVE_COUPON_GIFTBAG}, RECEIVE_COUPON_GIFTBAG_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, USE_NEWBIE_GIFTBAG}, USE_NEWBIE_GIFTBAG_RESPONSE},
      {{ITEM_MANAGEMENT_REQUEST, USE_COUPON_GIFTBAG}, USE_COUPON_GIFTBAG_RESPONSE},
      {{EXPAND_REQUEST, EXPAND_BAG}, EXPAND_BAG_RESPONSE},
      {{EXPAND_REQUEST, EXPAND_SPRITE_REST}, EXPAND_SPRITE_REST_RESPONSE},
      {{EXPAND_REQUEST, EXPAND_SPRITE_BATTLE}, EXPAND_SPRITE_BATTLE_RESPONSE},
      {{EXPAND_REQUEST, EXPAND_SPRITE_TRAINING}, EXPAND_SPRITE_TRAINING_RESPONSE},
      {{CAST_SKILL_REQUEST, kAnyOperation}, BATTLE_RESPONSE},
      {{EQUIPT_MANAGEMENT_REQUEST, EQUIP_EQUIPMENT}, EQUIPT_EQUIP_RESPONSE},
      {{EQUIPT_MANAGEMENT_REQUEST, UNEQUIP_EQUIPMENT}, EQUIPT_UNEQUIP_RESPONSE},
      {{EQUIPT_MANAGEMENT_REQUEST, FORGE_EQUIPMENT}, EQUIPT_FORGE_RESPONSE},
      {{EQUIPT_MANAGEMENT_REQUEST, ENFORCE_EQUIPMENT}, EQUIPT_ENFORCE_RESPONSE},
      {{EQUIPT_MANAGEMENT_REQUEST, SELL_EQUIPMENT}, EQUIPT_SELL_RESPONSE},
      {{RECEIVE_QUEST_REWARD_REQUEST, kAnyOperation}, RECEIVE_QUEST_REWARD_RESPONSE},
      {{GUIDE_START_REQUEST, kAnyOperation}, GUIDE_START_RESPONSE},
      {{MAIL_REQUEST, SEND_MAIL}, MAIL_SEND_RESPONSE},
      {{MAIL_REQUEST, PICK_MAIL_ATTACHMENT}, MAIL_PICK_ATTACHMENT_RESPONSE},
      {{MAIL_REQUEST, DELETE_MAIL}, MAIL_DELETE_RESPONSE},
      {{MAIL_REQUEST, OPEN_MAIL}, MAIL_OPEN_RESPONSE},
      {{MAIL_REQUEST, GET_MAIL_LIST}, MAIL_GET_RESPONSE},
      {{MAIL_REQUEST, CLEAR_MAIL_BOX}, MAIL_BOX_CLEAR_RESPONSE},
      {{RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST, kAnyOperation}, RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE},
      {{CHAT_REQUEST, SEND_MESSAGE}, CHAT_SEND_RESPONSE},
      {{CHAT_REQUEST, MESSAGE_SWITCH}, CHAT_SWITCH_RESPONSE},
      {{FRIEND_REQUEST, FRIEND_FIGHT_SWITCH}, FRIEND_FIGHT_SWITCH_RESPONSE},
      {{FRIEND_REQUEST, FRIEND_ADD_SWITCH}, FRIEND_ADD_SWITCH_RESPONSE},
      {{FRIEND_REQUEST, SEARCH_PLAYER}, SEARCH_PLAYER_RESPONSE},
      {{FRIEND_REQUEST, ADD_FRIEND}, ADD_FRIEND_RESPONSE},
      {{FRIEND_REQUEST, FRIEND_LIST}, FRIEND_LIST_RESPONSE},
      {{FRIEND_REQUEST, FRIEND_APPLICATION_LIST}, FRIEND_APPLICATION_LIST_RESPONSE},
      {{FRIEND_REQUEST, HANDLE_FRIEND_APPLY}, HANDLE_FRIEND_APPLICATION_RESPONSE},
      {{FRIEND_REQUEST, DELETE_FRIEND}, DELETE_FRIEND_RESPONSE},
      {{ARENA_REQUEST, ARENA_INFO}, ARENA_INFO_RESPONSE},
      {{ARENA_REQUEST, REFRESH_RIVAL_LIST}, REFRESH_RIVAL_LIST_RESPONSE},
      {{ARENA_REQUEST, RECEIVE_DAILY_REWARD}, RECEIVE_DAILY_REWARD_RESPONSE},
      {{ARENA_REQUEST, RECEIVE_SEASON_REWARD}, RECEIVE_SEASON_REWARD_RESPONSE},
      {{RANKING_REQUEST, GET_ARENA_RANKINGS}, RANKINGS_ARENA_RESPONSE},
      {{RANKING_REQUEST, GET_LEVEL_RANKINGS}, RANKINGS_LEVEL_RESPONSE},
      {{RANKING_REQUEST, GET_FURTUNE_RANKINGS}, RANKINGS_FURTUNE_RESPONSE},
      {{RANKING_REQUEST, GET_KNOWLEDGE_RANKINGS}, RANKINGS_KNOWLEDGE_RESPONSE},
      {{RANKING_REQUEST, GET_ILLUSTRATION_RANKINGS}, RANKINGS_ILLUSTRATION_RESPONSE},
      {{CHALLENGE_RECORDS_REQUEST, kAnyOperation}, CHANLLENGE_RECORDS_RESPONSE},
      {{USERNAME_CHECK_REQUEST, kAnyOperation}, USERNAME_CHECK_RESPONSE},
      {{PLAYER_INFO_REQUEST, kAnyOperation}, PLAYER_INFO_RESPONSE},
      {{PAYMENT_REQUEST, kAnyOperation}, GENERATE_TRASACTION_CODE_RESPONSE},
      {{UPDATE_PROFILE_REQUEST, UPDATE_ACCOUNT}, UPDATE_AUTO_ACCOUNT_RESPONSE},
      {{UPDATE_PROFILE_REQUEST, UPDATE_NICKNAME}, UPDATE_NICKNAME_RESPONSE},
  };
  return table;
}

// A number outside the enum has no name to print, so the log shows the number itself.
std::string requestName(int requestType) {
  if (!PBClientRequestType_IsValid(requestType)) return "request " + std::to_string(requestType);
  return PBClientRequestType_Name(static_cast<PBClientRequestType>(requestType));
}

}  // namespace

// Tries the exact operation first, then the row for requests without operations, so a stray
// operation number on a battle request still gives the battle answer.
std::vector<int> CRequestLedger::answersOf(int requestType, int operation) {
  const auto& table = answerTable();
  auto it = table.find({requestType, operation});
  if (it == table.end()) it = table.find({requestType, kAnyOperation});
  if (it != table.end()) return {it->second};
  // An operation the table does not know: any answer of its request type completes it.
  std::vector<int> any;
  // A chat request with an unknown operation gets both the send and the switch answer. A type with
  // no row at all, such as leaving the game, gets an empty list, which enter takes to mean that no
  // answer is due.
  for (const auto& row : table)
    if (row.first.first == requestType) any.push_back(row.second);
  return any;
}

// This looks at the type alone. Whether an entry owed the answer shows in the ticket that complete
// returns, which is 0 when none did.
bool CRequestLedger::onlyWhenAsked(int payloadType) {
  return payloadType == GUIDE_START_RESPONSE || payloadType == EQUIPT_FORGE_RESPONSE;
}

CRequestLedger::Ticket CRequestLedger::enter(uint64_t connection, int requestType, int operation, bool held) {
  std::vector<int> answers = answersOf(requestType, operation);
  // An entry that nothing could complete by type would stay at the front and take the next plain
  // refusal meant for a later request.
  if (answers.empty()) return 0;
  // Numbering starts at 1 and only rises, so 0 stays free to mean no ticket and an old ticket does
  // not match a newer entry.
  const Ticket ticket = m_next++;
  m_entries.push_back({ticket, connection, requestType, operation, std::move(answers), held, true});
  return ticket;
}

// The pointer is into the queue, so use it before any entry is added or removed.
const CRequestLedger::Entry* CRequestLedger::find(Ticket ticket) const {
  for (const Entry& entry : m_entries)
    if (entry.ticket == ticket) return &entry;
  return nullptr;
}

// Clearing held is what lets complete match the entry. The place in the queue stays the one it got
// in enter, and an unknown ticket changes nothing.
void CRequestLedger::sentHeld(Ticket ticket, uint64_t connection) {
  for (Entry& entry : m_entries)
    if (entry.ticket == ticket) {
      entry.held = false;
      entry.connection = connection;
    }
}

// Removes the entry without telling the give-up callback; a ticket already gone is ignored.
void CRequestLedger::end(Ticket ticket) {
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [ticket](const Entry& entry) { return entry.ticket == ticket; }),
                  m_entries.end());
}

// With 7 owed there is room, with 8 there is none. Held and given-up entries count too, since
// their answers are still to come. enter does not check this itself, so a caller that wants the
// limit must ask first.
bool CRequestLedger::hasRoom(uint64_t connection) const {
  if (owedOn(connection) < MAX_OWED) return true;
  eng::log("CRequestLedger  %zu requests owed on the connection, a screen sends no more until answers come",
           owedOn(connection));
  return false;
}

// Suppose ticket 5 opened a mail and was given up, and ticket 7 opens another on the same
// connection. The first mail-open answer completes 5 with awaited false, and 7 stays owed for the
// next one. Skipping 5 because nobody waits would hand its answer to 7 and put every later match
// of that kind one off.
CRequestLedger::Answer CRequestLedger::complete(uint64_t connection, int payloadType, int code) {
  Answer answer;
  answer.payloadType = payloadType;
  answer.code = code;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    // A held request has not gone out, so no answer can be its own, even when its connection
    // number already matches.
    if (it->connection != connection || it->held) continue;
    const bool takes = payloadType == BAD_REQUEST_RESPONSE ||
                       std::find(it->answers.begin(), it->answers.end(), payloadType) != it->answers.end();
    if (!takes) continue;
    answer.ticket = it->ticket;
    answer.requestType = it->requestType;
    answer.operation = it->operation;
    answer.awaited = it->awaited;
    // The fields are copied out before this, as erasing destroys the entry. The loop must stop
    // here as well, because the iterator is no longer valid.
    m_entries.erase(it);
    break;
  }
  // When nothing matched, the payload type and code are still filled in and the ticket is 0.
  return answer;
}

void CRequestLedger::giveUp(Ticket ticket) {
  for (Entry& entry : m_entries) {
    // A second giveUp of the same ticket stops here, so the callback hears of an entry at most
    // once.
    if (entry.ticket != ticket || !entry.awaited) continue;
    entry.awaited = false;
    // The callback runs inside the loop over the entries, so it must not add or remove any. The
    // flag is cleared first, so awaited already says false if the callback asks.
    if (m_onGiveUp) m_onGiveUp({entry.requestType, entry.operation});
  }
}

// Stays true after giveUp and turns false once complete, end or the loss of the connection removes
// the entry.
bool CRequestLedger::owed(Ticket ticket) const { return ticket != 0 && find(ticket) != nullptr; }

// False for a ticket given up as well as for one no longer in the queue; owed tells the two apart.
bool CRequestLedger::awaited(Ticket ticket) const {
  const Entry* entry = ticket != 0 ? find(ticket) : nullptr;
  return entry && entry->awaited;
}

void CRequestLedger::logEnded(const Entry& entry, const char* why) const {
  eng::log("CRequestLedger  %s (ticket %llu) will not be answered: %s", requestName(entry.requestType).c_str(),
           static_cast<unsigned long long>(entry.ticket), why);
}

std::vector<CRequestLedger::Kind> CRequestLedger::connectionStarted(uint64_t connection) {
  std::vector<Kind> ended;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->held) {
      // A held entry moves to the new connection but stays held, so it cannot be matched until
      // sentHeld.
      it->connection = connection;
      ++it;
    } else if (it->connection != connection) {
      logEnded(*it, "its connection was replaced");
      // The kind is copied before the erase so that the caller can still work out what the lost
      // request may have changed.
      ended.push_back({it->requestType, it->operation});
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

std::vector<CRequestLedger::Kind> CRequestLedger::connectionEnded(uint64_t connection) {
  std::vector<Kind> ended;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // Held entries are passed over because they never went out on this connection;
    // connectionStarted can still move them to the next one.
    if (it->connection == connection && !it->held) {
      logEnded(*it, "its connection ended");
      ended.push_back({it->requestType, it->operation});
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

size_t CRequestLedger::owedOn(uint64_t connection) const {
  return owedOn(connection, [](int) { return true; });
}

// The test sees only the request type, and is called just for entries of this connection, held and
// given-up ones included.
size_t CRequestLedger::owedOn(uint64_t connection, const std::function<bool(int)>& test) const {
  size_t count = 0;
  for (const Entry& entry : m_entries)
    if (entry.connection == connection && test(entry.requestType)) ++count;
  return count;
}
