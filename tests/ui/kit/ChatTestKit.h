#pragma once
// Shared set-up of the chat flow tests: the player Ann (player 77) on the home with both chat
// channels on and a few things in the bag to link, the ticker and the chat window found on the
// running scene, chat pushed by the game server, and the requests the window sends.
#include <string>
#include <vector>

#include "BagTestKit.h"
#include "CChatFrameLayer.h"
#include "CChatHistory.h"
#include "CChatLayer.h"
#include "CItemChooseLayer.h"

namespace chattest {

using namespace bagtest;

constexpr int64_t kAnn = 77;

// One message as the game server pushes it.
struct Chat {
  pb::PBChatMessageType type;
  std::string sender;
  int64_t senderId;
  std::string text;
  std::vector<int> items = {};
};

inline pb::PBChatNotification notification(const std::vector<Chat>& messages) {
  pb::PBChatNotification out;
  for (const Chat& chat : messages) {
    pb::PBChatMessage* message = out.add_message();
    message->set_messagetype(chat.type);
    message->set_message(chat.text);
    message->set_sender(chat.sender);
    message->set_senderid(chat.senderId);
    for (int id : chat.items) {
      pb::PBItemInfo* item = message->add_item();
      item->set_itemid(id);
      item->set_itemcount(1);
    }
  }
  return out;
}

// Ann's bag: goods 2 (five), material 70 (three), the guard's helmet at +7, a quest item 60 (a letter).
inline pb::PBPlayerInfo chatPlayer(bool worldOn = true, bool whisperOn = true) {
  Entries entries;
  entries.goods = {{2, 5}};
  entries.materials = {{70, 3}};
  entries.pieces = {{101, 7}};
  entries.questItems = {{60, 1}};
  pb::PBPlayerInfo info = bagPlayer(12, entries);
  info.set_worldchatswitch(worldOn);
  info.set_privatechatswitch(whisperOn);
  return info;
}

class ChatFlowTest : public BagFlowTest {
protected:
  CChatFrameLayer* ticker() const { return firstOf<CChatFrameLayer>(scene()); }
  CChatLayer* window() const { return firstOf<CChatLayer>(scene()); }
  void tapIn(eng::Node* root, const std::string& callback) {
    eng::MenuItem* button = findCallback(root, callback);
    ASSERT_NE(button, nullptr) << "no button " << callback;
    tapNode(button);
  }
  // The ticker's panel out, then the chat window opened from it.
  void openWindow() {
    tapIn(ticker(), "chatCallback");
    advance(0.6f);
    tapIn(ticker(), "chatSelectCallback");
    settle(1);
    ASSERT_NE(window(), nullptr);
  }
  // The game server pushes the messages; frames until the screen has taken them in.
  void push(const std::vector<Chat>& messages) {
    ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, notification(messages)));
    const std::string last = messages.back().text;
    ASSERT_TRUE(pump([&] {
      const ChatMessageList& history = CChatHistory::history();
      return CChatHistory::incoming().empty() && !history.empty() && history.back()->message == last;
    }));
    settle(2);
  }
  // The texts of the history, oldest first.
  static std::vector<std::string> historyTexts() {
    std::vector<std::string> out;
    for (const auto& message : CChatHistory::history()) out.push_back(message->message);
    return out;
  }
  // The message texts of a stack's lines, oldest first.
  static std::vector<std::string> lineTexts(const CChatLineStack& stack) {
    std::vector<std::string> out;
    for (size_t i = 0; i < stack.size(); ++i) out.push_back(stack.messageAt(i) ? stack.messageAt(i)->message : "(gone)");
    return out;
  }
  // A history of n world messages "m0" .. "m<n-1>" from Bob, put there before the screens read it.
  static void fillHistory(int n, pb::PBChatMessageType type = pb::WORLD) {
    for (int i = 0; i < n; ++i) {
      auto message = std::make_shared<_ChatMessage>();
      message->messageType = type;
      message->message = "m" + std::to_string(i);
      message->sender = "Bob";
      message->senderId = 88;
      CChatHistory::append(message);
    }
  }
  eng::EditBox* worldInput() const { return window()->getWorldInput(); }
  // Picks the chooser's cell of the item (or of the piece, for equipment) as a link.
  void link(int itemIdOrPiece) {
    tapIn(window(), "addAttachCallback");
    settle(1);
    CItemChooseLayer* chooser = firstOf<CItemChooseLayer>(scene());
    ASSERT_NE(chooser, nullptr);
    for (CMyItemButtonLayer* cell : allOf<CMyItemButtonLayer>(chooser)) {
      const int id = cell->getEquipInfo() ? static_cast<int>(cell->getEquipInfo()->equipId) : cell->getItemId();
      if (id != itemIdOrPiece) continue;
      tapNode(cell->getButton());
      settle(1);
      return;
    }
    FAIL() << "no cell for " << itemIdOrPiece;
  }
  std::optional<RecordedRequest> chatRequest() { return nextRequest(m_game, pb::CHAT_REQUEST); }
};

}  // namespace chattest
