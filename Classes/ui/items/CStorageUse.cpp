// The bag's use button and the answers to a use: creature items go through the creature
// chooser; money bags, attribute potions and gift boxes are goods used with one request; gift
// bags give the contents of the gift table. Limits, level and bag room are checked first, and a
// successful answer changes the player record here.
#include "CConfig.h"
#include "CItemKinds.h"
#include "CItemLook.h"
#include "CMyItemButtonLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

const int kChooseItemUseSprite = 1;

using Potion = CItemKinds::Potion;
using GiftCount = CItemKinds::GiftCount;

using uikit::text;
using uikit::tips;
std::string goodsName(int id) { return CItemLook::nameOf(CConstants::ITEM_TYPE_GOODS, id); }

// The bag slots a gift bag's contents take.
int slotsNeeded(const _NewPlayerGiftCfg& row) {
  CPbModel* model = CPbModel::sharedPbModel();
  int slots = row.extraItemId != 0 ? 1 : 0;
  for (const GiftCount& content : CItemKinds::giftBagContents())
    if (row.*content.count > 0) slots += model->addBagSize(content.itemId, row.*content.count);
  return slots;
}

}  // namespace

void CStorageLayer::useCallback(eng::Ref*) {
  CMyItemButtonLayer* cell = m_pSelected;
  if (!cell) return;
  const int kind = cell->getItemType();
  const int id = cell->getItemId();
  if (kind == CConstants::ITEM_TYPE_GOODS && CItemKinds::isCreatureItem(id)) {
    openSpriteChooser(id);
  } else if (kind == CConstants::ITEM_TYPE_GOODS) {
    useGoods(id);
  } else if (kind == CConstants::ITEM_TYPE_GIFT && (CItemKinds::isNewbieGiftBag(id) || CItemKinds::isCouponGiftBag(id))) {
    useGiftBag(id);
  }
}

void CStorageLayer::openSpriteChooser(int itemId) {
  if (m_popups.spinnerShown()) return;
  setMenuEnable(false);
  updateScrollviewState();
  eng::Node* chooser = CUiKit::addPanel("CStorageLayer::useCallback", this, "ccbi/CSpriteChooseLayer.ccbi",
                                        CUiKit::loadersFor({"CSpriteChooseLayer"}));
  if (!chooser) {
    setMenuEnable(true);
    return;
  }
  if (auto* sprites = dynamic_cast<ISpriteChooser*>(chooser)) sprites->updateSpriteLayer(kChooseItemUseSprite, 0, itemId);
}

void CStorageLayer::useGoods(int itemId) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || m_popups.spinnerShown()) return;
  if (CItemKinds::isMoneyBag(itemId)) {
    propsManage(pb::USE_COMMODITY, itemId);
  } else if (const Potion* potion = CItemKinds::potionOf(itemId)) {
    if (player->*potion->bonus > potion->limit) {
      tips(CTools::formatString("playerAttrPlusLimit", goodsName(itemId)));
      return;
    }
    propsManage(pb::USE_COMMODITY, itemId);
  } else if (const int content = CItemKinds::giftBoxContent(itemId)) {
    const _GoodsShelvesCfg* box = CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(itemId));
    if (!CPbModel::sharedPbModel()->isBagSizeEnough(content, box ? box->packCount : 0)) {
      tips(text("storageFullCannotUseCommodity"));
      return;
    }
    propsManage(pb::USE_COMMODITY, itemId);
  }
}

void CStorageLayer::useGiftBag(int itemId) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player || m_popups.spinnerShown()) return;
  const _NewPlayerGiftCfg* row = CConfig::sharedConfig()->getNewPlayerGiftCfg(static_cast<unsigned>(itemId));
  if (!row) {
    // Without its row the contents can be neither checked nor credited.
    CItemLook::logMissingRow("NewPlayerGift", itemId, "CStorageLayer::useGiftBag");
    tips(text("playerUseCommodityFail"));
    return;
  }
  if (player->level < row->requiredLevel) {
    tips(text("requireGiftLevel"));
    return;
  }
  const bool newbie = CItemKinds::isNewbieGiftBag(itemId);
  if (player->bagCapacity - player->bagUsed < slotsNeeded(*row)) {
    tips(text(newbie ? "storageFullCannotUseNewPlayerGift" : "storageFullCannotUseSpecialGift"));
    return;
  }
  propsManage(newbie ? pb::USE_NEWBIE_GIFTBAG : pb::USE_COUPON_GIFTBAG, itemId);
}

namespace {

// Attribute effect -> the bonus it raises.
struct BonusEffect {
  int effect;
  int _PlayerInfo::*bonus;
};
const BonusEffect kBonusEffects[] = {{pb::HP_PLUS, &_PlayerInfo::hpPlus},
                                     {pb::MP_PLUS, &_PlayerInfo::mpPlus},
                                     {pb::AG_PLUS, &_PlayerInfo::agPlus},
                                     {pb::DEF_PLUS, &_PlayerInfo::defPlus},
                                     {pb::ATK_PLUS, &_PlayerInfo::atkPlus}};

// Applies what the answer to a use says it gave, whatever the item's own group gives; the
// toast that tells it, or nothing for an effect that changes nothing held here.
std::string applyUsage(const pb::PBCommodityUsageResponse& usage, int usedId) {
  CPbModel* model = CPbModel::sharedPbModel();
  _PlayerInfo* player = model->player();
  const std::string name = goodsName(usedId);
  if (!player) return "";
  switch (usage.effect()) {
    case pb::MONEY_PLUS:
      player->gold = statmath::addSaturated(player->gold, usage.variation());
      return CTools::formatString("playerUseCoinSuccess", name, usage.variation());
    case pb::COMMODITY_PLUS:
      if (usage.itemcount() <= 0) return "";
      model->addItem(usage.itemid(), usage.itemcount(), true);
      return CTools::formatString("playerUseGiftSuccess", name, CItemLook::of(usage.itemid()).name, usage.itemcount());
    default:
      break;
  }
  for (const BonusEffect& entry : kBonusEffects) {
    if (entry.effect != usage.effect()) continue;
    // The answer's amount; an answer without one raises the item's own bonus by its step.
    const Potion* own = CItemKinds::potionOf(usedId);
    const int step = usage.has_variation() ? usage.variation() : (own && own->bonus == entry.bonus ? own->step : 0);
    player->*entry.bonus = statmath::addSaturated(player->*entry.bonus, step);
    return CTools::formatString("playerUseCommoditySuccess", name);
  }
  eng::log("CStorageLayer::finishUse  effect %d of item %d changes nothing held here", usage.effect(), usedId);
  return "";
}

}  // namespace

void CStorageLayer::finishUse(const Reply& reply, const Pending& pending) {
  if (reply.code != pb::OK) {
    tips(text("playerUseCommodityFail"));
    return;
  }
  const std::string told = applyUsage(reply.usage, pending.itemId);
  if (!told.empty()) tips(told);
  // The server used the item whatever it gave for it.
  CPbModel::sharedPbModel()->subItem(pending.itemId, 1);
  updateItemsLayer();
}

void CStorageLayer::askOwnRecord() {
  if (const _PlayerInfo* player = CPbModel::sharedPbModel()->player())
    CProtocolClient::sharedProtocolClient()->playerManage(false, player->playerId, 0);
}

void CStorageLayer::finishGiftBag(const Reply& reply, const Pending& pending) {
  const bool newbie = pending.payloadType == pb::USE_NEWBIE_GIFTBAG_RESPONSE;
  const _NewPlayerGiftCfg* row = CConfig::sharedConfig()->getNewPlayerGiftCfg(static_cast<unsigned>(pending.itemId));
  const std::string name = row ? row->name : text("unknownItem");
  if (reply.code != pb::OK) {
    tips(CTools::formatString(newbie ? "playerUseNewPlayerGiftFail" : "playerUseSpecialGiftFail", name));
    return;
  }
  tips(CTools::formatString(newbie ? "playerUseNewPlayerGiftSuccess" : "playerUseSpecialGiftSuccess", name));
  CPbModel* model = CPbModel::sharedPbModel();
  if (row) {
    if (CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(row->extraItemId)))
      askOwnRecord();  // the piece's id is the server's: it comes with the record
    else if (row->extraItemId != 0)
      model->addItem(row->extraItemId, 1, true);
    for (const GiftCount& content : CItemKinds::giftBagContents())
      if (row->*content.count > 0) model->addItem(content.itemId, row->*content.count, true);
  }
  model->subItem(pending.itemId, 1);
  updateItemsLayer();
}
