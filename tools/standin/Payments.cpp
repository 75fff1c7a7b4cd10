/*
 * Turns the query of a paid order into a credit on the account's game. The query is decoded into
 * fields, the account leads to the stored game and the product to its offer, and an order number
 * already in the game ends the matter without a second credit. The change is made on a copy that
 * carries both the credit and the order number, and that copy is saved as one.
 */
#include "Payments.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "CGameRules.h"
#include "eng/Log.h"

namespace standin {
namespace {

constexpr size_t kMaxQuery = 1024;
constexpr int kOrdersKept = 1000;  // CGameStore::MAX_LIST
enum { CURRENCY_INGOTS = 0, CURRENCY_COINS = 1 };

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%E4%B8%80+x" -> the bytes; false for a broken escape.
bool urlDecode(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '+') {
      *out += ' ';
    } else if (in[i] != '%') {
      *out += in[i];
    } else {
      // Both digits must lie inside the text: "%41" passes with 2 < 3, while "%4" at the end is a
      // broken escape.
      const int high = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
      const int low = high >= 0 ? hexValue(in[i + 2]) : -1;
      if (low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return true;
}

// name=value pairs of a query; false when one does not decode.
bool parseQuery(const std::string& query, std::map<std::string, std::string>* fields) {
  size_t at = 0;
  // With at equal to the size one last empty pair is read and skipped, so an empty query or a
  // trailing "&" is accepted. A name given twice keeps its last value.
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!pair.empty() && (eq == std::string::npos || !urlDecode(pair.substr(0, eq), &name) ||
                          !urlDecode(pair.substr(eq + 1), &value)))
      return false;
    if (!pair.empty()) (*fields)[name] = value;
    at = end + 1;
  }
  return true;
}

const _RechargeCfg* offerNamed(const CConfig& tables, const std::string& product) {
  for (int i = 0; i < tables.getRechargeCfgCount(); ++i)
    if (const _RechargeCfg* row = tables.getRechargeCfg(i); row && row->goodsName == product) return row;
  return nullptr;
}

bool parseOrder(const std::string& text, int* order) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // A number too large for long comes back from strtol as its limit, which the upper bound refuses
  // as well.
  if (text.empty() || *end != '\0' || value <= 0 || value > 999999999) return false;
  *order = static_cast<int>(value);
  return true;
}

}  // namespace

_PaymentAnswer confirmPayment(_Server& server, const std::string& query) {
  std::map<std::string, std::string> fields;
  int order = 0;
  // A field that is absent reads as an empty string, which parseOrder refuses.
  if (query.size() > kMaxQuery || !parseQuery(query, &fields) || !parseOrder(fields["order"], &order))
    return {400, "a paid order needs account, order and product"};
  const _Account* account = server.accounts.findByUsername(fields["account"]);
  const PBGameRecord* stored = account ? server.games.find(account->userId) : nullptr;
  if (!stored) return {404, "no game for that account"};
  const _RechargeCfg* offer = offerNamed(server.rules.tables(), fields["product"]);
  if (!offer || (offer->currency != CURRENCY_INGOTS && offer->currency != CURRENCY_COINS))
    return {404, "no offer of that product"};
  // A repeated notice is answered with 200 like the first one, but adds nothing.
  for (int paid : stored->paidorders())
    if (paid == order) return {200, "already credited"};
  // Work on a copy: if the save fails, the stored game has neither the credit nor the order
  // number, and the same order can be sent again.
  PBGameRecord game = *stored;
  if (offer->currency == CURRENCY_INGOTS)
    CGameRules::addIngots(game.mutable_player(), offer->amount);
  else
    CGameRules::addGold(game.mutable_player(), offer->amount);
  game.add_paidorders(order);
  // New numbers are added at the end, so the first is the oldest.
  if (game.paidorders_size() > kOrdersKept) game.mutable_paidorders()->erase(game.mutable_paidorders()->begin());
  if (!server.games.save({&game})) return {500, "the game could not be kept"};
  eng::log("standin: payment: order %d credits %d %s to user %lld", order, offer->amount,
           offer->currency == CURRENCY_INGOTS ? "ingots" : "coins", static_cast<long long>(account->userId));
  return {200, "credited"};
}

}  // namespace standin
