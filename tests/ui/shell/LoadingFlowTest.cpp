// The loading screen: the update request at start, the answers it carries out (refusals, a new
// client, the resource update from a real HTTP server) and the hand-over to the login scene.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CFrameCutter.h"
#include "CGameData.h"
#include "CLoadingLayer.h"
#include "CMD5.h"
#include "CResUpdate.h"
#include "CTools.h"
#include "CUiTools.h"
#include "HttpTestServer.h"
#include "UiTestKit.h"
#include "eng/JavaBridge.h"
#include "eng/Scheduler.h"

using namespace uitest;

namespace {

// Expected texts are looked up by key in the client's own string table, so a reworded string does
// not break a test.
std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// Packs the resource index as a zlib stream, the form in which the update answer carries it.
std::string deflate(const std::string& plain) {
  // compressBound gives the largest size the result can have, and compress2 then overwrites size
  // with the real one. Without the resize below, the unused zero bytes would be sent as part of
  // the index.
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  out.resize(size);
  return out;
}

// Fixture for the loading screen. A test starts the layer, plays the entry server by answering its
// update request, and then follows the progress text, the dialogs and the scene until the client
// logs in or asks to end.
class LoadingFlow : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    // The Java host is shared by the process. It is cleared before and after each test, so that
    // neither a defined method nor a recorded call reaches the next one and upsets its call
    // counts.
    eng::JavaBridge::testHost().clear();
  }
  void TearDown() override {
    eng::JavaBridge::testHost().clear();
    UiFlowTest::TearDown();
  }

  void runLoading() {
    eng::Scene* first = eng::Scene::create();
    eng::Node* layer = CUiTools::readNode(CLoadingLayer::CCBI, {{"CLoadingLayer", CLoadingLayerLoader::loader()}}, first);
    // A failed assertion here leaves only this helper, and the calling test goes on. The same
    // holds for the other helpers that assert.
    ASSERT_NE(layer, nullptr);
    first->addChild(layer);
    runScene(first);
  }
  std::string progress() {
    auto* label = dynamic_cast<eng::Label*>(findMember(scene(), "m_pLbTtfProcTips"));
    return label ? label->getString() : "<none>";
  }
  // Runs the loading screen up to its update request and answers it.
  void answerUpdate(const pb::PBUpdateResponse* answer, int code = 0,
                    pb::PBPayloadType type = pb::UPDATE_RESPONSE) {
    // The request has to be received before anything can be answered, because the reply is
    // addressed to it. A null answer with a code stands for a refusal.
    runLoading();
    auto request = nextRequest(pb::UPDATE_REQUEST);
    ASSERT_TRUE(request);
    m_entry.reply(*request, type, answer, code);
  }
  // Frames until the predicate holds, noting every progress text shown on the way.
  bool pumpNoting(const std::function<bool()>& until, int maxFrames = 600) {
    return pump(
        [&] {
          // The text is noted before the predicate is asked, so the frame that ends the wait still
          // counts. Only a text equal to the last one is dropped: A, A, B, A is kept as A, B, A.
          std::string now = progress();
          if (now != "<none>" && (m_vecProgress.empty() || m_vecProgress.back() != now)) m_vecProgress.push_back(now);
          return until();
        },
        maxFrames);
  }
  // The client only asks the director to end, and the test process runs on, so the request can be
  // checked like any other state.
  bool ended() { return eng::Director::get()->endRequested(); }
  void tapDialogButton(const char* member) {
    std::vector<CDialogLayer*> dialogs = allOf<CDialogLayer>(scene());
    ASSERT_FALSE(dialogs.empty());
    // When several dialogs stand, the last one found gets the tap.
    tapNode(findMember(dialogs.back(), member));
  }

  // Progress texts in the order they were shown. Only pumpNoting fills the list, so a test that
  // reads its last entry has to wait with pumpNoting and not with plain pump.
  std::vector<std::string> m_vecProgress;
};

TEST_F(LoadingFlow, ConnectsToLineZeroAndSendsTheUpdateRequest) {
  runLoading();
  EXPECT_EQ(progress(), text("connecting"));
  auto* version = dynamic_cast<eng::Label*>(findMember(scene(), "m_pTtfVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->getString(), "Ver: " + CConstants::VERSION);
  auto request = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBUpdateRequest>();
  EXPECT_EQ(body.clientversion(), CConstants::VERSION);
  EXPECT_EQ(body.resourceversion(), CConstants::RES_VER);
  EXPECT_EQ(body.platform(), "android");
  EXPECT_EQ(body.language(), CConstants::CUR_LANG);
  EXPECT_EQ(body.width(), 480);
  EXPECT_EQ(body.height(), 320);
  // The ordinary start must leave this field out altogether. Sending it as false would also fail
  // here.
  EXPECT_FALSE(body.has_onlyconnect());
}

TEST_F(LoadingFlow, AnswerWithNeitherAddressNorIndexGoesStraightToLogin) {
  pb::PBUpdateResponse answer;
  answerUpdate(&answer);
  ASSERT_TRUE(pumpNoting([&] { return screen() == "CLoginScene"; }));
  // The size is asserted first because the next check reads the last entry but one. Earlier
  // entries, such as the connecting text, may come before these two.
  ASSERT_GE(m_vecProgress.size(), 2u);
  EXPECT_EQ(m_vecProgress[m_vecProgress.size() - 2], text("checkResource"));
  EXPECT_EQ(m_vecProgress.back(), text("successUpdateResource"));
  EXPECT_EQ(dialogCount(), 0);
}

// A refusal and what the player should see. The key names the dialog's text, and progressToo says
// whether the progress line must show the failed check as well.
struct RefusalCase {
  int code;
  pb::PBPayloadType type;
  const char* key;
  bool progressToo;
};

// One process per refusal: the entry server keeps its port for the whole test.
class LoadingRefusal : public LoadingFlow, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoadingRefusal, ShowsADialogThatEndsTheClient) {
  const RefusalCase& c = GetParam();
  answerUpdate(nullptr, c.code, c.type);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  EXPECT_EQ(dialogText(), text(c.key));
  if (c.progressToo) {
    EXPECT_EQ(progress(), text("failCheckResource"));
  }
  // The dialog alone does not end the client. Only the tap on its button does.
  EXPECT_FALSE(ended());
  tapDialogButton("m_pMenuItemOk");
  EXPECT_TRUE(ended());
}

// The version limit has a text of its own. The other two share one text but arrive differently:
// one as an error code on the normal answer, the other as a payload of another type.
INSTANTIATE_TEST_SUITE_P(Codes, LoadingRefusal,
                         ::testing::Values(RefusalCase{pb::BAD_REQUEST_CLIENT_VERSION_LIMITED, pb::UPDATE_RESPONSE,
                                                       "clientVersionLimited", false},
                                           RefusalCase{pb::SERVER_ERROR, pb::UPDATE_RESPONSE, "failCheckResource", true},
                                           RefusalCase{pb::BAD_REQUEST, pb::BAD_REQUEST_RESPONSE, "failCheckResource",
                                                       true}));

TEST_F(LoadingFlow, ForcedNewClientEndsOnClose) {
  pb::PBUpdateResponse answer;
  answer.set_clienturl("http://example.invalid/new.apk");
  answer.set_forceupdate(true);
  answerUpdate(&answer);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  EXPECT_EQ(dialogText(), text("newVersion"));
  // Closing the dialog is the refusal. With a forced update it ends the client, and the host must
  // not be asked to download anything.
  tapDialogButton("m_pMenuItemClose");
  EXPECT_TRUE(ended());
  EXPECT_EQ(eng::JavaBridge::testHost().countCalls("download"), 0);
}

TEST_F(LoadingFlow, OptionalNewClientGoesOnWithTheSameAnswer) {
  pb::PBUpdateResponse answer;
  answer.set_clienturl("http://example.invalid/new.apk");
  answerUpdate(&answer);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  // The test answers only one request, so the client has to go on with the answer it already
  // holds. That answer names no resources, which leads straight to login.
  tapDialogButton("m_pMenuItemClose");
  EXPECT_FALSE(ended());
  EXPECT_TRUE(pumpNoting([&] { return screen() == "CLoginScene"; }));
  EXPECT_EQ(m_vecProgress.back(), text("successUpdateResource"));
}

TEST_F(LoadingFlow, AcceptingTheNewClientHandsItsAddressToTheHost) {
  // The method has to be defined on the test host before the tap. Its signature takes one string
  // and returns nothing, so the handler gives back an empty value.
  eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "download", "(Ljava/lang/String;)V",
                                     [](const std::vector<eng::JavaValue>&) { return eng::JavaValue(); });
  pb::PBUpdateResponse answer;
  answer.set_clienturl("http://example.invalid/new.apk");
  answerUpdate(&answer);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  tapDialogButton("m_pMenuItemOk");
  EXPECT_TRUE(ended());
  auto calls = eng::JavaBridge::testHost().calls();
  // One call in all is expected, and its name and address are read only after this count has been
  // asserted.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "download");
  EXPECT_EQ(calls[0].args.at(0).s, "http://example.invalid/new.apk");
}

TEST_F(LoadingFlow, OnlyAWebAddressOfTheNewClientReachesTheHost) {
  eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "download", "(Ljava/lang/String;)V",
                                     [](const std::vector<eng::JavaValue>&) { return eng::JavaValue(); });
  // These are refused for three reasons: a scheme other than http or https, no host after the
  // scheme, or a space in the address. The accepted ones below show that the scheme may be in
  // capitals and that a query is allowed.
  const char* refused[] = {"file:///data/data/app/evil.apk", "intent://install#Intent;end", "javascript:alert(1)",
                           "http://", "https:///path", "http://host/new apk"};
  for (const char* address : refused) EXPECT_FALSE(CTools::isWebAddress(address)) << address;
  for (const char* address : {"http://example.invalid/new.apk", "HTTPS://example.invalid/a?b=1"})
    EXPECT_TRUE(CTools::isWebAddress(address)) << address;
  pb::PBUpdateResponse answer;
  // The list is checked directly above, and one refused address then takes the whole way through
  // the dialog. The client still ends on the tap, but the host sees no download.
  answer.set_clienturl(refused[0]);
  answerUpdate(&answer);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  tapDialogButton("m_pMenuItemOk");
  EXPECT_TRUE(ended());
  EXPECT_EQ(eng::JavaBridge::testHost().countCalls("download"), 0);
}

// Adds a local HTTP server and an index built from the files under test, so the download runs over
// real connections and its results can be read from the resource folder.
class ResourceUpdateFlow : public LoadingFlow {
protected:
  // Two files under the resource server; the index names both with their digests.
  pb::PBUpdateResponse updateWith(const std::vector<std::pair<std::string, std::string>>& files, bool serveAll) {
    std::ostringstream index;
    // The index starts with a version line and then has one line per file, the relative path and
    // the MD5 digest of the contents with a comma between them.
    index << "Ver:9\n";
    for (size_t i = 0; i < files.size(); ++i) {
      index << files[i].first << "," << MD5_CTX::md5Text(files[i].second.data(), files[i].second.size()) << "\n";
      // With serveAll false only the first file is put on the server. The second stays in the
      // index, so its download has to fail.
      if (serveAll || i == 0) m_http.serve("/res/" + files[i].first, 200, files[i].second);
    }
    pb::PBUpdateResponse answer;
    answer.set_resourceurl(m_http.url("/res"));
    answer.set_resoruces(deflate(index.str()));
    return answer;
  }
  // A file that is not there reads as an empty string, so comparing with the expected contents
  // also shows that the file exists.
  std::string downloaded(const std::string& relative) {
    std::ifstream in(CGameData::sharedGameData()->getResPath() + relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Each test gets its own server and checks ok() before it builds addresses from it.
  eng::test::HttpTestServer m_http;
};

const std::vector<std::pair<std::string, std::string>> kFiles = {{"help/ut_first.txt", "first file"},
                                                                 {"help/ut_second.txt", "second file"}};

TEST_F(ResourceUpdateFlow, DownloadsTheDifferingFilesWithProgressThenLogsIn) {
  ASSERT_TRUE(m_http.ok());
  pb::PBUpdateResponse answer = updateWith(kFiles, true);
  // The second file comes later, so that the first one's progress is on screen for a while.
  m_http.serve("/res/help/ut_second.txt", 200, "second file", 0.3);
  answerUpdate(&answer);
  ASSERT_TRUE(pumpNoting([&] { return screen() == "CLoginScene"; }));
  // One request per file: a file must be neither skipped nor fetched twice.
  EXPECT_EQ(m_http.requestCount("/res/help/ut_first.txt"), 1);
  EXPECT_EQ(m_http.requestCount("/res/help/ut_second.txt"), 1);
  EXPECT_EQ(downloaded("help/ut_first.txt"), "first file");
  EXPECT_EQ(downloaded("help/ut_second.txt"), "second file");
  // The middle text counts 1 of 2 files. It stands while the second answer is held back for 0.3,
  // which gives the frames time to note it.
  std::vector<std::string> expected = {text("checkResource"),
                                       CTools::formatText("updatingResource", text("updatingResource"), 1, 2),
                                       text("successUpdateResource")};
  for (const std::string& wanted : expected)
    EXPECT_TRUE(std::find(m_vecProgress.begin(), m_vecProgress.end(), wanted) != m_vecProgress.end()) << wanted;
  EXPECT_EQ(m_vecProgress.back(), text("successUpdateResource"));
}

TEST_F(ResourceUpdateFlow, AFreshInstallWhoseIndexMatchesThePackageGoesToLogin) {
  ASSERT_TRUE(m_http.ok());
  // With the folder gone there is no downloaded copy to compare, so the digests can only match the
  // files of the package.
  std::filesystem::remove_all(CGameData::sharedGameData()->getResPath());
  // The index names packaged files with their own digests: nothing is to be downloaded.
  std::ostringstream index;
  index << "Ver:9\n";
  for (const char* file : {"config/string.csv", "serv_addr"}) {
    std::ifstream in(eng::FileUtils::get()->fullPath(file), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty read would mean that the packaged file was not found, and its digest would then
    // prove nothing.
    ASSERT_FALSE(bytes.empty()) << file;
    index << file << "," << MD5_CTX::md5Text(bytes.data(), bytes.size()) << "\n";
  }
  pb::PBUpdateResponse answer;
  answer.set_resourceurl(m_http.url("/res"));
  answer.set_resoruces(deflate(index.str()));
  answerUpdate(&answer);
  // The wait also ends on a dialog, so a failed update shows up in the next two checks at once and
  // does not run through all the frames.
  ASSERT_TRUE(pump([&] { return screen() == "CLoginScene" || dialogCount() > 0; }));
  EXPECT_EQ(screen(), "CLoginScene");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(m_http.requests().empty());
  // Even when nothing is downloaded, the index is saved as res_serv, and in its unpacked form.
  EXPECT_EQ(downloaded("res_serv"), index.str());
}

// Hundreds of files: the text counts the saved files as they land, never goes back, and shows the
// last but one while the last file is still on its way.
TEST_F(ResourceUpdateFlow, ManyFilesShowTheirProgressAsTheyLand) {
  ASSERT_TRUE(m_http.ok());
  constexpr int kCount = 300;
  std::vector<std::pair<std::string, std::string>> files;
  std::map<std::string, int> countOf;  // each progress text and the files it counts
  for (int i = 0; i < kCount; ++i) {
    files.emplace_back("help/many/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    // Maps each possible text back to its number, from 0 to 299, so that the order of the noted
    // texts can be checked as plain numbers.
    countOf[CTools::formatText("updatingResource", text("updatingResource"), i, kCount)] = i;
  }
  pb::PBUpdateResponse answer = updateWith(files, true);
  // Serves the last file again with a delay of 1.0. The other 299 can land meanwhile, and their
  // count stays on screen long enough to be noted.
  m_http.serve("/res/" + files.back().first, 200, files.back().second, 1.0);
  answerUpdate(&answer);
  // The limit is 3000 frames in place of the usual 600, because 300 downloads and the delay have
  // to fit in.
  ASSERT_TRUE(pumpNoting([&] { return screen() == "CLoginScene"; }, 3000));
  // Starts below zero so that a first text counting 0 files is accepted.
  int shown = -1;
  for (const std::string& progressText : m_vecProgress) {
    auto it = countOf.find(progressText);
    if (it == countOf.end()) continue;
    // Numbers may be skipped, since several files can land between two frames, but each one noted
    // has to be greater than the one before. 5, 9, 12 passes and 5, 9, 8 does not.
    EXPECT_GT(it->second, shown) << progressText;
    shown = it->second;
  }
  EXPECT_EQ(shown, kCount - 1);
  EXPECT_EQ(m_vecProgress.back(), text("successUpdateResource"));
  EXPECT_EQ(downloaded(files.back().first), files.back().second);
}

TEST_F(ResourceUpdateFlow, FailedDownloadsShowTheirCountAndEndTheClient) {
  ASSERT_TRUE(m_http.ok());
  pb::PBUpdateResponse answer = updateWith(kFiles, false);
  answerUpdate(&answer);
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  // Two files are in the index and one is served, so the dialog has to count exactly 1 failure.
  EXPECT_EQ(dialogText(), CTools::formatText("downloadFailedRes", text("downloadFailedRes"), 1));
  EXPECT_NE(screen(), "CLoginScene");
  tapDialogButton("m_pMenuItemClose");
  EXPECT_TRUE(ended());
}

TEST_F(ResourceUpdateFlow, LostEntryConnectionDuringTheDownloadCannotConnect) {
  ASSERT_TRUE(m_http.ok());
  pb::PBUpdateResponse answer = updateWith(kFiles, true);
  // The long delay keeps the run unfinished, so the connection is lost while a file is still on
  // its way.
  m_http.serve("/res/help/ut_second.txt", 200, "second file", 30.0);
  answerUpdate(&answer);
  // Waits for the first request to reach the server. Closing earlier would test a loss before the
  // download and not during it.
  ASSERT_TRUE(pump([&] { return m_http.requestCount("/res/help/ut_first.txt") > 0; }));
  m_entry.closeConnection();
  ASSERT_TRUE(pump([&] { return dialogCount() > 0; }));
  EXPECT_EQ(dialogText(), text("cannotConnectServer"));
  EXPECT_EQ(progress(), text("cannotConnectServer"));
  tapDialogButton("m_pMenuItemOk");
  EXPECT_TRUE(ended());
  // The delayed answer may still be pending at this point, so the server is stopped before the
  // test returns.
  m_http.stop();
}

// The disk refuses what the run writes: one dialog says so, with the disk's text (whatever else
// the run's last events report after it), and its button ends the client.
class FullDiskFlow : public ResourceUpdateFlow {
protected:
  void expectOneDiskDialog() {
    pb::PBUpdateResponse answer = updateWith(kFiles, true);
    answerUpdate(&answer);
    const bool shown = pump([&] { return dialogCount() > 0; });
    // The query is static and would outlive the test. The result of the wait is kept in shown so
    // that this reset runs before an assertion can leave the function.
    CResUpdate::TestSeam::setFreeSpaceQuery(nullptr);
    ASSERT_TRUE(shown);
    // More frames let the run's remaining events arrive, which is when a second dialog or a
    // changed text would show.
    settle(30);
    EXPECT_EQ(dialogCount(), 1);
    EXPECT_EQ(dialogText(), text("diskNoEnoughSpace"));
    tapDialogButton("m_pMenuItemOk");
    EXPECT_TRUE(ended());
  }
};

TEST_F(FullDiskFlow, NoSpaceForTheFilesShowsOneDialog) {
  ASSERT_TRUE(m_http.ok());
  // Reports 0 free bytes for whatever path is asked, so the run has no room for its files.
  CResUpdate::TestSeam::setFreeSpaceQuery([](const std::string&) { return int64_t{0}; });
  expectOneDiskDialog();
}

TEST_F(FullDiskFlow, AnIndexThatCannotBeWrittenShowsTheDisksText) {
  ASSERT_TRUE(m_http.ok());
  // A folder holds the index's name: the files land, the index cannot take its place.
  const std::string index = CGameData::sharedGameData()->getResPath() + "res_serv";
  std::filesystem::remove_all(index);
  // The folder is given an entry of its own, because an empty one could be removed or replaced by
  // a file more easily.
  std::filesystem::create_directories(index + "/taken");
  expectOneDiskDialog();
  EXPECT_EQ(downloaded("help/ut_second.txt"), "second file");
  // The folder lies in the resource path, which outlives the test, and would block the index of a
  // later run there.
  std::filesystem::remove_all(index);
}

// An update answer over its cap ends the connection, and the player reads why the update failed
// (not a screen that waits for ever); the log names the answer's type and size.
TEST_F(LoadingFlow, AnUpdateAnswerOverItsCapShowsTheUpdateFailure) {
  eng::LogCapture log;
  pb::PBUpdateResponse answer;
  answer.set_resourceurl("http://127.0.0.1:1/res/");
  // The filler alone is as long as the cap, so the address and the other bytes of the message push
  // the frame over it.
  answer.set_resoruces(std::string(CFrameCutter::MAX_UPDATE_FRAME, 'i'));
  runLoading();
  auto request = nextRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(request);
  // The client stops reading once the answer's size is known, so the rest of it is written from
  // a thread of its own until the server gives the connection up.
  std::thread sender([&] { m_entry.reply(*request, pb::UPDATE_RESPONSE, &answer, 0); });
  // The result is only stored here. An assertion that returned before the join would destroy a
  // running std::thread, and that ends the process.
  const bool shown = pump([&] { return dialogCount() > 0; });
  settle(10);
  // Closing comes before the join: it releases the sender if it is still blocked in its write,
  // where the join would otherwise wait for it.
  m_entry.closeConnection();
  sender.join();
  ASSERT_TRUE(shown);
  // The refused frame and the lost connection are two events, but the player must get one dialog,
  // and the text stays that of the failed update.
  EXPECT_EQ(dialogCount(), 1);
  EXPECT_EQ(dialogText(), text("failCheckResource"));
  EXPECT_EQ(progress(), text("failCheckResource"));
  EXPECT_TRUE(log.contains("frame larger than its cap: type UPDATE_RESPONSE, "));
  tapDialogButton("m_pMenuItemOk");
  EXPECT_TRUE(ended());
}

TEST_F(LoadingFlow, TwoEventsInOneFrameRunOneContinuation) {
  runLoading();
  auto* layer = firstOf<CLoadingLayer>(scene());
  ASSERT_NE(layer, nullptr);
  // Both calls come with no frame in between, so the second finds the first one's continuation
  // still waiting and must not schedule another.
  layer->notify(NOTIFY_RES_PROGRESS);
  layer->notify(NOTIFY_RES_PROGRESS);
  int pending = 0;
  for (const auto& entry : harness().scheduler().entries(layer))
    if (entry.name == "CLoadingLayer::cfNotify") ++pending;
  EXPECT_EQ(pending, 1);
}

}  // namespace
