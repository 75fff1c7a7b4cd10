// The nine notifications the game server pushes: each is applied to the player record and the
// game-state slots, may show a toast, and then reaches the observer as IObserver::notify.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "CConfig.h"
#include "CConnectionUi.h"
#include "CConstants.h"
#include "CMessageHandler.h"
#include "CPbModel.h"
#include "CStatMath.h"
#include "CTools.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

typedef void (*NotifyHandler)(const PBServerPacket& packet);

constexpr size_t kToastBytes = 127;  // a formatted toast text is cut to this many bytes
constexpr size_t kMaxIncomingChat = 100;
constexpr int kMaxMailsPerCategory = 30;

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

_PlayerQuest* heldQuest(_PlayerInfo* player, int questId) {
  for (_PlayerQuest* quest : player->quests) {
    if (quest->questId == questId) return quest;
  }
  return nullptr;
}

void onQuest(const PBServerPacket& packet) {
  _PlayerInfo* player = model()->player();
  if (!player) return;
  auto notification = CMessageHandler::parseBody<PBQuestNotification>(packet);
  for (const PBQuestProgress& entry : notification->questprogress()) {
    _PlayerQuest* quest = heldQuest(player, entry.questid());
    if (entry.progress() == 0) {
      if (!quest) {
        quest = new _PlayerQuest();
        quest->questId = entry.questid();
        player->quests.push_back(quest);
      }
      quest->progress = 0;
      quest->status = STARTED;
      continue;
    }
    if (!quest) continue;
    quest->progress = entry.progress();
    int target = 0;
    std::string name;
    if (!questTarget(quest->questId, &target, &name)) continue;
    if (quest->progress >= target) {
      quest->status = FINISHED;
      CConnectionUi::tips(formatted("questFinish", name));
    } else {
      quest->status = STARTED;
    }
  }
}

// ---- 151 achievements ----

void onAchievement(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBAchievementNotification>(packet);
  _PlayerInfo* player = model()->player();
  for (int id : notification->achievementid()) {
    if (player) {
      auto& held = player->achievements;
      auto it = std::find_if(held.begin(), held.end(),
                             [id](const PBPlayerAchievement& a) { return a.achievementid() == id; });
      if (it == held.end()) {
        held.emplace_back();
        held.back().set_achievementid(id);
        it = held.end() - 1;
      }
      it->set_status(FINISHED);
    }
    if (const _AchievementDataCfg* row = CConfig::sharedConfig()->getAchievementDataCfg(id)) {
      CConnectionUi::notify(formatted("achievementFinish", row->name));
    }
  }
}

// ---- 152 handbook ----

void onIllustration(const PBServerPacket& packet) {
  _PlayerInfo* player = model()->player();
  if (!player) return;
  auto notification = CMessageHandler::parseBody<PBIllustrationNotification>(packet);
  for (int id : notification->illustrations()) {
    auto& held = player->illustrations;
    if (std::find(held.begin(), held.end(), id) == held.end()) held.push_back(id);
    CConnectionUi::illustrationTips(id);
  }
}

// ---- 153 mail ----

bool isSystemMail(int type) { return type == SYSTEM; }
bool isPlayerMail(int type) { return type == TRADE || type == MESSAGE; }

void storeMail(EmailList* mails, const PBMail& mail) {
  bool (*sameCategory)(int) = isSystemMail(mail.type()) ? isSystemMail : isPlayerMail(mail.type()) ? isPlayerMail : nullptr;
  if (sameCategory) {
    int held = static_cast<int>(
        std::count_if(mails->begin(), mails->end(), [&](const _PlayerEmail* m) { return sameCategory(m->type); }));
    if (held + 1 > kMaxMailsPerCategory) {
      auto first = std::find_if(mails->begin(), mails->end(), [&](const _PlayerEmail* m) { return sameCategory(m->type); });
      delete *first;
      mails->erase(first);
    }
  }
  mails->push_back(makePlayerEmail(mail, PICKED));
}

void onMail(const PBServerPacket& packet) {
  if (EmailList* mails = static_cast<EmailList*>(model()->getData(CPbModel::MODEL_MAIL_LIST))) {
    auto notification = CMessageHandler::parseBody<PBMailNotification>(packet);
    for (const PBMail& mail : notification->mail()) storeMail(mails, mail);
  }
  CConnectionUi::notify(toastText(tableText("emailNew")));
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

void onChat(const PBServerPacket& packet) {
  ChatMessageList* incoming = heldChatList(CPbModel::MODEL_CHAT_INCOMING);
  ChatMessageList* trumpets = heldChatList(CPbModel::MODEL_TRUMPET_QUEUE);
  auto notification = CMessageHandler::parseBody<PBChatNotification>(packet);
  for (const PBChatMessage& message : notification->message()) {
    if (incoming->size() > kMaxIncomingChat) incoming->pop_front();
    std::shared_ptr<_ChatMessage> record(makeChatMessage(message));
    incoming->push_back(record);
    if (record->messageType == TRUMPET) trumpets->push_back(record);
  }
}

// ---- 155, 156 friends ----

BriefPlayerList* heldCardList(CPbModel::Model_Data_Type slot) {
  BriefPlayerList* list = static_cast<BriefPlayerList*>(model()->getData(slot));
  if (!list) {
    list = new BriefPlayerList();
    model()->setData(slot, list);
  }
  return list;
}

void onFriendApplication(const PBServerPacket& packet) {
  addBriefPlayer(CMessageHandler::parseBody<PBPlayerListResponse>(packet)->player(),
                 heldCardList(CPbModel::MODEL_FRIEND_APPLICATION_LIST));
}

void onFriendApplicationResult(const PBServerPacket& packet) {
  auto notification = CMessageHandler::parseBody<PBFriendApplicationResultNotification>(packet);
  const PBBriefPlayerInfo& player = notification->player();
  bool approved = notification->operation() == APPROVE;
  if (approved) {
    addBriefPlayer(&player, static_cast<BriefPlayerList*>(model()->getData(CPbModel::MODEL_FRIEND_LIST)));
    if (_FriendCount* count = static_cast<_FriendCount*>(model()->getData(CPbModel::MODEL_FRIEND_COUNT))) {
      count->totalCount = statmath::addSaturated(count->totalCount, 1);
      if (player.online()) count->onlineCount = statmath::addSaturated(count->onlineCount, 1);
    }
  }
  std::string text = player.nickname() + " " + tableText(approved ? "agreeAddFriend" : "rejectAddFriend");
  CConnectionUi::notify(toastText(text));
}

// ---- 157 training ----

void onTrainingFinished(const PBServerPacket& packet) {
  _PlayerInfo* player = model()->player();
  if (!player) return;
  auto notification = CMessageHandler::parseBody<PBSpriteTrainingFinishedNotification>(packet);
  for (int index : notification->spriteindex()) {
    if (index < 0 || index >= static_cast<int>(player->sprites.size())) {
      eng::log("CMessageHandler::notifySuccess  training of creature %d of %d ignored", index,
               static_cast<int>(player->sprites.size()));
      continue;
    }
    _SpriteInfo* sprite = player->sprites[static_cast<size_t>(index)];
    const _PetTrainingExperienceCfg* row = CConfig::sharedConfig()->getPetTrainingExperienceCfg(sprite->level);
    if (!row) continue;
    sprite->inTraining = false;
    sprite->exp = statmath::addSaturated(sprite->exp, row->trainExp);
    CTools::calcPetLevel(sprite);
  }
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

void CMessageHandler::notifySuccess(PBServerPacket& packet) {
  int payloadType = packet.payloadtype();
  if (payloadType == SYSTEM_EVENT_NOTIFICATION) {
    auto event = CMessageHandler::parseBody<PBSystemEventNotification>(packet);
    // A type outside the enum, or none, reads as the first value: logged in elsewhere.
    if (event->eventtype() != ANNOUNCEMENT) {
      m_pObserver = nullptr;
      CConnectionUi::kickOut();
      return;
    }
  } else {
    auto it = notifyHandlers().find(payloadType);
    if (it != notifyHandlers().end()) it->second(packet);
  }
  if (m_pObserver) m_pObserver->notify(payloadType);
}
