#pragma once
// The requests a screen waits for, each under the ticket the connection's ledger gave it, with
// what its answer changes. A reply is the screen's own only when it carries one of these tickets
// (CReplyInbox::Reply::ticket): an answer to another screen's request, or to one this screen
// gave up, is never taken for a newer one.
//
//   if (!CRequestTickets<Sale>::roomFor("CStorageLayer")) return;
//   m_sales.keep(client->propManage(pb::SELL_ITEM, id, count, 0), {id, count, price});
//   ...
//   if (auto sale = m_sales.take(reply.ticket)) applySale(*sale, reply.code);
//
// The spinner's time-out gives every kept request up (CSpinnerDialog::givesUp): the ledger owes
// it on and its late answer reaches no screen, so the buttons can ask again at once. A screen
// that closes gives up what it still waits for the same way. A connection that ends answers none
// of its requests: onConnectionEvent forgets them.
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "CProtocolClient.h"
#include "IObserver.h"

template <typename Pending>
class CRequestTickets {
public:
  typedef CRequestLedger::Ticket Ticket;

  CRequestTickets() = default;
  CRequestTickets(const CRequestTickets&) = delete;
  CRequestTickets& operator=(const CRequestTickets&) = delete;
  ~CRequestTickets() { giveUp(); }

  // Whether the connection takes one more request (the ledger's bound), logged under owner.
  static bool roomFor(const char* owner) {
    if (CProtocolClient::sharedProtocolClient()->hasRoom()) return true;
    eng::log("%s  too many requests unanswered, not sending another", owner);
    return false;
  }
  // Keeps the request just sent; false (nothing kept) when none went out (ticket 0).
  bool keep(Ticket ticket, const Pending& pending = Pending()) {
    if (ticket == 0) return false;
    m_held.push_back({ticket, pending});
    return true;
  }
  // The request the reply with this ticket answers, taken out; none when it is not one kept here.
  std::optional<Pending> take(Ticket ticket) {
    for (auto it = m_held.begin(); it != m_held.end(); ++it)
      if (it->first == ticket) {
        std::optional<Pending> taken(std::move(it->second));
        m_held.erase(it);
        return taken;
      }
    return std::nullopt;
  }
  // The request kept under the ticket, left in place; null when none.
  Pending* find(Ticket ticket) {
    for (auto& held : m_held)
      if (held.first == ticket) return &held.second;
    return nullptr;
  }
  bool holds(Ticket ticket) const {
    for (const auto& held : m_held)
      if (held.first == ticket) return true;
    return false;
  }
  // The row of `answers` (rows with payloadType and ask) that a reply of `payloadType` completes
  // for the request kept under the ticket, or null; *refusal: it is the plain refusal, which
  // completes the request whatever it asked.
  template <typename Row, size_t N>
  static const Row* rowFor(const Row (&answers)[N], const Pending& pending, int payloadType, int refusalType,
                           bool* refusal) {
    *refusal = payloadType == refusalType;
    for (const Row& row : answers)
      if (row.payloadType == payloadType && row.ask == pending.ask) return &row;
    return nullptr;
  }

  // What a reply completes of the request kept under its ticket: that request, taken out, and its
  // row of `answers` (null: the plain refusal, which completes it whatever it asked).
  template <typename Row>
  struct Completed {
    Pending pending;
    const Row* row;
  };
  // None, logged under the owner, when the reply answers no request kept here.
  template <typename Row, size_t N>
  std::optional<Completed<Row>> complete(const Row (&answers)[N], Ticket ticket, int payloadType, int code,
                                         int refusalType, const char* owner) {
    const Pending* asked = find(ticket);
    bool refusal = false;
    const Row* row = asked ? rowFor(answers, *asked, payloadType, refusalType, &refusal) : nullptr;
    if (!row && !refusal) {
      eng::log("%s  reply %d (code %d) answers no request", owner, payloadType, code);
      return std::nullopt;
    }
    return Completed<Row>{*take(ticket), row};
  }

  // The spinner's time-out, or the screen gone: every request kept is given up.
  void giveUp() {
    if (CRequestLedger* ledger = CProtocolClient::existingLedger())
      for (const auto& held : m_held) ledger->giveUp(held.first);
    m_held.clear();
  }
  // The time-out of one of several spinners that share the list: the requests meeting the test
  // are given up, the others still waited for.
  template <typename Test>
  void giveUpWhere(Test test) {
    CRequestLedger* ledger = CProtocolClient::existingLedger();
    for (auto it = m_held.begin(); it != m_held.end();) {
      if (!test(it->second)) {
        ++it;
        continue;
      }
      if (ledger) ledger->giveUp(it->first);
      it = m_held.erase(it);
    }
  }
  // A connection event: the requests its ledger no longer owes are forgotten (never answered).
  void onConnectionEvent(int code) {
    if (code != NOTIFY_CONNECTED && code != NOTIFY_CONNECT_TIMEOUT && code != NOTIFY_DISCONNECTED) return;
    CRequestLedger* ledger = CProtocolClient::existingLedger();
    for (auto it = m_held.begin(); it != m_held.end();)
      it = ledger && ledger->owed(it->first) ? it + 1 : m_held.erase(it);
  }

  size_t size() const { return m_held.size(); }
  bool empty() const { return m_held.empty(); }
  // The request sent last, or null.
  const Pending* newest() const { return m_held.empty() ? nullptr : &m_held.back().second; }
  template <typename Change>
  void each(Change change) {
    for (auto& held : m_held) change(held.second);
  }
  template <typename Test>
  bool any(Test test) const {
    for (const auto& held : m_held)
      if (test(held.second)) return true;
    return false;
  }

private:
  std::deque<std::pair<Ticket, Pending>> m_held;
};

// For a screen whose requests carry nothing to remember.
struct CNoContext {};
