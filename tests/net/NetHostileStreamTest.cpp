// Server byte streams that push held values past the int range, fed through the receive path
// (frame cutter, decoding, the main-thread queue and the handlers) as a server would write them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "CFrameCutter.h"
#include "NetTestSupport.h"

namespace {

struct Stream {
  const char* name;
  std::string bytes;           // varint32-framed server packets
  std::function<int()> held;   // the value that must saturate (INT_MIN when it is not held)
};

_PlayerInfo* player() { return CPbModel::sharedPbModel()->player(); }

int playerValue(int _PlayerInfo::*field) { return player() ? player()->*field : INT_MIN; }

int firstCreatureExp() { return player() && !player()->sprites.empty() ? player()->sprites[0]->exp : INT_MIN; }

int friendTotal() {
  auto* count = static_cast<_FriendCount*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_FRIEND_COUNT));
  return count ? count->totalCount : INT_MIN;
}

std::string bytes(const char* text, size_t size) { return std::string(text, size); }
#define STREAM_BYTES(literal) bytes(literal, sizeof(literal) - 1)

const Stream kStreams[] = {
    // An enter-game reply with 1 gold, then a guide start adding 2^31-1.
    {"gold-guide-start",
     STREAM_BYTES("\x08\x08\x05\x22\x04\x12\x02\x10\x01\x0a\x08\x23\x22\x06\x18\xff\xff\xff\xff\x07"),
     [] { return playerValue(&_PlayerInfo::gold); }},
    // A friend list of 2^31-1 friends (as many online), then an approved application.
    {"friend-count",
     STREAM_BYTES("\x2b\x08\x35\x22\x27\x0a\x19\x08\x08\x12\x01\x78\x18\x01\x50\x00\x58\x00\x60\x00\x68\x00\x70"
                  "\x00\x78\x01\x80\x01\x01\x88\x01\x01\x10\xff\xff\xff\xff\x07\x18\xff\xff\xff\xff\x07\x22\x08"
                  "\x9c\x01\x22\x1d\x0a\x19\x08\x08\x12\x01\x78\x18\x01\x50\x00\x58\x00\x60\x00\x68\x00\x70\x00"
                  "\x78\x01\x80\x01\x01\x88\x01\x01\x10\x01"),
     friendTotal},
    // A creature at 2^31-1 experience, then its training ends.
    {"training-exp",
     STREAM_BYTES("\x17\x08\x05\x22\x13\x12\x11\x08\x01\x92\x01\x0c\x08\x0b\x10\x01\x18\x05\x20\xff\xff\xff\xff"
                  "\x07\x07\x08\x9d\x01\x22\x02\x08\x00"),
     firstCreatureExp},
    // Two gift-bag stacks of 2^31-1 in the player record.
    {"bag-slots-enter-game",
     STREAM_BYTES("\x20\x08\x05\x22\x1c\x12\x1a\x08\x01\x92\x02\x09\x08\xc2\x01\x10\xff\xff\xff\xff\x07\x92\x02"
                  "\x09\x08\xc3\x01\x10\xff\xff\xff\xff\x07"),
     [] { return playerValue(&_PlayerInfo::bagUsed); }},
    // A gift-bag stack of 2^31-1, then a newbie gift bag received.
    {"bag-slots-gift-bag",
     STREAM_BYTES("\x14\x08\x05\x22\x10\x12\x0e\x08\x01\x92\x02\x09\x08\xc2\x01\x10\xff\xff\xff\xff\x07\x07\x08"
                  "\x4b\x22\x03\x08\xc3\x01"),
     [] { return playerValue(&_PlayerInfo::bagUsed); }},
};

namespace pb = com::brisvale::vesko::zav::protocol;

std::string frame(pb::PBPayloadType type, const google::protobuf::Message& body) { return nettest::serverFrame(type, body); }

pb::PBPlayerListResponse cards(int64_t firstId, int count) { return nettest::cardsFrom(firstId, count); }

BriefPlayerList* cardList(CPbModel::Model_Data_Type slot) {
  return static_cast<BriefPlayerList*>(CPbModel::sharedPbModel()->getData(slot));
}

ChatMessageList* chatList(CPbModel::Model_Data_Type slot) {
  return static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(slot));
}

class NetHostileStream : public nettest::GameStateFixture {
protected:
  void SetUp() override {
    nettest::loadTables();
    GameStateFixture::SetUp();
    client->setObserver(&observer);
  }
  // Hands the bytes to the receive path in one chunk and dispatches what it queued.
  void receive(const std::string& stream) {
    CProtocolClient::messageReceived(reinterpret_cast<const unsigned char*>(stream.data()),
                                     static_cast<int>(stream.size()));
    client->dispatchQueued();
  }

  nettest::RecordingObserver observer;
};

TEST_F(NetHostileStream, HeldValuesSaturateAtTheIntRange) {
  for (const Stream& stream : kStreams) {
    SCOPED_TRACE(stream.name);
    TearDown();
    SetUp();
    observer.calls.clear();
    CProtocolClient::TestSeam::asked(*client, false, {pb::GUIDE_START_REQUEST});  // the guide start's
    receive(stream.bytes);
    EXPECT_FALSE(observer.calls.empty());
    EXPECT_EQ(stream.held(), INT_MAX);
  }
}

TEST_F(NetHostileStream, AFullBagTakesNothingMoreAndKeepsTheGift) {
  receive(kStreams[4].bytes);
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(player()->giftBags.at(195)->itemCount, 1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(194), INT_MAX);
}

TEST_F(NetHostileStream, AnApprovedNewFriendCountsUpToTheIntRangeOnly) {
  pb::PBPlayerListResponse list = cards(8, 1);
  list.set_totalcount(INT_MAX);
  list.set_onlinecount(INT_MAX);
  pb::PBFriendApplicationResultNotification approved;
  approved.mutable_player()->set_id(10);
  approved.mutable_player()->set_online(true);
  approved.set_operation(pb::APPROVE);
  receive(frame(pb::FRIEND_LIST_RESPONSE, list) + frame(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, approved));
  EXPECT_EQ(cardList(CPbModel::MODEL_FRIEND_LIST)->size(), 2u);
  EXPECT_EQ(friendTotal(), INT_MAX);
}

TEST_F(NetHostileStream, LongPushBurstsKeepEveryPushedListAtItsCap) {
  // Sixty large chat frames of trumpets: the queue only the home's marquee drains stays at its cap,
  // and the records that left both lists are freed.
  pb::PBChatNotification chat;
  for (int i = 0; i < 1000; ++i) {
    pb::PBChatMessage* message = chat.add_message();
    message->set_messagetype(pb::TRUMPET);
    message->set_message(std::string(100, 'x'));
  }
  receive(frame(pb::CHAT_NOTIFICATION, chat));
  std::weak_ptr<_ChatMessage> first = chatList(CPbModel::MODEL_TRUMPET_QUEUE)->front();
  std::string burst;
  for (int i = 0; i < 60; ++i) burst += frame(pb::CHAT_NOTIFICATION, chat);
  receive(burst);
  EXPECT_EQ(chatList(CPbModel::MODEL_TRUMPET_QUEUE)->size(), CPbModel::MAX_TRUMPETS);
  EXPECT_EQ(chatList(CPbModel::MODEL_CHAT_INCOMING)->size(), 100u);
  EXPECT_TRUE(first.expired());

  // The same applicant and the same friend again and again are held once; many others up to the cap.
  burst.clear();
  for (int i = 0; i < 500; ++i) {
    burst += frame(pb::FRIEND_APPLICATION_NOTIFICATION, cards(5, 1));
    burst += frame(pb::FRIEND_LIST_RESPONSE, cards(9, 1));
  }
  receive(burst);
  EXPECT_EQ(cardList(CPbModel::MODEL_FRIEND_APPLICATION_LIST)->size(), 1u);
  EXPECT_EQ(cardList(CPbModel::MODEL_FRIEND_LIST)->size(), 1u);
  burst.clear();
  for (int i = 0; i < 50; ++i) {
    burst += frame(pb::FRIEND_APPLICATION_NOTIFICATION, cards(1000 + 20 * i, 20));
    burst += frame(pb::FRIEND_APPLICATION_LIST_RESPONSE, cards(5000 + 20 * i, 20));
    burst += frame(pb::FRIEND_LIST_RESPONSE, cards(9000 + 20 * i, 20));
  }
  receive(burst);
  BriefPlayerList* applications = cardList(CPbModel::MODEL_FRIEND_APPLICATION_LIST);
  ASSERT_EQ(applications->size(), CPbModel::MAX_FRIEND_APPLICATIONS);
  EXPECT_EQ(applications->back()->id, 5000 + 20 * 49 + 19);  // the newest stay
  BriefPlayerList* friends = cardList(CPbModel::MODEL_FRIEND_LIST);
  ASSERT_EQ(friends->size(), CPbModel::MAX_FRIENDS);
  EXPECT_EQ(friends->back()->id, 9000 + 20 * 49 + 19);
}

}  // namespace
