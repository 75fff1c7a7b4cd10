#pragma once
// Brings the client's record back to the server's after an answer that no screen waited for: the
// request's spinner timed out, or its screen closed. The server carried the request out, and the
// screen that would have changed the record after it is gone, so the client asks again for its
// whole record (and for the list the request changed where the record does not hold it: the
// mails, the friends, the arena's) and replaces what it holds with the answer, the way a
// reconnect's re-entry does. One re-ask of each kind is out at a time. Main thread only.
#include <cstdint>

#include "CRequestLedger.h"

class CProtocolClient;

class CRecordResync {
public:
  typedef CRequestLedger::Ticket Ticket;

  // What the given-up request may have changed, by its type and operation.
  enum Lists { NONE = 0, RECORD = 1, MAILS = 2, FRIENDS = 4, ARENA = 8 };
  static int changedBy(int requestType, int operation);

  // An answer completed an entry that no screen waits for any more (a refusal asks nothing).
  void afterUnawaited(CProtocolClient& client, const CRequestLedger::Answer& answer);
  // The same for an answer or notice that says too little for the client to follow.
  void askAgain(CProtocolClient& client, int lists, const char* why);

  // Whether the answer being dispatched is the record asked again (it replaces the record whole).
  bool answersRecord(Ticket ticket) const { return ticket != 0 && ticket == m_record; }
  // Whether the client's record may be behind the server's: a record asked again and not come.
  bool behind(const CRequestLedger& ledger) const { return m_record != 0 && ledger.owed(m_record); }

private:
  Ticket m_record = 0;
  Ticket m_mails = 0;
  Ticket m_friends = 0;
  Ticket m_arena = 0;
};
