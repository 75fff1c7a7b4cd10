/*
 * Checks CGameData through its save file, in both directions. Some tests change the shared object,
 * save it, and parse the file that comes out; others write a scrambled JSON text first and look at
 * what the object makes of it. The object reads the file when it is created, so a test writes its
 * file before the first data() call, and purges the object when it wants another load. The dirty
 * flag runs through all of it: a save with nothing changed writes no file.
 */
#include <json/json.h>

#include "CGameData.h"
#include "CoreTestUtil.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

using coretest::exists;
using coretest::readFile;
using coretest::writeFile;

namespace {

// XOR with the same key undoes itself, so this one function both scrambles a text for writing and
// unscrambles a file that was read.
std::string scramble(std::string text) {
  CTools::xorBytes(&text[0], static_cast<int>(text.size()), CGameData::XOR_KEY);
  return text;
}

class GameDataTest : public coretest::CoreFixture {
protected:
  std::string savePath() const { return writable() + CGameData::FILE_NAME; }

  // The save file as the program wrote it: unscrambled and parsed.
  Json::Value readBack() const {
    const std::string text = scramble(readFile(savePath()));
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    // A failed parse is reported but does not stop the test, so the checks that follow may then
    // run on an incomplete value.
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &root, &err)) << err << " in " << text;
    return root;
  }

  // Has to come before the data() call that should see the file, or after a purge.
  void writeSave(const std::string& json) { ASSERT_TRUE(writeFile(savePath(), scramble(json))); }

  CGameData* data() { return CGameData::sharedGameData(); }

  eng::LogCapture m_log;
};

}  // namespace

TEST_F(GameDataTest, FirstStartChoosesTheWritableFolderAndSaveCreatesTheFile) {
  CGameData* gd = data();
  EXPECT_EQ(gd->getResPath(), writable() + "brisvale/yom/");
  EXPECT_EQ(gd->getDataRootPath(), "");
  EXPECT_EQ(eng::FileUtils::get()->downloadPath(), writable() + "brisvale/yom/");
  // Choosing the folder is itself a change, so a first start is dirty before any setter has run.
  EXPECT_TRUE(gd->isDirty());
  EXPECT_EQ(gd->getPlayerId(), -1);
  ASSERT_TRUE(gd->save());
  EXPECT_FALSE(gd->isDirty());
  const Json::Value root = readBack();
  EXPECT_EQ(root["respath"].asString(), writable() + "brisvale/yom/");
  EXPECT_EQ(root["datarootpath"].asString(), "");
  EXPECT_EQ(root["nbr"].asString(), "");
  // The battle time is stored as text, the player id as a number.
  EXPECT_EQ(root["lbtsec"].asString(), "0");
  EXPECT_EQ(root["lbtusec"].asString(), "0");
  EXPECT_EQ(root["pid"].asInt64(), -1);
  // With no accounts remembered, the list is left out instead of written empty.
  EXPECT_FALSE(root.isMember("ui"));
  // A save goes through this temporary file, which must be gone once it has succeeded.
  EXPECT_FALSE(exists(savePath() + ".tmp"));
}

TEST_F(GameDataTest, AccountsKeepFiveMostRecentFirst) {
  CGameData* gd = data();
  // Each new account goes to the front and the list holds five, so the sixth call pushes out user1
  // and leaves user6 to user2.
  for (int i = 1; i <= 6; ++i) gd->setUserInfo(("user" + std::to_string(i)).c_str(), ("pwd" + std::to_string(i)).c_str());
  ASSERT_EQ(gd->getUserInfoSize(), 5);
  EXPECT_EQ(gd->getUserInfo(0)->userName, "user6");
  EXPECT_EQ(gd->getUserInfo(4)->userName, "user2");
  EXPECT_EQ(gd->getUserInfo(5), nullptr);
  EXPECT_EQ(gd->getUserInfo(-1), nullptr);

  // A known name is moved to the front with its new password instead of being added twice: the
  // order becomes 3, 6, 5, 4, 2.
  gd->setUserInfo("user3", "newdigest");
  ASSERT_EQ(gd->getUserInfoSize(), 5);
  EXPECT_EQ(gd->getUserInfo(0)->userName, "user3");
  EXPECT_EQ(gd->getUserInfo(0)->userPwd, "newdigest");
  EXPECT_EQ(gd->getUserInfo(1)->userName, "user6");

  ASSERT_TRUE(gd->save());
  const Json::Value ui = readBack()["ui"];
  ASSERT_EQ(ui.size(), 5u);
  EXPECT_EQ(ui[0]["uin"].asString(), "user3");
  EXPECT_EQ(ui[0]["uip"].asString(), "newdigest");
  EXPECT_EQ(ui[4]["uin"].asString(), "user2");

  // The same first account again changes nothing: the next save writes no file.
  remove(savePath().c_str());
  gd->setUserInfo("user3", "newdigest");
  EXPECT_FALSE(gd->isDirty());
  EXPECT_TRUE(gd->save());
  EXPECT_FALSE(exists(savePath()));
  // A null name is ignored and does not make the data dirty.
  gd->setUserInfo(nullptr, "x");
  EXPECT_FALSE(gd->isDirty());
}

TEST_F(GameDataTest, ModifyingAnAccountMarksTheSaveDirty) {
  CGameData* gd = data();
  gd->setUserInfo("alice", "d1");
  ASSERT_TRUE(gd->save());
  // Only index 0 is filled, so index 3 is refused and the data stays clean.
  EXPECT_FALSE(gd->modifyUserPass(3, "zz"));
  EXPECT_FALSE(gd->isDirty());
  EXPECT_TRUE(gd->modifyUserPass(0, "d2"));
  EXPECT_TRUE(gd->isDirty());
  ASSERT_TRUE(gd->save());
  EXPECT_TRUE(gd->modifyUserAccount(0, "alicia"));
  eng::TimeVal t{1700000123, 456};
  gd->setLastArenaBattleTime(&t);
  ASSERT_TRUE(gd->save());
  const Json::Value root = readBack();
  EXPECT_EQ(root["ui"][0]["uin"].asString(), "alicia");
  EXPECT_EQ(root["ui"][0]["uip"].asString(), "d2");
  EXPECT_EQ(root["lbtsec"].asString(), "1700000123");
  EXPECT_EQ(root["lbtusec"].asString(), "456");
}

TEST_F(GameDataTest, LoadsRecordsAccountsAndSixtyFourBitPlayerIds) {
  const std::string res = writable() + "brisvale/yom/";
  // The stored folder has to exist, or the load would choose one again and leave the data dirty.
  CTools::mkMultiDir(res);
  // The records are id|grade pairs. Of "3|2,5|1,3|9,7," two survive: the second 3 is a repeat, and
  // 7 has no grade. In the account list the bare 5 is skipped, while "eve" is kept with an empty
  // password. The player id is larger than 32 bits can hold.
  writeSave("{\"respath\":\"" + res + "\",\"datarootpath\":\"/data\",\"nbr\":\"3|2,5|1,3|9,7,\","
            "\"ui\":[{\"uin\":\"bob\",\"uip\":\"d\"},{\"uin\":\"eve\"},5],\"pid\":5000000000,"
            "\"lbtsec\":\"12\",\"lbtusec\":\"34\",\"other\":true}");
  CGameData* gd = data();
  EXPECT_FALSE(gd->isDirty());
  EXPECT_EQ(gd->getResPath(), res);
  EXPECT_EQ(gd->getDataRootPath(), "/data");
  EXPECT_EQ(gd->getNpcBattleRecordSize(), 2);
  EXPECT_EQ(gd->getNpcBattleRecord(3), 2);  // the first grade of an id counts
  EXPECT_EQ(gd->getNpcBattleRecord(5), 1);
  // An id without a record reads as grade 0.
  EXPECT_EQ(gd->getNpcBattleRecord(8), 0);
  ASSERT_EQ(gd->getUserInfoSize(), 2);
  EXPECT_EQ(gd->getUserInfo(1)->userName, "eve");
  EXPECT_EQ(gd->getUserInfo(1)->userPwd, "");
  EXPECT_EQ(gd->getPlayerId(), 5000000000LL);
  EXPECT_EQ(gd->getLastArenaBattleTime()->sec, 12);
  EXPECT_EQ(gd->getLastArenaBattleTime()->usec, 34);

  gd->setNpcBattleRecord(5, 1);  // equal: nothing changes
  EXPECT_FALSE(gd->isDirty());
  gd->setNpcBattleRecord(4, 3);
  EXPECT_TRUE(gd->isDirty());
  ASSERT_TRUE(gd->save());
  const Json::Value root = readBack();
  // Records are written in order of id, so the new 4 lands between 3 and 5, and each pair ends
  // with a comma.
  EXPECT_EQ(root["nbr"].asString(), "3|2,4|3,5|1,");
  EXPECT_EQ(root["pid"].asInt64(), 5000000000LL);
  gd->clearNpcBattleRecord();
  EXPECT_EQ(gd->getNpcBattleRecordSize(), 0);
}

TEST_F(GameDataTest, ThirtyTwoBitPlayerIdStillLoads) {
  writeSave("{\"pid\":123456}");
  EXPECT_EQ(data()->getPlayerId(), 123456);
}

TEST_F(GameDataTest, APendingAccountChangeIsSavedAndOnlyAWholeOneLoads) {
  CGameData* gd = data();
  gd->setPendingChange("ann", "d1");
  EXPECT_EQ(gd->getPendingChange(), nullptr);  // no account remembered
  gd->setUserInfo("ann", "d0");
  gd->setPendingChange("ann", "d0");
  EXPECT_EQ(gd->getPendingChange(), nullptr);  // nothing changes
  // Now the name and the password both differ from the remembered account. The saved change keeps
  // the old name under "acc", so it is still known which account it belongs to.
  gd->setPendingChange("ann_2", "d1");
  ASSERT_NE(gd->getPendingChange(), nullptr);
  ASSERT_TRUE(gd->save());
  const Json::Value pc = readBack()["pc"];
  EXPECT_EQ(pc["acc"].asString(), "ann");
  EXPECT_EQ(pc["uin"].asString(), "ann_2");
  EXPECT_EQ(pc["uip"].asString(), "d1");

  // A change loads only when "pc" is an object whose three members are all strings. A missing
  // password, a number as the name, or a string or array in place of the object each give null.
  const struct {
    const char* text;
    bool loads;
  } cases[] = {{R"({"pc":{"acc":"ann","uin":"ann_2","uip":"d1"}})", true},
               {R"({"pc":"ann_2"})", false},
               {R"({"pc":{"acc":"ann","uin":"ann_2"}})", false},
               {R"({"pc":{"acc":"ann","uin":7,"uip":"d1"}})", false},
               {R"({"pc":[1,2]})", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Without the purge, data() would return the object of the previous case and never read the
    // new file.
    CGameData::purgeSharedGameData();
    writeSave(c.text);
    const _AccountChange* loaded = data()->getPendingChange();
    ASSERT_EQ(loaded != nullptr, c.loads);
    if (loaded) {
      EXPECT_EQ(loaded->account + ">" + loaded->userName + ":" + loaded->userPwd, "ann>ann_2:d1");
    }
  }
}

TEST_F(GameDataTest, ARenamedAccountKeepsItsPlaceAndTheNameOnce) {
  CGameData* gd = data();
  // Each call puts its name in front, so the list starts as ann, bob, ann_2.
  for (const char* name : {"ann_2", "bob", "ann"}) gd->setUserInfo(name, "d");
  EXPECT_FALSE(gd->renameUserInfo("carl", "dora"));
  // The new name is already at the end of the list. The renamed entry stays first and the older
  // ann_2 is dropped, which leaves two accounts.
  EXPECT_TRUE(gd->renameUserInfo("ann", "ann_2"));
  ASSERT_EQ(gd->getUserInfoSize(), 2);
  EXPECT_EQ(gd->getUserInfo(0)->userName, "ann_2");
  EXPECT_EQ(gd->getUserInfo(1)->userName, "bob");
}

TEST_F(GameDataTest, AFileThatDoesNotParseIsEmptiedAndStartsClean) {
  // The JSON breaks off inside the first account, so not even "bob" may be taken from it.
  writeSave("{\"ui\":[{\"uin\":\"bob\"");
  CGameData* gd = data();
  EXPECT_EQ(gd->getUserInfoSize(), 0);
  EXPECT_TRUE(exists(savePath()));
  // The broken file is cut to zero length, not deleted.
  EXPECT_EQ(readFile(savePath()), "");
  EXPECT_TRUE(gd->isDirty());
}

TEST_F(GameDataTest, AStoredFolderThatIsGoneIsChosenAgain) {
  // The path has the usual ending, but the folder does not exist. The data root is dropped along
  // with it, since the two belong to the same choice.
  writeSave("{\"respath\":\"/nonexistent/card/brisvale/yom/\",\"datarootpath\":\"/nonexistent/card\"}");
  CGameData* gd = data();
  EXPECT_EQ(gd->getResPath(), writable() + "brisvale/yom/");
  EXPECT_EQ(gd->getDataRootPath(), "");
  EXPECT_TRUE(gd->isDirty());
}

TEST_F(GameDataTest, ADownloadFolderTheClientDoesNotDeriveIsRebuilt) {
  const std::string own = writable() + "brisvale/yom/";
  CTools::mkMultiDir(own);
  // Existing is not enough for a stored folder to be kept. The fourth entry is the client's own
  // folder without its last slash, so even that small difference leads to a rebuild.
  const std::string notOwn[] = {"/etc/", "/tmp", writable(), own.substr(0, own.size() - 1), writable() + "res/"};
  CTools::mkMultiDir(writable() + "res/");
  for (const std::string& stored : notOwn) {
    SCOPED_TRACE(stored);
    CGameData::purgeSharedGameData();
    // Clears the lines of earlier rounds, so the log check below can only be met by this one.
    m_log.clear();
    writeSave("{\"respath\":\"" + stored + "\",\"datarootpath\":\"/data\"}");
    CGameData* gd = data();
    EXPECT_EQ(gd->getResPath(), own);
    EXPECT_EQ(gd->getDataRootPath(), "");
    EXPECT_EQ(eng::FileUtils::get()->downloadPath(), own);
    EXPECT_TRUE(gd->isDirty());
    EXPECT_TRUE(m_log.contains("CGameData::load  download folder " + stored + " is not the client's own, rebuilt as " + own));
  }
}

TEST_F(GameDataTest, AnAccountNameThatIsNotUtf8SurvivesASaveRoundTrip) {
  // The save as JSON before its scrambling: the name holds the byte 0xFF.
  writeSave(std::string("{\"ui\":[{\"uin\":\"a\xff" "b\",\"uip\":\"x\"}]}"));
  ASSERT_EQ(data()->getUserInfoSize(), 1);
  // The literal is split because b is a hex digit: "\xffb" would be read as one escape.
  EXPECT_EQ(data()->getUserInfo(0)->userName, "a\xff" "b");
  // A loaded save is clean, so adding an account is what makes save() write the file. The second
  // load then reads the odd byte as save() wrote it, now at index 1.
  data()->setUserInfo("carol", "d3");
  ASSERT_TRUE(data()->save());
  CGameData::purgeSharedGameData();
  ASSERT_EQ(data()->getUserInfoSize(), 2);
  EXPECT_EQ(data()->getUserInfo(1)->userName, "a\xff" "b");
  EXPECT_EQ(data()->getUserInfo(1)->userPwd, "x");
  EXPECT_EQ(data()->getUserInfo(0)->userName, "carol");
}

TEST_F(GameDataTest, AFailedSaveKeepsTheOldFileAndStaysDirty) {
  CGameData* gd = data();
  gd->setUserInfo("alice", "d1");
  ASSERT_TRUE(gd->save());
  const std::string before = readFile(savePath());
  // The temporary file cannot be created: a folder stands in its place.
  CTools::mkMultiDir(savePath() + ".tmp/");
  gd->setUserInfo("bob", "d2");
  EXPECT_FALSE(gd->save());
  EXPECT_TRUE(gd->isDirty());
  // The failure comes before the real file is touched, so the last good save is still whole.
  EXPECT_EQ(readFile(savePath()), before);
  CTools::delete_dir(savePath() + ".tmp");
  // The changes were kept in memory, so once the folder is out of the way the same save goes
  // through without another setter call.
  EXPECT_TRUE(gd->save());
  EXPECT_EQ(readBack()["ui"][0]["uin"].asString(), "bob");
  EXPECT_EQ(readBack()["ui"][1]["uin"].asString(), "alice");
}

TEST_F(GameDataTest, StorageCardIsTakenOnlyWhenItsPathExists) {
  const std::string cls = "com/brisvale/yom/main";
  coretest::TempDir card;
  // The host's function captures this by reference, so setting it in the loop changes the card
  // path that the next load is told.
  std::string answer;
  host().define(cls, "checkSdCard", "()Z", [](const std::vector<eng::JavaValue>&) { return eng::JavaValue(true); });
  host().define(cls, "getSdCardPath", "()Ljava/lang/String;",
                [&answer](const std::vector<eng::JavaValue>&) { return eng::JavaValue(answer); });
  host().define(cls, "getDataPath", "()Ljava/lang/String;",
                [](const std::vector<eng::JavaValue>&) { return eng::JavaValue("/data/data/app"); });

  struct Case {
    std::string answer;
    std::string resPath;
    std::string dataRoot;
  };
  // TempDir paths end in a slash and this answer has none, so the client has to add one before
  // "brisvale/yom/", while the data root keeps the answer as given.
  std::string cardNoSlash = card.path().substr(0, card.path().size() - 1);
  const Case cases[] = {
      {cardNoSlash, card.path() + "brisvale/yom/", cardNoSlash},
      {"", writable() + "brisvale/yom/", ""},
      {"/nonexistent/card", writable() + "brisvale/yom/", ""},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    // The folder is chosen when the object is created, so each case needs a new one.
    CGameData::purgeSharedGameData();
    remove((writable() + "gd").c_str());
    EXPECT_EQ(data()->getResPath(), c.resPath) << c.answer;
    EXPECT_EQ(data()->getDataRootPath(), c.dataRoot) << c.answer;
  }
}
