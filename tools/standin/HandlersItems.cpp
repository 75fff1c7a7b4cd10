// The bag and the shop: buying goods, using and selling items, opening gift bags, widening the
// bag, and putting equipment on, taking it off and selling it. Prices, stack sizes, gift
// contents and level needs come from the shipped tables; what a used item gives is the stand-in's
// own rule (README).
#include <algorithm>
#include <cstdlib>

#include "Handlers.h"

namespace standin {
namespace {

// A shelf row with this price type is paid in ingots at its ingotPrice; every other value is paid
// in gold at its moneyPrice.
constexpr int kPriceIngots = 1;
// Goods types that buy treats specially: an egg becomes a creature instead of a bag item, and a
// gift box is handed over one at a time.
constexpr int kShelfCreatures = 3;
constexpr int kShelfGiftBoxes = 4;

// ---- buying ----

// The creature an egg of the creature shelf hatches: the species named by its picture
// ("pet_<species>_s").
int speciesOfEgg(const _GoodsShelvesCfg& row) { return std::atoi(row.icon.c_str() + (row.icon.rfind("pet_", 0) == 0 ? 4 : 0)); }

pb::PBResponseCode hatch(CRequest& r, const _GoodsShelvesCfg& row) {
  // The number is read up to the first non-digit: "pet_12_s" loses its first four characters, and
  // "12_s" gives 12. A picture without a number gives 0, which the next check refuses along with
  // species missing from the creature table.
  const int species = speciesOfEgg(row);
  if (species <= 0 || !r.rules().tables().getPetDataCfg(static_cast<unsigned>(species))) return pb::BAD_PARAMETER;
  const pb::PBResponseCode code = CGameRules::addResting(r.player(), species, 1);
  // The handbook entry follows only when the creature found a place among the resting ones.
  if (code == pb::OK) collectCreatureEntry(r, species);
  return code;
}

void buy(CRequest& r, const pb::PBItemManagementRequest& request) {
  // The requested id serves twice: it finds the shelf row here and names the item put into the bag
  // below.
  const _GoodsShelvesCfg* row = r.rules().tables().getGoodsShelvesCfg(static_cast<unsigned>(request.itemid()));
  if (!row) return r.reply(pb::COMMODITY_BUY_RESPONSE, pb::BAD_PARAMETER);
  pb::PBPlayerInfo* player = r.player();
  // Payment comes first, and its code decides whether anything is handed over. The code of the
  // last step tried is what the player is answered.
  pb::PBResponseCode code = row->priceType == kPriceIngots ? CGameRules::spendIngots(player, row->ingotPrice)
                                                           : CGameRules::spendGold(player, row->moneyPrice);
  if (code == pb::OK) {
    // For a gift box the pack count tells how much is inside, which useOne hands out on opening,
    // so buying gives one box. Other goods come by the pack: a count of 5 gives five, and a count
    // of 0 still gives one.
    if (row->goodsType == kShelfCreatures)
      code = hatch(r, *row);
    else
      code = r.rules().addItems(player, request.itemid(), row->goodsType == kShelfGiftBoxes ? 1 : std::max(1, row->packCount));
  }
  r.reply(pb::COMMODITY_BUY_RESPONSE, code);
}

// ---- using goods ----

struct Potion {
  int itemId;
  // The getter and setter are member pointers, so one loop in useOne serves all five bonuses.
  int (pb::PBPlayerInfo::*get)() const;
  void (pb::PBPlayerInfo::*set)(int32_t);
  int limit;  // refused while the bonus is above it
  int step;
  pb::PBCommodityEffect effect;
};
// Limit and step together set the highest bonus. Item 17 adds 5 while the bonus is at most 49:
// from 45 it reaches 50, and at 50 it is refused. Likewise item 21 goes from 18 to 20 and stops
// there.
const Potion kPotions[] = {
    {17, &pb::PBPlayerInfo::hpplus, &pb::PBPlayerInfo::set_hpplus, 49, 5, pb::HP_PLUS},
    {18, &pb::PBPlayerInfo::mpplus, &pb::PBPlayerInfo::set_mpplus, 49, 5, pb::MP_PLUS},
    {19, &pb::PBPlayerInfo::agplus, &pb::PBPlayerInfo::set_agplus, 9, 1, pb::AG_PLUS},
    {20, &pb::PBPlayerInfo::defplus, &pb::PBPlayerInfo::set_defplus, 29, 3, pb::DEF_PLUS},
    {21, &pb::PBPlayerInfo::atkplus, &pb::PBPlayerInfo::set_atkplus, 19, 2, pb::ATK_PLUS},
};
// Money bags and the coins each gives; experience potions and the experience each gives.
const std::pair<int, int> kMoneyBags[] = {{14, 500}, {15, 2000}, {16, 5000}};
// The tables of usable goods share no id, so the order in which useOne tries them does not matter.
// A new entry must keep to that, or the earlier table wins.
const std::pair<int, int> kExpPotions[] = {{2, 500}, {3, 900}, {28, 2000}};
// Above this level a creature takes no experience potion.
constexpr int kExpLevelMax = 69;
// Gift box -> the goods it holds, as many as its pack count.
const std::pair<int, int> kGiftBoxes[] = {{40, 5},  {41, 6},  {42, 7},  {43, 8},  {44, 9},  {45, 10}, {46, 11},
                                          {47, 12}, {48, 17}, {49, 18}, {50, 19}, {51, 20}, {52, 21}};

template <size_t N>
int valueOf(const std::pair<int, int> (&table)[N], int id) {
  // 0 stands for "not in this table", which lets callers test and use the result in one condition.
  // It works because no entry has 0 as its value.
  for (const auto& entry : table)
    if (entry.first == id) return entry.second;
  return 0;
}

// What using one goods item gives; BAD_PARAMETER for goods without a use.
pb::PBResponseCode useOne(CRequest& r, const pb::PBItemManagementRequest& request, pb::PBCommodityUsageResponse* used) {
  pb::PBPlayerInfo* player = r.player();
  const int id = request.itemid();
  if (const int coins = valueOf(kMoneyBags, id)) {
    CGameRules::addGold(player, coins);
    used->set_effect(pb::MONEY_PLUS);
    used->set_variation(coins);
    return pb::OK;
  }
  if (const int exp = valueOf(kExpPotions, id)) {
    // The target is a position in the player's creature list, not an id, so it must be checked
    // against the list's size before it is used.
    if (request.target() < 0 || request.target() >= player->sprites_size()) return pb::BAD_PARAMETER;
    // Level 69 still takes a potion, level 70 does not.
    if (player->sprites(request.target()).level() > kExpLevelMax) return pb::BAD_REQUEST_STATE;
    r.rules().addCreatureExp(player->mutable_sprites(request.target()), exp);
    used->set_effect(pb::EXP_PLUS);
    used->set_variation(exp);
    return pb::OK;
  }
  if (const int content = valueOf(kGiftBoxes, id)) {
    const _GoodsShelvesCfg* box = r.rules().tables().getGoodsShelvesCfg(static_cast<unsigned>(id));
    // A box with a pack count of 3 gives three of its content. A missing shelf row or a count
    // below 1 gives one.
    const int count = box ? std::max(1, box->packCount) : 1;
    pb::PBResponseCode code = r.rules().addItems(player, content, count);
    if (code != pb::OK) return code;
    used->set_effect(pb::COMMODITY_PLUS);
    // The answer names the content and its count, not the box, so it tells what entered the bag.
    used->set_itemid(content);
    used->set_itemcount(count);
    return pb::OK;
  }
  for (const Potion& potion : kPotions) {
    if (potion.itemId != id) continue;
    // The limit is tested before the step is added, so a bonus may end above it by up to one step.
    if ((player->*potion.get)() > potion.limit) return pb::BAD_REQUEST_TRIES_LIMIT;
    (player->*potion.set)(CGameRules::saturated(static_cast<int64_t>((player->*potion.get)()) + potion.step));
    used->set_effect(potion.effect);
    // The answer carries the amount added, not the new total.
    used->set_variation(potion.step);
    return pb::OK;
  }
  return pb::BAD_PARAMETER;
}

void use(CRequest& r, const pb::PBItemManagementRequest& request) {
  // The item is taken before its effect is worked out, so goods the player does not hold give
  // nothing. For a gift box it also means that the box has left the bag before the content goes
  // in.
  pb::PBResponseCode code = r.rules().takeItems(r.player(), request.itemid(), 1);
  pb::PBCommodityUsageResponse used;
  if (code == pb::OK) code = useOne(r, request, &used);
  r.reply(pb::COMMODITY_USAGE_RESPONSE, code, code == pb::OK ? &used : nullptr);
}

// ---- gift bags ----

pb::PBResponseCode openGiftBag(CRequest& r, int itemId) {
  const _NewPlayerGiftCfg* row = r.rules().tables().getNewPlayerGiftCfg(static_cast<unsigned>(itemId));
  pb::PBPlayerInfo* player = r.player();
  if (!row) return pb::BAD_PARAMETER;
  // The level is checked before the bag is taken, so a player below it keeps the bag unopened.
  if (player->level() < row->requiredLevel) return pb::BAD_REQUEST_STATE;
  // The gift bag leaves first, so a slot it frees can hold part of its contents.
  pb::PBResponseCode code = r.rules().takeItems(player, itemId, 1);
  // An extra item id of 0 means there is none. An id found in the equipment table becomes a piece
  // with an id of its own; any other is added as one ordinary item.
  if (code == pb::OK && row->extraItemId != 0) {
    code = r.rules().tables().getEquipmentDataCfg(static_cast<unsigned>(row->extraItemId))
               ? r.rules().addEquipment(player, row->extraItemId, CRequest::nextEquipmentId(r.game()))
               : r.rules().addItems(player, row->extraItemId, 1);
  }
  // Each pair is an item id and the row's count for it. A new count column of the table needs its
  // pair here, or it is never handed out.
  const std::pair<int, int> contents[] = {
      {6, row->item6Count},   {7, row->item7Count},   {2, row->item2Count},   {3, row->item3Count},
      {28, row->item28Count}, {4, row->item4Count},   {5, row->item5Count},   {27, row->item27Count},
      {1, row->item1Count},   {9, row->item9Count},   {11, row->item11Count}, {12, row->item12Count},
      {14, row->item14Count}, {15, row->item15Count}, {16, row->item16Count}, {29, row->item29Count},
      {8, row->item8Count}};
  // Counts of 0 are skipped, and after the first failure nothing more is added; that failure
  // becomes the result.
  for (const auto& content : contents)
    if (code == pb::OK && content.second > 0) code = r.rules().addItems(player, content.first, content.second);
  return code;
}

void useNewbieGiftBag(CRequest& r, const pb::PBItemManagementRequest& request) {
  const int id = request.itemid();
  // Coupon bags lie in the same table, so the id range keeps this operation to its own bags. Id
  // 194 is the one receiveNewbieGiftBag hands out.
  const bool known = id >= 194 && id <= 199;
  r.reply(pb::USE_NEWBIE_GIFTBAG_RESPONSE, known ? openGiftBag(r, id) : pb::BAD_PARAMETER);
}

void useCouponGiftBag(CRequest& r, const pb::PBItemManagementRequest& request) {
  const int id = request.itemid();
  // The counterpart of the range above: ids 224 to 226 are opened here, and a bag of the other
  // range is refused although its row exists.
  const bool known = id >= 224 && id <= 226;
  r.reply(pb::USE_COUPON_GIFTBAG_RESPONSE, known ? openGiftBag(r, id) : pb::BAD_PARAMETER);
}

// ---- selling items ----

void sell(CRequest& r, const pb::PBItemManagementRequest& request) {
  const CConfig& tables = r.rules().tables();
  const unsigned id = static_cast<unsigned>(request.itemid());
  // A request without a count sells one.
  const int count = request.has_itemcount() ? request.itemcount() : 1;
  // -1 marks an item that cannot be sold, as 0 is a valid price. The three tables are asked in
  // turn, and a later one that knows the id overrides the price found before.
  int price = -1;
  if (const _GoodsShelvesCfg* goods = tables.getGoodsShelvesCfg(id)) price = goods->sellPrice;
  if (const _EquipmentMaterialCfg* material = tables.getEquipmentMaterialCfg(id)) price = material->sellPrice;
  // A sellable quest item goes for 0 coins: it leaves the bag and earns nothing. One that is not
  // sellable is set back to -1 and refused.
  if (const _QuestsCfg* quest = tables.getQuestsCfg(id)) price = quest->sellable ? 0 : -1;
  if (price < 0 || count < 1) return r.reply(pb::ITEM_SELL_RESPONSE, pb::BAD_PARAMETER);
  pb::PBResponseCode code = r.rules().takeItems(r.player(), request.itemid(), count);
  // The product is formed in 64 bits: a price of 50000 times 50000 pieces is 2500000000, more than
  // a 32-bit int holds. The coins come only after the items were really taken.
  if (code == pb::OK) CGameRules::addGold(r.player(), static_cast<int64_t>(price) * count);
  r.reply(pb::ITEM_SELL_RESPONSE, code);
}

void items(CRequest& r, const pb::PBItemManagementRequest& request) {
  // Built once, on the first request. The operation picks the handler, and each handler sends its
  // own response id. The two for receiving gift bags are defined with the gifts.
  static const std::map<int, OperationHandler<pb::PBItemManagementRequest>> kOperations = {
      {pb::BUY_COMMODITY, &buy},
      {pb::USE_COMMODITY, &use},
      {pb::SELL_ITEM, &sell},
      {pb::USE_NEWBIE_GIFTBAG, &useNewbieGiftBag},
      {pb::USE_COUPON_GIFTBAG, &useCouponGiftBag},
      {pb::RECEIVE_NEWBIE_GIFTBAG, &receiveNewbieGiftBag},
      {pb::RECEIVE_COUPON_GIFTBAG, &receiveCouponGiftBag},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

// ---- widening the bag ----

void expandBag(CRequest& r, const pb::PBExpandRequest&) {
  // Capacity -> the ingots it costs and the capacity it gives.
  struct Step {
    int from, cost, to;
  };
  // The steps form a chain, 20 to 25 to 30 to 40, and each request climbs one of them. The
  // capacity must match exactly, so a new step has to start where another ends.
  static const Step kSteps[] = {{20, 100, 25}, {25, 200, 30}, {30, 500, 40}};
  pb::PBPlayerInfo* player = r.player();
  for (const Step& step : kSteps) {
    if (player->bagcapacity() != step.from) continue;
    pb::PBResponseCode code = CGameRules::spendIngots(player, step.cost);
    // The capacity grows only once the ingots are paid; with too few, the code of spendIngots is
    // the answer.
    if (code == pb::OK) player->set_bagcapacity(step.to);
    return r.reply(pb::EXPAND_BAG_RESPONSE, code);
  }
  // Reached when no step starts at the current capacity, as with a bag already at 40.
  r.reply(pb::EXPAND_BAG_RESPONSE, pb::BAD_REQUEST_STATE);
}

// Every widening asks with one request type; the creature team's slots are answered by its group.
void expand(CRequest& r, const pb::PBExpandRequest& request) {
  static const std::map<int, OperationHandler<pb::PBExpandRequest>> kOperations = {
      {pb::EXPAND_BAG, &expandBag},
      {pb::EXPAND_SPRITE_BATTLE, &expandBattleSlots},
      {pb::EXPAND_SPRITE_REST, &expandRestPen},
      {pb::EXPAND_SPRITE_TRAINING, &expandTrainingColumns},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

// ---- equipment ----

pb::PBPlayerEquipment* pieceOf(pb::PBPlayerInfo* player, int64_t equiptId) {
  // The pointer leads into the player's own list, so a change made through it changes the player.
  // Callers must handle null for an id the player does not hold.
  for (pb::PBPlayerEquipment& piece : *player->mutable_playerequipments())
    if (piece.equiptid() == equiptId) return &piece;
  return nullptr;
}

int partOf(const CConfig& tables, int itemId) {
  const _EquipmentDataCfg* row = tables.getEquipmentDataCfg(static_cast<unsigned>(itemId));
  // An item without an equipment row gives part 0.
  return row ? row->equipPart : 0;
}

void putOn(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  pb::PBPlayerEquipment* piece = pieceOf(player, request.equiptid());
  if (!piece) return r.reply(pb::EQUIPT_EQUIP_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  const _EquipmentDataCfg* row = r.rules().tables().getEquipmentDataCfg(static_cast<unsigned>(piece->itemid()));
  if (!row || player->level() < row->requiredLevel) return r.reply(pb::EQUIPT_EQUIP_RESPONSE, pb::BAD_REQUEST_STATE);
  // Clears whatever is worn on the same part, so one piece per part stays on. It must run before
  // the new piece is marked: run afterwards, it would take that piece off again.
  for (pb::PBPlayerEquipment& worn : *player->mutable_playerequipments())
    if (worn.equipt() && partOf(r.rules().tables(), worn.itemid()) == row->equipPart) worn.set_equipt(false);
  piece->set_equipt(true);
  // The pieces taken off in its place need their bag slots.
  if (r.rules().bagSlotsUsed(*player) > player->bagcapacity()) return r.reply(pb::EQUIPT_EQUIP_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE);
  r.reply(pb::EQUIPT_EQUIP_RESPONSE, pb::OK);
}

void takeOff(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  pb::PBPlayerEquipment* piece = pieceOf(player, request.equiptid());
  if (!piece) return r.reply(pb::EQUIPT_UNEQUIP_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  if (!piece->equipt()) return r.reply(pb::EQUIPT_UNEQUIP_RESPONSE, pb::BAD_REQUEST_STATE);
  // The piece is still worn here and so not yet among the used slots, hence the 1 added. With a
  // capacity of 20, 19 used slots leave room and 20 do not.
  if (r.rules().bagSlotsUsed(*player) + 1 > player->bagcapacity())
    return r.reply(pb::EQUIPT_UNEQUIP_RESPONSE, pb::BAD_REQUEST_NO_BAG_SPACE);
  piece->set_equipt(false);
  r.reply(pb::EQUIPT_UNEQUIP_RESPONSE, pb::OK);
}

void sellPiece(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  auto* pieces = player->mutable_playerequipments();
  auto it = std::find_if(pieces->begin(), pieces->end(),
                         [&](const pb::PBPlayerEquipment& p) { return p.equiptid() == request.equiptid(); });
  if (it == pieces->end()) return r.reply(pb::EQUIPT_SELL_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  // A worn piece has to be taken off before it can be sold.
  if (it->equipt()) return r.reply(pb::EQUIPT_SELL_RESPONSE, pb::BAD_REQUEST_STATE);
  const CConfig& tables = r.rules().tables();
  const _EquipmentDataCfg* row = tables.getEquipmentDataCfg(static_cast<unsigned>(it->itemid()));
  // Level 0 means never strengthened and adds nothing to the price, so no row is looked up for it.
  const _StrengthenDataCfg* level =
      it->reinforementlevel() > 0 ? tables.getStrengthenDataCfg(static_cast<unsigned>(it->reinforementlevel())) : nullptr;
  // The price is the piece's own plus that of its strengthening level: 300 and 120 give 420 coins.
  // A missing row counts as 0. This has to come before the erase, which ends the use of the
  // iterator the prices were found through.
  CGameRules::addGold(player, static_cast<int64_t>(row ? row->sellPrice : 0) + (level ? level->sellPrice : 0));
  pieces->erase(it);
  r.reply(pb::EQUIPT_SELL_RESPONSE, pb::OK);
}

void equipment(CRequest& r, const pb::PBEquiptManagementRequest& request) {
  // Forging and strengthening are handled outside this group of functions but arrive with the same
  // request type, so they are dispatched here.
  static const std::map<int, OperationHandler<pb::PBEquiptManagementRequest>> kOperations = {
      {pb::EQUIP_EQUIPMENT, &putOn},
      {pb::UNEQUIP_EQUIPMENT, &takeOff},
      {pb::SELL_EQUIPMENT, &sellPiece},
      {pb::FORGE_EQUIPMENT, &forgeEquipment},
      {pb::ENFORCE_EQUIPMENT, &strengthenEquipment},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

}  // namespace

void addItemHandlers(CHandlerRegistry& registry) {
  using R = CHandlerRegistry;
  // Each of these three requests bundles several operations, so what is registered is a
  // dispatcher; a new operation goes into that dispatcher's map, not here.
  registry.add<pb::PBItemManagementRequest>(pb::ITEM_MANAGEMENT_REQUEST, pb::BAD_REQUEST_RESPONSE, R::GAME, &items);
  registry.add<pb::PBExpandRequest>(pb::EXPAND_REQUEST, pb::EXPAND_BAG_RESPONSE, R::GAME, &expand);
  registry.add<pb::PBEquiptManagementRequest>(pb::EQUIPT_MANAGEMENT_REQUEST, pb::BAD_REQUEST_RESPONSE, R::GAME,
                                              &equipment);
}

}  // namespace standin
