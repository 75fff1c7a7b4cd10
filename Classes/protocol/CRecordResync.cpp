#include "CRecordResync.h"

#include <string>

#include "CPbModel.h"
#include "CProtocolClient.h"
#include "ClientRecords.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

constexpr int kAny = -1;

// Requests whose answer changes more than the record, or nothing of it. Every other request of
// the game changes the record only; the login phase's requests come before there is one.
const struct {
  int requestType;
  int operation;  // kAny: every operation
  int lists;
} kChanges[] = {
    {MAIL_REQUEST, GET_MAIL_LIST, CRecordResync::NONE},
    {MAIL_REQUEST, OPEN_MAIL, CRecordResync::MAILS},
    {MAIL_REQUEST, kAny, CRecordResync::RECORD | CRecordResync::MAILS},
    {RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST, kAny, CRecordResync::RECORD | CRecordResync::MAILS},
    {FRIEND_REQUEST, SEARCH_PLAYER, CRecordResync::NONE},
    {FRIEND_REQUEST, FRIEND_LIST, CRecordResync::NONE},
    {FRIEND_REQUEST, FRIEND_APPLICATION_LIST, CRecordResync::NONE},
    {FRIEND_REQUEST, FRIEND_FIGHT_SWITCH, CRecordResync::RECORD},
    {FRIEND_REQUEST, FRIEND_ADD_SWITCH, CRecordResync::RECORD},
    {FRIEND_REQUEST, kAny, CRecordResync::RECORD | CRecordResync::FRIENDS},
    {ARENA_REQUEST, ARENA_INFO, CRecordResync::NONE},
    {ARENA_REQUEST, kAny, CRecordResync::RECORD | CRecordResync::ARENA},
    {BATTLE_REQUEST, kAny, CRecordResync::RECORD | CRecordResync::ARENA},
    {RANKING_REQUEST, kAny, CRecordResync::NONE},
    {CHALLENGE_RECORDS_REQUEST, kAny, CRecordResync::NONE},
    {PLAYER_INFO_REQUEST, kAny, CRecordResync::NONE},
    {USERNAME_CHECK_REQUEST, kAny, CRecordResync::NONE},
    {NICKNAME_CHECK_REQUEST, kAny, CRecordResync::NONE},
    {DUMMY_REQUEST, kAny, CRecordResync::NONE},
    {UPDATE_REQUEST, kAny, CRecordResync::NONE},
    {REGIST_REQUEST, kAny, CRecordResync::NONE},
    {LOGIN_REQUEST, kAny, CRecordResync::NONE},
    {SERVER_LIST_REQUEST, kAny, CRecordResync::NONE},
    {ENTER_GAME_REQUEST, kAny, CRecordResync::NONE},  // its answer is the whole record
    {QUIT_GAME_REQUEST, kAny, CRecordResync::NONE},
};

// Sends the re-ask of one kind unless one is owed already; the ticket kept.
template <typename Ask>
void askOnce(CProtocolClient& client, CRequestLedger::Ticket& kept, Ask ask) {
  if (kept != 0 && client.ledger().owed(kept)) return;
  kept = ask();
}

}  // namespace

CRecordResync::CRecordResync() = default;

CRecordResync::~CRecordResync() {
  if (!m_pTimerTarget) return;
  if (eng::Director* director = eng::Director::existing()) director->scheduler()->unscheduleAllForTarget(m_pTimerTarget);
  m_pTimerTarget->release();
}

void CRecordResync::replaceAfterContinuations(const PBPlayerInfo& record) {
  m_pRecord = std::make_unique<PBPlayerInfo>(record);
  eng::Director* director = eng::Director::existing();
  if (!director) return replaceNow();
  if (!m_pTimerTarget) m_pTimerTarget = new eng::Ref();
  // One entry at a time: a second record before it fires is the one it applies.
  director->scheduler()->scheduleOnce(
      eng::TimerHandler::lambda("CRecordResync::replaceNow", [this](float) { replaceNow(); }), m_pTimerTarget, 0, false);
}

void CRecordResync::replaceNow() {
  if (!m_pRecord) return;
  const std::unique_ptr<PBPlayerInfo> record = std::move(m_pRecord);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // A record of another player (a new login meanwhile) is none of this one's.
  if (!player || player->playerId != record->playerid()) return;
  eng::log("CRecordResync::replaceNow  the record asked again replaces the client's");
  recordCame();
  parsePlayerInfo(record.get());
}

void CRecordResync::recordCame() { m_givenUp.clear(); }

int CRecordResync::changedBy(int requestType, int operation) {
  for (const auto& row : kChanges)
    if (row.requestType == requestType && (row.operation == kAny || row.operation == operation)) return row.lists;
  return RECORD;
}

void CRecordResync::givenUp(const CRequestLedger::Kind& kind) {
  if (changedBy(kind.requestType, kind.operation) != NONE) ++m_givenUp[{kind.requestType, kind.operation}];
}

void CRecordResync::connectionLost(const std::vector<CRequestLedger::Kind>& ended) {
  // The server may have carried them out: the record comes whole with the re-entry, the lists not.
  for (const CRequestLedger::Kind& kind : ended)
    m_lostLists |= changedBy(kind.requestType, kind.operation) & (MAILS | FRIENDS | ARENA);
}

void CRecordResync::afterAnswer(CProtocolClient& client, const CRequestLedger::Answer& answer) {
  if (answer.ticket == 0) return;
  if (answer.requestType == ENTER_GAME_REQUEST) {
    if (answer.code != OK) return;
    recordCame();
    const int lists = m_lostLists;
    m_lostLists = NONE;
    return askAgain(client, lists, "requests lost with a connection");
  }
  // The plain refusal completes the oldest entry owed whatever it asked: it may be the answer of a
  // later request of the kind rather than the given-up one's own.
  const bool plain = answer.payloadType == BAD_REQUEST_RESPONSE;
  const std::pair<int, int> kind{answer.requestType, answer.operation};
  const auto kin = m_givenUp.find(kind);
  if (kin != m_givenUp.end() && (answer.awaited || plain) && (plain || answer.code != OK)) {
    // The one given up took what this one asked for: the client's record no longer counts it.
    m_givenUp.erase(kin);
    return askAgain(client, RECORD | changedBy(answer.requestType, answer.operation),
                    ("a refusal of " + PBClientRequestType_Name(static_cast<PBClientRequestType>(answer.requestType)) +
                     " after one given up")
                        .c_str());
  }
  if (!answer.awaited) afterUnawaited(client, answer);
}

void CRecordResync::afterUnawaited(CProtocolClient& client, const CRequestLedger::Answer& answer) {
  // The request given up is answered: what it did is known now.
  const auto kin = m_givenUp.find({answer.requestType, answer.operation});
  if (kin != m_givenUp.end() && --kin->second <= 0) m_givenUp.erase(kin);
  // A refusal says the server did nothing; what the client holds is still the server's.
  const int lists = answer.code == OK ? changedBy(answer.requestType, answer.operation) : NONE;
  if (lists == NONE) return;
  askAgain(client, lists,
           PBClientRequestType_Name(static_cast<PBClientRequestType>(answer.requestType)).c_str());
}

void CRecordResync::askAgain(CProtocolClient& client, int lists, const char* why) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || lists == NONE) return;
  eng::log("CRecordResync::askAgain  after %s:%s%s%s%s asked again", why, lists & RECORD ? " the record" : "",
           lists & MAILS ? " the mails" : "",
           lists & FRIENDS ? " the friends" : "", lists & ARENA ? " the arena's" : "");
  if (lists & RECORD) askOnce(client, m_record, [&] { return client.playerManage(false, player->playerId, 0); });
  if (lists & MAILS) askOnce(client, m_mails, [&] { return client.getEmailList(); });
  if (lists & FRIENDS)
    askOnce(client, m_friends, [&] { return client.friendOpt(FRIEND_LIST, false, "", 0, IGNORE, 0); });
  if (lists & ARENA) askOnce(client, m_arena, [&] { return client.arenaOpt(ARENA_INFO); });
}
