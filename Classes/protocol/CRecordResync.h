#pragma once
// Brings the client's record back to the server's after an answer that no screen waited for: the
// request's spinner timed out, or its screen closed. The server carried the request out, and the
// screen that would have changed the record after it is gone, so the client asks again for its
// whole record (and for the list the request changed where the record does not hold it: the
// mails, the friends, the arena's) and replaces what it holds with the answer, the way a
// reconnect's re-entry does. One re-ask of each kind is out at a time. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "CRequestLedger.h"

class CProtocolClient;
namespace eng {
class Ref;
}
namespace com::brisvale::vesko::zav::protocol {
class PBPlayerInfo;
}

class CRecordResync {
public:
  typedef CRequestLedger::Ticket Ticket;

  // What the given-up request may have changed, by its type and operation.
  enum Lists { NONE = 0, RECORD = 1, MAILS = 2, FRIENDS = 4, ARENA = 8 };
  static int changedBy(int requestType, int operation);

  // An answer completed an entry (dispatched already). One that no screen waits for any more:
  // what it changed is asked again (a refusal asks nothing). One a screen waited for: a refusal of
  // a request of the kind of one given up since the record last came says the one given up was
  // carried out (a capture or a gift taken, a friend gone, a skill learnt), so the record and its
  // lists are asked again. The re-entry of a new connection brings the record whole; the lists
  // that the requests lost with the old connection changed are asked again.
  void afterAnswer(CProtocolClient& client, const CRequestLedger::Answer& answer);
  // An answer completed an entry that no screen waits for any more (a refusal asks nothing).
  void afterUnawaited(CProtocolClient& client, const CRequestLedger::Answer& answer);
  // A screen gave up waiting for a request of the kind.
  void givenUp(const CRequestLedger::Kind& kind);
  // Requests that ended with their connection, unanswered.
  void connectionLost(const std::vector<CRequestLedger::Kind>& ended);
  // The same for an answer or notice that says too little for the client to follow.
  void askAgain(CProtocolClient& client, int lists, const char* why);

  CRecordResync();
  ~CRecordResync();
  CRecordResync(const CRecordResync&) = delete;
  CRecordResync& operator=(const CRecordResync&) = delete;

  // Whether the answer being dispatched is the record asked again (it replaces the record whole).
  bool answersRecord(Ticket ticket) const { return ticket != 0 && ticket == m_record; }
  // The record asked again came. Screens apply their answers in a continuation a frame after the
  // dispatch, so the record replaces the client's once the continuations of the answers dispatched
  // before it have run (the scheduler fires in the order entries were made): an answer the record
  // holds already is never counted on top of it.
  void replaceAfterContinuations(const com::brisvale::vesko::zav::protocol::PBPlayerInfo& record);
  // Whether the client's record may be behind the server's: a record asked again and not come, or
  // come and waiting for the continuations before it.
  bool behind(const CRequestLedger& ledger) const { return m_pRecord || (m_record != 0 && ledger.owed(m_record)); }

private:
  void replaceNow();
  // The record came whole: what was given up before it is in it.
  void recordCame();

  std::unique_ptr<com::brisvale::vesko::zav::protocol::PBPlayerInfo> m_pRecord;  // came, not applied yet
  eng::Ref* m_pTimerTarget = nullptr;  // what the scheduler keys the replacement under
  Ticket m_record = 0;
  Ticket m_mails = 0;
  Ticket m_friends = 0;
  Ticket m_arena = 0;
  // The kinds given up since the record last came, by (request type, operation), with how many
  // of each are still unanswered or unknown.
  std::map<std::pair<int, int>, int> m_givenUp;
  int m_lostLists = NONE;  // lists the requests lost with a connection changed
};
