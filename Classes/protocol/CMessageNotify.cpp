// The nine notifications the game server pushes: each is applied to the player record and the
// game-state slots, may show a toast, and then reaches the observer as IObserver::notify.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CConfig.h"
#include "CConnectionUi.h"
#include "CConstants.h"
#include "CMessageHandler.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// Applies a notification's body; false when the body does not parse (nothing is applied then).
typedef bool (*NotifyHandler)(const PBServerPacket& packet);

constexpr size_t kToastBytes = 127;  // a formatted toast text is cut to this many bytes
constexpr size_t kMaxIncomingChat = 100;

CPbModel* model() { return CPbModel::sharedPbModel(); }

// Cuts a text to at most kToastBytes bytes without splitting a UTF-8 character.
std::string toastText(std::string text) {
  if (text.size() <= kToastBytes) return text;
  size_t end = kToastBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string tableText(const char* key) { return CConfig::sharedConfig()->getString(key); }

// A table text with one text placeholder, filled in.
std::string formatted(const char* key, const std::string& value) {
  return toastText(CTools::formatText(key, tableText(key), value.c_str()));
}

// ---- 150 quests ----

// The target count of a main or daily quest; false for any other quest.
bool questTarget(int questId, int* target, std::string* name) {
  int type = CTools::getQuestType(questId);
  CConfig* config = CConfig::sharedConfig();
  if (type == CConstants::QUEST_TYPE_NORMAL) {
    if (const _NomalTaskCfg* row = config->getNomalTaskCfg(questId)) {
      *target = row->targetCount;
      *name = row->name;
      return true;
    }
  } else if (type == CConstants::QUEST_TYPE_DAILY) {
    if (const _EveryDayTaskCfg* row = config->getEveryDayTaskCfg(questId)) {
      *target = row->targetCount;
      *name = row->name;
      return true;
    }
  }
  return false;
}

_PlayerQuest* heldQuest(const std::unordered_map<int, _PlayerQuest*>& held, int questId) {
  auto it = held.find(questId);
  return it == held.end() ? nullptr : it->second;
}

bool onQuest(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBQuestNotification>(packet);
  if (!notification) return false;
  _PlayerInfo* player = model()->player();
  if (!player) return true;
  std::unordered_map<int, _PlayerQuest*> held;
  std::unordered_set<int> told;  // one toast per quest and notification
  int refused = 0;
  for (_PlayerQuest* quest : player->quests) held.emplace(quest->questId, quest);
  for (const PBQuestProgress& entry : notification->questprogress()) {
    _PlayerQuest* quest = heldQuest(held, entry.questid());
    if (entry.progress() == 0) {
      if (!quest) {
        if (player->quests.size() >= CPbModel::MAX_QUESTS) {
          ++refused;
          continue;
        }
        quest = new _PlayerQuest();
        quest->questId = entry.questid();
        player->quests.push_back(quest);
        held.emplace(quest->questId, quest);
      }
      quest->progress = 0;
      quest->status = STARTED;
      continue;
    }
    // Progress of a rewarded quest never makes it claimable again; only a restart (progress 0) does.
    if (!quest || quest->status == REWARDED) continue;
    quest->progress = entry.progress();
    int target = 0;
    std::string name;
    if (!questTarget(quest->questId, &target, &name)) continue;
    if (quest->progress >= target) {
      quest->status = FINISHED;
      if (told.insert(quest->questId).second) CConnectionUi::tips(formatted("questFinish", name));
    } else {
      quest->status = STARTED;
    }
  }
  if (refused > 0) eng::log("CMessageHandler  %d quests not taken: %zu quests held", refused, player->quests.size());
  return true;
}

// ---- 151 achievements ----

bool onAchievement(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBAchievementNotification>(packet);
  if (!notification) return false;
  _PlayerInfo* player = model()->player();
  std::unordered_map<int, size_t> index;  // achievement id -> its place in the player's list
  std::unordered_set<int> told;
  int refused = 0;
  if (player) {
    for (size_t i = 0; i < player->achievements.size(); ++i) index.emplace(player->achievements[i].achievementid(), i);
  }
  for (int id : notification->achievementid()) {
    if (player) {
      auto& held = player->achievements;
      auto it = index.find(id);
      if (it == index.end()) {
        if (held.size() >= CPbModel::MAX_ACHIEVEMENTS) {
          ++refused;
          continue;
        }
        held.emplace_back();
        held.back().set_achievementid(id);
        it = index.emplace(id, held.size() - 1).first;
      }
      // A rewarded achievement named again stays rewarded: its reward is never offered twice.
      if (held[it->second].status() == REWARDED) continue;
      held[it->second].set_status(FINISHED);
    }
    if (!told.insert(id).second) continue;  // one toast per achievement and notification
    if (const _AchievementDataCfg* row = CConfig::sharedConfig()->getAchievementDataCfg(id)) {
      CConnectionUi::notify(formatted("achievementFinish", row->name));
    }
  }
  if (refused > 0) eng::log("CMessageHandler  %d achievements not taken: %d achievements held", refused,
                            static_cast<int>(CPbModel::MAX_ACHIEVEMENTS));
  return true;
}

// ---- 152 handbook ----

// The ids join the handbook once each (the model keeps the list within the table); one pop-up per
// notification, for the last entry it brought (the pop-up of the one before would be covered at
// once), and none when it brought nothing new.
bool onIllustration(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBIllustrationNotification>(packet);
  if (!notification) return false;
  _PlayerInfo* player = model()->player();
  if (!player || notification->illustrations().empty()) return true;
  if (model()->addIllustrations(notification->illustrations()) > 0)
    CConnectionUi::illustrationTips(player->illustrations.back());  // the new entries are appended
  return true;
}

// ---- 153 mail ----

// The list is held newest first: a mail that comes goes to the top, and a category at its bound
// drops its oldest (its last) to make room.
void storeMail(EmailList* mails, const PBMail& mail) {
  const int category = mailCategory(mail.type());
  auto sameCategory = [category](const _PlayerEmail* m) { return mailCategory(m->type) == category; };
  if (std::count_if(mails->begin(), mails->end(), sameCategory) >= MAX_MAILS_PER_CATEGORY) {
    auto oldest = std::find_if(mails->rbegin(), mails->rend(), sameCategory).base() - 1;
    eng::log("CMessageHandler  mail %lld: %d mails a category held, the oldest (%lld) dropped",
             static_cast<long long>(mail.id()), MAX_MAILS_PER_CATEGORY, static_cast<long long>((*oldest)->id));
    delete *oldest;
    mails->erase(oldest);
  }
  mails->insert(mails->begin(), makePlayerEmail(mail, PICKED));
}

bool onMail(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBMailNotification>(packet);
  if (!notification) return false;
  if (EmailList* mails = static_cast<EmailList*>(model()->getData(CPbModel::MODEL_MAIL_LIST))) {
    for (const PBMail& mail : notification->mail()) storeMail(mails, mail);
  }
  CConnectionUi::notify(toastText(tableText("emailNew")));
  return true;
}

// ---- 154 chat ----

ChatMessageList* heldChatList(CPbModel::Model_Data_Type slot) {
  ChatMessageList* list = static_cast<ChatMessageList*>(model()->getData(slot));
  if (!list) {
    list = new ChatMessageList();
    model()->setData(slot, list);
  }
  return list;
}

bool onChat(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBChatNotification>(packet);
  if (!notification) return false;
  ChatMessageList* incoming = heldChatList(CPbModel::MODEL_CHAT_INCOMING);
  ChatMessageList* trumpets = heldChatList(CPbModel::MODEL_TRUMPET_QUEUE);
  for (const PBChatMessage& message : notification->message()) {
    std::shared_ptr<_ChatMessage> record(makeChatMessage(message));
    incoming->push_back(record);
    if (incoming->size() > kMaxIncomingChat) incoming->pop_front();  // the oldest unread line goes
    if (record->messageType != TRUMPET) continue;
    trumpets->push_back(record);
    if (trumpets->size() > CPbModel::MAX_TRUMPETS) trumpets->pop_front();  // the oldest is never shown
  }
  return true;
}

// ---- 155, 156 friends ----

bool onFriendApplication(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBPlayerListResponse>(packet);
  if (!notification) return false;
  model()->mergeCards(CPbModel::MODEL_FRIEND_APPLICATION_LIST, notification->player(),
                      CPbModel::MAX_FRIEND_APPLICATIONS);
  return true;
}

bool onFriendApplicationResult(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBFriendApplicationResultNotification>(packet);
  if (!notification) return false;
  const PBBriefPlayerInfo& player = notification->player();
  bool approved = notification->operation() == APPROVE;
  if (approved) {
    // The friend list is joined only when held; a friend it holds already is not counted again.
    bool newFriend = true;
    if (model()->getData(CPbModel::MODEL_FRIEND_LIST))
      newFriend = model()->mergeCard(CPbModel::MODEL_FRIEND_LIST, makeBriefPlayer(player), CPbModel::MAX_FRIENDS);
    _FriendCount* count = static_cast<_FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT));
    if (count && newFriend) {
      count->totalCount = statmath::addSaturated(count->totalCount, 1);
      if (player.online()) count->onlineCount = statmath::addSaturated(count->onlineCount, 1);
    }
  }
  std::string text = player.nickname() + " " + tableText(approved ? "agreeAddFriend" : "rejectAddFriend");
  CConnectionUi::notify(toastText(text));
  return true;
}

// ---- 157 training ----

bool onTrainingFinished(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBSpriteTrainingFinishedNotification>(packet);
  if (!notification) return false;
  _PlayerInfo* player = model()->player();
  if (!player) return true;
  for (int index : notification->spriteindex()) {
    if (index < 0 || index >= static_cast<int>(player->sprites.size())) {
      eng::log("CMessageHandler::notifySuccess  training of creature %d of %d ignored", index,
               static_cast<int>(player->sprites.size()));
      continue;
    }
    _SpriteInfo* sprite = player->sprites[static_cast<size_t>(index)];
    // A creature no longer training (its training was finished at once) was paid already.
    // The client may have counted the training down itself and ended it unpaid: the record is
    // asked again, which holds what the server paid.
    if (!sprite || !sprite->inTraining) {
      eng::log("CMessageHandler::notifySuccess  creature %d is not training, its training end changes nothing", index);
      CProtocolClient* client = CProtocolClient::sharedProtocolClient();
      client->resync().askAgain(*client, CRecordResync::RECORD, "a training end the client had counted");
      continue;
    }
    const _PetTrainingExperienceCfg* row = CConfig::sharedConfig()->getPetTrainingExperienceCfg(sprite->level);
    if (!row) continue;
    sprite->inTraining = false;
    sprite->exp = statmath::addSaturated(sprite->exp, row->trainExp);
    CTools::calcPetLevel(sprite);
  }
  return true;
}

const std::map<int, NotifyHandler>& notifyHandlers() {
  static const std::map<int, NotifyHandler> handlers = {
      {QUEST_NOTIFICATION, onQuest},
      {ACHIEVEMENT_NOTIFICATION, onAchievement},
      {ILLUSTRATION_NOTIFICATION, onIllustration},
      {MAIL_NOTIFICATION, onMail},
      {CHAT_NOTIFICATION, onChat},
      {FRIEND_APPLICATION_NOTIFICATION, onFriendApplication},
      {FRIEND_APPLICATION_RESULT_NOTIFICATION, onFriendApplicationResult},
      {SPRITE_TRAINING_FINISHED_NOTIFICATION, onTrainingFinished},
  };
  return handlers;
}

}  // namespace

// Only an explicit "logged in elsewhere" logs the player out: the observer is dropped and the
// kick-out dialog shows. An announcement changes nothing; an event without a known type is logged.
// False when the observer is not to hear of the event.
bool CMessageHandler::onSystemEvent(const PBServerPacket& packet) {
  auto event = CMessageHandler::parseBody<PBSystemEventNotification>(packet);
  if (!event) return false;
  if (event->has_eventtype() && event->eventtype() == LOGIN_BY_OTHER) {
    m_pObserver = nullptr;
    CConnectionUi::kickOut();
    return false;
  }
  if (!event->has_eventtype()) eng::log("CMessageHandler::notifySuccess  system event without a known type ignored");
  return true;
}

void CMessageHandler::notifySuccess(PBServerPacket& packet) {
  int payloadType = packet.payloadtype();
  if (payloadType == SYSTEM_EVENT_NOTIFICATION) {
    if (!onSystemEvent(packet)) return;
  } else {
    auto it = notifyHandlers().find(payloadType);
    // A body that does not parse changes nothing, and the observer hears nothing of it.
    if (it != notifyHandlers().end() && !it->second(packet)) return;
  }
  if (m_pObserver) m_pObserver->notify(payloadType);
}
