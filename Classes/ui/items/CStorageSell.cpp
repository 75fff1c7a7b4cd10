// The bag's requests and their answers: selling, widening the bag, the waiting spinner.
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CItemLook.h"
#include "CItemQuantityChooseLayer.h"
#include "CMyItemButtonLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CProtocolClient.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

using uikit::text;
using uikit::tips;

// Adds coins to the player record through a saturating sum, so a large sale clamps instead of
// overflowing. Without a record the credit is dropped.
void addGold(long long amount) {
  if (_PlayerInfo* player = CPbModel::sharedPbModel()->player()) player->gold = statmath::addSaturated(player->gold, amount);
}

// The widening offered at a capacity: the ingots it costs, the size it gives, and whether the
// capacity is one the server widens (20, 25, 30).
struct Expansion {
  int upTo;  // capacities up to this one
  int cost;
  int size;
  bool sends;
};
// Rows must stay in ascending order of upTo, because the first row that reaches the capacity is
// taken. A capacity of 22 passes 19 and 20 and stops at 24: the dialog offers 30 slots for 200
// ingots, but sends is false, so confirming gives a message and no request.
const Expansion kExpansions[] = {{19, 100, 25, false}, {20, 100, 25, true}, {24, 200, 30, false},
                                 {25, 200, 30, true},  {29, 500, 40, false}, {30, 500, 40, true}};

// Null means the capacity is above the last row, 30, and there is nothing to offer.
const Expansion* expansionAt(int capacity) {
  for (const Expansion& row : kExpansions)
    if (capacity <= row.upTo) return &row;
  return nullptr;
}

// What an answered widening gives, by the capacity before it.
struct Widening {
  int upTo;
  int cost;
  int slots;
};
// Must agree with the sending rows of kExpansions, which supply the cost and size the player was
// told: 20 + 5 = 25, 25 + 5 = 30 and 30 + 10 = 40, at the same costs.
const Widening kWidenings[] = {{20, 100, 5}, {25, 200, 5}, {30, 500, 10}};

// The payload types the bag's requests are answered with.
bool bagAnswer(int payloadType) {
  // BAD_REQUEST_RESPONSE belongs here because it can answer a request of whichever kind; finish
  // accepts it in place of the expected type.
  switch (payloadType) {
    case pb::BAD_REQUEST_RESPONSE:
    case pb::EQUIPT_SELL_RESPONSE:
    case pb::COMMODITY_USAGE_RESPONSE:
    case pb::ITEM_SELL_RESPONSE:
    case pb::EXPAND_BAG_RESPONSE:
    case pb::USE_COUPON_GIFTBAG_RESPONSE:
    case pb::USE_NEWBIE_GIFTBAG_RESPONSE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- sending ----

bool CStorageLayer::beginRequest() {
  // One request at a time: while the spinner is up the caller gets false and sends nothing.
  // Callers test this before the protocol call, since that call is what sends.
  if (m_popups.spinnerShown()) return false;
  if (!CRequestTickets<Pending>::roomFor("CStorageLayer")) {
    // Nothing goes out: the menus a chooser or a question locked come back, and the player is told.
    CNotifyLayer::tips(text("requestsOwed").c_str());
    // An open expansion dialog keeps the menus locked; closeDialog releases them.
    setMenuEnable(!m_pDialog);
    return false;
  }
  return true;
}

void CStorageLayer::sent(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  if (!m_pending.keep(ticket, pending)) {
    setMenuEnable(!m_pDialog);  // nothing went out: what a chooser locked comes back
    return;
  }
  // A widening leaves quantity at its default, so this becomes 0 for it.
  m_iSoldQuantity = pending.quantity;
  updateScrollviewState();
  m_popups.showSpinner();
}

void CStorageLayer::cfRemoveWaitingLayer(float) { m_popups.removeSpinner(); }

void CStorageLayer::propsManage(pb::PBItemOperation operation, int itemId) {
  Pending pending;
  // The expected answer type is fixed here, and finish compares the reply with it. Operations
  // other than the two gift bags wait for the goods use answer.
  pending.payloadType = operation == pb::USE_NEWBIE_GIFTBAG   ? pb::USE_NEWBIE_GIFTBAG_RESPONSE
                        : operation == pb::USE_COUPON_GIFTBAG ? pb::USE_COUPON_GIFTBAG_RESPONSE
                                                              : pb::COMMODITY_USAGE_RESPONSE;
  pending.itemType = CTools::getItemType(itemId);
  pending.itemId = itemId;
  pending.quantity = 1;
  if (beginRequest()) sent(CProtocolClient::sharedProtocolClient()->propManage(operation, itemId), pending);
}

// ---- selling ----

void CStorageLayer::sellCallback(eng::Ref*) {
  CMyItemButtonLayer* cell = m_pSelected;
  if (!cell || m_popups.spinnerShown()) return;
  const int id = cell->getItemId();
  CConfig* config = CConfig::sharedConfig();
  Pending pending;
  pending.payloadType = pb::ITEM_SELL_RESPONSE;
  pending.itemType = cell->getItemType();
  pending.itemId = id;
  // Quest items, goods and equipment go out one at a time with this quantity; materials leave the
  // switch and build their own Pending in sellSelected.
  pending.quantity = 1;
  switch (cell->getItemType()) {
    case CConstants::ITEM_TYPE_QUEST: {
      const _QuestsCfg* row = config->getQuestsCfg(static_cast<unsigned>(id));
      if (!row || !row->sellable) return;
      if (beginRequest()) sent(CProtocolClient::sharedProtocolClient()->propManage(pb::SELL_ITEM, id), pending);
      return;
    }
    case CConstants::ITEM_TYPE_GOODS: {
      const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(static_cast<unsigned>(id));
      // Goods without a table row can still be sold, but the answer then credits 0 coins.
      pending.price = row ? row->sellPrice : 0;
      if (beginRequest()) sent(CProtocolClient::sharedProtocolClient()->propManage(pb::SELL_ITEM, id), pending);
      return;
    }
    case CConstants::ITEM_TYPE_EQUIP: {
      _PlayerEquipment* piece = cell->getEquipInfo();
      if (!piece) return;
      // Equipment has its own answer type and needs both ids: the table id and the id of this very
      // piece, which finishSale passes to subEquipment. The price is worked out now, while the
      // piece is at hand.
      pending.payloadType = pb::EQUIPT_SELL_RESPONSE;
      pending.itemId = piece->itemId;
      pending.equipId = piece->equipId;
      pending.price = equipSellPrice(*piece);
      if (beginRequest())
        sent(CProtocolClient::sharedProtocolClient()->equipManage(pb::SELL_EQUIPMENT, piece->equipId, -1, -1), pending);
      return;
    }
    case CConstants::ITEM_TYPE_MATERIAL:
      break;
    default:
      return;
  }
  // A single unit leaves nothing to choose, so the quantity panel is skipped.
  if (cell->getItemCount() <= 1) {
    sellSelected(1);
    return;
  }
  // The menus stay locked while the panel is up. The refusals in sellSelected and the failure
  // paths of beginRequest and sent unlock them again.
  setMenuEnable(false);
  auto* chooser = dynamic_cast<CItemQuantityChooseLayer*>(
      CUiKit::addPanel("CStorageLayer::sellCallback", this, CItemQuantityChooseLayer::CCBI,
                       {{"CItemQuantityChooseLayer", CItemQuantityChooseLayerLoader::loader()}}));
  if (!chooser) {
    setMenuEnable(true);
    return;
  }
  chooser->updateItem(this, id, cell->getItemCount(), CConstants::ITEM_TYPE_MATERIAL);
}

// The ids the chooser hands back are ignored; sellSelected reads the cell selected at this moment
// and checks its type and count afresh.
void CStorageLayer::onItemQuantityChoose(int, int, int, int quantity) {
  if (m_popups.spinnerShown()) return;
  sellSelected(quantity);
}

// Sells units of the chosen material stack.
void CStorageLayer::sellSelected(int quantity) {
  CMyItemButtonLayer* cell = m_pSelected;
  if (!cell || cell->getItemType() != CConstants::ITEM_TYPE_MATERIAL) {
    setMenuEnable(true);
    return;
  }
  // The quantity must lie between 1 and the present stack: for a stack of 12, both 0 and 13 are
  // refused and nothing is sent.
  if (quantity < 1 || quantity > cell->getItemCount()) {
    eng::log("CStorageLayer::sellSelected  %d of a stack of %d refused", quantity, cell->getItemCount());
    setMenuEnable(true);
    return;
  }
  const _EquipmentMaterialCfg* row =
      CConfig::sharedConfig()->getEquipmentMaterialCfg(static_cast<unsigned>(cell->getItemId()));
  Pending pending;
  pending.payloadType = pb::ITEM_SELL_RESPONSE;
  pending.itemType = CConstants::ITEM_TYPE_MATERIAL;
  pending.itemId = cell->getItemId();
  pending.quantity = quantity;
  pending.price = row ? row->sellPrice : 0;
  if (beginRequest())
    sent(CProtocolClient::sharedProtocolClient()->propManage(pb::SELL_ITEM, pending.itemId, quantity, -1), pending);
}

// ---- the smithy ----

void CStorageLayer::strengthenCallback(eng::Ref*) {
  CMyItemButtonLayer* cell = m_pSelected;
  if (!cell || !cell->getEquipInfo() || m_popups.spinnerShown()) return;
  // The id is copied out before the screen state is touched, so the smithy call does not depend on
  // the cell or its piece pointer.
  const int64_t equipId = cell->getEquipInfo()->equipId;
  updateScrollviewState();
  eng::Node* smithy = CUiKit::pushFeature("CStorageLayer::strengthenCallback", "ccbi/CSmithyLayer.ccbi",
                                          CUiKit::loadersFor({"CSmithyLayer"}));
  // The cast gives null when no screen was pushed or it is no smithy, and the hand-over is then
  // skipped.
  if (auto* hooks = dynamic_cast<ISmithy*>(smithy)) {
    hooks->strengthenCallback(nullptr);
    hooks->strengthenEquip(equipId);
  }
}

// ---- widening the bag ----

void CStorageLayer::expandCallback(eng::Ref*) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (m_pDialog || !player) return;
  const Expansion* offer = expansionAt(player->bagCapacity);
  const std::string message =
      offer ? CTools::formatString("expandstorage", offer->cost, offer->size) : text("expandstoragelimit");
  // At the size limit there is no offer, so both dialog buttons just close it.
  const eng::MenuHandler cancel = eng::MenuHandler::bind(this, ENG_SEL(CStorageLayer::expandDialogCancelCallback));
  const eng::MenuHandler ok =
      offer ? eng::MenuHandler::bind(this, ENG_SEL(CStorageLayer::expandDialogOkCallback)) : cancel;
  m_pDialog = CDialogLayer::open(this, message, cancel, ok);
  if (m_pDialog) setMenuEnable(false);
}

void CStorageLayer::closeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  // With a request still out the menus stay locked after the dialog goes.
  setMenuEnable(!m_popups.spinnerShown());
}

void CStorageLayer::expandDialogCancelCallback(eng::Ref*) { closeDialog(); }

void CStorageLayer::expandDialogOkCallback(eng::Ref*) {
  // Closing first clears m_pDialog, which beginRequest and sent consult when they decide whether
  // to unlock the menus. The offer is then looked up again from the current capacity, not carried
  // over from when the dialog opened.
  closeDialog();
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const Expansion* offer = player ? expansionAt(player->bagCapacity) : nullptr;
  if (!offer) return;
  if (!offer->sends) {
    tips(text(player->bagCapacity < 20 ? "expandstorageguidelimit" : "expandstoragelimit"));
    return;
  }
  if (player->ingots < offer->cost) {
    tips(text("vcoinlack"));
    return;
  }
  Pending pending;
  pending.payloadType = pb::EXPAND_BAG_RESPONSE;
  // finishExpansion picks its row by this capacity, so the charge matches what was asked even if
  // the record changes in the meantime.
  pending.capacity = player->bagCapacity;
  if (beginRequest()) sent(CProtocolClient::sharedProtocolClient()->columnExpand(pb::EXPAND_BAG), pending);
}

// ---- answers ----

void CStorageLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  Reply reply;
  reply.code = code;
  reply.payloadType = payloadType;
  // The ticket is read here because the ledger names the answer being handled right now; by the
  // time cfUpdate runs it may name another. Without a ledger the ticket stays 0, which matches no
  // request.
  if (CRequestLedger* ledger = CProtocolClient::existingLedger()) reply.ticket = ledger->answering().ticket;
  // The stored use answer is read now, before a later answer replaces it.
  if (payloadType == pb::COMMODITY_USAGE_RESPONSE && code == pb::OK)
    if (auto* usage = static_cast<const pb::PBCommodityUsageResponse*>(
            CPbModel::sharedPbModel()->getData(CPbModel::MODEL_COMMODITY_USAGE_RESPONSE)))
      reply.usage = *usage;
  m_vecReplies.push_back(reply);
  // The work is left to the scheduler, and replies arriving before it runs are queued and finished
  // in order of arrival.
  scheduleOnce(ENG_SEL(CStorageLayer::cfUpdate), 0);
}

void CStorageLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CStorageLayer::cfUpdate(float) {
  // The queue is emptied into a local list first, so a reply arriving while finish runs joins the
  // next batch and does not disturb this loop.
  const std::vector<Reply> replies = std::move(m_vecReplies);
  m_vecReplies.clear();
  for (const Reply& reply : replies) finish(reply);
}

void CStorageLayer::finish(const Reply& reply) {
  // This needs no ticket, because the record may have been asked for elsewhere. The type is not a
  // bag answer, so the next check ends the call.
  if (reply.payloadType == pb::PLAYER_INFO_RESPONSE && reply.code == pb::OK) updateItemsLayer();  // pieces it added
  if (!bagAnswer(reply.payloadType)) return;
  // Only the answer to a request still waited for (its ticket) removes or credits anything.
  const Pending* kept = m_pending.find(reply.ticket);
  // On a type mismatch the request is not taken: it stays pending with its spinner, and its proper
  // answer can still complete it.
  if (!kept || (reply.payloadType != kept->payloadType && reply.payloadType != pb::BAD_REQUEST_RESPONSE)) {
    eng::log("CStorageLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  // Taking the entry removes it, so a repeated answer with the same ticket finds nothing and
  // cannot credit twice. The copy keeps the details usable afterwards.
  const Pending pending = *m_pending.take(reply.ticket);
  cfRemoveWaitingLayer(0);
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) {
    tips(text("badRequest"));
    return;
  }
  switch (pending.payloadType) {
    case pb::EQUIPT_SELL_RESPONSE:
    case pb::ITEM_SELL_RESPONSE:
      finishSale(reply, pending);
      break;
    case pb::EXPAND_BAG_RESPONSE:
      finishExpansion(reply, pending);
      break;
    case pb::COMMODITY_USAGE_RESPONSE:
      finishUse(reply, pending);
      break;
    // What remains is the two gift bag answers, the other types propsManage can set.
    default:
      finishGiftBag(reply, pending);
      break;
  }
}

void CStorageLayer::finishSale(const Reply& reply, const Pending& pending) {
  const bool equipment = pending.payloadType == pb::EQUIPT_SELL_RESPONSE;
  if (reply.code != pb::OK) {
    tips(text(equipment ? "equipSellFail" : "itemSellFail"));
    return;
  }
  CPbModel* model = CPbModel::sharedPbModel();
  if (equipment) {
    addGold(pending.price);
    model->subEquipment(pending.itemId, pending.equipId);
  } else {
    model->subItem(pending.itemId, pending.quantity);
    // Quest items bring no coins. The product is computed as long long so that price times
    // quantity cannot overflow int before addGold clamps the sum.
    if (pending.itemType != CConstants::ITEM_TYPE_QUEST) addGold(static_cast<long long>(pending.price) * pending.quantity);
  }
  // The strip is rebuilt after the record has changed, so it shows the new counts.
  updateItemsLayer();
  tips(text(equipment ? "equipSellSuccess" : "itemSellSuccess"));
}

void CStorageLayer::finishExpansion(const Reply& reply, const Pending& pending) {
  if (reply.code != pb::OK) {
    tips(text("bagExpandaFail"));
    return;
  }
  tips(text("bagExpandaSuccess"));
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  for (const Widening& row : kWidenings) {
    // Asked at 25, the first row (20) is skipped and the second applies: 200 ingots off, 5 slots
    // on, giving 30. The break keeps the third row from applying as well. Without a player every
    // row is skipped.
    if (!player || pending.capacity > row.upTo) continue;
    player->ingots = statmath::addSaturated(player->ingots, -row.cost);
    player->bagCapacity = statmath::addSaturated(player->bagCapacity, row.slots);
    break;
  }
  updateItemsLayer();
}
