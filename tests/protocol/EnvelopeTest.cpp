// Both envelopes: a body travels as opaque bytes beside its type, framed by a varint32 length.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProtoTestUtil.h"
#include "client.pb.h"
#include "commons.pb.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;
using prototest::fromHex;
using prototest::toHex;

namespace {

// Builds client and server packets, serializes them, parses them back and compares the fields.
// frame puts one message behind its varint32 length and unframe undoes that for a run of server
// packets, so the round-trip test can join three frames in one string and get three packets back.
// A body is serialized on its own first, stored in the envelope as bytes, and parsed in a second
// step by code that picks the message class. The other tests feed short hex strings or partial
// bodies to pin what a missing required field or an undefined enum number does.
std::string frame(const google::protobuf::Message& msg) {
  std::string out;
  {
    // The inner scope matters: the coded stream hands back its unused buffer space when destroyed,
    // so out has its final size only after both streams are gone.
    google::protobuf::io::StringOutputStream stream(&out);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.WriteVarint32(static_cast<uint32_t>(msg.ByteSizeLong()));
    msg.SerializeToCodedStream(&coded);
  }
  return out;
}

// Cuts every frame off the bytes and parses each as a server packet, in order.
std::vector<pb::PBServerPacket> unframe(const std::string& bytes) {
  std::vector<pb::PBServerPacket> packets;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<int>(bytes.size()));
  uint32_t length = 0;
  // At the end of the bytes no further length can be read, which ends the loop; empty input gives
  // an empty vector.
  while (in.ReadVarint32(&length)) {
    // Protobuf messages do not mark their own end. Without the limit the parse of one packet would
    // run on into the next frame's length and fields.
    auto limit = in.PushLimit(static_cast<int>(length));
    pb::PBServerPacket packet;
    EXPECT_TRUE(packet.ParseFromCodedStream(&in));
    // True only when the parse stopped at the limit, not at a stray end-group tag inside the
    // frame.
    EXPECT_TRUE(in.ConsumedEntireMessage());
    // Restores the limit that PushLimit returned; otherwise the next ReadVarint32 would still be
    // stopped at the end of this frame.
    in.PopLimit(limit);
    packets.push_back(packet);
  }
  return packets;
}

}  // namespace

TEST(ProtocolEnvelope, ClientPacketCarriesTheBodyAsBytes) {
  pb::PBLoginRequest login;
  login.set_username("player1");
  login.set_password(std::string(32, 'a'));
  pb::PBClientPacket packet;
  packet.set_clientrequesttype(pb::LOGIN_REQUEST);
  packet.set_requestdata(login.SerializeAsString());

  pb::PBClientPacket back;
  ASSERT_TRUE(back.ParseFromString(packet.SerializeAsString()));
  EXPECT_EQ(back.clientrequesttype(), pb::LOGIN_REQUEST);
  pb::PBLoginRequest body;
  ASSERT_TRUE(body.ParseFromString(back.requestdata()));
  EXPECT_EQ(body.username(), "player1");
  EXPECT_EQ(body.password(), std::string(32, 'a'));

  // Zero bytes inside the body are part of it.
  const std::string raw("\x08\x00\x00\x01", 4);
  // raw is built with an explicit length of 4; from the pointer alone the string would end at the
  // first zero byte and hold just 0x08. The envelope does not look inside the bytes, so they need
  // not form a valid message.
  packet.set_requestdata(raw);
  ASSERT_TRUE(back.ParseFromString(packet.SerializeAsString()));
  EXPECT_EQ(back.requestdata(), raw);
}

TEST(ProtocolEnvelope, ClientPacketWithoutTypeIsIncompleteAndReadsAsUpdate) {
  pb::PBClientPacket packet;
  EXPECT_FALSE(packet.IsInitialized());
  // Reading an unset field gives its declared default, here not the enum's zero value:
  // DUMMY_REQUEST is the type that goes out as 08 00.
  EXPECT_EQ(packet.clientrequesttype(), pb::UPDATE_REQUEST);
  pb::PBClientPacket back;
  // 0x12 is field 2 with a length, here an empty body. The required type, field 1, is absent, so
  // the parse returns false.
  EXPECT_FALSE(back.ParseFromString(fromHex("12 00")));
  EXPECT_EQ(back.clientrequesttype(), pb::UPDATE_REQUEST);
}

TEST(ProtocolEnvelope, ServerPacketsRoundTripThroughFrames) {
  pb::PBLoginResponse login;
  login.set_token("tok");
  login.set_userid(42);
  pb::PBServerPacket first;
  first.set_payloadtype(pb::LOGIN_RESPONSE);
  first.set_code(pb::OK);
  first.set_desc("fine");
  first.set_payloaddata(login.SerializeAsString());

  pb::PBServerPacket second;  // a body over 127 bytes needs a two-byte length
  second.set_payloadtype(pb::SERVER_LIST_RESPONSE);
  pb::PBServerListResponse list;
  for (int i = 0; i < 8; ++i) {
    pb::PBServer* s = list.add_serverlist();
    s->set_name("server " + std::to_string(i));
    s->set_host("10.0.0." + std::to_string(i));
    s->set_port(9000 + i);
    s->set_status(pb::HOT);
    s->set_isnew(i == 0);
    s->set_isrecommended(i % 2 == 0);
  }
  list.set_lastserver(3);
  second.set_payloaddata(list.SerializeAsString());
  // Guards the premise of the test. The names and hosts alone are 8 x (8 + 8) = 128 bytes, one
  // more than a single length byte can express.
  ASSERT_GT(second.ByteSizeLong(), 127u);

  pb::PBServerPacket third;
  third.set_payloadtype(pb::BAD_REQUEST_RESPONSE);
  third.set_code(pb::ERROR_UNKOWN);

  const std::string stream = frame(first) + frame(second) + frame(third);
  // A set high bit in a varint byte says that another byte follows, so this shows the length takes
  // more than one byte.
  EXPECT_EQ(static_cast<unsigned char>(frame(second)[0]) & 0x80, 0x80);
  const std::vector<pb::PBServerPacket> packets = unframe(stream);
  ASSERT_EQ(packets.size(), 3u);

  EXPECT_EQ(packets[0].payloadtype(), pb::LOGIN_RESPONSE);
  EXPECT_TRUE(packets[0].has_code());
  EXPECT_EQ(packets[0].desc(), "fine");
  pb::PBLoginResponse loginBack;
  ASSERT_TRUE(loginBack.ParseFromString(packets[0].payloaddata()));
  EXPECT_EQ(loginBack.userid(), 42);
  EXPECT_EQ(loginBack.token(), "tok");

  pb::PBServerListResponse listBack;
  ASSERT_TRUE(listBack.ParseFromString(packets[1].payloaddata()));
  ASSERT_EQ(listBack.serverlist_size(), 8);
  EXPECT_EQ(listBack.serverlist(7).host(), "10.0.0.7");
  EXPECT_EQ(listBack.lastserver(), 3);
  // The second packet never set a code, and the absence survives the trip instead of turning into
  // a stored default.
  EXPECT_FALSE(packets[1].has_code());

  EXPECT_EQ(packets[2].payloadtype(), pb::BAD_REQUEST_RESPONSE);
  EXPECT_EQ(packets[2].code(), pb::ERROR_UNKOWN);
  // The numbers are what travels, so renumbering either enum value would break the protocol even
  // though the round trip above would still pass.
  EXPECT_EQ(static_cast<int>(pb::BAD_REQUEST_RESPONSE), 1);
  EXPECT_EQ(static_cast<int>(pb::ERROR_UNKOWN), 1);
}

TEST(ProtocolEnvelope, ServerPacketWithUndefinedKindDoesNotParse) {
  // An enum number the schema does not define is set aside as an unknown field, which leaves the
  // required type unset. 08 9F 01 is 0x1F + 128 = 159, one past the 158 accepted below; the last
  // two inputs carry no type at all.
  for (const char* hex : {"08 11", "08 9F 01", "08 16", "08 50", "10 00", ""}) {
    SCOPED_TRACE(hex);
    pb::PBServerPacket packet;
    EXPECT_FALSE(packet.ParseFromString(fromHex(hex)));
  }
  pb::PBServerPacket ok;
  EXPECT_TRUE(ok.ParseFromString(fromHex("08 9E 01")));
  EXPECT_EQ(ok.payloadtype(), pb::SYSTEM_EVENT_NOTIFICATION);
}

TEST(ProtocolEnvelope, UndefinedCodeReadsAsNoCode) {
  pb::PBServerPacket packet;
  ASSERT_TRUE(packet.ParseFromString(fromHex("08 03 10 63")));  // code 99
  EXPECT_FALSE(packet.has_code());
  EXPECT_EQ(packet.code(), pb::OK);
  // The undefined code is kept among the unknown fields and written back after the known ones, so
  // a packet passed on loses nothing.
  EXPECT_EQ(toHex(packet.SerializeAsString()), "08 03 10 63");
}

TEST(ProtocolEnvelope, BodyMissingARequiredFieldIsReadAsFarAsItGoes) {
  pb::PBBattleReward reward;
  reward.set_exp(100);
  reward.set_money(7);
  pb::PBBattleResponse battle;
  battle.set_battleresultgrade(pb::VICTORY);
  *battle.mutable_battlereward() = reward;
  battle.set_capturetarget(12);
  // The partial call skips the required-field check, which this message would not pass.
  const std::string bytes = battle.SerializePartialAsString();

  pb::PBBattleResponse back;
  // The required fields are checked after the bytes have been read, so a false result still leaves
  // the decoded values in back, as the next lines rely on.
  EXPECT_FALSE(back.ParseFromString(bytes));  // battlepPocedure is missing
  EXPECT_FALSE(back.IsInitialized());
  EXPECT_EQ(back.battleresultgrade(), pb::VICTORY);
  EXPECT_EQ(back.battlereward().exp(), 100);
  EXPECT_EQ(back.capturetarget(), 12);
  // The getter of an unset submessage returns an empty default instance, so chaining calls on it
  // needs no null check.
  EXPECT_EQ(back.battleppocedure().battlecreatures_size(), 0);
  pb::PBBattleResponse partial;
  EXPECT_TRUE(partial.ParsePartialFromString(bytes));
  EXPECT_EQ(partial.capturetarget(), 12);
}

TEST(ProtocolEnvelope, FriendApplicationNotificationReadsAsPlayerList) {
  pb::PBFriendApplicationNotification note;
  for (int i = 1; i <= 2; ++i) {
    pb::PBBriefPlayerInfo* p = note.add_applier();
    p->set_id(i);
    p->set_nickname("p" + std::to_string(i));
    p->set_level(i);
    p->set_hp(1);
    p->set_mp(1);
    p->set_ag(1);
    p->set_def(1);
    p->set_atk(1);
    p->set_online(true);
    p->set_friendaddswitch(true);
    p->set_friendfightswitch(false);
  }
  pb::PBPlayerListResponse list;
  // Works because wire data holds field numbers and not names: the repeated applier and player
  // entries must keep the same number and compatible contents in both messages.
  ASSERT_TRUE(list.ParseFromString(note.SerializeAsString()));
  ASSERT_EQ(list.player_size(), 2);
  EXPECT_EQ(list.player(0).nickname(), "p1");
  EXPECT_EQ(list.player(1).id(), 2);
  EXPECT_FALSE(list.has_totalcount());
  EXPECT_FALSE(list.has_onlinecount());
  // Entries under a number the list type did not know would be counted here, while player_size
  // would stay 0.
  EXPECT_EQ(list.unknown_fields().field_count(), 0);
}
