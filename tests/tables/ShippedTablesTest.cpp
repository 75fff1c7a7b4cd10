// The shipped data set: every table loads without a complaint, and the tables agree with each
// other and with what the screens ask of them (ids one table names exist in the other).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CTextFormat.h"
#include "TestPaths.h"
#include "eng/Log.h"

namespace {

// The loops that probe for rows stop here, so a row with an id of 1000 or more would go unchecked
// until this is raised.
constexpr unsigned kProbe = 1000;  // every id of the shipped tables lies below
constexpr unsigned kLevelCap = 70;

std::string shipped(const std::string& name) { return std::string(testpaths::resourcesDir()) + "/" + name; }

std::string shippedTable(const CConfig::TableFile& table) { return shipped(std::string("config/") + table.file); }

// Every shipped table in one store, loaded once, with what the log said meanwhile.
struct Shipped {
  CConfig config;
  std::vector<std::string> log;
  Shipped() {
    // The capture has to exist before the first load, or the messages of the early tables would be
    // missed.
    eng::LogCapture capture;
    // Each entry pairs a file name with a pointer to the CConfig member that loads it, so a table
    // added to the list is covered here without a change.
    for (const auto& table : CConfig::tableFiles()) (config.*table.load)(shippedTable(table).c_str());
    config.loadServAddr(shipped("serv_addr").c_str());
    // The last argument is the language; expectStringTable loads both 0 and 1 into stores of its
    // own.
    config.loadStringCfg(shipped("config/string.csv").c_str(), 0);
    // The lines are copied out before the capture goes out of scope at the end of the constructor.
    log = capture.lines();
  }
};

const Shipped& data() {
  // Built on the first call and kept until the process ends, so row pointers from one lookup stay
  // valid in all tests. Each test sees the store through a const reference and can't alter what
  // the next one reads.
  static const Shipped* s_pShipped = new Shipped();
  return *s_pShipped;
}

const CConfig& cfg() { return data().config; }

// Every key a screen asks the string table for.
const char* const kStringKeys[] = {
    "NATURE_DARK", "NATURE_FIRE", "NATURE_GOLD", "NATURE_LIGHT", "NATURE_SOIL", "NATURE_WATER", "NATURE_WOOD",
    "acceptRewardError", "accountEmptyError", "accountExist", "accountMatchError", "accountOk",
    "accountSizeError", "achieveGetRewardFail", "achieveGetRewardSuccess", "achieve_challenge",
    "achieve_equip", "achieve_fight", "achieve_friend", "achieve_illustrated", "achieve_personal",
    "achieve_quests", "achieve_riches", "achieve_sprite", "achieve_strengthen", "achievementFinish",
    "activeArenaNeed20Lv", "activeCaptureNeed10Lv", "activeResearchNeed5Lv", "activeSkillNeed5Lv",
    "activeSpriteStrengthNeed25Lv", "addPoint", "advance", "agile", "agreeAddFriend", "alreadyIsYourFriend",
    "applyHasSent", "assistskill", "attachskill", "attack", "attackTo", "badRequest", "bagExpandaFail",
    "bagExpandaSuccess", "battleRival", "blood", "buyFail", "buysuccess", "cannotAddMyself", "cannotConnectServer",
    "capacity", "card", "ccoinlack", "challengeRemainTime", "chatFail", "chatGetPlayerInfoFail",
    "chatItemLimit", "chatReceiveLimit", "chatReceiveNoExist", "chatReceiveNoOnLine", "chatSuccess",
    "checkResource", "clientVersionLimited", "closeFightSwitch", "coat", "coin", "coinNotEnough", "coinlack",
    "coinlackCannotStrengthen", "coinneed", "collectCoin", "columnnum", "comingSoon", "confirm",
    "confirmDeleteFriend", "confirmFuse", "connecting", "consume", "corporation", "cost",
    "countOfBattleWithFriend", "couponCodeEmptyError", "couponCodeMatchError", "couponCodeSizeError",
    "couponLimited", "currentSeasonRewardCoin", "day", "defense", "disconnectServer", "diskNoEnoughSpace",
    "dodgemsg", "downloadFailedRes", "elapseCrystalRequire", "emailClearFail", "emailClearSuccess",
    "emailDeleteAffirm", "emailDeleteAffirmAttach", "emailDeleteFail", "emailDeleteSuccess",
    "emailGetAttachFail", "emailGetAttachInvalid", "emailGetAttachSuccess", "emailGone", "emailLackCoin", "emailNew",
    "emailOffCoin", "emailReceiverNull", "emailSend", "emailSendFail", "emailSendFailPlayerNotExist",
    "emailSendPlayer", "emailSendSuccess", "emailSendSystem", "emailTitle", "emailTitleNull", "enemytarget",
    "enemytargetall", "equipFail", "equipForeFail", "equipLevelLimit", "equipSellFail", "equipSellSuccess",
    "equipStrenFail", "equipStrengthenLimit", "equipSuccess", "evolveFail", "evolveSuccess", "evolvelimit",
    "exchangeCodeError", "exchangeFail", "exchangeSuccess", "exp", "expandfightcolunm", "expandrestcolumn",
    "expandstorage", "expandstorageguidelimit", "expandstoragelimit", "experience", "failCheckResource",
    "forgetPwdTips", "fourth", "freeChallengeUsed", "friendGone", "frozenmsg", "fuse", "fuseFailContent",
    "fuseNeedGt20Level", "fuseSuccessContent", "getCoin", "getNewbieGiftSuccess", "getOffBagFull",
    "getOffFail", "getOffSuccess", "getRewardFail", "getRewardSuccess", "giftBagReceived", "goods",
    "guideArena", "guideArenaIntro", "guideBattleReward", "guideCapture", "guideCastle", "guideChoosePet",
    "guideConfirmChoosePet1", "guideConfirmChoosePet2", "guideConfirmChoosePet3", "guideEquip",
    "guideEquipEnd", "guideEquipForge", "guideFightPos", "guideFuse", "guideFuseIntro", "guideGotReward",
    "guideMission", "guidePetEvolve", "guidePetEvolveEnd", "guidePetSkill", "guidePetSkillEnd",
    "guidePetTrain", "guidePetTrainEnd", "guideStrength", "guideStrengthIntro", "guideWelcome", "head",
    "illustratedReach", "ingot", "inputAccount", "inputAccountFast", "inputCouponCode", "inputNewPassword",
    "inputNickname", "inputNicknameUnavailable", "inputPassword", "inputPhone", "inputSend", "inputTitle",
    "itemCountMismatchCondition", "itemCountMismatchCondition2", "itemMismatchCondition", "itemSellFail",
    "itemSellSuccess", "item_coin_description", "item_coin_name", "item_ingot_description", "item_ingot_name",
    "kickOut", "lack", "lackCoinCannotFuse", "lackElapseCrystal", "lackEvolutionItem", "lackLuckyRunes",
    "lackStrenRunes", "lackTrumpet", "lackrunes", "lastSeasonRewardCoin", "learnSkillNeed", "learnrageskill",
    "level", "loading", "loginFail", "loginFailErrParam", "lost", "magic", "magicsimple", "majorskill",
    "mana", "materials", "necklace", "newPlayerGift", "newVersion", "nextLevel", "nicknameEmptyError",
    "nicknameExist", "nicknameMatchError", "nicknameOk", "nicknameSizeError", "noLevelLimit", "normal",
    "notFriendAnyMore", "notJoinCorp", "notinRank", "offerCoin", "open30TrainColumn", "opentraincolumn",
    "originalCost", "passwordEmptyError", "passwordMatchError", "passwordSizeError", "payCoin", "petHouseFull",
    "petWantEscape", "phoneNumberSizeError", "physics", "physicssimple", "playerAttrPlusLimit",
    "playerInfoModifyFail", "playerInfoModifyFailAccountLimit", "playerInfoModifyFailUserNameExist",
    "playerInfoModifySuccess", "playerSkillEquipFail", "playerSkillEquipSuccess", "playerSkillLearnFail",
    "playerSkillLearnLackCoin", "playerSkillLearnLackRunes", "playerSkillLearnSuccess",
    "playerSkillStrenFail", "playerSkillStrenLackCoin", "playerSkillStrenLackLevel",
    "playerSkillStrenLackRunes", "playerSkillStrenSuccess", "playerUpgradedto", "playerUseCoinSuccess",
    "playerUseCommodityFail", "playerUseCommoditySuccess", "playerUseGiftSuccess",
    "playerUseNewPlayerGiftFail", "playerUseNewPlayerGiftSuccess", "playerUseSpecialGiftFail",
    "playerUseSpecialGiftSuccess", "playerselftarget", "power", "price", "privateMessage", "propisNull",
    "props", "questFightTarget", "questFinish", "questTarget", "rageskill", "rank", "refuseToBeFriend",
    "registerFail", "rejectAddFriend", "remainderTrumpet", "requestsOwed", "requireEquipLevel", "requireGiftLevel",
    "requirelevel", "runes", "second", "selftarget", "selftspritetarget", "selftspritetargetall", "sellprice",
    "sendRequestFail", "sendRequestSuccess", "shareContent", "skilltype", "spriteChangeFightSuccess",
    "spriteColumnExpandFail", "spriteColumnExpandSuccess", "spriteFightFail", "spriteFightFull",
    "spriteFightSuccess", "spriteFreeCaptiveFail", "spriteFreeCaptiveSuccess", "spriteFreeCaptiveTips",
    "spriteFullLevel", "spriteFullLevelStrengthen", "spriteFullLevelTrain", "spriteMismatchCondition",
    "spriteRestCapacityLimit", "spriteRestColumnLimit", "spriteRestExpandFail", "spriteRestExpandSuccess",
    "spriteRestFail", "spriteRestFirstChangeNot", "spriteRestFirstNot", "spriteRestLeastOne",
    "spriteRestSuccess", "spriteSKillStrenLackCoin", "spriteSKillStrenLackLevel", "spriteSkillEquipFail",
    "spriteSkillEquipSuccess", "spriteSkillLearnFail", "spriteSkillLearnLackCoin",
    "spriteSkillLearnLackRunes", "spriteSkillLearnSuccess", "spriteSkillStrenFail",
    "spriteSkillStrenLackRunes", "spriteSkillStrenSuccess", "spriteTrainBasicFail", "spriteTrainBasicLimit",
    "spriteTrainBasicSuccess", "spriteTrainExpandFail", "spriteTrainExpandSuccess", "spriteTrainFastFail",
    "spriteTrainFastSuccess", "spriteTrainStrenFail", "spriteTrainStrenSuccess", "spriteUseCommoditySuccess",
    "storageFullCannotAcceptReward", "storageFullCannotBuy", "storageFullCannotForge",
    "storageFullCannotUseCommodity", "storageFullCannotUseNewPlayerGift", "storageFullCannotUseSpecialGift",
    "storgeFullaClean", "strengthen", "strengthenAttrFail", "strengthenAttrSuccess", "strengthenSkillMax",
    "strengthenSkillNeed", "strengthenlimit", "strengthenrequire", "subPoint", "successUpdateResource",
    "suiteffect2", "targetScene", "third", "trousers", "trumpet", "trumpetSuccess", "unknownSprite",
    "updatingResource", "upperlimit", "useSkill", "usepropsconfirm", "userNameExist", "vcoinlack", "weapon", "win",
    "world",
};

// The conversions of the texts that screens use as printf formats ('i' integer, 's' text).
const std::map<std::string, std::string> kFormats = {
    {"achievementFinish", "s"},      {"addPoint", "si"},
    {"closeFightSwitch", "s"},       {"confirmFuse", "i"},
    {"downloadFailedRes", "i"},      {"elapseCrystalRequire", "ii"},
    {"emailOffCoin", "i"},           {"enemytarget", "i"},
    {"equipLevelLimit", "i"},        {"exchangeSuccess", "s"},
    {"expandfightcolunm", "ss"},     {"expandstorage", "ii"},
    {"freeChallengeUsed", "isis"},   {"fuseSuccessContent", "s"},
    {"getCoin", "i"},                {"getNewbieGiftSuccess", "s"},
    {"guideChoosePet", "s"},         {"guideConfirmChoosePet1", "ssss"},
    {"guideConfirmChoosePet2", "ssss"}, {"guideConfirmChoosePet3", "ssss"},
    {"guidePetEvolve", "s"},         {"guidePetEvolveEnd", "s"},
    {"guidePetTrain", "s"},          {"illustratedReach", "s"},
    {"lack", "s"},                   {"lackCoinCannotFuse", "i"},
    {"lackEvolutionItem", "s"},      {"learnrageskill", "si"},
    {"notFriendAnyMore", "s"},       {"offerCoin", "i"},
    {"opentraincolumn", "is"},
    {"petWantEscape", "ss"},         {"playerAttrPlusLimit", "s"},
    {"playerSkillEquipSuccess", "s"}, {"playerSkillLearnSuccess", "s"},
    {"playerSkillStrenSuccess", "s"}, {"playerUpgradedto", "si"},
    {"playerUseCoinSuccess", "si"},  {"playerUseCommoditySuccess", "s"},
    {"playerUseGiftSuccess", "ssi"}, {"playerUseNewPlayerGiftFail", "s"},
    {"playerUseNewPlayerGiftSuccess", "s"}, {"playerUseSpecialGiftFail", "s"},
    {"playerUseSpecialGiftSuccess", "s"}, {"propisNull", "sis"},
    {"questFightTarget", "s"},       {"questFinish", "s"},
    {"questTarget", "s"},            {"rank", "i"},
    {"remainderTrumpet", "i"},       {"requireEquipLevel", "i"},
    {"selftarget", "i"},             {"selftspritetarget", "i"},
    {"spriteFreeCaptiveTips", "s"},  {"spriteSkillEquipSuccess", "s"},
    {"spriteSkillLearnSuccess", "s"}, {"spriteSkillStrenSuccess", "s"},
    {"spriteTrainStrenSuccess", "i"}, {"spriteUseCommoditySuccess", "ssi"},
    {"subPoint", "si"},              {"suiteffect2", "i"},
    {"targetScene", "s"},            {"updatingResource", "ii"},
    {"usepropsconfirm", "ss"},
};

// Animations the screens and the battle play by name.
const char* const kAnimations[] = {
    "giftcenter", "guide_finger", "guide_frame", "furySkillError", "furySkillWait", "fengren", "ci", "shifang",
    "fog", "longfadein", "fire", "huanguang", "longfadeout", "shuishenfadein", "shui", "shuipao",
    "shuishenfadeout", "sishen", "qiu", "kuloutou", "weixian", "baoza", "bingtian", "duzhen", "guangyu", "huange",
    "jian", "liequan", "kuangbao2", "kuangbao3", "kuangbao4", "shanbeng", "longyan", "shan", "shuishen",
};

// Suits and single pieces share the equipment table, and these ids tell the suit rows apart. A new
// suit outside the listed ids would be checked as a piece.
bool isSuitId(unsigned id) { return (id >= 140 && id <= 148) || id == 206 || id == 207; }

// An item id carries no hint of its table, so all five are asked. ItemIdsBelongToOneTable checks
// that at most one of them answers.
bool isItem(unsigned id) {
  return cfg().getGoodsShelvesCfg(id) != nullptr || cfg().getQuestsCfg(id) != nullptr ||
         cfg().getEquipmentMaterialCfg(id) != nullptr || cfg().getEquipmentDataCfg(id) != nullptr ||
         cfg().getNewPlayerGiftCfg(id) != nullptr;
}

// The rows hold ids as int. Testing the sign before the cast keeps a -1 from turning into
// 4294967295, and it also refuses 0, which the rows use for "no item".
bool isGoods(int id) { return id > 0 && cfg().getGoodsShelvesCfg(static_cast<unsigned>(id)) != nullptr; }

TEST(ShippedTables, EveryTableLoadsWithoutAComplaint) {
  const auto& log = data().log;
  // The first line goes into the failure message, guarded by a second empty test, because the
  // message must not read front() of an empty log.
  EXPECT_TRUE(log.empty()) << log.size() << " log lines, first: " << (log.empty() ? "" : log.front());
  for (const auto& table : CConfig::tableFiles()) {
    // Opening each file directly names the missing one by itself, whatever its loader writes to
    // the log.
    FILE* file = fopen(shippedTable(table).c_str(), "rb");
    EXPECT_NE(file, nullptr) << table.file;
    if (file != nullptr) fclose(file);
  }
}

TEST(ShippedTables, EntryServerAddress) {
  const _ServAddr* entry = cfg().getServAddr(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->host, "127.0.0.1");
  EXPECT_EQ(entry->port, 18600);
  // The address file holds one entry, so index 1 has to find nothing.
  EXPECT_EQ(cfg().getServAddr(1), nullptr);
}

TEST(ShippedTables, LevelTablesReachTheCap) {
  for (unsigned level = 1; level <= kLevelCap; ++level) {
    const _ExperienceDataCfg* exp = cfg().getExperienceDataCfg(level);
    ASSERT_NE(exp, nullptr) << level;
    // The comparison works both ways: the row of level 70 must have no experience left to earn,
    // and each row from 1 to 69 must have some, or a level below the cap would look like the last
    // one.
    EXPECT_EQ(exp->playerExp == 0, level == kLevelCap) << level;
    EXPECT_EQ(exp->petExp == 0, level == kLevelCap) << level;
    EXPECT_NE(cfg().getPetAttributeListCfg(level), nullptr) << level;
    EXPECT_NE(cfg().getCharacterAttributeListCfg(level), nullptr) << level;
    EXPECT_NE(cfg().getPetTrainingExperienceCfg(level), nullptr) << level;
  }
  // A row for level 71 would mean that the table and kLevelCap no longer agree.
  EXPECT_EQ(cfg().getExperienceDataCfg(kLevelCap + 1), nullptr);
  // Strengthening starts from level 0, the unstrengthened state, so this range has 21 rows where
  // the level tables start at 1.
  for (unsigned level = 0; level <= 20; ++level) EXPECT_NE(cfg().getStrengthenDataCfg(level), nullptr) << level;
  for (unsigned level = 1; level <= 35; ++level) {
    const _PetAttributeStrengthenCfg* row = cfg().getPetAttributeStrengthenCfg(level);
    ASSERT_NE(row, nullptr) << level;
    EXPECT_TRUE(isGoods(row->col9)) << level;
    // A bonus of 1.0 or more would count as an amount, not as a share.
    EXPECT_LT(row->blood, 1.0f);
    EXPECT_LT(row->attack, 1.0f);
  }
  // Fusion level 0 adds nothing; from level 11 on a fusion takes its row's item.
  ASSERT_NE(cfg().getPetMixFunctionCfg(0), nullptr);
  EXPECT_EQ(cfg().getPetMixFunctionCfg(0)->blood, 0);
  // The rows below 11 must name existing goods too, although a fusion doesn't take the item there
  // yet.
  for (unsigned level = 1; level <= 15; ++level) {
    const _PetMixFunctionCfg* row = cfg().getPetMixFunctionCfg(level);
    ASSERT_NE(row, nullptr) << level;
    EXPECT_TRUE(isGoods(row->itemId)) << level;
  }
}

// A series is a run of consecutive ids: with first 100 and five levels the rows 100 to 104 must
// exist, share the seriesId of the first and not fall in level. Equal levels are allowed. A failed
// ASSERT leaves this helper but not the calling test, which goes on with its next check.
void expectSkillSeries(unsigned first, int levels) {
  const _PetSkillsCfg* head = cfg().getPetSkillsCfg(first);
  ASSERT_NE(head, nullptr) << first;
  for (int i = 1; i < levels; ++i) {
    const _PetSkillsCfg* next = cfg().getPetSkillsCfg(first + static_cast<unsigned>(i));
    ASSERT_NE(next, nullptr) << first + static_cast<unsigned>(i);
    EXPECT_EQ(next->seriesId, head->seriesId) << next->id;
    // The row before is either the head or was found in the previous pass, so it is read without a
    // null check. This relies on a row's id being the id it is looked up by.
    EXPECT_GE(next->level, cfg().getPetSkillsCfg(next->id - 1)->level) << next->id;
  }
}

TEST(ShippedTables, CreaturesAndTheirRows) {
  std::set<int> elements;
  int species = 0;
  for (unsigned id = 0; id < kProbe; ++id) {
    const _PetDataCfg* pet = cfg().getPetDataCfg(id);
    // Gaps between ids are normal, so a missing row is passed over here; the totals after the loop
    // catch a table that is empty or too small.
    if (pet == nullptr) continue;
    ++species;
    // The trace names the species in each failure inside this pass, including those raised in
    // expectSkillSeries.
    SCOPED_TRACE("species " + std::to_string(id));
    EXPECT_GE(pet->element, 1);
    EXPECT_LE(pet->element, 7);
    elements.insert(pet->element);
    EXPECT_FALSE(pet->name.empty());
    EXPECT_FALSE(pet->iconImage.empty());
    EXPECT_FALSE(pet->bodyImage.empty());
    // Special species use a second block of change rows, five further on: attrChangeId 2 means row
    // 2, or row 7 when the species is special.
    const unsigned change = static_cast<unsigned>(pet->attrChangeId + (pet->isSpecial ? 5 : 0));
    EXPECT_NE(cfg().getPetAttributeChangeCfg(change), nullptr);
    // A negative scene id would become a number above two billion through the cast, far beyond any
    // shipped row, so it fails here as well.
    EXPECT_NE(cfg().getSceneInformationCfg(static_cast<unsigned>(pet->sceneId)), nullptr);
    EXPECT_NE(cfg().getPetAttributeListCfg(static_cast<unsigned>(pet->level)), nullptr);
    // A col4 of -1 marks a species that evolves no further, and its evolveToId must then be 0. Any
    // other value needs a real next species of the same element and an evolution item that is sold
    // as goods.
    if (pet->col4 == -1) {
      EXPECT_EQ(pet->evolveToId, 0);
    } else {
      const _PetDataCfg* next = cfg().getPetDataCfg(static_cast<unsigned>(pet->evolveToId));
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->element, pet->element);
      // The value has to rise along a chain, which also keeps a chain from leading back to itself.
      // The last form carries -1, which would compare as lowest, so it is ranked as 999 here.
      EXPECT_GT(next->col4 == -1 ? 999 : next->col4, pet->col4);
      EXPECT_TRUE(isGoods(pet->evolveItemId));
    }
    // Our species list their physical and magic skill series and their rage skill in columns 13-15.
    expectSkillSeries(static_cast<unsigned>(pet->col13), 5);
    // Both series are asked for five levels, so the four ids after the one in the column have to
    // follow it in the skill table.
    expectSkillSeries(static_cast<unsigned>(pet->col14), 5);
    const _PetSkillsCfg* rage = cfg().getPetSkillsCfg(static_cast<unsigned>(pet->col15));
    ASSERT_NE(rage, nullptr);
    EXPECT_EQ(rage->skillType, 3);
  }
  // The range check in the loop allows 1 to 7, so seven distinct values mean that each element has
  // at least one species.
  EXPECT_EQ(elements.size(), 7u);
  EXPECT_GE(species, 14);
}

// An empty effect name is allowed and means there is nothing to play; a name that is given must be
// in the animation table.
bool playable(const std::string& effect) {
  return effect.empty() || cfg().getAnimateCfg(effect) != nullptr;
}

TEST(ShippedTables, SkillsAndRageSkills) {
  // Creature rage skills, with skillType 3, lie in the creature skill table. The four ids right
  // after them, 740 to 743, belong to the character skill table and carry type 4.
  for (unsigned id = 736; id <= 739; ++id) {
    const _PetSkillsCfg* rage = cfg().getPetSkillsCfg(id);
    ASSERT_NE(rage, nullptr) << id;
    EXPECT_EQ(rage->skillType, 3);
    EXPECT_TRUE(rage->showRelease);
  }
  for (unsigned id = 740; id <= 743; ++id) {
    const _CharacterSkillDataCfg* rage = cfg().getCharacterSkillDataCfg(id);
    ASSERT_NE(rage, nullptr) << id;
    EXPECT_EQ(rage->skillKind, 4);
    EXPECT_EQ(rage->skillType, 4);
    EXPECT_GT(rage->ingotCost, 0);
  }
  for (unsigned id = 0; id < kProbe; ++id) {
    if (const _PetSkillsCfg* skill = cfg().getPetSkillsCfg(id)) {
      EXPECT_TRUE(playable(skill->effectName)) << id << " " << skill->effectName;
      // A sound may be left out, but one of four characters or fewer would hold no more than an
      // extension such as ".mp3" with no name before it.
      EXPECT_TRUE(skill->sound.empty() || skill->sound.size() > 4) << id;
      EXPECT_TRUE(skill->targetType == 1 || skill->targetType == 2) << id;
    }
    // This is a separate test and not an else branch, because the two skill tables are probed by
    // the same id and each is checked for itself.
    if (const _CharacterSkillDataCfg* skill = cfg().getCharacterSkillDataCfg(id)) {
      EXPECT_TRUE(playable(skill->effectName)) << id << " " << skill->effectName;
      EXPECT_FALSE(skill->text34.empty()) << id;
      if (skill->suitId != 0) {
        EXPECT_TRUE(isSuitId(static_cast<unsigned>(skill->suitId))) << id;
        EXPECT_NE(cfg().getEquipmentDataCfg(static_cast<unsigned>(skill->suitId)), nullptr) << id;
        // The skill that carries a suit must be the first of its group of five: 1, 6, 11 and so on
        // up to 106. On any other id the link would not be found.
        EXPECT_TRUE(id % 5 == 1 && id <= 109) << id;  // where the suit helpers look
      }
    }
  }
}

TEST(ShippedTables, NpcsAndScenes) {
  std::map<int, int> perScene;
  for (unsigned id = 0; id < kProbe; ++id) {
    const _NpcDataCfg* npc = cfg().getNpcDataCfg(id);
    if (npc == nullptr) continue;
    SCOPED_TRACE("npc " + std::to_string(id));
    EXPECT_FALSE(npc->name.empty());
    // A scene of 0 means the npc stands in no scene, so there is no row to look for.
    if (npc->sceneId != 0) {
      EXPECT_NE(cfg().getSceneInformationCfg(static_cast<unsigned>(npc->sceneId)), nullptr);
    }
    ++perScene[npc->sceneId];
    for (int pet : {npc->petId1, npc->petId2, npc->petId3}) {
      // The three creature slots are optional one by one, and 0 leaves a slot empty.
      if (pet != 0) {
        EXPECT_NE(cfg().getPetDataCfg(static_cast<unsigned>(pet)), nullptr) << pet;
      }
    }
  }
  for (unsigned scene = 1; scene <= 6; ++scene) {
    const _SceneInformationCfg* row = cfg().getSceneInformationCfg(scene);
    ASSERT_NE(row, nullptr) << scene;
    // Equal limits are fine and give a scene with a single level; swapped ones would leave no
    // level at all.
    EXPECT_LE(row->minLevel, row->maxLevel);
    EXPECT_FALSE(row->battleBg.empty());
    // The lookup returns a new vector that belongs to the caller, so it is put under a unique_ptr.
    // The rows it points to stay with the store and are not freed with it.
    std::unique_ptr<std::vector<const _NpcDataCfg*>> npcs(cfg().getNpcDataCfgByScene(scene));
    EXPECT_FALSE(npcs->empty()) << scene;
  }
}

TEST(ShippedTables, EquipmentSuitsAndForging) {
  int suits = 0;
  for (unsigned id = 0; id < kProbe; ++id) {
    const _EquipmentDataCfg* row = cfg().getEquipmentDataCfg(id);
    if (row == nullptr) continue;
    SCOPED_TRACE("equipment " + std::to_string(id));
    // A suit row lists its pieces and is no wearable part itself, so this branch ends with
    // continue and skips the part and forging checks meant for pieces.
    if (isSuitId(id)) {
      ++suits;
      int members = 0;
      for (int member : {row->memberId1, row->memberId2, row->memberId3, row->memberId4, row->memberId5}) {
        // Unused member slots hold 0 and may stand anywhere in the list, so they are skipped and
        // not taken as its end.
        if (member == 0) continue;
        ++members;
        const _EquipmentDataCfg* piece = cfg().getEquipmentDataCfg(static_cast<unsigned>(member));
        ASSERT_NE(piece, nullptr) << member;
        EXPECT_GE(piece->equipPart, 1);
        EXPECT_LE(piece->equipPart, 6);
      }
      // The filled slots are counted because a suit with a single piece would be complete as soon
      // as that piece is worn.
      EXPECT_GE(members, 2);
      continue;
    }
    EXPECT_GE(row->equipPart, 1);
    EXPECT_LE(row->equipPart, 6);
    // Zero means that forging this piece takes no goods. The same holds for each of the four
    // material slots below.
    if (row->forgeGoodsId != 0) {
      EXPECT_TRUE(isGoods(row->forgeGoodsId));
    }
    for (int material : {row->material1Id, row->material2Id, row->material3Id, row->material4Id}) {
      if (material != 0) {
        EXPECT_NE(cfg().getEquipmentMaterialCfg(static_cast<unsigned>(material)), nullptr) << material;
      }
    }
  }
  // Without this a data set that lost its suits would pass, since the suit checks would simply not
  // run.
  EXPECT_GE(suits, 2);
  const _EquipmentDataCfg* guided = cfg().getEquipmentDataCfg(149);  // the forging guide's piece
  ASSERT_NE(guided, nullptr);
  EXPECT_NE(guided->material1Id, 0);
}

TEST(ShippedTables, ItemIdsBelongToOneTable) {
  for (unsigned id = 0; id < kProbe; ++id) {
    // Each comparison yields 0 or 1, so the sum is the number of tables that know the id. With two
    // hits, code that has just an item id could not tell which row is meant.
    const int tables = (cfg().getGoodsShelvesCfg(id) != nullptr) + (cfg().getQuestsCfg(id) != nullptr) +
                       (cfg().getEquipmentMaterialCfg(id) != nullptr) + (cfg().getEquipmentDataCfg(id) != nullptr) +
                       (cfg().getNewPlayerGiftCfg(id) != nullptr);
    EXPECT_LE(tables, 1) << id;
    // Main and daily quests must not share ids either, for the same reason.
    EXPECT_FALSE(cfg().getNomalTaskCfg(id) != nullptr && cfg().getEveryDayTaskCfg(id) != nullptr) << id;
  }
}

TEST(ShippedTables, ShopShelvesAndUsableItems) {
  for (unsigned shelf = 1; shelf <= 5; ++shelf) {
    // As with the npcs of a scene, the caller owns the returned vector but not the rows in it.
    std::unique_ptr<std::vector<const _GoodsShelvesCfg*>> goods(cfg().getGoodsShelvesCfgByType(shelf));
    EXPECT_FALSE(goods->empty()) << shelf;
  }
  // Creature items, money bags, potions and the counted items of the gift bags.
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 27, 28, 29}) {
    EXPECT_TRUE(isGoods(id)) << id;
  }
  // Each pair gives a box and the goods that belong to it. The distance is not constant, 35 for
  // boxes 40 to 47 and 31 for 48 to 52, so the pairs are written out and not computed.
  const std::map<int, int> boxes = {{40, 5},  {41, 6},  {42, 7},  {43, 8},  {44, 9},  {45, 10}, {46, 11},
                                    {47, 12}, {48, 17}, {49, 18}, {50, 19}, {51, 20}, {52, 21}};
  for (const auto& box : boxes) {
    const _GoodsShelvesCfg* row = cfg().getGoodsShelvesCfg(static_cast<unsigned>(box.first));
    ASSERT_NE(row, nullptr) << box.first;
    // A packCount of 0 would make a box that gives nothing.
    EXPECT_GT(row->packCount, 0) << box.first;
    EXPECT_TRUE(isGoods(box.second)) << box.second;
  }
  for (unsigned id = 0; id < kProbe; ++id) {
    if (const _GoodsShelvesCfg* row = cfg().getGoodsShelvesCfg(id)) {
      EXPECT_GE(row->stackSize, 1) << id;
      // The price type selects the column that counts: 1 takes the ingot price, anything else the
      // money price. The other column may be 0. A selected price of 0 would put the item on sale
      // for free.
      EXPECT_GT(row->priceType == 1 ? row->ingotPrice : row->moneyPrice, 0) << id;
    }
  }
  // The rows are reached by position from 0 to count - 1, not by id. An empty table has to fail
  // here, because the loop would then check nothing and pass.
  ASSERT_GE(cfg().getRechargeCfgCount(), 1);
  for (int i = 0; i < cfg().getRechargeCfgCount(); ++i) {
    EXPECT_TRUE(cfg().getRechargeCfg(i)->currency == 0 || cfg().getRechargeCfg(i)->currency == 1) << i;
    EXPECT_GT(cfg().getRechargeCfg(i)->price, 0.0f) << i;
  }
}

TEST(ShippedTables, GiftBags) {
  // The bag ids come in two blocks, 194 to 199 and 224 to 226, nine in all.
  std::vector<unsigned> ids;
  for (unsigned id = 194; id <= 199; ++id) ids.push_back(id);
  for (unsigned id = 224; id <= 226; ++id) ids.push_back(id);
  for (unsigned id : ids) {
    const _NewPlayerGiftCfg* gift = cfg().getNewPlayerGiftCfg(id);
    ASSERT_NE(gift, nullptr) << id;
    // The extra item may come from any of the item tables, equipment included, so it is tested
    // with isItem, while the counted items below must be goods.
    if (gift->extraItemId != 0) {
      EXPECT_TRUE(isItem(static_cast<unsigned>(gift->extraItemId))) << id;
    }
    // The item ids are fixed by the columns and appear nowhere in the row itself, so this list
    // ties each count column to its item. A new count column needs an entry here to be checked.
    const std::pair<int, int> counts[] = {
        {6, gift->item6Count},   {7, gift->item7Count},   {2, gift->item2Count},   {3, gift->item3Count},
        {28, gift->item28Count}, {4, gift->item4Count},   {5, gift->item5Count},   {27, gift->item27Count},
        {1, gift->item1Count},   {9, gift->item9Count},   {11, gift->item11Count}, {12, gift->item12Count},
        {14, gift->item14Count}, {15, gift->item15Count}, {16, gift->item16Count}, {29, gift->item29Count},
        {8, gift->item8Count}};
    for (const auto& count : counts) {
      EXPECT_GE(count.second, 0) << id;
      // An item has to exist once the bag gives some of it: an item6Count of 3 needs goods row 6,
      // a count of 0 needs nothing.
      if (count.second > 0) {
        EXPECT_TRUE(isGoods(count.first)) << id << " item " << count.first;
      }
    }
  }
}

TEST(ShippedTables, QuestsPointAtExistingRows) {
  int mainQuests = 0;
  for (unsigned id = 0; id < kProbe; ++id) {
    if (const _NomalTaskCfg* quest = cfg().getNomalTaskCfg(id)) {
      ++mainQuests;
      SCOPED_TRACE("quest " + std::to_string(id));
      EXPECT_NE(cfg().getNpcDataCfg(static_cast<unsigned>(quest->npcId)), nullptr);
      EXPECT_GT(quest->targetCount, 0);
      // Rewards and target scenes are optional, with 0 for none.
      if (quest->rewardItemId != 0) {
        EXPECT_TRUE(isGoods(quest->rewardItemId));
      }
      if (quest->targetSceneId != 0) {
        EXPECT_NE(cfg().getSceneInformationCfg(static_cast<unsigned>(quest->targetSceneId)), nullptr);
      }
      const unsigned target = static_cast<unsigned>(quest->targetId);
      // The meaning of targetId depends on the target type: an item for 3 and 5, a creature for 4,
      // a scene for 6. The same number can thus point into different tables.
      switch (quest->targetType) {
        case 3:
        case 5:
          // Items to collect may be ordinary goods or quest items, so either table will do.
          EXPECT_TRUE(isGoods(quest->targetId) || cfg().getQuestsCfg(target) != nullptr);
          break;
        case 4:
          EXPECT_NE(cfg().getPetDataCfg(target), nullptr);
          break;
        case 6: {
          bool found = false;
          // For type 6 the scene alone is not enough; at least one creature has to live there, or
          // the quest could not be finished. The creatures are scanned until the first match.
          for (unsigned pet = 0; pet < kProbe && !found; ++pet) {
            const _PetDataCfg* row = cfg().getPetDataCfg(pet);
            found = row != nullptr && row->sceneId == quest->targetId;
          }
          EXPECT_TRUE(found);
          break;
        }
        default:
          // Types 1, 2 and 7 are accepted without looking up their target. Any other number is
          // unknown and fails, so a new type needs a case here first.
          EXPECT_TRUE(quest->targetType == 1 || quest->targetType == 2 || quest->targetType == 7);
      }
    }
    if (const _EveryDayTaskCfg* daily = cfg().getEveryDayTaskCfg(id)) {
      EXPECT_NE(cfg().getNpcDataCfg(static_cast<unsigned>(daily->npcId)), nullptr) << id;
      EXPECT_GT(daily->rewardIngots, 0) << id;
    }
  }
  // A lower bound and not an exact number, so quests can be added freely while an almost empty
  // table still fails.
  EXPECT_GE(mainQuests, 5);
  // Achievements have to run from 1 to 121 without a gap, unlike the quests above, whose ids may
  // have holes.
  for (unsigned id = 1; id <= 121; ++id) EXPECT_NE(cfg().getAchievementDataCfg(id), nullptr) << id;
}

TEST(ShippedTables, HandbookEntries) {
  std::set<int> kinds;
  for (unsigned id = 0; id < kProbe; ++id) {
    const _IllustrationCfg* entry = cfg().getIllustrationCfg(id);
    if (entry == nullptr) continue;
    kinds.insert(entry->illustrationType);
    const unsigned target = static_cast<unsigned>(entry->targetId);
    switch (entry->illustrationType) {
      case 1:
        EXPECT_NE(cfg().getEquipmentDataCfg(target), nullptr) << id;
        break;
      case 3:
        // Kind 3 needs both: an id in the suit range and a row behind it. An existing single piece
        // is not enough.
        EXPECT_TRUE(isSuitId(target) && cfg().getEquipmentDataCfg(target) != nullptr) << id;
        break;
      case 2:
      case 4:
        EXPECT_NE(cfg().getPetDataCfg(target), nullptr) << id;
        break;
      default:
        // This failure is not fatal, so the remaining entries are still checked and all wrong ones
        // show up in one run.
        ADD_FAILURE() << "entry " << id << " of kind " << entry->illustrationType << " shows on no page";
    }
  }
  // Comparing the whole set shows that each of the four kinds has at least one entry, which the
  // loop can't tell.
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));
}

TEST(ShippedTables, NamedAnimations) {
  for (const char* name : kAnimations) {
    const _AnimateCfg* row = cfg().getAnimateCfg(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_FALSE(row->plistPath.empty()) << name;
    // First and last frame may be the same, which gives an animation of one picture.
    EXPECT_LE(row->firstFrame, row->lastFrame) << name;
    EXPECT_GT(row->delay, 0.0f) << name;
    // A formatted row holds a printf pattern for its frame names. It may take one integer or two;
    // a text conversion would be given a number and read it as a pointer.
    if (row->formatted) {
      std::string kinds;
      ASSERT_TRUE(textformat::conversionKinds(row->frameName, &kinds)) << name;
      EXPECT_TRUE(kinds == "i" || kinds == "ii") << name << " " << row->frameName;
    }
  }
}

// Each language goes into a store of its own, so the shared one keeps language 0 for the other
// tests. The helper then looks up each listed key and compares the conversions in its text with
// kFormats.
void expectStringTable(int language) {
  CConfig config;
  config.loadStringCfg(shipped("config/string.csv").c_str(), language);
  for (const char* key : kStringKeys) {
    SCOPED_TRACE(std::string(key) + " language " + std::to_string(language));
    const std::string text = config.getString(key);
    // A missing key is not reported by an error but comes back wrapped in number signs, "coin" as
    // "#coin#". The rest of the pass is skipped then, as it would judge that placeholder and not a
    // real text.
    if (text == "#" + std::string(key) + "#") {
      ADD_FAILURE() << "missing";
      continue;
    }
    EXPECT_FALSE(text.empty());
    std::string kinds;
    EXPECT_TRUE(textformat::conversionKinds(text, &kinds)) << text;
    const auto format = kFormats.find(key);
    // A key without an entry in kFormats must have no conversions at all. For the others kind and
    // order both count: "addPoint" is "si", a text and then an integer, and a translation that
    // swaps them would make printf read the wrong argument types.
    EXPECT_EQ(kinds, format == kFormats.end() ? "" : format->second) << text;
  }
}

TEST(ShippedTables, StringTableHoldsEveryKeyWithItsConversions) {
  expectStringTable(0);
  expectStringTable(1);
  // The fixed number makes an accidental loss of a key visible; whoever adds or removes one has to
  // change it as well.
  EXPECT_EQ(sizeof(kStringKeys) / sizeof(kStringKeys[0]), 383u);
  // This is the check in the other direction. A format whose key is not in kStringKeys, through a
  // typing error for instance, would not be looked up by expectStringTable and so would go
  // unnoticed.
  for (const auto& format : kFormats) {
    bool listed = false;
    for (const char* key : kStringKeys) listed = listed || format.first == key;
    EXPECT_TRUE(listed) << format.first;
  }
}

TEST(ShippedTables, LineBreaksInTexts) {
  // The text must hold a real newline character, not a written escape.
  EXPECT_NE(cfg().getString("newVersion").find('\n'), std::string::npos);
  // The pattern is the two characters backslash and r, not a carriage return, so this finds an
  // escape that was left standing in the text.
  EXPECT_EQ(cfg().getString("newVersion").find("\\r"), std::string::npos);
}

}  // namespace
