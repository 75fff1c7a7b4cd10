// The quick battle: a battle's replay ended at once costs one of the player's free quick battles,
// else a quick-battle scroll of the bag, else the scroll's shop price. The request has no body and
// no answer type of its own: the answer is a bodiless BAD_REQUEST_RESPONSE whose code says
// whether it was paid (OK) or refused.
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kScroll = 34;
constexpr int kPriceIngots = 1;

pb::PBResponseCode pay(CRequest& r) {
  pb::PBPlayerInfo* player = r.player();
  if (player->remainfreequickbattlecount() >= 1) {
    player->set_remainfreequickbattlecount(player->remainfreequickbattlecount() - 1);
    return pb::OK;
  }
  if (r.rules().heldCount(*player, kScroll) >= 1) return r.rules().takeItems(player, kScroll, 1);
  const _GoodsShelvesCfg* row = r.rules().tables().getGoodsShelvesCfg(kScroll);
  if (!row) return pb::BAD_REQUEST;
  return row->priceType == kPriceIngots ? CGameRules::spendIngots(player, row->ingotPrice)
                                        : CGameRules::spendGold(player, row->moneyPrice);
}

void quickBattle(CRequest& r) { r.reply(pb::BAD_REQUEST_RESPONSE, pay(r)); }

}  // namespace

void addQuickBattleHandlers(CHandlerRegistry& registry) {
  registry.add(pb::QUICK_BATTLE_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &quickBattle);
}

}  // namespace standin
