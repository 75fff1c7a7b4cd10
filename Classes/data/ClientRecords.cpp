/*
 * Turns protocol messages into heap-allocated client records, and frees the records nested in
 * them. The make functions return a new record that the caller must own; both forms of
 * addBriefPlayer pass that ownership to the list they append to. Lists inside cards, mails and
 * chat messages are cut to the limits in the header before anything is allocated for the surplus.
 * Fields tested with has_ keep the record's own default, or take a named substitute, when the
 * sender left them out. Deleting an outer record is enough, because its destructor deletes the
 * nested ones.
 */
#include "ClientRecords.h"

#include "eng/Log.h"
#include "server.pb.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// The map counterpart of freeRecords. Clearing after the deletes leaves no dangling pointers
// behind, so running it again on the same map does nothing.
template <class K, class T>
void freeMap(std::map<K, T*>& map) {
  for (auto& entry : map) delete entry.second;
  map.clear();
}

}  // namespace

_SpriteInfo::~_SpriteInfo() { freeRecords(skills); }

// A record must sit in just one of these containers, once, or it would be deleted twice. Deleting
// a sprite runs its own destructor, which frees that sprite's skills. Achievements are held by
// value and need no step here.
_PlayerInfo::~_PlayerInfo() {
  freeMap(commodities);
  freeMap(materials);
  freeMap(questItems);
  freeMap(giftBags);
  freeRecords(equipments);
  freeRecords(quests);
  freeRecords(skills);
  freeRecords(sprites);
}

_BriefPlayerInfo::~_BriefPlayerInfo() { freeRecords(battleSprites); }

_PlayerEmail::~_PlayerEmail() { freeRecords(attachments); }

_ChatMessage::~_ChatMessage() {
  freeRecords(equipments);
  freeRecords(items);
}

_BriefPlayerInfo* makeBriefPlayer(const PBBriefPlayerInfo& message) {
  _BriefPlayerInfo* card = new _BriefPlayerInfo();
  card->id = message.id();
  card->nickName = message.nickname();
  card->level = message.level();
  card->hp = message.hp();
  card->mp = message.mp();
  card->atk = message.atk();
  card->def = message.def();
  card->ag = message.ag();
  card->online = message.online();
  card->friendAddSwitch = message.friendaddswitch();
  card->friendFightSwitch = message.friendfightswitch();
  // Gives the number of entries to copy: 20 stays 20, while 40 is logged and becomes 32. The log
  // line names the player, so card->id has to be set before the first call.
  const auto kept = [&card](const char* what, int size) {
    if (static_cast<size_t>(size) <= BRIEF_PLAYER_LIST_MAX) return size;
    eng::log("makeBriefPlayer  player %lld: %d %s, keeping %zu", static_cast<long long>(card->id), size, what,
             BRIEF_PLAYER_LIST_MAX);
    return static_cast<int>(BRIEF_PLAYER_LIST_MAX);
  };
  const int pieces = kept("worn pieces", message.equiptedequipment_size());
  // The kept count never exceeds the size of the list, so begin() + pieces stays within it.
  card->equippedEquipment.assign(message.equiptedequipment().begin(), message.equiptedequipment().begin() + pieces);
  const int skills = kept("skills", message.skill_size());
  card->skills.assign(message.skill().begin(), message.skill().begin() + skills);
  const int creatures = kept("battle creatures", message.battlesprite_size());
  for (int i = 0; i < creatures; ++i) {
    _SpriteInfo* sprite = new _SpriteInfo();
    sprite->creatureId = message.battlesprite(i);
    // Creatures and their levels arrive as two parallel lists matched by index. With three
    // creatures and two levels, the third creature is still added, with level 0 and a log line.
    if (i < message.battlespritelevel_size()) {
      sprite->level = message.battlespritelevel(i);
    } else {
      eng::log("makeBriefPlayer  no level for battle creature %d of player %lld", i,
               static_cast<long long>(card->id));
    }
    card->battleSprites.push_back(sprite);
  }
  // Presence is checked so that a message without season data leaves the record's defaults in
  // place, above all seasonRank at -1, which differs from a rank of 0.
  if (message.has_seasonwinfight()) card->seasonWinFight = message.seasonwinfight();
  if (message.has_seasonlosefight()) card->seasonLoseFight = message.seasonlosefight();
  if (message.has_seasonrank()) card->seasonRank = message.seasonrank();
  if (message.has_seasonscore()) card->seasonScore = message.seasonscore();
  return card;
}

// This form applies no cap; a caller that needs a limit has to keep it.
void addBriefPlayer(const PBBriefPlayerInfo* message, BriefPlayerList* list) {
  if (!message || !list) return;
  list->push_back(makeBriefPlayer(*message));
}

void addBriefPlayer(const google::protobuf::RepeatedPtrField<PBBriefPlayerInfo>& players, BriefPlayerList* list,
                    size_t cap) {
  if (!list) return;
  for (const PBBriefPlayerInfo& player : players) {
    // The cap counts cards already in the list, not just new ones: a list of 95 with a cap of 100
    // takes 5 of 20 players. Testing before the build means no card is made and then leaked, and
    // returning at once logs a single line.
    if (list->size() >= cap) {
      eng::log("addBriefPlayer  %d players sent, keeping %zu", players.size(), cap);
      return;
    }
    list->push_back(makeBriefPlayer(player));
  }
}

// A type value outside the three named ones gets category 2, so it doesn't use up the player
// mails' share.
int mailCategory(int type) { return type == SYSTEM ? 0 : (type == TRADE || type == MESSAGE) ? 1 : 2; }

_PlayerEmail* makePlayerEmail(const PBMail& mail, int statusWhenAbsent) {
  _PlayerEmail* email = new _PlayerEmail();
  email->id = mail.id();
  email->type = mail.type();
  email->content = mail.content();
  email->status = mail.has_status() ? mail.status() : statusWhenAbsent;
  email->opened = mail.opened();
  if (mail.has_sendernickname()) email->senderNickName = mail.sendernickname();
  if (mail.has_title()) email->title = mail.title();
  if (mail.has_offer()) email->offer = mail.offer();
  if (mail.has_sendcoin()) email->sendCoin = mail.sendcoin();
  for (const PBItemInfo& item : mail.attachment()) {
    // Tested before the allocation, so a 17th attachment is never built; the break keeps the log
    // to one line per mail.
    if (email->attachments.size() >= MAX_MAIL_ATTACHMENTS) {
      eng::log("makePlayerEmail  mail %lld: %d attachments, %d kept", static_cast<long long>(email->id),
               mail.attachment_size(), static_cast<int>(MAX_MAIL_ATTACHMENTS));
      break;
    }
    _ItemInfo* attachment = new _ItemInfo();
    attachment->itemId = item.itemid();
    attachment->itemCount = item.itemcount();
    attachment->bound = item.binded();
    attachment->reinforceLevel = item.reinforementlevel();
    email->attachments.push_back(attachment);
  }
  return email;
}

// Fills items but leaves receiver and equipments empty.
_ChatMessage* makeChatMessage(const PBChatMessage& message) {
  _ChatMessage* chat = new _ChatMessage();
  chat->messageType = message.messagetype();
  chat->message = message.message();
  if (message.has_sender()) chat->sender = message.sender();
  if (message.has_senderid()) chat->senderId = message.senderid();
  for (const PBItemInfo& item : message.item()) {
    if (chat->items.size() >= CHAT_ITEMS_MAX) break;
    _ItemInfo* link = new _ItemInfo();
    link->itemId = item.itemid();
    link->itemCount = item.itemcount();
    // An absent flag counts as bound, and an absent reinforcement level becomes -1, which keeps
    // "not stated" apart from a real level 0. Mail attachments make no such distinction and take
    // the message's default.
    link->bound = item.has_binded() ? item.binded() : true;
    link->reinforceLevel = item.has_reinforementlevel() ? item.reinforementlevel() : -1;
    chat->items.push_back(link);
  }
  return chat;
}

_PlayerEquipment* makePlayerEquipment(const PBPlayerEquipment& piece) {
  _PlayerEquipment* equipment = new _PlayerEquipment();
  equipment->itemId = piece.itemid();
  equipment->equipId = piece.equiptid();
  equipment->equipped = piece.equipt();
  equipment->bound = piece.binded();
  equipment->reinforceLevel = piece.has_reinforementlevel() ? piece.reinforementlevel() : 0;
  return equipment;
}

_SpriteInfo* makeSpriteInfo(const PBSpriteInfo& message, int receiveTime) {
  _SpriteInfo* sprite = new _SpriteInfo();
  sprite->creatureId = message.creatureid();
  sprite->position = message.position();
  sprite->level = message.level();
  sprite->exp = message.exp();
  sprite->enforceLevelHp = message.enforcelevelhp();
  sprite->enforceLevelMp = message.enforcelevelmp();
  sprite->enforceLevelDef = message.enforceleveldef();
  sprite->enforceLevelAtk = message.enforcelevelatk();
  sprite->enforceLevelAg = message.enforcelevelag();
  sprite->fuseLevel = message.fuselevel();
  sprite->inTraining = message.intraining();
  // Keeps the low 32 bits and reads them as a signed int, so a wire value of 4294967295 would come
  // out as -1. The result means something only together with receiveTime, set next.
  sprite->remainTrainingTime = static_cast<int>(static_cast<uint32_t>(message.remaintrainingtime()));
  sprite->receiveTime = receiveTime;
  sprite->dailyTrainingCount = message.dailytrainingcount();
  // Skills are copied without a limit, unlike the lists of cards, mails and chat messages.
  for (const PBSpriteSkill& skill : message.skills()) {
    _SpriteSkill* record = new _SpriteSkill();
    record->skillId = skill.skillid();
    record->active = skill.active();
    record->level = skill.level();
    sprite->skills.push_back(record);
  }
  return sprite;
}
