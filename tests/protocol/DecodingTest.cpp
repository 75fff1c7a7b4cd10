// Decoding rules the client relies on: unknown data is kept, bad enums stay unset,
// required fields are checked, malformed input is refused.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <string>

#include "ProtoTestUtil.h"
#include "client.pb.h"
#include "commons.pb.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;
using prototest::fromHex;
using prototest::toHex;

namespace {

// Gives each required field a value and leaves the optional remainTrainingTime unset and the skill
// list empty, so the result just passes IsInitialized(). The zeros and the false have to be set
// too: a required field counts by its presence, not by its value.
pb::PBSpriteInfo completeSprite() {
  pb::PBSpriteInfo s;
  s.set_creatureid(3);
  s.set_position(1);
  s.set_level(1);
  s.set_exp(0);
  s.set_enforcelevelhp(0);
  s.set_enforcelevelmp(0);
  s.set_enforceleveldef(0);
  s.set_enforcelevelatk(0);
  s.set_enforcelevelag(0);
  s.set_fuselevel(0);
  s.set_intraining(false);
  s.set_dailytrainingcount(0);
  return s;
}

}  // namespace

TEST(ProtocolDecoding, UnknownFieldIsKeptAndWrittenAfterTheKnownOnes) {
  pb::PBItemInfo item;
  // field 9 (unknown) first, then itemId 5 and itemCount 2
  ASSERT_TRUE(item.ParseFromString(fromHex("48 07 08 05 10 02")));
  EXPECT_EQ(item.itemid(), 5);
  EXPECT_EQ(item.itemcount(), 2);
  ASSERT_EQ(item.unknown_fields().field_count(), 1);
  EXPECT_EQ(item.unknown_fields().field(0).number(), 9);
  // The writer puts known fields first and the kept unknown ones after them, so field 9 moves from
  // the front of the input (48 is 9 << 3 with wire type 0) to the end.
  EXPECT_EQ(toHex(item.SerializeAsString()), "08 05 10 02 48 07");

  pb::PBItemInfo copy(item);
  EXPECT_EQ(toHex(copy.SerializeAsString()), "08 05 10 02 48 07");

  pb::PBArenaInfoResponse arena;  // 14 is a gap in its numbering
  // The ten bytes after tag 08 are -1: a negative int32 travels as a sign-extended 64-bit varint.
  // Tag 70 is 14 << 3, the unknown field, and 68 is 13 << 3, todayReward.
  ASSERT_TRUE(arena.ParsePartialFromString(fromHex("08 FF FF FF FF FF FF FF FF FF 01 70 09 68 04")));
  EXPECT_EQ(arena.lastseasonrank(), -1);
  EXPECT_EQ(arena.todayreward(), 4);
  EXPECT_EQ(arena.unknown_fields().field(0).number(), 14);
}

TEST(ProtocolDecoding, EnumOutsideItsValuesStaysUnsetAndIsKept) {
  struct EnumCase {
    const char* type;
    const char* hex;
    const char* field;
    int reads;  // the value the field reads as
  };
  // In each row the bad enum value is the last field of the input. An unset enum reads as its
  // first declared value, which need not be zero: PBClientRequestType declares UPDATE_REQUEST=1
  // first, so the unknown 4 in the last row reads back as 1.
  const EnumCase cases[] = {
      {"PBPlayerQuest", "08 01 10 02 20 07", "status", pb::STARTED},
      {"PBChanllengeRecord", "08 04 10 07", "resultGrade", pb::FAIL},
      {"PBFriendApplicationResultNotification", "10 05", "operation", pb::IGNORE},
      {"PBSystemEventNotification", "08 02", "eventType", pb::LOGIN_BY_OTHER},
      {"PBServer", "20 04", "status", pb::FLUENT},
      {"PBServerPacket", "08 03 10 0F", "code", pb::OK},
      {"PBClientPacket", "08 04", "clientRequestType", pb::UPDATE_REQUEST},
  };
  for (const EnumCase& c : cases) {
    SCOPED_TRACE(c.type);
    auto msg = prototest::newMessage(c.type);
    ASSERT_NE(msg, nullptr);
    // The partial parse is needed because a refused enum value leaves its field unset, and a full
    // parse fails when that field is required, as the status of PBPlayerQuest is.
    ASSERT_TRUE(msg->ParsePartialFromString(fromHex(c.hex)));
    const google::protobuf::FieldDescriptor* f = msg->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr);
    const google::protobuf::Reflection* r = msg->GetReflection();
    EXPECT_FALSE(r->HasField(*msg, f));
    EXPECT_EQ(r->GetEnumValue(*msg, f), c.reads);
    const google::protobuf::UnknownFieldSet& unknown = r->GetUnknownFields(*msg);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), f->number());
    EXPECT_EQ(unknown.field(0).type(), google::protobuf::UnknownField::TYPE_VARINT);
    // Unknown fields are written last, and the refused value already came last, so the bytes come
    // back unchanged.
    EXPECT_EQ(toHex(msg->SerializePartialAsString()), c.hex);
  }
}

TEST(ProtocolDecoding, SystemEventWithoutTypeReadsAsLoginElsewhere) {
  pb::PBSystemEventNotification note;
  // The input holds only field 2, two bytes long. The parse returns false for the missing required
  // eventType, yet what was read stays in the message.
  EXPECT_FALSE(note.ParseFromString(fromHex("12 02 68 69")));
  EXPECT_EQ(note.eventtype(), pb::LOGIN_BY_OTHER);
  EXPECT_EQ(note.message(), "hi");
}

TEST(ProtocolDecoding, WrongWireTypeIsKeptAsUnknown) {
  pb::PBItemInfo item;
  // itemId arrives length-delimited
  ASSERT_TRUE(item.ParsePartialFromString(fromHex("0A 01 05 10 02")));
  // Tag 0A is field 1 with wire type 2, while itemId expects wire type 0. The parser skips the
  // value into the unknown fields and goes on to itemCount; the required itemId still counts as
  // missing.
  EXPECT_FALSE(item.has_itemid());
  EXPECT_EQ(item.itemcount(), 2);
  ASSERT_EQ(item.unknown_fields().field_count(), 1);
  EXPECT_EQ(item.unknown_fields().field(0).number(), 1);
  EXPECT_EQ(item.unknown_fields().field(0).type(),
            google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED);
  EXPECT_FALSE(item.IsInitialized());
}

TEST(ProtocolDecoding, RequiredFieldsDecideInitialization) {
  pb::PBSpriteInfo sprite = completeSprite();
  EXPECT_TRUE(sprite.IsInitialized());
  sprite.clear_dailytrainingcount();
  EXPECT_FALSE(sprite.IsInitialized());

  sprite = completeSprite();
  pb::PBSpriteSkill* skill = sprite.add_skills();
  skill->set_skillid(4);
  skill->set_active(true);
  // The check goes down into submessages, so one incomplete skill makes the whole sprite
  // incomplete.
  EXPECT_FALSE(sprite.IsInitialized());  // the skill lacks its level
  skill->set_level(1);
  EXPECT_TRUE(sprite.IsInitialized());

  pb::PBPlayerQuest quest;
  EXPECT_FALSE(quest.ParseFromString(fromHex("08 01 10 02")));  // no status
  EXPECT_EQ(quest.questid(), 1);
  EXPECT_EQ(quest.processcount(), 2);

  pb::PBReceiveCouponGiftBagResponse gift;
  EXPECT_FALSE(gift.ParseFromString(""));
  // A zero-length field 1 is enough, since presence is what counts.
  EXPECT_TRUE(gift.ParseFromString(fromHex("0A 00")));

  pb::PBPlayerInfoResponse info;  // both fields optional
  EXPECT_TRUE(info.ParseFromString(""));
}

TEST(ProtocolDecoding, OptionalFieldsReadAsZeroWhenAbsent) {
  pb::PBPlayerEquipment equip;
  // Fields 1 to 4 are present (10, 7, false, true) and only the optional field 5 is left out.
  ASSERT_TRUE(equip.ParseFromString(fromHex("08 0A 10 07 18 00 20 01")));
  EXPECT_FALSE(equip.has_reinforementlevel());
  EXPECT_EQ(equip.reinforementlevel(), 0);
  EXPECT_EQ(equip.equiptid(), 7);

  pb::PBSpriteInfo sprite = completeSprite();
  pb::PBSpriteInfo back;
  ASSERT_TRUE(back.ParseFromString(sprite.SerializeAsString()));
  EXPECT_FALSE(back.has_remaintrainingtime());
  EXPECT_EQ(back.remaintrainingtime(), 0);

  pb::PBConsumeInfo consume;
  EXPECT_FALSE(consume.has_items());
  // Reading an absent submessage gives the shared default instance, not null, hence the comparison
  // of addresses.
  EXPECT_EQ(&consume.items(), &pb::PBItemInfo::default_instance());
}

TEST(ProtocolDecoding, MalformedInputIsRefused) {
  const char* bad[] = {
      "08",              // varint cut off
      "08 FF",           // varint cut off inside
      "12 05 61 62",     // length beyond the input
      "0A",              // length missing
      "08 01 10 02 0F",  // an end-group tag that no group opened
  };
  for (const char* hex : bad) {
    SCOPED_TRACE(hex);
    pb::PBItemInfo item;
    // With the partial parse a missing required field cannot be the cause of the failure; only the
    // broken bytes can.
    EXPECT_FALSE(item.ParsePartialFromString(fromHex(hex)));
  }
  pb::PBServerPacket packet;
  // Tag 22 is field 4, whose length 0x10 announces 16 bytes where two follow.
  EXPECT_FALSE(packet.ParseFromString(fromHex("08 03 22 10 01 02")));
}

TEST(ProtocolDecoding, ReadsFieldsInAnyOrder) {
  pb::PBLoginResponse login;
  ASSERT_TRUE(login.ParseFromString(fromHex("12 01 74 08 01")));
  EXPECT_EQ(login.token(), "t");
  EXPECT_EQ(login.userid(), 1);
  // Output goes by field number, although the schema declares token (2) before userId (1).
  EXPECT_EQ(toHex(login.SerializeAsString()), "08 01 12 01 74");

  pb::PBPlayerInfo info;  // 32, 31, 30 arrive backwards and go out forwards
  // Field numbers from 16 on need a two-byte tag: 80 02 is 256, or 32 << 3, and F0 01 is 240, or
  // 30 << 3.
  ASSERT_TRUE(info.ParsePartialFromString(fromHex("80 02 03 F8 01 02 F0 01 01")));
  EXPECT_EQ(toHex(info.SerializePartialAsString()), "F0 01 01 F8 01 02 80 02 03");
}
