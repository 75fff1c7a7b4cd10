/*
 * Owns the client's state as untyped pointers in numbered slots, each freed by the function at its
 * number in a table. Replacing or erasing a slot first clears pointers elsewhere that lead into
 * the old object, then frees it, and for the player record tells the listeners. Card lists are
 * merged by player id and capped, and their cards are freed through one function that also clears
 * the battle rival. The clock functions give wrapping 32-bit readings that are compared by
 * difference.
 */
#include "CPbModel.h"

#include <algorithm>

#include "CLifetime.h"
#include "CRunTimeData.h"
#include "eng/Log.h"
#include "eng/MonotonicClock.h"
#include "eng/Time.h"
#include "server.pb.h"

namespace {

// A slot knows its object only as void*, which can't be deleted as such, so the table restores the
// type. Its order must follow Model_Data_Type: an entry out of place would delete an object as the
// wrong type.
typedef void (*SlotFree)(void*);

template <class T>
void freeObject(void* data) {
  delete static_cast<T*>(data);
}

// The vector holds plain pointers, so deleting it alone would leak the records.
template <class T>
void freeList(void* data) {
  auto* list = static_cast<std::vector<T*>*>(data);
  freeRecords(*list);
  delete list;
}

void freeNothing(void*) {}

// How each slot frees what it holds, by slot number.
const SlotFree kSlotFree[CPbModel::MODEL_COUNT] = {
    freeObject<google::protobuf::Message>,  // 0 enter-game response
    freeObject<_PlayerInfo>,                // 1 player
    freeObject<google::protobuf::Message>,  // 2 battle response
    freeObject<google::protobuf::Message>,  // 3 capture response
    freeObject<google::protobuf::Message>,  // 4 fusion response
    freeObject<google::protobuf::Message>,  // 5 lucky draw
    freeObject<_FriendCount>,               // 6
    freeList<_BriefPlayerInfo>,             // 7 friends
    freeList<_BriefPlayerInfo>,             // 8 friend applications
    freeList<_BriefPlayerInfo>,             // 9 search results
    freeList<_BriefPlayerInfo>,             // 10 arena rivals
    freeObject<_ArenaInfo>,                 // 11
    freeList<_PlayerEmail>,                 // 12 mails
    freeObject<ChatMessageList>,            // 13 chat history (shared records)
    freeObject<ChatMessageList>,            // 14 incoming chat
    freeObject<ChatMessageList>,            // 15 trumpet queue
    freeList<_RankItemArena>,               // 16
    freeList<_RankItemExperience>,          // 17
    freeList<_RankItemIllustrated>,         // 18
    freeList<_RankItemLevel>,               // 19
    freeList<_RankItemWealth>,              // 20
    freeObject<google::protobuf::Message>,  // 21 strengthening response
    freeNothing,                            // 22 forged piece, owned by the player record
    freeObject<google::protobuf::Message>,  // 23 commodity usage response
    freeObject<google::protobuf::Message>,  // 24 coupon gift bag response
    freeObject<google::protobuf::Message>,  // 25 newbie gift bag response
    freeObject<_BriefPlayerInfo>,           // 26 brief player
};

// Relies on the four card lists having consecutive numbers, 7 to 10; a slot of another type put
// between them would be cast to a card list.
bool isCardListSlot(CPbModel::Model_Data_Type slot) {
  return slot >= CPbModel::MODEL_FRIEND_LIST && slot <= CPbModel::MODEL_ARENA_RIVAL_LIST;
}

bool isValidSlot(int slot) { return slot >= 0 && slot < CPbModel::MODEL_COUNT; }

}  // namespace

CPbModel* CPbModel::s_pPbModel = nullptr;

CPbModel* CPbModel::sharedPbModel() {
  if (!s_pPbModel) {
    CLifetime::registerPurge(CLifetime::PB_MODEL, &CPbModel::purgeSharedPbModel);
    s_pPbModel = new CPbModel();
  }
  return s_pPbModel;
}

void CPbModel::purgeSharedPbModel() {
  // The static pointer is null before the destructor runs, so existing() doesn't return a model
  // that is being torn down.
  CPbModel* model = s_pPbModel;
  s_pPbModel = nullptr;
  delete model;
}

CPbModel::CPbModel() : m_lastPayloadType(0), m_lastCode(0), m_connected(false) {}

CPbModel::~CPbModel() {
  // Frees straight from the table, telling no listener. The map runs in slot order, so the player
  // record goes before slot 22, whose pointer then leads nowhere; freeNothing never follows it.
  for (auto& [slot, data] : m_mapData) kSlotFree[slot](data);
}

void CPbModel::setData(Model_Data_Type slot, void* data) {
  if (!data || !isValidSlot(slot)) return;
  // Without this test, erase would free the object that is about to be stored.
  if (getData(slot) == data) return;
  erase(slot);
  m_mapData[slot] = data;
}

void* CPbModel::getData(Model_Data_Type slot) const {
  auto it = m_mapData.find(slot);
  return it == m_mapData.end() ? nullptr : it->second;
}

void CPbModel::erase(Model_Data_Type slot) {
  auto it = m_mapData.find(slot);
  if (it == m_mapData.end()) return;
  void* data = it->second;
  // The entry leaves the map before the object is freed, so listeners told below find player()
  // null. Their old pointers into the record are dead by then and may only be dropped or read
  // anew.
  m_mapData.erase(it);
  clearPointersInto(slot, data);
  kSlotFree[slot](data);
  if (slot == MODEL_PLAYER_INFO && !m_bReplacingPlayer) tellPlayerRecordListeners();
}

_PlayerInfo* CPbModel::player() const { return static_cast<_PlayerInfo*>(getData(MODEL_PLAYER_INFO)); }

// Null and repeated listeners are ignored, so one removal is enough and nobody is told twice in a
// round.
void CPbModel::addPlayerRecordListener(IPlayerRecordListener* listener) {
  if (listener && std::find(m_vecRecordListeners.begin(), m_vecRecordListeners.end(), listener) ==
                      m_vecRecordListeners.end())
    m_vecRecordListeners.push_back(listener);
}

void CPbModel::removePlayerRecordListener(IPlayerRecordListener* listener) {
  m_vecRecordListeners.erase(std::remove(m_vecRecordListeners.begin(), m_vecRecordListeners.end(), listener),
                             m_vecRecordListeners.end());
}

// While the flag is set, erase keeps quiet about the old record. It is a flag and not a count:
// with nested pairs, the first end already tells the listeners.
void CPbModel::beginPlayerReplacement() { m_bReplacingPlayer = true; }

void CPbModel::endPlayerReplacement() {
  m_bReplacingPlayer = false;
  // Also covers the first record of a run: setData tells nobody when the slot was empty.
  tellPlayerRecordListeners();
}

void CPbModel::tellPlayerRecordListeners() {
  // A listener told may leave the list (a screen that closes); each one still listening is told once.
  const std::vector<IPlayerRecordListener*> listeners = m_vecRecordListeners;
  for (IPlayerRecordListener* listener : listeners) {
    if (std::find(m_vecRecordListeners.begin(), m_vecRecordListeners.end(), listener) != m_vecRecordListeners.end())
      listener->onPlayerRecordReplaced();
  }
  // Then what acts on the record as the screens show it now.
  for (IPlayerRecordListener* listener : listeners) {
    if (std::find(m_vecRecordListeners.begin(), m_vecRecordListeners.end(), listener) != m_vecRecordListeners.end())
      listener->afterPlayerRecordReplaced();
  }
}

void CPbModel::tellBalancesChanged() {
  // The copy keeps the loop valid when a listener adds or removes one. A listener added meanwhile
  // waits for the next change.
  const std::vector<IPlayerRecordListener*> listeners = m_vecRecordListeners;
  for (IPlayerRecordListener* listener : listeners) {
    if (std::find(m_vecRecordListeners.begin(), m_vecRecordListeners.end(), listener) != m_vecRecordListeners.end())
      listener->onBalancesChanged();
  }
}

// Forgets the run-time and slot pointers that lead into an object about to be freed.
void CPbModel::clearPointersInto(Model_Data_Type slot, void* data) {
  // Must run while data is still allocated, as a card list is searched for the rival.
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  void* rival = runTime->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL);
  if (rival) {
    bool inside = rival == data && slot == MODEL_BRIEF_PLAYER_INFO;
    if (isCardListSlot(slot)) {
      const BriefPlayerList* list = static_cast<const BriefPlayerList*>(data);
      inside = std::find(list->begin(), list->end(), rival) != list->end();
    }
    if (inside) runTime->erasePoint(CRunTimeData::RT_BATTLE_RIVAL);
  }
  // The forged piece belongs to the player record, so its slot is emptied without freeing
  // anything.
  if (slot == MODEL_PLAYER_INFO) m_mapData.erase(MODEL_FORGED_EQUIPMENT);
}

void CPbModel::removeBriefPlayer(Model_Data_Type slot, _BriefPlayerInfo* card) {
  if (!isCardListSlot(slot) || !card) return;
  BriefPlayerList* list = static_cast<BriefPlayerList*>(getData(slot));
  if (!list) return;
  // The card is only compared by address until it is found, so a pointer to a card already gone
  // does no harm.
  auto it = std::find(list->begin(), list->end(), card);
  if (it == list->end()) return;
  list->erase(it);
  freeCard(card);
}

void CPbModel::freeCard(_BriefPlayerInfo* card) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  if (runTime->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL) == card) runTime->erasePoint(CRunTimeData::RT_BATTLE_RIVAL);
  delete card;
}

// Takes ownership in every case: a card for a slot that holds no card list is freed at once.
bool CPbModel::mergeCard(Model_Data_Type slot, _BriefPlayerInfo* card, size_t cap) {
  if (!card) return false;
  if (!isCardListSlot(slot)) {
    delete card;
    return false;
  }
  BriefPlayerList* list = static_cast<BriefPlayerList*>(getData(slot));
  if (!list) {
    list = new BriefPlayerList();
    setData(slot, list);
  }
  auto held = std::find_if(list->begin(), list->end(), [card](const _BriefPlayerInfo* c) { return c->id == card->id; });
  if (held != list->end()) {
    // The new card keeps the old one's position, so an update doesn't make a player count as newer
    // when the cap drops the oldest.
    _BriefPlayerInfo* old = *held;
    *held = card;
    freeCard(old);
    return false;
  }
  // New cards join at the back and the front goes first. At least one place is kept even for a cap
  // of 0, so the card just added is never the one freed.
  list->push_back(card);
  while (list->size() > std::max<size_t>(cap, 1)) removeBriefPlayer(slot, list->front());
  return true;
}

void CPbModel::mergeCards(Model_Data_Type slot,
                          const google::protobuf::RepeatedPtrField<com::brisvale::vesko::zav::protocol::PBBriefPlayerInfo>& players,
                          size_t cap) {
  // The cap applies after each entry: five new players merged into an empty list with cap 3 leave
  // the last three.
  for (const auto& player : players) mergeCard(slot, makeBriefPlayer(player), cap);
}

// Only the flag changes here; no connection is opened or closed.
void CPbModel::connect() { m_connected = true; }

void CPbModel::disconnect() { m_connected = false; }

bool CPbModel::isConnect() const { return m_connected; }

int CPbModel::millisecondNow() {
  eng::TimeVal now;
  if (eng::timeOfDay(&now) != 0) return 0;
  // Widened to 64 bits before multiplying, as seconds since 1970 times 1000 overflow 32 bits. The
  // cut to 32 bits then makes the value wrap about every 49.7 days. A failed clock reading gives
  // 0.
  int64_t milliseconds = static_cast<int64_t>(now.sec) * 1000 + now.usec / 1000;
  return static_cast<int>(static_cast<uint32_t>(milliseconds));
}

int CPbModel::monotonicMillisecondNow() {
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(eng::monotonicMicros() / 1000)));
}

int CPbModel::millisecondsBetween(int earlier, int later) {
  // Unsigned subtraction carries across the wrap: from -256 to 256 gives 512. The result holds for
  // gaps below 2^31 milliseconds, about 24.8 days, and is negative when later precedes earlier.
  return static_cast<int>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
