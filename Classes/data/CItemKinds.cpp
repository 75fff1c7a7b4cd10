/*
 * Sorts item ids into kinds by searching small fixed tables and id ranges, and hands out the rows
 * that describe a potion's or gift bag's effect. The rows hold pointers to members, so one loop
 * can serve any record without a branch per item. The tables are constant, and an id they don't
 * hold gets false, null or 0.
 */
#include "CItemKinds.h"

#include <algorithm>

namespace {

// Id, bonus field, limit and step. As only a bonus above the limit is refused, the last potion may
// pass it: from 0, hpPlus at 45 still rises to 50, and 50 is refused, which makes ten potions. The
// other rows also come to ten.
const CItemKinds::Potion kPotions[] = {{17, &_PlayerInfo::hpPlus, 49, 5},
                                       {18, &_PlayerInfo::mpPlus, 49, 5},
                                       {19, &_PlayerInfo::agPlus, 9, 1},
                                       {20, &_PlayerInfo::defPlus, 29, 3},
                                       {21, &_PlayerInfo::atkPlus, 19, 2}};

const int kCreatureItems[] = {2, 3, 28};
const int kMoneyBagFirst = 14;
const int kMoneyBagLast = 16;

// Gift boxes from kGiftBoxFirst on, each holding one goods item.
const int kGiftBoxFirst = 40;
// The position is the box id less kGiftBoxFirst, so inserting or reordering entries changes what
// existing boxes hold. No entry may be 0, the answer for no gift box.
const int kGiftBoxContents[] = {5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 21};

const int kNewbieGiftBagFirst = 194;
const int kNewbieGiftBagLast = 199;

template <size_t N>
bool among(const int (&ids)[N], int id) {
  return std::find(ids, ids + N, id) != ids + N;
}

}  // namespace

bool CItemKinds::isCreatureItem(int itemId) { return among(kCreatureItems, itemId); }

bool CItemKinds::isMoneyBag(int itemId) { return itemId >= kMoneyBagFirst && itemId <= kMoneyBagLast; }

const CItemKinds::Potion* CItemKinds::potionOf(int itemId) {
  for (const Potion& potion : kPotions)
    if (potion.itemId == itemId) return &potion;
  return nullptr;
}

int CItemKinds::giftBoxContent(int itemId) {
  // Box 48 gives index 8, item 17. Ids 39 and 53 give -1 and 13, outside the 13 entries, and so 0.
  const int index = itemId - kGiftBoxFirst;
  const int size = static_cast<int>(sizeof kGiftBoxContents / sizeof kGiftBoxContents[0]);
  return index >= 0 && index < size ? kGiftBoxContents[index] : 0;
}

bool CItemKinds::isUsableGoods(int itemId) {
  return isCreatureItem(itemId) || isMoneyBag(itemId) || potionOf(itemId) || giftBoxContent(itemId) != 0;
}

bool CItemKinds::isNewbieGiftBag(int itemId) { return itemId >= kNewbieGiftBagFirst && itemId <= kNewbieGiftBagLast; }

bool CItemKinds::isCouponGiftBag(int itemId) {
  const std::vector<int>& bags = couponGiftBags();
  return std::find(bags.begin(), bags.end(), itemId) != bags.end();
}

const std::vector<int>& CItemKinds::couponGiftBags() {
  static const std::vector<int> bags = {224, 225, 226};
  return bags;
}

// The rows are deliberately not in id order: sorting them would change the order of crediting.
const std::vector<CItemKinds::GiftCount>& CItemKinds::giftBagContents() {
  static const std::vector<GiftCount> contents = {
      {6, &_NewPlayerGiftCfg::item6Count},   {7, &_NewPlayerGiftCfg::item7Count},   {2, &_NewPlayerGiftCfg::item2Count},
      {3, &_NewPlayerGiftCfg::item3Count},   {28, &_NewPlayerGiftCfg::item28Count}, {4, &_NewPlayerGiftCfg::item4Count},
      {5, &_NewPlayerGiftCfg::item5Count},   {27, &_NewPlayerGiftCfg::item27Count}, {1, &_NewPlayerGiftCfg::item1Count},
      {9, &_NewPlayerGiftCfg::item9Count},   {11, &_NewPlayerGiftCfg::item11Count}, {12, &_NewPlayerGiftCfg::item12Count},
      {14, &_NewPlayerGiftCfg::item14Count}, {15, &_NewPlayerGiftCfg::item15Count}, {16, &_NewPlayerGiftCfg::item16Count},
      {29, &_NewPlayerGiftCfg::item29Count}, {8, &_NewPlayerGiftCfg::item8Count}};
  return contents;
}
