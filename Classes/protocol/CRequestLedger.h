#pragma once
// The requests the client has sent and whose answers have not come, oldest first, one ledger for
// every connection. The server answers the requests of one connection in the order they were
// sent, so an answer completes the oldest entry of its connection that it can complete: an answer
// of the request's own types, or the plain refusal, which completes the oldest entry whatever it
// asked. An answer that completes none was not asked for (a guide start or a forged piece that no
// request owes changes nothing; other kinds come unasked and are dispatched as they are).
//
// Each entry has a ticket. The screen that sent it keeps the ticket, and a reply it hears is its
// own only when the reply carries that ticket. A screen that stops waiting (its spinner timed out,
// or it closed) gives the ticket up: the entry stays owed, so that its late answer is known as its
// own; that answer reaches no screen, and no newer request takes it. A connection that ends takes
// its entries with it (their answers will not come). Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class CRequestLedger {
public:
  typedef uint64_t Ticket;  // 0: no request went out
  // Requests owed on one connection that a screen may add to; beyond it a screen sends nothing
  // more until answers come.
  static constexpr size_t MAX_OWED = 8;

  struct Answer {
    Ticket ticket = 0;      // the entry completed; 0 when the answer completed none
    int requestType = -1;   // what that entry asked
    int operation = -1;
    int payloadType = -1;
    int code = 0;
    bool awaited = false;   // a screen still waits for it
  };

  // The answer types of a request (its operation: -1 when the request has none); empty for a
  // request that is never answered.
  static std::vector<int> answersOf(int requestType, int operation);
  // Answers that add to the player's lists: acted on only when an entry owes them.
  static bool onlyWhenAsked(int payloadType);

  // A request went out on the connection, or waits for it while it is being opened (held). Its
  // ticket, or 0 when the request is never answered (nothing is entered).
  Ticket enter(uint64_t connection, int requestType, int operation, bool held = false);
  // A held request left for the connection (sent) or never will (ended).
  void sentHeld(Ticket ticket, uint64_t connection);
  void end(Ticket ticket);
  // Whether the connection takes one more request from a screen (fewer than MAX_OWED owed).
  bool hasRoom(uint64_t connection) const;

  // An answer came on the connection: the entry it completes is taken out and returned.
  Answer complete(uint64_t connection, int payloadType, int code);
  // The answer being dispatched now, for the observer's update() to read; a blank one (ticket 0)
  // outside a dispatch and for an answer that completed no entry.
  const Answer& answering() const { return m_answering; }
  void setAnswering(const Answer& answer) { m_answering = answer; }

  // What an entry asked: its request type and operation.
  struct Kind {
    int requestType;
    int operation;
  };
  // No screen waits for the entry any more; its answer will reach none. Unknown tickets are ignored.
  void giveUp(Ticket ticket);
  // Told of each entry a screen gives up (it was still waited for).
  void setOnGiveUp(std::function<void(const Kind& kind)> onGiveUp) { m_onGiveUp = std::move(onGiveUp); }
  bool owed(Ticket ticket) const;
  bool awaited(Ticket ticket) const;

  // A connection was started: every entry of another connection ends, but for the held ones,
  // which wait for this one. A connection ended: its entries that went out end. What the entries
  // that ended asked (the server may have carried them out).
  std::vector<Kind> connectionStarted(uint64_t connection);
  std::vector<Kind> connectionEnded(uint64_t connection);

  // Entries owed on the connection, and those of them whose request type passes the test.
  size_t owedOn(uint64_t connection) const;
  size_t owedOn(uint64_t connection, const std::function<bool(int requestType)>& test) const;
  size_t size() const { return m_entries.size(); }

private:
  struct Entry {
    Ticket ticket;
    uint64_t connection;
    int requestType;
    int operation;
    std::vector<int> answers;
    bool held;
    bool awaited;
  };
  const Entry* find(Ticket ticket) const;
  void logEnded(const Entry& entry, const char* why) const;

  std::deque<Entry> m_entries;
  Ticket m_next = 1;
  Answer m_answering;
  std::function<void(const Kind& kind)> m_onGiveUp;
};
