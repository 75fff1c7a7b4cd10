// Gifts: the egg draw offered on entering the game and its prizes, the new player's gift bag,
// coupon codes, and the handbook entries a new creature brings. Which prizes an egg draw gives is
// the stand-in's own rule (README): the data file's prizes, one to three of them picked from the
// account's seeded stream when the draw is offered (three, or every prize when there are fewer).
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kNewbieGiftBag = 194;
constexpr int kEggsShown = 8;
constexpr int kMaxPicks = 3;
constexpr unsigned kMaxHandbookId = 1000;  // beyond every id of the handbook table
enum { KIND_CREATURE = 2, KIND_RARE_CREATURE = 4 };

// Gives the prizes the draw picked: items that fit into the bag (one each), coins and ingots.
void creditPrizes(CRequest& r, const pb::PBEggLuckyDraw& draw) {
  pb::PBPlayerInfo* player = r.player();
  for (int pick : draw.pickedegg()) {
    if (pick < 0 || pick >= draw.eggprizes_size()) continue;
    const pb::PBLuckyDrawPrize& prize = draw.eggprizes(pick);
    if (prize.has_itemid()) {
      (void)r.rules().addItems(player, prize.itemid(), 1);  // a full bag keeps it out, as the client does
    } else if (prize.has_gold()) {
      CGameRules::addGold(player, prize.gold());
    } else if (prize.has_ingots()) {
      CGameRules::addIngots(player, prize.ingots());
    }
  }
}

void receiveEggLucky(CRequest& r) {
  PBGameRecord* game = r.game();
  if (!game->has_pendingluckydraw()) return r.reply(pb::RECEIVE_EGG_LUCKY_RESPONSE, pb::BAD_REQUEST_STATE);
  creditPrizes(r, game->pendingluckydraw());
  game->clear_pendingluckydraw();
  r.reply(pb::RECEIVE_EGG_LUCKY_RESPONSE, pb::OK);
}

}  // namespace

pb::PBEggLuckyDraw drawEggs(CRequest& r) {
  pb::PBEggLuckyDraw draw = r.server().data.m_roleLuckyDraw;
  draw.clear_pickedegg();
  const int shown = std::min(draw.eggprizes_size(), kEggsShown);
  if (shown == 0) return draw;
  CSeededRandom random = r.random();
  const int picks = std::min(kMaxPicks, shown);  // the eggs a player taps: as many as the result shows
  std::vector<int> left;
  for (int i = 0; i < shown; ++i) left.push_back(i);
  for (int t = 0; t < picks; ++t) {
    const size_t at = random.below(static_cast<uint32_t>(left.size()));
    draw.add_pickedegg(left[at]);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return draw;
}

void receiveNewbieGiftBag(CRequest& r, const pb::PBItemManagementRequest&) {
  pb::PBPlayerInfo* player = r.player();
  if (player->newbiegiftbagreceived()) return r.reply(pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED);
  const pb::PBResponseCode code = r.rules().addItems(player, kNewbieGiftBag, 1);
  if (code != pb::OK) return r.reply(pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, code);
  player->set_newbiegiftbagreceived(true);
  // A new player's welcome: an egg draw on the next entering of the game.
  *r.game()->mutable_pendingluckydraw() = drawEggs(r);
  pb::PBReceiveNewbieGiftBagResponse answer;
  answer.set_itemid(kNewbieGiftBag);
  r.reply(pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::OK, &answer);
}

void receiveCouponGiftBag(CRequest& r, const pb::PBItemManagementRequest& request) {
  const auto& coupons = r.server().data.m_mapCoupons;
  auto coupon = request.has_coupon() ? coupons.find(request.coupon()) : coupons.end();
  if (coupon == coupons.end()) return r.reply(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_BAD_COUPON);
  PBGameRecord* game = r.game();
  const auto& used = game->redeemedcoupons();
  if (std::find(used.begin(), used.end(), coupon->first) != used.end())
    return r.reply(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED);
  const _NewPlayerGiftCfg* bag = r.rules().tables().getNewPlayerGiftCfg(static_cast<unsigned>(coupon->second));
  if (!bag) return r.reply(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::SERVER_ERROR);
  const pb::PBResponseCode code = r.rules().addItems(r.player(), coupon->second, 1);
  if (code != pb::OK) return r.reply(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, code);
  game->add_redeemedcoupons(coupon->first);
  pb::PBReceiveCouponGiftBagResponse answer;
  answer.set_giftbagname(bag->name);
  r.reply(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::OK, &answer);
}

void collectCreatureEntry(CRequest& r, int species) {
  pb::PBPlayerInfo* player = r.player();
  const CConfig& tables = r.rules().tables();
  pb::PBIllustrationNotification notification;
  for (unsigned id = 1; id <= kMaxHandbookId; ++id) {
    const _IllustrationCfg* entry = tables.getIllustrationCfg(id);
    if (!entry || entry->targetId != species ||
        (entry->illustrationType != KIND_CREATURE && entry->illustrationType != KIND_RARE_CREATURE))
      continue;
    const auto& held = player->illustrations();
    if (std::find(held.begin(), held.end(), static_cast<int>(id)) != held.end()) continue;
    player->add_illustrations(static_cast<int>(id));
    notification.add_illustrations(static_cast<int>(id));
  }
  if (notification.illustrations_size() > 0)
    r.pushTo(r.game()->userid(), makePacket(pb::ILLUSTRATION_NOTIFICATION, pb::OK, &notification));
}

void addGiftHandlers(CHandlerRegistry& registry) {
  registry.add(pb::RECEIVE_EGG_LUCKY_REQUEST, pb::RECEIVE_EGG_LUCKY_RESPONSE, CHandlerRegistry::GAME, &receiveEggLucky);
}

}  // namespace standin
