#pragma once
// The goods and gift bags the game treats by their id: the tables name every item but not what
// using one does, so each kind is listed here once, for the bag's use button and the answers.
#include <vector>

#include "ClientRecords.h"
#include "ConfigRows.h"

class CItemKinds {
public:
  CItemKinds() = delete;

  // An attribute potion: the bonus it raises by step, refused while the bonus is above limit.
  struct Potion {
    int itemId;
    int _PlayerInfo::*bonus;
    int limit;
    int step;
  };
  // A gift bag's column of one item's count, and that item.
  struct GiftCount {
    int itemId;
    int _NewPlayerGiftCfg::*count;
  };

  // Experience potions, used on a creature chosen for them.
  static bool isCreatureItem(int itemId);
  // Money bags, whose use gives coins.
  static bool isMoneyBag(int itemId);
  // The potion of that id; null for any other item.
  static const Potion* potionOf(int itemId);
  // The goods item a gift box holds (as many as the box's pack count); 0 for no gift box.
  static int giftBoxContent(int itemId);
  // Goods the bag's use button serves: creature items, money bags, potions and gift boxes.
  static bool isUsableGoods(int itemId);

  // The gift bags of the levels, the first opened at level 1.
  static bool isNewbieGiftBag(int itemId);
  // The gift bags a coupon redeems.
  static bool isCouponGiftBag(int itemId);
  static const std::vector<int>& couponGiftBags();
  // What a gift bag's columns give, in the order they are credited.
  static const std::vector<GiftCount>& giftBagContents();
};
