// The replies other than the login phase's and the notifications: each payload type that carries
// a body has one handler, which fills the game-state slots and the player record.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "CCardListListeners.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CItemKinds.h"
#include "CMessageHandler.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "ConfigRows.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

typedef CPbModel::Model_Data_Type Slot;
// Applies a reply's body; false when the body does not parse (nothing is applied then).
typedef bool (*ReplyHandler)(const PBServerPacket& packet);

CPbModel* model() { return CPbModel::sharedPbModel(); }

// Keeps a reply as it came, for replies that need no conversion. The slot is a template argument,
// so each pair of message and slot gives a plain function that fits the ReplyHandler table.
// Ownership passes to the model with release(); after a failed parse the slot keeps what it held.
template <class T, Slot slot>
bool keepWhole(const PBServerPacket& packet) {
  std::unique_ptr<T> body = CMessageHandler::parseBody<T>(packet);
  if (!body) return false;
  model()->setData(slot, body.release());
  return true;
}

// Stores a copy, because the draw is a part of its reply: onInitPlayer frees that reply on return,
// and onEnterGame has given it to another slot.
void keepLuckyDraw(const PBEggLuckyDraw& draw) {
  model()->setData(CPbModel::MODEL_EGG_LUCKY_DRAW, new PBEggLuckyDraw(draw));
}

// A battle is kept with at most the steps that are played.
bool onBattle(const PBServerPacket& packet) {
  std::unique_ptr<PBBattleResponse> body = CMessageHandler::parseBody<PBBattleResponse>(packet);
  if (!body) return false;
  // mutable_ creates the procedure when the reply has none, so a battle without one is stored with
  // zero steps and needs no case of its own.
  auto* steps = body->mutable_battleppocedure()->mutable_battlesteps();
  if (steps->size() > CPbModel::MAX_BATTLE_STEPS) {
    eng::log("CMessageHandler  battle of %d steps, keeping %d", steps->size(), CPbModel::MAX_BATTLE_STEPS);
    // Cuts the tail and keeps the opening steps in order: with a limit of 100, a battle of 130
    // steps would lose the 30 from index 100 on.
    steps->DeleteSubrange(CPbModel::MAX_BATTLE_STEPS, steps->size() - CPbModel::MAX_BATTLE_STEPS);
  }
  model()->setData(CPbModel::MODEL_BATTLE_RESPONSE, body.release());
  return true;
}

// The reply is kept whole and also unpacked. release() on a failed parse gives null, which the
// next line catches. The raw pointer stays in use after setData, so the slot must still hold the
// reply while the player record and the draw are read from it.
bool onEnterGame(const PBServerPacket& packet) {
  PBEnterGameResponse* response = CMessageHandler::parseBody<PBEnterGameResponse>(packet).release();
  if (!response) return false;
  model()->setData(CPbModel::MODEL_ENTER_GAME_RESPONSE, response);
  if (response->has_playerinfo()) parsePlayerInfo(&response->playerinfo());
  if (response->has_lucydraw()) keepLuckyDraw(response->lucydraw());
  return true;
}

// Unpacks the same two parts as onEnterGame but does not keep the reply itself, which is freed on
// return.
bool onInitPlayer(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBInitPlayerResponse>(packet);
  if (!response) return false;
  if (response->has_playerinfo()) parsePlayerInfo(&response->playerinfo());
  if (response->has_lucydraw()) keepLuckyDraw(response->lucydraw());
  return true;
}

// Serves two questions with one reply type: the brief card of a player, stored in its slot, and
// the full record of the client's own player. Either part may be missing, and a reply with neither
// changes nothing but still counts as parsed.
bool onPlayerInfo(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBPlayerInfoResponse>(packet);
  if (!response) return false;
  if (response->has_briefplayerinfo()) {
    model()->setData(CPbModel::MODEL_BRIEF_PLAYER_INFO, makeBriefPlayer(response->briefplayerinfo()));
  }
  // The player's own full record, asked for after a change the client cannot count itself (a
  // price it does not know, a credit of the payment service, a piece whose id the server chose):
  // the coins and ingots are taken from it and the pieces of equipment the client lacks are added,
  // so nothing a screen points into is replaced.
  _PlayerInfo* player = model()->player();
  // A full record of another player ends here: merging it would give its coins and equipment to
  // the client's own player.
  if (!player || !response->has_playerinfo() || response->playerinfo().playerid() != player->playerId) return true;
  const PBPlayerInfo& record = response->playerinfo();
  // The record asked again after an answer no screen waited for replaces the client's whole, as a
  // re-entry's does, and every screen that shows it redraws.
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The ticket of the request now being answered tells a resync from an ordinary question. A
  // resync hands the whole record over and returns, so the partial merge below must not run as
  // well.
  if (client->resync().answersRecord(client->ledger().answering().ticket)) {
    client->resync().replaceAfterContinuations(record);
    return true;
  }
  // Balances are set, not added, since the record holds totals. A negative total is taken as 0.
  player->ingots = std::max(0, record.ingots());
  player->gold = std::max(0, record.gold());
  for (const PBPlayerEquipment& piece : record.playerequipments()) {
    // Pieces are matched by equipId, not by itemId, so two pieces of the same item count as
    // different. Holding ids 7 and 9 and receiving 7, 9 and 12 adds only 12.
    const bool held = std::any_of(player->equipments.begin(), player->equipments.end(),
                                  [&](const _PlayerEquipment* mine) { return mine->equipId == piece.equiptid(); });
    if (!held) model()->addEquipment(&piece);
  }
  // Told last, once both balances and the new pieces are in place.
  model()->tellBalancesChanged();
  return true;
}

// The amounts are gifts, so they are added to what the player has: 500 gold and a reply of 200
// give 700. Coins and ingots need a player record and are skipped without one; an absent field
// changes nothing.
bool onGuideStart(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBGuideStartResponse>(packet);
  if (!response) return false;
  for (const PBItemInfo& item : response->itempacket()) model()->addItem(item.itemid(), item.itemcount(), false);
  for (const PBPlayerEquipment& piece : response->playerequipment()) model()->addEquipment(&piece);
  if (_PlayerInfo* player = model()->player()) {
    if (response->has_gold()) player->gold = statmath::addSaturated(player->gold, response->gold());
    if (response->has_ingots()) player->ingots = statmath::addSaturated(player->ingots, response->ingots());
  }
  return true;
}

bool onMailList(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBMailGetResponse>(packet);
  if (!response) return false;
  EmailList* mails = new EmailList();
  // Each category (system, player, any other type) keeps at most its limit, in list order.
  int held[3] = {0, 0, 0};
  int dropped = 0;
  // Read from the end, so the reply's last mail becomes the first in the list, which is held
  // newest first. This relies on the server sending the oldest mail first.
  for (int i = response->mail_size() - 1; i >= 0; --i) {
    const PBMail& mail = response->mail(i);
    // Used as an index into held, so mailCategory() must stay within 0 to 2. A fourth category
    // needs a larger array.
    const int category = mailCategory(mail.type());
    // Because the loop runs backwards, a full category loses its oldest mails: with a limit of 2
    // and mails A, B, C of one category, C and B are kept and A is dropped. Other categories go on
    // filling.
    if (held[category] >= MAX_MAILS_PER_CATEGORY) {
      ++dropped;
      continue;
    }
    ++held[category];
    mails->push_back(makePlayerEmail(mail, mail.status()));
  }
  if (dropped > 0) eng::log("CMessageHandler  mail list: %d mails beyond %d a category dropped", dropped, MAX_MAILS_PER_CATEGORY);
  model()->setData(CPbModel::MODEL_MAIL_LIST, mails);
  return true;
}

// Replaces the list instead of merging, for results where the old cards no longer count. The
// listeners are told after setData, so one that reads the slot finds the new list. An empty reply
// stores an empty list.
void replaceCardList(Slot slot, const google::protobuf::RepeatedPtrField<PBBriefPlayerInfo>& players) {
  BriefPlayerList* list = new BriefPlayerList();
  addBriefPlayer(players, list);
  model()->setData(slot, list);
  cardlists::tellReplaced(slot);
}

bool onSearchPlayer(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBPlayerListResponse>(packet);
  if (!response) return false;
  replaceCardList(CPbModel::MODEL_SEARCH_PLAYER_LIST, response->player());
  return true;
}

// A page that holds every friend the server counts: a friend held but not on it was removed by the
// other player (no notice says so), and goes.
void dropUnlisted(const google::protobuf::RepeatedPtrField<PBBriefPlayerInfo>& listed) {
  // The list is used without a null check: onFriendList creates it before calling this.
  auto* friends = static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST));
  // The cards to go are collected first and removed afterwards, since removing them inside the
  // loop would change the list being walked.
  std::vector<_BriefPlayerInfo*> gone;
  for (_BriefPlayerInfo* card : *friends) {
    if (!card) continue;
    const bool kept =
        std::any_of(listed.begin(), listed.end(), [card](const PBBriefPlayerInfo& p) { return p.id() == card->id; });
    if (!kept) gone.push_back(card);
  }
  if (gone.empty()) return;
  eng::log("CMessageHandler  friend list: %zu friends the server no longer lists dropped", gone.size());
  for (_BriefPlayerInfo* card : gone) model()->removeBriefPlayer(CPbModel::MODEL_FRIEND_LIST, card);
  // Told once after the last removal, so listeners do not see a half-cleaned list. When no friend
  // is gone, the function has returned and nobody is told.
  cardlists::tellReplaced(CPbModel::MODEL_FRIEND_LIST);
}

// Takes one page of the friend list. The order matters: the counts are updated, the list is made
// to exist, the page is merged, and only then are friends missing from a complete page dropped.
bool onFriendList(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBPlayerListResponse>(packet);
  if (!response) return false;
  _FriendCount* count = static_cast<_FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT));
  if (!count) {
    count = new _FriendCount();
    model()->setData(CPbModel::MODEL_FRIEND_COUNT, count);
  }
  // Each count is overwritten only when the page carries it, so a page without totals keeps the
  // earlier numbers.
  if (response->has_totalcount()) count->totalCount = response->totalcount();
  if (response->has_onlinecount()) count->onlineCount = response->onlinecount();
  // A first page without friends still says the list is held (and empty).
  if (!model()->getData(CPbModel::MODEL_FRIEND_LIST)) model()->setData(CPbModel::MODEL_FRIEND_LIST, new BriefPlayerList());
  model()->mergeCards(CPbModel::MODEL_FRIEND_LIST, response->player(), CPbModel::MAX_FRIENDS);
  // A page is complete when it has at least as many players as the total: 12 of 12 allows
  // dropping, 10 of 12 does not, as the other two may be on another page. A total of 0 with an
  // empty page drops every held friend. Without a total nothing is dropped.
  if (response->has_totalcount() && response->totalcount() >= 0 && response->player_size() >= response->totalcount())
    dropUnlisted(response->player());
  return true;
}

// Merged, not replaced, because the friend application push fills the same slot and its entries
// must survive this reply.
bool onFriendApplications(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBPlayerListResponse>(packet);
  if (!response) return false;
  model()->mergeCards(CPbModel::MODEL_FRIEND_APPLICATION_LIST, response->player(), CPbModel::MAX_FRIEND_APPLICATIONS);
  return true;
}

// Fills the same slot as the rivals that come with the arena info, so whichever reply arrives last
// decides the list.
bool onRivalList(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBPlayerListResponse>(packet);
  if (!response) return false;
  replaceCardList(CPbModel::MODEL_ARENA_RIVAL_LIST, response->player());
  return true;
}

bool onArenaInfo(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBArenaInfoResponse>(packet);
  if (!response) return false;
  _ArenaInfo* arena = new _ArenaInfo();
  arena->lastSeasonRank = response->lastseasonrank();
  arena->currentSeasonScore = response->currentseasonscore();
  arena->currentSeasonRank = response->currentseasonrank();
  arena->lastSeasonReward = response->lastseasonreward();
  arena->currentSeasonRemainingDays = response->currentseasonremainingdays();
  arena->todayMaxStreaking = response->todaymaxstreaking();
  arena->currentStreaking = response->currentstreaking();
  arena->yesterdayReward = response->yesterdayreward();
  arena->todayArenaFightCount = response->todayarenafightcount();
  arena->yesterdayRewardReceived = response->yesterdayrewardreceived();
  arena->lastSeasonRewardReceived = response->lastseasonrewardreceived();
  arena->currentSeasonReward = response->currentseasonreward();
  arena->todayReward = response->todayreward();
  // Stored before the rivals, because replaceCardList() calls listeners, and one that also reads
  // the arena info should find the new values.
  model()->setData(CPbModel::MODEL_ARENA_INFO, arena);
  replaceCardList(CPbModel::MODEL_ARENA_RIVAL_LIST, response->player());
  return true;
}

// Ranking rows: the three common fields, then the kind's own.
template <class Row>
Row* rankRow(const PBRanking& ranking) {
  Row* row = new Row();
  row->nickname = ranking.nickname();
  row->level = ranking.level();
  row->scores = ranking.scores();
  return row;
}

// The overload is chosen by the row type when onRankings is compiled, so a new kind of ranking
// needs its own row type, a fillRank for it and an entry in the handler table.
void fillRank(_RankItemArena* row, const PBRanking& r) {
  row->currentArenaSeasonWins = r.currentarenaseasonwins();
  row->currentArenaSeasonLoses = r.currentarenaseasonloses();
}
void fillRank(_RankItemLevel* row, const PBRanking& r) {
  row->currentArenaSeasonWins = r.currentarenaseasonwins();
  row->currentArenaSeasonLoses = r.currentarenaseasonloses();
}
void fillRank(_RankItemWealth* row, const PBRanking& r) { row->ingots = r.ingots(); }
void fillRank(_RankItemExperience* row, const PBRanking& r) { row->knowledges = r.knowledges(); }
void fillRank(_RankItemIllustrated* row, const PBRanking& r) { row->illustrations = r.illustrations(); }

// One handler for all five rankings: they share the reply message and differ in row type and slot.
// Rows keep the server's order, and those beyond MAX_RANK_ROWS are cut from the end. A ranking
// without rows stores an empty list, not null.
template <class Row, Slot slot>
bool onRankings(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBRankingsResponse>(packet);
  if (!response) return false;
  auto* rows = new std::vector<Row*>();
  if (response->rankings_size() > static_cast<int>(CPbModel::MAX_RANK_ROWS))
    eng::log("CMessageHandler  ranking of %d rows, keeping %zu", response->rankings_size(), CPbModel::MAX_RANK_ROWS);
  for (const PBRanking& ranking : response->rankings()) {
    if (rows->size() >= CPbModel::MAX_RANK_ROWS) break;
    Row* row = rankRow<Row>(ranking);
    fillRank(row, ranking);
    rows->push_back(row);
  }
  model()->setData(slot, rows);
  return true;
}

bool onForge(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBEquiptForgeResponse>(packet);
  if (!response) return false;
  // Without a player there is no list to put the piece in. The body did parse, so this is still a
  // success and the observer hears OK.
  if (!model()->player()) return true;
  _PlayerEquipment* piece = new _PlayerEquipment();
  piece->itemId = response->itemid();
  piece->equipId = response->equiptid();
  piece->bound = true;
  // The slot gets the same pointer that was given to addEquipment(), not a copy. After a refusal
  // the piece is already freed and must not be touched.
  if (model()->addEquipment(piece)) model()->setData(CPbModel::MODEL_FORGED_EQUIPMENT, piece);  // else freed, logged
  return true;
}

bool onChallengeRecords(const PBServerPacket& packet) {
  auto response = CMessageHandler::parseBody<PBChanllengeRecordsResponse>(packet);
  if (!response) return false;
  CGameData* save = CGameData::sharedGameData();
  for (const PBChanllengeRecord& record : response->records()) {
    int grade = record.resultgrade();
    // A grade outside the enum is saved as FAIL, so the save file holds only grades the client
    // knows.
    if (!PBBattleResultGrade_IsValid(grade)) grade = FAIL;
    save->setNpcBattleRecord(record.npcid(), grade);
  }
  // Written once after the loop, not once per record. Opponents the reply does not name are not
  // touched here.
  save->save();
  return true;
}

bool onNewbieGiftBag(const PBServerPacket& packet) {
  PBReceiveNewbieGiftBagResponse* response = CMessageHandler::parseBody<PBReceiveNewbieGiftBagResponse>(packet).release();
  if (!response) return false;
  // The item id is read before the reply is handed to its slot. The reply carries no count here,
  // so one bag is added.
  model()->addItem(response->itemid(), 1, false);
  model()->setData(CPbModel::MODEL_NEWBIE_GIFTBAG_RESPONSE, response);
  return true;
}

// A redeemed coupon's gift bag, which the server put into the bag: the answer names it by the
// gift table's name of one of the coupon bags.
bool onCouponGiftBag(const PBServerPacket& packet) {
  PBReceiveCouponGiftBagResponse* response = CMessageHandler::parseBody<PBReceiveCouponGiftBagResponse>(packet).release();
  if (!response) return false;
  // 0 stands for no match, so 0 cannot be the id of a coupon bag. The loop does not stop at a
  // match: if two bags had the same name, the later one would be taken.
  int named = 0;
  for (int id : CItemKinds::couponGiftBags()) {
    const _NewPlayerGiftCfg* row = CConfig::sharedConfig()->getNewPlayerGiftCfg(static_cast<unsigned>(id));
    if (row && row->name == response->giftbagname()) named = id;
  }
  if (named)
    model()->addItem(named, 1, false);
  else
    eng::log("onCouponGiftBag  no coupon gift bag is named \"%.40s\"", response->giftbagname().c_str());
  // Stored even when no bag matched, so the slot holds the answer while the player's bag is
  // unchanged.
  model()->setData(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE, response);
  return true;
}

// Payload types that carry a body the client reads; every other reply only reaches the observer.
const std::map<int, ReplyHandler>& replyHandlers() {
  // Built on the first call and kept. A reply type whose body should be read needs an entry here;
  // without one its body is ignored and the observer still hears OK.
  static const std::map<int, ReplyHandler> handlers = {
      {ENTER_GAME_RESPONSE, onEnterGame},
      {INIT_PLAYER_RESPONSE, onInitPlayer},
      {PLAYER_INFO_RESPONSE, onPlayerInfo},
      {BATTLE_RESPONSE, onBattle},
      {CAPTURE_RESPONSE, keepWhole<PBCaptureResponse, CPbModel::MODEL_CAPTURE_RESPONSE>},
      {SPRITE_FUSE_RESPONSE, keepWhole<PBSpriteFuseResponse, CPbModel::MODEL_SPRITE_FUSE_RESPONSE>},
      {GUIDE_START_RESPONSE, onGuideStart},
      {MAIL_GET_RESPONSE, onMailList},
      {COMMODITY_USAGE_RESPONSE, keepWhole<PBCommodityUsageResponse, CPbModel::MODEL_COMMODITY_USAGE_RESPONSE>},
      {SEARCH_PLAYER_RESPONSE, onSearchPlayer},
      {FRIEND_LIST_RESPONSE, onFriendList},
      {FRIEND_APPLICATION_LIST_RESPONSE, onFriendApplications},
      {REFRESH_RIVAL_LIST_RESPONSE, onRivalList},
      {ARENA_INFO_RESPONSE, onArenaInfo},
      {RANKINGS_ARENA_RESPONSE, onRankings<_RankItemArena, CPbModel::MODEL_RANK_ARENA>},
      {RANKINGS_LEVEL_RESPONSE, onRankings<_RankItemLevel, CPbModel::MODEL_RANK_LEVEL>},
      {RANKINGS_FURTUNE_RESPONSE, onRankings<_RankItemWealth, CPbModel::MODEL_RANK_WEALTH>},
      {RANKINGS_KNOWLEDGE_RESPONSE, onRankings<_RankItemExperience, CPbModel::MODEL_RANK_EXPERIENCE>},
      {RANKINGS_ILLUSTRATION_RESPONSE, onRankings<_RankItemIllustrated, CPbModel::MODEL_RANK_ILLUSTRATED>},
      {EQUIPT_FORGE_RESPONSE, onForge},
      {EQUIPT_ENFORCE_RESPONSE, keepWhole<PBEquiptEnforceResponse, CPbModel::MODEL_EQUIP_ENFORCE_RESPONSE>},
      {CHANLLENGE_RECORDS_RESPONSE, onChallengeRecords},
      {RECEIVE_COUPON_GIFTBAG_RESPONSE, onCouponGiftBag},
      {RECEIVE_NEWBIE_GIFTBAG_RESPONSE, onNewbieGiftBag},
  };
  return handlers;
}

}  // namespace

void CMessageHandler::requestSuccess(PBServerPacket& packet) {
  auto it = replyHandlers().find(packet.payloadtype());
  // The handler runs inside this condition, and only when one was found. It finishes before
  // callUpdate, so the slots are filled when the observer reads them. False leads to
  // malformedReply, which reports the failure itself, hence the return.
  if (it != replyHandlers().end() && !it->second(packet)) {
    malformedReply(packet);
    return;
  }
  callUpdate(OK, packet.payloadtype());
}
