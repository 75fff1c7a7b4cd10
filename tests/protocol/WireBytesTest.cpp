// Exact bytes of the messages as the servers expect them, serialized and parsed back.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// Pins the exact bytes of the protocol messages. Each table row pairs a function that builds and
// serializes a message with the hex expected from it and the name of its type; one test walks the
// table, compares the bytes, then parses them into a message made by that name and serializes
// again. Two further tests cover packed lists, which are accepted on reading but written unpacked,
// and the length in front of a heartbeat. Field numbers, wire types and explicitly set zeros all
// show up in the hex, so a schema change that alters them fails here.
struct WireCase {
  const char* name;
  const char* type;  // message type the bytes parse back into
  std::function<std::string()> build;
  // Compared as text with toHex's output, so it has to be upper case with single spaces between
  // the bytes.
  const char* hex;
};

// Body 0A 01 30 is field 1, length 1, the character '0' (0x30) and not the number 0. The envelope
// adds 08 00 for the type and 12 03 for a three-byte body, seven bytes in total.
std::string heartbeatEnvelope() {
  pb::PBDummyRequest dummy;
  dummy.set_payload("0");
  pb::PBClientPacket packet;
  packet.set_clientrequesttype(pb::DUMMY_REQUEST);
  packet.set_requestdata(dummy.SerializeAsString());
  return packet.SerializeAsString();
}

// The body field is left unset, so no 12 tag is written at all, unlike a body set to an empty
// string, which would add 12 00. Type 200 needs two bytes: C8 01 is 0x48 + 128.
std::string bodylessEnvelope(pb::PBClientRequestType type) {
  pb::PBClientPacket packet;
  packet.set_clientrequesttype(type);
  return packet.SerializeAsString();
}

std::string updateRequest(bool shortForm, int resVersion) {
  pb::PBUpdateRequest req;
  req.set_clientversion("27.1.0");
  // Set early but written last, since the output follows field numbers: tag 38 is field 7. A value
  // of -1 is sign-extended to 64 bits and takes ten bytes.
  req.set_resourceversion(resVersion);
  if (shortForm) {
    req.set_onlyconnect(true);
  } else {
    req.set_platform("android");
    // Setting a field to zero still marks it present, so 20 00 goes out; leaving the call away
    // would drop both bytes.
    req.set_language(0);
    // The width has the higher field number, so the height comes first on the wire: 28 C0 02 is
    // 0x40 + 2 x 128 = 320, then 30 E0 03 is 0x60 + 3 x 128 = 480.
    req.set_width(480);
    req.set_height(320);
  }
  return req.SerializeAsString();
}

const std::vector<WireCase>& wireCases() {
  // Built once on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The build functions run only when the test calls them.
  static const std::vector<WireCase> cases = {
      {"heartbeat envelope", "PBClientPacket", heartbeatEnvelope, "08 00 12 03 0A 01 30"},
      {"quit-game envelope", "PBClientPacket",
       [] { return bodylessEnvelope(pb::QUIT_GAME_REQUEST); }, "08 C8 01"},
      {"challenge-records envelope", "PBClientPacket",
       [] { return bodylessEnvelope(pb::CHALLENGE_RECORDS_REQUEST); }, "08 78"},
      {"short update", "PBUpdateRequest", [] { return updateRequest(true, 5); },
       "0A 06 32 37 2E 31 2E 30 18 01 38 05"},
      {"full update, no resource index", "PBUpdateRequest", [] { return updateRequest(false, -1); },
       "0A 06 32 37 2E 31 2E 30 12 07 61 6E 64 72 6F 69 64 20 00 28 C0 02 30 E0 03 "
       "38 FF FF FF FF FF FF FF FF FF 01"},
      {"quick registration", "PBRegistRequest",
       [] {
         pb::PBRegistRequest req;
         req.set_mac("mac_address");
         return req.SerializeAsString();
       },
       "22 0B 6D 61 63 5F 61 64 64 72 65 73 73"},
      {"enter game without token", "PBEnterGameRequest",
       [] {
         pb::PBEnterGameRequest req;
         // An empty string that was set is written as 0A 00, so the server can tell it from a
         // token that was never set.
         req.set_token("");
         req.set_userid(-2);
         return req.SerializeAsString();
       },
       "0A 00 10 FE FF FF FF FF FF FF FF FF 01"},
      {"challenge battle", "PBBattleRequest",
       [] {
         pb::PBBattleRequest req;
         req.set_battletype(pb::CHALLENGE);
         req.set_npcid(7);
         return req.SerializeAsString();
       },
       "08 02 18 07"},
      {"arena battle", "PBBattleRequest",
       [] {
         pb::PBBattleRequest req;
         req.set_battletype(pb::ARENA_FIGHT);
         req.set_rivalplayerid(5);
         return req.SerializeAsString();
       },
       "08 04 20 05"},
      {"fury skill failed", "PBCastSkillRequest",
       [] {
         pb::PBCastSkillRequest req;
         // The false has to be set explicitly; an untouched message would serialize to no bytes
         // instead of 08 00.
         req.set_castok(false);
         return req.SerializeAsString();
       },
       "08 00"},
      {"arena info", "PBArenaRequest",
       [] {
         pb::PBArenaRequest req;
         req.set_operation(pb::ARENA_INFO);
         return req.SerializeAsString();
       },
       "08 00"},
      {"arena ranking", "PBRankingRequest",
       [] {
         pb::PBRankingRequest req;
         req.set_operation(pb::GET_ARENA_RANKINGS);
         return req.SerializeAsString();
       },
       "08 00"},
      {"strengthen equipment with a negative id", "PBEquiptManagementRequest",
       [] {
         pb::PBEquiptManagementRequest req;
         req.set_operation(pb::ENFORCE_EQUIPMENT);
         // As int32 this is -2147483643. Sign extension makes ten bytes: 85 holds the low bits, F8
         // is where bit 31 and the copied sign bits begin.
         req.set_equiptid(static_cast<int32_t>(0x80000005u));
         req.set_luckycharmcount(0);
         return req.SerializeAsString();
       },
       "08 03 10 85 80 80 80 F8 FF FF FF FF 01 20 00"},
      {"mail with one attachment", "PBMailRequest",
       [] {
         pb::PBMailRequest req;
         req.set_operation(pb::SEND_MAIL);
         req.set_receiver("b");
         req.set_title("t");
         req.set_content("");
         pb::PBItemInfo* item = req.add_attachment();
         item->set_itemid(9);
         item->set_itemcount(2);
         return req.SerializeAsString();
       },
       "08 00 12 01 62 1A 01 74 22 00 2A 04 08 09 10 02"},
      {"chat link to a goods item", "PBChatRequest",
       [] {
         pb::PBChatRequest req;
         req.set_operation(pb::SEND_MESSAGE);
         req.set_messagetype(pb::WORLD);
         pb::PBItemInfo* item = req.add_item();
         item->set_itemid(3);
         item->set_itemcount(1);
         item->set_binded(true);
         // The ten-byte -1 and its tag take 11 of the item's 17 bytes, hence the nested length 11
         // in hex.
         item->set_reinforementlevel(-1);
         return req.SerializeAsString();
       },
       "08 00 10 01 32 11 08 03 10 01 18 01 20 FF FF FF FF FF FF FF FF FF 01"},
      {"quest with all fields", "PBPlayerQuest",
       [] {
         pb::PBPlayerQuest quest;
         quest.set_questid(1);
         quest.set_processcount(2);
         // Tag 20 is field 4: the numbers jump from 2 to 4, and closing the gap would change the
         // bytes.
         quest.set_status(pb::FINISHED);
         return quest.SerializeAsString();
       },
       "08 01 10 02 20 01"},
      {"player record writes field 31 between 30 and 32", "PBPlayerInfo",
       [] {
         pb::PBPlayerInfo info;
         // Set in reverse order to show that call order has no effect. The tags F0 01, F8 01 and
         // 80 02 are 240, 248 and 256, which divided by 8 give fields 30, 31 and 32.
         info.set_knowledge(3);
         info.set_worldchatcooldowntime(2);
         info.set_remainfriendfightcount(1);
         return info.SerializePartialAsString();
       },
       "F0 01 01 F8 01 02 80 02 03"},
      {"player card two-byte tags", "PBBriefPlayerInfo",
       [] {
         pb::PBBriefPlayerInfo card;
         // Tags fit one byte up to field 15. Attack is field 14 (70), while this list is field 20,
         // 20 x 8 = 160 or A0 01, and repeats its two-byte tag before each value.
         card.add_equiptedequipment(1);
         card.add_equiptedequipment(2);
         card.set_friendaddswitch(true);
         card.set_atk(4);
         return card.SerializePartialAsString();
       },
       "70 04 80 01 01 A0 01 01 A0 01 02"},
      {"creature skill list tag", "PBSpriteInfo",
       [] {
         pb::PBSpriteInfo sprite;
         // A2 01 is 162, that is field 20 with wire type 2, followed by the length 6 of the nested
         // skill. Its false and zero are set, so they are written too.
         pb::PBSpriteSkill* skill = sprite.add_skills();
         skill->set_skillid(1);
         skill->set_active(false);
         skill->set_level(0);
         return sprite.SerializePartialAsString();
       },
       "A2 01 06 08 01 10 00 18 00"},
      {"login answer writes the id before the token", "PBLoginResponse",
       [] {
         pb::PBLoginResponse login;
         login.set_token("t");
         login.set_userid(1);
         return login.SerializeAsString();
       },
       "08 01 12 01 74"},
      {"quest progress of a new quest", "PBQuestProgress",
       [] {
         pb::PBQuestProgress progress;
         progress.set_questid(5);
         progress.set_progress(0);
         return progress.SerializeAsString();
       },
       "08 05 10 00"},
      {"arena record at zero", "PBArenaInfoResponse",
       [] {
         pb::PBArenaInfoResponse arena;
         const google::protobuf::Reflection* r = arena.GetReflection();
         // Sets each single field through reflection, so a field added to the message shows up as
         // extra bytes. Anything that is not a bool is treated as int32; SetInt32 on a field of
         // another type aborts the run.
         for (int i = 0; i < arena.GetDescriptor()->field_count(); ++i) {
           const google::protobuf::FieldDescriptor* f = arena.GetDescriptor()->field(i);
           // An empty repeated field writes nothing, and the single-value setters may not be used
           // on one.
           if (f->is_repeated()) continue;
           if (f->type() == google::protobuf::FieldDescriptor::TYPE_BOOL) {
             r->SetBool(&arena, f, false);
           } else {
             r->SetInt32(&arena, f, 0);
           }
         }
         return arena.SerializeAsString();
       },
       "08 00 10 00 18 00 20 00 28 00 30 00 38 00 40 00 48 00 50 00 58 00 60 00 68 00"},
      {"newbie gift bag", "PBReceiveNewbieGiftBagResponse",
       [] {
         pb::PBReceiveNewbieGiftBagResponse gift;
         gift.set_itemid(194);
         return gift.SerializeAsString();
       },
       "08 C2 01"},
      {"coupon gift bag", "PBReceiveCouponGiftBagResponse",
       [] {
         pb::PBReceiveCouponGiftBagResponse gift;
         gift.set_giftbagname("abc");
         return gift.SerializeAsString();
       },
       "0A 03 61 62 63"},
      {"coupon gift bag without a name", "PBReceiveCouponGiftBagResponse",
       [] {
         pb::PBReceiveCouponGiftBagResponse gift;
         gift.set_giftbagname("");
         return gift.SerializeAsString();
       },
       "0A 00"},
      {"achievements written unpacked", "PBAchievementNotification",
       [] {
         pb::PBAchievementNotification note;
         note.add_achievementid(3);
         // 300 is AC 02, 0x2C + 2 x 128. The tag 08 stands before each value because the list is
         // not packed.
         note.add_achievementid(300);
         return note.SerializeAsString();
       },
       "08 03 08 AC 02"},
      {"empty training-finished list", "PBSpriteTrainingFinishedNotification",
       [] { return pb::PBSpriteTrainingFinishedNotification().SerializeAsString(); }, ""},
      {"empty player answer", "PBPlayerInfoResponse",
       [] { return pb::PBPlayerInfoResponse().SerializeAsString(); }, ""},
  };
  return cases;
}

}  // namespace

TEST(ProtocolWire, KnownEncodingsSerializeAndParseBack) {
  for (const WireCase& c : wireCases()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.build();
    EXPECT_EQ(toHex(bytes), c.hex);

    auto parsed = prototest::newMessage(c.type);
    // newMessage gives null for a name the schema does not have; the assertion stops before the
    // pointer is used.
    ASSERT_NE(parsed, nullptr) << c.type;
    // Some rows leave required fields unset, so the strict parse would reject them although their
    // bytes are as intended.
    ASSERT_TRUE(parsed->ParsePartialFromString(bytes));
    EXPECT_EQ(toHex(parsed->SerializePartialAsString()), c.hex);
  }
}

TEST(ProtocolWire, PackedRepeatedIntsParseLikeUnpacked) {
  struct PackedCase {
    const char* type;
    const char* packed;
    const char* unpacked;
  };
  // Both forms share the field number and differ in wire type: 0A is field 1 as one
  // length-prefixed block, 08 is field 1 as a single varint. For field 17 the tags are 8A 01 (138)
  // and 88 01 (136).
  const PackedCase cases[] = {
      {"PBAchievementNotification", "0A 03 03 AC 02", "08 03 08 AC 02"},
      {"PBIllustrationNotification", "0A 02 01 02", "08 01 08 02"},
      {"PBSpriteTrainingFinishedNotification", "0A 02 00 04", "08 00 08 04"},
      {"PBPlayerInfo", "8A 01 02 07 08", "88 01 07 88 01 08"},
      {"PBEggLuckyDraw", "12 02 05 02", "10 05 10 02"},
      {"PBBriefPlayerInfo", "B2 01 02 0B 0C", "B0 01 0B B0 01 0C"},
  };
  for (const PackedCase& c : cases) {
    SCOPED_TRACE(c.type);
    auto msg = prototest::newMessage(c.type);
    ASSERT_NE(msg, nullptr);
    ASSERT_TRUE(msg->ParsePartialFromString(fromHex(c.packed)));
    // The parser takes either form, but the writer follows the schema's declaration, so packed
    // input comes back unpacked.
    EXPECT_EQ(toHex(msg->SerializePartialAsString()), c.unpacked);
  }
}

TEST(ProtocolWire, HeartbeatFrameCarriesItsLengthFirst) {
  const std::string body = heartbeatEnvelope();
  std::string frame;
  {
    google::protobuf::io::StringOutputStream out(&frame);
    google::protobuf::io::CodedOutputStream coded(&out);
    coded.WriteVarint32(static_cast<uint32_t>(body.size()));
    coded.WriteString(body);
  }
  // The leading 07 counts the seven envelope bytes after it and does not include itself.
  EXPECT_EQ(toHex(frame), "07 08 00 12 03 0A 01 30");
}
