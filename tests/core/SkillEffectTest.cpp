// Preloading a battle's skill effects against the engine's frame cache, texture cache and audio
// recorder, and releasing them again.
#include "AnimationTestSheets.h"
#include "CAnimateFactory.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "StatsTestTables.h"
#include "eng/AudioEngine.h"
#include "eng/FrameCache.h"
#include "eng/Log.h"
#include "eng/Texture.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

typedef std::vector<std::string> Names;

struct Act {
  pb::PBBattleActionType type;
  int id;
};

// Starts each test with empty run-time and model data, the test tables, and real sheet and sound
// files in the packaged folder. The two singletons are purged at both ends, because lists or a
// battle left by one test would change what the next one loads.
class SkillEffectTest : public coretest::CoreFixture {
protected:
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    CRunTimeData::purgeSharedRunTimeData();
    CPbModel::purgeSharedPbModel();
    statstest::loadTestTables();
    animtest::writeSheets(packaged());
    for (const char* sound : {"se_jian.mp3", "se_fire.mp3", "se_pet.mp3", "se_dark.mp3"})
      ASSERT_TRUE(coretest::writeFile(packaged() + "music/" + sound, "id3"));
    CTools::init();
  }
  void TearDown() override {
    CRunTimeData::purgeSharedRunTimeData();
    CPbModel::purgeSharedPbModel();
    coretest::CoreFixture::TearDown();
  }

  // A battle of two steps; the actions are shared out between them in order.
  void holdBattle(const std::vector<Act>& actions) {
    auto* battle = new pb::PBBattleResponse();
    pb::PBBattlepProcedure* script = battle->mutable_battleppocedure();
    for (int s = 0; s < 2; ++s) script->add_battlesteps()->set_creatureindex(s);
    for (size_t i = 0; i < actions.size(); ++i) {
      // The first half, rounded down, goes to step 0: of eleven actions five go there and six to
      // step 1. A single action lands in step 1 and leaves step 0 empty, so the preloading has to
      // look past a step without actions.
      pb::PBActionInfo* action = script->mutable_battlesteps(i < actions.size() / 2 ? 0 : 1)->add_actioninfolist();
      action->set_actiontype(actions[i].type);
      action->set_actionid(actions[i].id);
    }
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_BATTLE_RESPONSE, battle);
  }

  static Names listUnder(CRunTimeData::RT_Data_Type key) {
    auto* list = static_cast<CRunTimeData::StringList*>(CRunTimeData::sharedRunTimeData()->getDataPoint(key));
    // A missing list gives a marker, so that tests can tell "never made or already released" from
    // a list that exists but is empty.
    return list ? *list : Names{"(none)"};
  }
  static Names animations() { return listUnder(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS); }
  static Names sounds() { return listUnder(CRunTimeData::RT_SKILL_EFFECT_SOUNDS); }
  // Names come in the order of the container's keys, not in loading order: "ci" is before
  // "fengren" here, but after it in the list of loaded animations.
  static Names cachedAnimations() {
    Names names;
    for (const auto& entry : CAnimateFactory::m_animations) names.push_back(entry.first);
    return names;
  }
  // Sounds are listed by file name, while the audio engine records full paths, so the expected
  // names are turned into paths.
  std::set<std::string> effectFiles(const Names& files) const {
    std::set<std::string> paths;
    for (const std::string& file : files) paths.insert(packaged() + "music/" + file);
    return paths;
  }
};

// Listed first by each preloading, whatever the battle holds.
const Names kFixed = {"fengren", "ci", "shifang"};
const Names kLongyan = {"longfadein", "fire", "huanguang", "longfadeout"};

// Keeps order and repeats, since the lists under test can name an animation more than once.
Names join(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST_F(SkillEffectTest, CommonAttacksLoadOnlyTheFixedAnimations) {
  // Id 1001 brings an effect and a sound when used as a skill; as a common attack it brings
  // neither, so the action type decides before the id is looked up.
  holdBattle({{pb::COMMON_ATTACK, 1001}, {pb::COMMON_ATTACK, 1002}, {pb::COMMON_ATTACK, 0}});
  CTools::preLoadSkillEffect();
  EXPECT_EQ(animations(), kFixed);
  EXPECT_EQ(sounds(), Names{});
  EXPECT_EQ(cachedAnimations(), (Names{"ci", "fengren", "shifang"}));
  EXPECT_TRUE(eng::AudioEngine::get()->loadedEffects().empty());
  EXPECT_TRUE(animtest::hasSheet(packaged() + "animates/fx.plist"));
}

TEST_F(SkillEffectTest, WithoutABattleTheFixedAnimationsStillLoad) {
  CTools::preLoadSkillEffect();
  EXPECT_EQ(animations(), kFixed);
  EXPECT_EQ(sounds(), Names{});
}

TEST_F(SkillEffectTest, SkillsLoadTheirEffectsAndSounds) {
  // Has to exist before the preloading to catch the messages about refused names.
  eng::LogCapture log;
  holdBattle({
      {pb::SKILL, 1001},  // plain effect "jian": loaded and listed once
      {pb::SKILL, 1001},
      {pb::SKILL, 1002},  // special "longyan": its four animations, listed each time
      {pb::SKILL, 1002},
      {pb::DURABLE_EFFECT, 1003},  // "boom", without a sound
      {pb::SKILL, 2001},           // in both skill tables: the creature skill decides
      {pb::SKILL, 3001},           // a player skill: special "sishen"
      {pb::SKILL, 1004},           // sounds outside "music/" are refused
      {pb::SKILL, 1005},
      {pb::SKILL, 4242},  // in no table: nothing
      {pb::COMMON_ATTACK, 1003},
  });
  CTools::preLoadSkillEffect();
  // The list follows the order of the actions. "jian" is there once for two uses, the four
  // animations of "longyan" twice, and the common attack with 1003 adds no second "boom".
  EXPECT_EQ(animations(),
            join({kFixed, {"jian"}, kLongyan, kLongyan, {"boom", "petfx"}, {"sishen", "qiu", "kuloutou", "weixian"}}));
  // Unlike the special animations, a sound is listed once however often its skill is used.
  EXPECT_EQ(sounds(), (Names{"se_jian.mp3", "se_fire.mp3", "se_pet.mp3", "se_dark.mp3"}));
  EXPECT_EQ(eng::AudioEngine::get()->loadedEffects(),
            effectFiles({"se_jian.mp3", "se_fire.mp3", "se_pet.mp3", "se_dark.mp3"}));
  EXPECT_EQ(eng::AudioEngine::get()->countCalls("preloadEffect"), 4);
  // The list has 3 + 1 + 4 + 4 + 2 + 4 = 18 names; without the repeated four of "longyan" that
  // leaves 14 distinct animations.
  EXPECT_EQ(CAnimateFactory::m_animations.size(), 14u);  // each animation built once
  // "petfx" in the list and no "playerfx" in the cache show which table answered for 2001.
  EXPECT_EQ(CAnimateFactory::m_animations.count("playerfx"), 0u);
  EXPECT_TRUE(log.contains("refused resource name ../evil.mp3"));
  EXPECT_TRUE(log.contains("refused resource name sub/evil.mp3"));
}

TEST_F(SkillEffectTest, ReleaseUndoesThePreloading) {
  holdBattle({{pb::SKILL, 1001}, {pb::SKILL, 1002}, {pb::SKILL, 1002}, {pb::SKILL, 3001}});
  CTools::preLoadSkillEffect();
  eng::drainAutoreleasePool();  // the frames of the battle in between drop the loading's actions
  const std::string texture = packaged() + "animates/fx.png";
  // Proves the texture was loaded, as otherwise finding it gone after the release would mean
  // nothing.
  ASSERT_NE(eng::TextureCache::get()->textureFor(texture), nullptr);

  CTools::releaseSkillEffect();
  EXPECT_TRUE(CAnimateFactory::m_animations.empty());
  EXPECT_EQ(animations(), Names{"(none)"});
  EXPECT_EQ(sounds(), Names{"(none)"});
  EXPECT_FALSE(animtest::hasSheet(packaged() + "animates/fx.plist"));
  EXPECT_EQ(eng::TextureCache::get()->textureFor(texture), nullptr);  // unused once its frames went
  EXPECT_GE(eng::TextureCache::get()->removedCount(), 1);
  EXPECT_TRUE(eng::AudioEngine::get()->loadedEffects().empty());
  // One unload for each listed sound: 1001, 1002 and 3001 bring one each, and the second use of
  // 1002 adds none.
  EXPECT_EQ(eng::AudioEngine::get()->countCalls("unloadEffect"), 3);

  // With no lists the release only removes unused textures.
  eng::LogCapture log;
  CTools::releaseSkillEffect();
  EXPECT_TRUE(log.contains("TextureCache: removed 0 unused textures"));
  EXPECT_EQ(eng::AudioEngine::get()->countCalls("unloadEffect"), 3);
  EXPECT_EQ(animations(), Names{"(none)"});
}

TEST_F(SkillEffectTest, PreloadingTwiceBeforeAReleaseAddsToTheLists) {
  holdBattle({{pb::SKILL, 1001}});
  CTools::preLoadSkillEffect();
  CTools::preLoadSkillEffect();
  // The second call appends the fixed names again, but not "jian" or its sound, which are already
  // listed: 3 + 1 + 3 names.
  EXPECT_EQ(animations(), join({kFixed, {"jian"}, kFixed}));
  EXPECT_EQ(sounds(), Names{"se_jian.mp3"});
  // The fixed names are in the list twice now, so the release must cope with an animation that it
  // has already removed.
  CTools::releaseSkillEffect();
  EXPECT_TRUE(CAnimateFactory::m_animations.empty());
  // A new battle starts from empty lists.
  CTools::preLoadSkillEffect();
  EXPECT_EQ(animations(), join({kFixed, {"jian"}}));
}

TEST_F(SkillEffectTest, InterfaceSheetsAreDroppedExceptTheKeptOnes) {
  // Lets the bare sheet names below resolve inside ccbi/.
  eng::FileUtils::get()->setResourceDirectory("ccbi/");
  eng::FrameCache* frames = eng::FrameCache::get();
  for (const char* sheet : {"home", "public", "gameframe", "battle", "shop", "map_one"}) {
    const std::string base = packaged() + "ccbi/" + sheet;
    // Each sheet gets one frame named after itself, so asking for that frame tells whether its
    // sheet is still loaded.
    ASSERT_TRUE(coretest::writeFile(base + ".plist", animtest::sheetJson("home.png", {std::string(sheet) + "_f.png"})));
    frames->addSheet(std::string(sheet) + ".plist");
  }
  frames->addSheet("animates/fx.plist");
  // The names are a variable argument list, and the closing nullptr marks its end; without it the
  // call would read past the arguments.
  CTools::releaseUnusedImgExcept("home", "gameframe", "public", nullptr);
  for (const char* kept : {"home_f.png", "public_f.png", "gameframe_f.png", "fengren.png"})
    EXPECT_TRUE(frames->hasFrame(kept)) << kept;
  for (const char* dropped : {"battle_f.png", "shop_f.png", "map_one_f.png"})
    EXPECT_FALSE(frames->hasFrame(dropped)) << dropped;

  // Here the name is the sheet to drop, the reverse of the call above where names are the ones to
  // keep.
  CTools::releaseUnusedImg("public");
  EXPECT_FALSE(frames->hasFrame("public_f.png"));
  EXPECT_TRUE(frames->hasFrame("home_f.png"));
  // An empty list of exceptions keeps no interface sheet, so "home", spared twice before, goes as
  // well.
  CTools::releaseUnusedImgExcept(nullptr);
  EXPECT_FALSE(frames->hasFrame("home_f.png"));
  EXPECT_TRUE(frames->hasFrame("fengren.png"));  // not an interface sheet
}
