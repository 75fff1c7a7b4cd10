// Another player from the chat window: a touched sender's brief record opens the sender's pop-up
// (the head piece worn last, or the default head, the nickname and level), whose buttons close it,
// whisper to the player, mail the player or ask for friendship after the local checks, and whose
// details button lays the player's card over it (the figure dressed in the worn pieces, the six
// slot icons and the five stats). The pop-up keeps its own copy of the record.
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "CChatPlayerInfoLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CEmailNewLayer.h"
#include "CPlayerPose.h"
#include "CSimplePlayerInfoLayer.h"
#include "ChatTestKit.h"
#include "eng/FileUtils.h"
#include "eng/Texture.h"

using namespace chattest;

namespace {

constexpr int64_t kBob = 88;

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// The header of a PNG picture (the texture cache reads no more).
std::string pngHeader() {
  std::string ihdr("IHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00\x00\x00", 17);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size())));
  std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
  out += ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((crc >> shift) & 0xff));
  return out;
}

// A picture as a resource update brings it.
void writePicture(const std::string& file) {
  const std::string path = eng::FileUtils::get()->downloadPath() + file;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << pngHeader();
  eng::FileUtils::get()->noteFilesChanged();  // as the update does for each file it writes
}

// The icon pictures of these pieces, and the default head.
void writeIcons(std::initializer_list<int> pieces) {
  for (int piece : pieces) writePicture("equip/equip_" + std::to_string(piece) + ".png");
  writePicture(CChatPlayerInfoLayer::DEFAULT_HEAD);
}

bool showsFile(const eng::SpriteNode* node, const std::string& file) {
  const eng::Texture* texture = node ? node->texture() : nullptr;
  return texture && texture->path().size() >= file.size() &&
         texture->path().compare(texture->path().size() - file.size(), file.size(), file) == 0;
}

pb::PBBriefPlayerInfo bob(std::vector<int> pieces = {}, bool takesApplications = true) {
  pb::PBBriefPlayerInfo out;
  out.set_id(kBob);
  out.set_nickname("Bob");
  out.set_level(7);
  out.set_hp(1200);
  out.set_mp(80);
  out.set_atk(31);
  out.set_def(22);
  out.set_ag(13);
  out.set_friendaddswitch(takesApplications);
  for (int piece : pieces) out.add_equiptedequipment(piece);
  return out;
}

class PlayerCard : public ChatFlowTest {
protected:
  // Bob's world line touched in the chat window and his brief record answered (the icon pictures
  // of the pieces given put in the download folder, which the game sets up by the home).
  void openPopup(const pb::PBBriefPlayerInfo& record, std::initializer_list<int> icons = {}) {
    enterHome(chatPlayer());
    writeIcons(icons);
    push({{pb::WORLD, "Bob", kBob, "hello"}});
    openWindow();
    tapNode(window()->lines().lineAt(0)->getHeader());
    auto request = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
    ASSERT_TRUE(request);
    pb::PBPlayerInfoResponse answer;
    *answer.mutable_briefplayerinfo() = record;
    replyAndSettle(m_game, *request, pb::PLAYER_INFO_RESPONSE, &answer, 0);
    ASSERT_NE(popup(), nullptr);
  }
  CChatPlayerInfoLayer* popup() const { return firstOf<CChatPlayerInfoLayer>(scene()); }
  CSimplePlayerInfoLayer* card() const { return firstOf<CSimplePlayerInfoLayer>(scene()); }
  std::string label(eng::Node* root, const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root, member));
    return node ? node->getString() : "<none>";
  }
  void press(eng::Node* root, const char* callback) {
    tapIn(root, callback);
    settle(1);
  }
};

TEST_F(PlayerCard, ASenderShowsThePopUpAndItsDetailsTheCardDressedInTheWornPieces) {
  // Two head pieces (the later one shows), a piece no table holds, a necklace whose icon is missing.
  openPopup(bob({101, 999, 111, 102, 105, 104, 136}), {101, 111, 102, 104, 136});
  EXPECT_EQ(popup()->getParent(), window());
  EXPECT_EQ(label(popup(), "m_lName"), "Bob");
  EXPECT_EQ(label(popup(), "m_lLevel"), "Lv.7");
  EXPECT_EQ(popup()->headIcon()->getPosition(), eng::Point(170, 190));
  EXPECT_TRUE(showsFile(popup()->headIcon(), "equip/equip_111.png"));
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
  EXPECT_TRUE(menuEnabled("m_mMenu", popup()));

  // A later answer replaces the game state's record: the pop-up shows its own copy still.
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_BRIEF_PLAYER_INFO, new _BriefPlayerInfo());
  press(popup(), "detailCallback");
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->getParent(), popup());
  EXPECT_FALSE(menuEnabled("m_mMenu", popup()));
  EXPECT_EQ(label(card(), "m_lName"), "Bob");
  EXPECT_EQ(label(card(), "m_lLevel"), "Lv.7");
  EXPECT_EQ(label(card(), "m_lBlood"), text("blood") + ":1200");
  EXPECT_EQ(label(card(), "m_lMana"), text("mana") + ":80");
  EXPECT_EQ(label(card(), "m_lAttack"), text("attack") + ":31");
  EXPECT_EQ(label(card(), "m_lDefence"), text("defense") + ":22");
  EXPECT_EQ(label(card(), "m_lAgile"), text("agile") + ":13");
  const struct {
    int slot;
    const char* file;  // null: empty
    eng::Point position;
  } slots[] = {{0, "equip/equip_111.png", {216, 220}}, {1, "equip/equip_102.png", {216, 172}},
               {2, nullptr, {216, 124}},               {3, "equip/equip_104.png", {216, 76}},
               {4, nullptr, {277, 76}},                {5, "equip/equip_136.png", {338, 76}}};
  for (const auto& s : slots) {
    SCOPED_TRACE(s.slot);
    eng::SpriteNode* icon = card()->slotIcon(s.slot);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getPosition(), s.position);
    EXPECT_FLOAT_EQ(icon->getScaleX(), 0.75f * eng::Director::get()->relativeScaleFactor());
    if (s.file)
      EXPECT_TRUE(showsFile(icon, s.file));
    else
      EXPECT_EQ(icon->texture(), nullptr);
  }
  EXPECT_EQ(card()->pose()->partId(CPlayerPose::PART_HEAD), 111);
  EXPECT_EQ(card()->pose()->partId(CPlayerPose::PART_COAT), 102);
  EXPECT_EQ(card()->pose()->partId(CPlayerPose::PART_WEAPON), 104);
  EXPECT_NE(card()->pose()->faceDirection(), CConstants::FACE_MIRRORED);

  // Details again while the card is up: the pop-up's buttons are off.
  tapIn(popup(), "detailCallback");
  settle(1);
  EXPECT_EQ(allOf<CSimplePlayerInfoLayer>(scene()).size(), 1u);
  press(card(), "closeCallback");
  EXPECT_EQ(card(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", popup()));
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
}

TEST_F(PlayerCard, APlayerWithoutEquipmentShowsTheDefaultHeadSixEmptySlotsAndAnUndressedFigure) {
  openPopup(bob());
  EXPECT_TRUE(showsFile(popup()->headIcon(), CChatPlayerInfoLayer::DEFAULT_HEAD));
  press(popup(), "detailCallback");
  ASSERT_NE(card(), nullptr);
  for (int slot = 0; slot < CSimplePlayerInfoLayer::SLOT_COUNT; ++slot) EXPECT_EQ(card()->slotIcon(slot)->texture(), nullptr);
  for (int part = 0; part < CPlayerPose::PART_COUNT; ++part) EXPECT_LE(card()->pose()->partId(part), 0);
}

TEST_F(PlayerCard, CloseWhisperAndMailCloseThePopUpAndGiveTheWindowBack) {
  const struct {
    const char* button;
    int sendType;
    bool composer;
  } cases[] = {{"closeCallback", pb::WORLD, false}, {"pmCallback", pb::WHISPER, false}, {"emailCallback", pb::WORLD, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    restart();
    openPopup(bob());
    press(popup(), c.button);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(window()->getSendType(), c.sendType);
    if (c.sendType == pb::WHISPER) {
      ASSERT_NE(window()->getReceiverInput(), nullptr);
      EXPECT_EQ(window()->getReceiverInput()->getText(), "Bob");
    }
    CEmailNewLayer* composer = firstOf<CEmailNewLayer>(window());
    ASSERT_EQ(composer != nullptr, c.composer);
    if (composer) {
      // The composer, addressed to the player, locks the window until it closes.
      EXPECT_EQ(allOf<eng::EditBox>(composer).front()->getText(), "Bob");
      EXPECT_FALSE(menuEnabled("m_mMenu", window()));
      press(composer, "cancelCallback");
    }
    EXPECT_TRUE(menuEnabled("m_mMenu", window()));
  }
}

TEST_F(PlayerCard, FriendshipIsRefusedLocallyInTheOrderOfTheChecksAndOtherwiseAskedByTheWindow) {
  const struct {
    int64_t id;
    bool takesApplications;
    bool aFriend;
    const char* refusal;
  } cases[] = {
      {kAnn, false, false, "cannotAddMyself"},      // oneself, even with the switch off
      {kBob, false, true, "refuseToBeFriend"},      // the switch before the friend list
      {kBob, true, true, "alreadyIsYourFriend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    restart();
    pb::PBBriefPlayerInfo record = bob({}, c.takesApplications);
    record.set_id(c.id);
    openPopup(record);
    if (c.aFriend) CPbModel::sharedPbModel()->mergeCard(CPbModel::MODEL_FRIEND_LIST, makeBriefPlayer(bob()), 10);
    press(popup(), "addFriendCallback");
    EXPECT_EQ(dialogText(), text(c.refusal));
    EXPECT_FALSE(menuEnabled("m_mMenu", popup()));
    tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(menuEnabled("m_mMenu", popup()));
    EXPECT_FALSE(nextRequest(m_game, pb::FRIEND_REQUEST, 20));
  }

  restart();
  openPopup(bob());
  press(popup(), "addFriendCallback");
  auto request = nextRequest(m_game, pb::FRIEND_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().operation(), pb::ADD_FRIEND);
  EXPECT_EQ(request->as<pb::PBFriendRequest>().playerid(), kBob);
  // One request at a time: the window's spinner is up until the answer.
  EXPECT_TRUE(window()->spinnerShown());
  press(popup(), "addFriendCallback");
  EXPECT_FALSE(nextRequest(m_game, pb::FRIEND_REQUEST, 20));
  replyAndSettle(m_game, *request, pb::ADD_FRIEND_RESPONSE, nullptr, pb::BAD_REQUEST_APPLICATION_SENT);
  EXPECT_EQ(toasts().back(), text("applyHasSent"));
  EXPECT_NE(popup(), nullptr);  // the pop-up stays
}

}  // namespace
