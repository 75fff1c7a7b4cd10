// The creature cell of the strips and the creature detail panel: what each shows of a creature,
// the cell's looks, scale and tap report, and the panel's picture scale, experience bar, rage
// skill and rage-skill button.
#include <filesystem>
#include <fstream>
#include <zlib.h>

#include "CHomeLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CRageSkillLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "TeamTestKit.h"
#include "eng/Texture.h"

using namespace teamtest;

namespace {

// A screen with a strip of creature cells.
class CProbeStripLayer : public eng::Layer, public ISpriteCellOwner {
public:
  static CProbeStripLayer* create() { return CUiTools::createNode<CProbeStripLayer>(); }
  // Keeps each reported cell as a raw pointer, in tap order. The list owns nothing, so read an
  // entry while its cell is still in the scene.
  void onSpriteSelected(CMySpriteButtonLayer* cell) override { m_vecTapped.push_back(cell); }
  std::vector<CMySpriteButtonLayer*> m_vecTapped;
};

// The header of a PNG picture of that size (the texture cache reads no more).
std::string pngHeader(uint32_t width, uint32_t height) {
  // The chunk's type comes first in this string because a PNG checksum covers type and data, but
  // not the length before them.
  std::string ihdr("IHDR", 4);
  for (uint32_t v : {width, height}) {
    // PNG numbers are big-endian: a width of 480 (0x1E0) becomes 00 00 01 E0.
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  // The explicit 5 is needed: the literal holds zero bytes, and without a length the string would
  // end after the second byte. With the two sizes the data makes 4 + 4 + 5 = 13 bytes, the 0x0d
  // written as the chunk length below.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size())));
  // Eight signature bytes and the four-byte length; here too the count keeps the zero bytes.
  std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
  out += ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((crc >> shift) & 0xff));
  return out;
}

// Cells are handed the address of m_sprite, so it is a fixture member and lives as long as the
// test body, whatever cells the test makes.
class SpriteCells : public TeamFlowTest {
protected:
  _SpriteInfo m_sprite;
  void SetUp() override {
    TeamFlowTest::SetUp();
    loadAllTables();
    enterHome(player(10));
    m_sprite.creatureId = 11;
    m_sprite.level = 5;
  }
  // A strip on a scene of its own over the home.
  CProbeStripLayer* strip() {
    CProbeStripLayer* owner = CProbeStripLayer::create();
    eng::Scene* own = eng::Scene::create();
    own->addChild(owner);
    // The scene is pushed, not swapped in, so home() stays usable as a second owner while the
    // strip is on top.
    harness().director().pushScene(own);
    settle(1);
    return owner;
  }
};

// An empty cell looks different depending on its past: created empty it hides its picture, while a
// filled cell that is emptied keeps the picture visible and swaps its frame for the lock.
TEST_F(SpriteCells, AFilledCellShowsThePictureAndTheLevelAnEmptiedOneTheLock) {
  CMySpriteButtonLayer* fresh = CMySpriteButtonLayer::layer(home(), false, &m_sprite, 3);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->isAvaliableSelelcted());
  EXPECT_FALSE(fresh->getPicture()->isVisible());
  EXPECT_FALSE(fresh->getLevelLabel()->isVisible());
  EXPECT_FALSE(fresh->getBadge()->isVisible());

  CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(home(), true, &m_sprite, 3);
  EXPECT_TRUE(cell->isAvaliableSelelcted());
  EXPECT_EQ(cell->getSpriteInfo(), &m_sprite);
  EXPECT_EQ(cell->getSpriteIndex(), 3);
  EXPECT_EQ(cell->getLevelLabel()->getString(), "5");
  EXPECT_TRUE(cell->getLevelLabel()->isVisible());
  EXPECT_TRUE(cell->getBadge()->isVisible());
  EXPECT_TRUE(cell->getPicture()->isVisible());
  EXPECT_EQ(cell->getPicture()->texture(), eng::TextureCache::get()->addImage("sprite/pet_11_s.png"));
  // Two cells of one species share the texture.
  EXPECT_EQ(CMySpriteButtonLayer::layer(home(), true, &m_sprite, 4)->getPicture()->texture(),
            cell->getPicture()->texture());

  // The index is taken over even when the cell is being emptied, hence 6 below and no longer 3.
  cell->updateSprite(false, &m_sprite, 6);
  EXPECT_FALSE(cell->isAvaliableSelelcted());
  EXPECT_EQ(cell->getPicture()->displayFrameName(), CMySpriteButtonLayer::LOCK_FRAME);
  EXPECT_TRUE(cell->getPicture()->isVisible());  // its visibility stays
  EXPECT_FALSE(cell->getLevelLabel()->isVisible());
  EXPECT_EQ(cell->getSpriteIndex(), 6);
}

TEST_F(SpriteCells, OnlyAnEnabledCellTakesTheSelectedLook) {
  // A cell created empty takes a null creature. Selecting it must leave the button unselected,
  // with no error.
  CMySpriteButtonLayer* fresh = CMySpriteButtonLayer::layer(home(), false, nullptr, 0);
  fresh->setSpriteSelected(true);
  EXPECT_FALSE(fresh->getButton()->isSelected());
  CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(home(), true, &m_sprite, 0);
  cell->setSpriteSelected(true);
  EXPECT_TRUE(cell->getButton()->isSelected());
  cell->setSpriteSelected(false);
  EXPECT_FALSE(cell->getButton()->isSelected());
}

// The report goes to the owner given to layer(), not to the parent node; the last part shows this
// with a cell that sits in the strip but belongs to the home.
TEST_F(SpriteCells, ATapReachesAStripOwnerOnlyWhileTheCellsMenuIsOn) {
  CProbeStripLayer* owner = strip();
  CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(owner, true, &m_sprite, 2);
  cell->setPosition(eng::Point(100, 100));
  owner->addChild(cell);
  settle(1);
  tapNode(cell->getButton());
  ASSERT_EQ(owner->m_vecTapped.size(), 1u);
  EXPECT_EQ(owner->m_vecTapped[0]->getSpriteIndex(), 2);
  // This switches off the menu that takes the touch, not the cell's filled state, so the tap count
  // stays at 1 while the cell still reports itself available.
  cell->setMenuEnable(false);
  tapNode(cell->getButton());
  EXPECT_EQ(owner->m_vecTapped.size(), 1u);
  EXPECT_TRUE(cell->isAvaliableSelelcted());  // the button keeps its look
  // An owner without a strip of its own (the arena's lists) is told nothing.
  CMySpriteButtonLayer* other = CMySpriteButtonLayer::layer(home(), true, &m_sprite, 0);
  // Placed 200 points away from the first cell so that the tap can hit this one alone.
  other->setPosition(eng::Point(300, 100));
  owner->addChild(other);
  settle(1);
  tapNode(other->getButton());
  EXPECT_EQ(owner->m_vecTapped.size(), 1u);
}

// The button's scale is set, but the positions are multiplied on each call. After two calls with
// 0.75 the button is at 0.75, while the picture's x has gone from 30 to 22.5 to 16.875. Code that
// rescales a cell has to count on this.
TEST_F(SpriteCells, ScalingACellTwiceMovesItsPicturesTwice) {
  CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(home(), true, &m_sprite, 0);
  cell->setSpriteScale(0.75f);
  cell->setSpriteScale(0.75f);
  EXPECT_FLOAT_EQ(cell->getButton()->getScaleX(), 0.75f);
  EXPECT_FLOAT_EQ(cell->getPicture()->getPosition().x, 30 * 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(cell->getPicture()->getPosition().y, 31 * 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(cell->getBadge()->getPosition().x, 46 * 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(cell->getLevelLabel()->getPosition().y, 12 * 0.75f * 0.75f);
}

class SpriteInfo : public TeamFlowTest {
protected:
  void showFirst(const pb::PBPlayerInfo& info) {
    openTeam(info);
    tapSlot(0);
  }
};

TEST_F(SpriteInfo, ALargePictureIsScaledDownToTheBoxASmallOneKeepsItsSize) {
  struct PictureCase {
    uint32_t width, height;
    float scale;  // times the relative scale factor; 0: exactly 1
  };
  // The cases fit a box of 240 by 180. 480x360 is halved on both sides; 240x200 fits in width, so
  // the height decides: 180 / 200 = 0.9. 200x150 fits already and is not multiplied by the
  // relative factor either.
  const PictureCase cases[] = {{480, 360, 0.5f}, {200, 150, 0}, {240, 200, 0.9f}};
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Each case writes another size under the same file name, so it needs a fresh engine, not a
    // texture cached for the case before.
    restart();
    // The file has to be in place before the team screen opens and loads the picture, so it is
    // written from the onHome hook.
    openTeam(teamPlayer(12, {{11, 12, 1}}), [&] { writeDownloaded("sprite/pet_11.png", pngHeader(c.width, c.height)); });
    tapSlot(0);
    auto* preview = dynamic_cast<eng::SpriteNode*>(findMember(info(), "m_sPreview"));
    ASSERT_NE(preview->texture(), nullptr);
    EXPECT_EQ(preview->texture()->contentSize(), eng::Size(static_cast<float>(c.width), static_cast<float>(c.height)));
    const float expected = c.scale == 0 ? 1.0f : c.scale * eng::Director::get()->relativeScaleFactor();
    EXPECT_FLOAT_EQ(preview->getScaleX(), expected);
  }
}

// The record holds total experience; the panel shows the part within the level. At level 2 a total
// of 125 less the 88 of level 1 gives 37 of 192. The percentage is cut, not rounded: 26 / 88 is
// 29.5 and shows as 29.
TEST_F(SpriteInfo, ShowsTheCreaturesValuesAndItsExperienceWithinTheLevel) {
  struct ExpCase {
    int level, exp;
    const char* text;
    float percent;
  };
  // Level 1 needs 88 to the next level, level 2 needs 192.
  const ExpCase cases[] = {{1, 26, "26 / 88", 29}, {2, 88 + 37, "37 / 192", 19}, {2, 88, "0 / 192", 0}};
  for (const ExpCase& c : cases) {
    SCOPED_TRACE(c.text);
    restart();
    pb::PBPlayerInfo player = teamPlayer(12, {{31, c.level, 1}});
    player.mutable_sprites(0)->set_exp(c.exp);
    player.mutable_sprites(0)->set_fuselevel(2);
    showFirst(player);
    EXPECT_EQ(info()->getExpText()->getString(), c.text);
    EXPECT_FLOAT_EQ(info()->getExpBar()->percentage(), c.percent);
    // The expected values come from the same CTools functions applied to the model's record, so
    // these lines check which value lands in which label, not the formulas.
    _SpriteInfo* sprite = me().sprites[0];
    EXPECT_EQ(label("m_lNum"), "No.31");
    EXPECT_EQ(label("m_lName"), "水泡泡");
    EXPECT_EQ(label("m_lLevel"), "Lv." + std::to_string(c.level));
    EXPECT_EQ(label("m_lBlood"), text("blood") + ": " + std::to_string(CTools::getPetBlood(sprite)));
    EXPECT_EQ(label("m_lMana"), text("mana") + ": " + std::to_string(CTools::getPetMana(sprite)));
    EXPECT_EQ(label("m_lAttack"), text("attack") + ": " + std::to_string(CTools::getPetAttack(sprite)));
    EXPECT_EQ(label("m_lDefense"), text("defense") + ": " + std::to_string(CTools::getPetDefense(sprite)));
    EXPECT_EQ(label("m_lAgile"), text("agile") + ": " + std::to_string(CTools::getPetAgile(sprite)));
    EXPECT_EQ(label("m_lFuse"), text("fuse") + ": 2");
    EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(info(), "m_sNature"))->displayFrameName(), "nature_water.png");
    EXPECT_FALSE(shown("m_sDragon", info()));
  }
}

// Button and name follow different rules: a learnt rage skill is enough for the button, the name
// needs an active one. The first case has an active skill that is no rage skill, and the last puts
// the active one second, so the search must not stop at the first rage skill.
TEST_F(SpriteInfo, TheRageSkillButtonShowsForALearntRageSkillAndItsNameForAnEquippedOne) {
  struct RageCase {
    const char* name;
    std::vector<SkillSpec> skills;
    bool button;
    const char* shownName;  // null: the name label stays hidden
  };
  const RageCase cases[] = {
      {"none", {{302, true, 2}}, false, nullptr},
      {"learnt, not equipped", {{736, false, 1}}, true, nullptr},
      {"two, the second equipped", {{736, false, 1}, {737, true, 1}}, true, "水神之怒"},
  };
  for (const RageCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    pb::PBPlayerInfo player = teamPlayer(12, {{11, 12, 1}});
    addSkills(player, 0, c.skills);
    showFirst(player);
    EXPECT_EQ(shown("m_mRageSkill", info()), c.button);
    EXPECT_EQ(shown("m_lRageskill", info()), c.shownName != nullptr);
    if (c.shownName) {
      EXPECT_EQ(label("m_lRageskill"), c.shownName);
    }
  }
}

TEST_F(SpriteInfo, TheRageSkillButtonOpensThePanelOfThatCreatureOverTheTab) {
  pb::PBPlayerInfo player = teamPlayer(12, {{11, 12, 1}, {31, 8, 2}});
  // The second creature alone gets a rage skill, so a panel opened for index 0 by mistake would be
  // noticed.
  addSkills(player, 1, {{737, false, 1}});
  showFirst(player);
  tapSlot(1);
  press("m_mRageSkill");
  settle(1);
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  // The choice travels through the shared run-time data: the flag and list index are set on the
  // press, and the opened panel must report the same index.
  EXPECT_TRUE(rt->getDataBool(CRunTimeData::RT_RAGE_SKILL_FOR_SPRITE));
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_RAGE_SKILL_SPRITE_INDEX), 1);
  CRageSkillLayer* rage = firstOf<CRageSkillLayer>(slots());
  ASSERT_NE(rage, nullptr);
  EXPECT_EQ(rage->spriteIndex(), 1);
  // While the panel is open the menus beneath are off, so a tap cannot reach them through it.
  EXPECT_FALSE(menuEnabled("m_mMenu", info()));
  EXPECT_FALSE(menuEnabled("m_mMenu", slots()));
  // Closed, it gives the tab and the team their menus back.
  tapNode(findCallback(rage, "returnCallback"));
  settle(1);
  EXPECT_EQ(firstOf<CRageSkillLayer>(slots()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", info()));
  EXPECT_TRUE(menuEnabled("m_mMenu", slots()));
  EXPECT_TRUE(menuEnabled("m_mMenu", team()));
  // A null creature changes nothing, not even the index.
  info()->updateSpriteInfo(nullptr, 0);
  // The call passed index 0 while 1 was showing, so an unchanged 1 proves that the null creature
  // was turned away before the index was stored.
  EXPECT_EQ(info()->getIndex(), 1);
  EXPECT_EQ(label("m_lName"), "水泡泡");
}

}  // namespace
