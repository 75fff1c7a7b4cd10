// The update run end to end: a real HTTP server on loopback, real files in the harness's writable
// folder, the checking and writing threads, and the events as the observing screen receives them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "../core/CoreTestUtil.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CProtocolClient.h"
#include "CResUpdate.h"
#include "EmptyApp.h"
#include "Harness.h"
#include "HttpTestServer.h"
#include "IObserver.h"
#include "eng/HttpClient.h"
#include "eng/Scene.h"

using coretest::exists;
using coretest::readFile;
using coretest::writeFile;

namespace {

std::string md5(const std::string& s) { return MD5_CTX::md5Text(s.data(), s.size()); }

enum class Packing { Zlib, Gzip };

std::string pack(const std::string& text, Packing packing) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, packing == Packing::Gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

class RecordingObserver : public IObserver {
public:
  void update(PBResponseCode, PBPayloadType) override {}
  void notify(int code) override {
    if (std::this_thread::get_id() != m_mainThread) m_bOffMain = true;
    m_vecEvents.push_back(code);
  }
  int count(int code) const { return static_cast<int>(std::count(m_vecEvents.begin(), m_vecEvents.end(), code)); }

  std::thread::id m_mainThread = std::this_thread::get_id();
  std::vector<int> m_vecEvents;
  bool m_bOffMain = false;
};

using EmptyApp = eng::test::EmptyApp;

// Answers one request with a length it never sends in full, then closes.
class CutOffServer {
public:
  CutOffServer() {
    m_iFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(m_iFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_iFd, 4);
    getsockname(m_iFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_iPort = ntohs(addr.sin_port);
    m_thread = std::thread([this] {
      const int c = accept(m_iFd, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      ssize_t got = recv(c, buf, sizeof buf, 0);
      (void)got;
      const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'x');
      ssize_t sent = send(c, head.data(), head.size(), MSG_NOSIGNAL);
      (void)sent;
      close(c);
    });
  }
  ~CutOffServer() {
    shutdown(m_iFd, SHUT_RDWR);
    close(m_iFd);
    if (m_thread.joinable()) m_thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_iPort) + path; }

private:
  int m_iFd = -1;
  int m_iPort = 0;
  std::thread m_thread;
};

class ResUpdateTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.ok());
    ASSERT_TRUE(m_harness.launch(m_app));
    m_harness.step();
    m_strRes = CGameData::sharedGameData()->getResPath();
  }
  void TearDown() override {
    if (m_pUpdate) m_pUpdate->release();
    m_pUpdate = nullptr;
    CResUpdate::TestSeam::setFreeSpaceQuery(nullptr);
    CResUpdate::TestSeam::setUnwrittenBound(0);
  }

  // Steps frames, in real time, until pred holds (at most 10 s), then a few more so that every
  // posted event has been delivered.
  bool pump(const std::function<bool()>& pred) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      m_harness.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle();
    return true;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      m_harness.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // A new updater reporting to the recording observer, as the loading screen hands itself in.
  CResUpdate* fresh(IObserver* observer) {
    auto* update = new CResUpdate();
    update->setObserver(observer);
    return update;
  }
  CResUpdate* start(const std::string& index, const std::string& base, Packing packing = Packing::Zlib) {
    m_pUpdate = fresh(&m_observer);
    const std::string packed = pack(index, packing);
    m_pUpdate->doResUpdate(reinterpret_cast<const unsigned char*>(packed.data()), static_cast<int>(packed.size()),
                           base.c_str());
    return m_pUpdate;
  }
  bool runToEnd() { return pump([this] { return m_pUpdate->checkFinished(); }); }

  eng::test::Harness m_harness;
  EmptyApp m_app;
  eng::test::HttpTestServer m_server;
  RecordingObserver m_observer;
  CResUpdate* m_pUpdate = nullptr;
  std::string m_strRes;
};

}  // namespace

TEST_F(ResUpdateTest, NothingDiffersRewritesTheIndexWithoutARequest) {
  ASSERT_TRUE(writeFile(m_strRes + "a.png", "AAA"));
  ASSERT_TRUE(writeFile(m_strRes + "ui/b.plist", "BBB"));
  const std::string index = "Ver:9\na.png," + md5("AAA") + "\nui/b.plist," + md5("BBB") + "\n";
  start(index, m_server.url("/res/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getNeedUpdateResCount(), 0);
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(m_server.requests().size(), 0u);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
  EXPECT_EQ(m_observer.m_vecEvents, std::vector<int>{NOTIFY_RES_PROGRESS});
  EXPECT_FALSE(m_observer.m_bOffMain);
  EXPECT_EQ(m_harness.log().count("the files are on the disk after"), 0);  // it wrote none
}

TEST_F(ResUpdateTest, AFreshFolderGetsTheIndexWhenNothingDiffers) {
  // Nothing is downloaded, so nothing else has made the downloaded-resource folder yet.
  std::filesystem::remove_all(m_strRes);
  const std::string index = "Ver:9\n";
  start(index, m_server.url("/res/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
  EXPECT_EQ(m_server.requests().size(), 0u);
}

TEST_F(ResUpdateTest, AnIndexWithCrLfLineEndsReadsLikeOneWithLf) {
  ASSERT_TRUE(writeFile(m_strRes + "a.png", "AAA"));
  m_server.serve("/res/b.png", 200, "BBB");
  const std::string index = "Ver:9\r\na.png," + md5("AAA") + "\r\nb.png," + md5("BBB") + "\r\n";
  start(index, m_server.url("/res/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_server.requests(), std::vector<std::string>{"/res/b.png"});
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(readFile(m_strRes + "b.png"), "BBB");
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
}

TEST_F(ResUpdateTest, AFileThatCannotBeCreatedFailsWithoutTheDiskEvent) {
  // A plain file stands where a folder of the path belongs, and a folder where a temporary file goes.
  ASSERT_TRUE(writeFile(m_strRes + "sub", "a file"));
  std::filesystem::create_directories(m_strRes + "d.png.part");
  m_server.serve("/r/sub/x.png", 200, "x");
  m_server.serve("/r/d.png", 200, "d");
  m_server.serve("/r/ok.png", 200, "ok");
  start("Ver:2\nsub/x.png," + md5("x") + "\nd.png," + md5("d") + "\nok.png," + md5("ok") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_observer.count(NOTIFY_RES_FAILED), 0);
  std::vector<std::string> failed = m_pUpdate->getFailedResList();
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"d.png", "sub/x.png"}));
  EXPECT_EQ(readFile(m_strRes + "ok.png"), "ok");
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

// A temporary file an earlier run left behind (cut off mid-write) gives way to the new one, small
// or large.
TEST_F(ResUpdateTest, ATemporaryFileLeftByAnEarlierRunIsReplaced) {
  const std::string large(CResUpdate::FLUSH_ON_WRITER_BYTES + 1, 'L');
  ASSERT_TRUE(writeFile(m_strRes + "s.png.part", "stale"));
  ASSERT_TRUE(writeFile(m_strRes + "l.png.part", "stale"));
  m_server.serve("/r/s.png", 200, "small");
  m_server.serve("/r/l.png", 200, large);
  const std::string index = "Ver:2\ns.png," + md5("small") + "\nl.png," + md5(large) + "\n";
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(readFile(m_strRes + "s.png"), "small");
  EXPECT_EQ(readFile(m_strRes + "l.png"), large);
  EXPECT_FALSE(exists(m_strRes + "s.png.part"));
  EXPECT_FALSE(exists(m_strRes + "l.png.part"));
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
}

// A name another program makes in a folder after the run first wrote there (and so after the run
// saw what the folder held) is replaced by the run's file as any older copy is.
TEST_F(ResUpdateTest, ANameMadeInTheFolderDuringTheRunIsReplacedByTheRunsFile) {
  m_server.serve("/r/a.png", 200, "AAA");
  m_server.serve("/r/b.png", 200, "BBB", 3.0);
  const std::string index = "Ver:2\na.png," + md5("AAA") + "\nb.png," + md5("BBB") + "\n";
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(pump([&] { return exists(m_strRes + "a.png"); }));
  ASSERT_FALSE(exists(m_strRes + "b.png"));
  ASSERT_TRUE(writeFile(m_strRes + "b.png", "another program's"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(readFile(m_strRes + "b.png"), "BBB");
  EXPECT_FALSE(exists(m_strRes + "b.png.part"));
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
}

// Small files new to the folder and small files replacing an older copy, side by side: each is
// whole under its own name, readable, and the folder holds nothing else afterwards.
TEST_F(ResUpdateTest, SmallFilesNewOrReplacingAnOlderCopyLeaveOnlyTheirNames) {
  ASSERT_TRUE(writeFile(m_strRes + "mix/old0.png", "stale"));
  ASSERT_TRUE(writeFile(m_strRes + "mix/old1.png", "stale"));
  std::string index = "Ver:3\n";
  std::set<std::string> names;
  for (const std::string name : {"new0.png", "new1.png", "old0.png", "old1.png", "new2.png"}) {
    const std::string body = "body of " + name;
    m_server.serve("/r/mix/" + name, 200, body);
    index += "mix/" + name + "," + md5(body) + "\n";
    names.insert(name);
  }
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(m_strRes + "mix")) {
    found.insert(entry.path().filename().string());
    EXPECT_NE(entry.status().permissions() & std::filesystem::perms::owner_read, std::filesystem::perms::none);
  }
  EXPECT_EQ(found, names);
  for (const std::string& name : names) EXPECT_EQ(readFile(m_strRes + "mix/" + name), "body of " + name);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
}

TEST_F(ResUpdateTest, ALinkPlantedInASubFolderIsNeverWrittenThrough) {
  const std::string outside = m_harness.writablePath() + "outside/";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(m_strRes);
  std::filesystem::create_directory_symlink(outside, m_strRes + "linked");
  m_server.serve("/r/linked/evil.png", 200, "evil");
  m_server.serve("/r/linked/deep/evil.png", 200, "evil");
  start("Ver:2\nlinked/evil.png," + md5("evil") + "\nlinked/deep/evil.png," + md5("evil") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 2);
  EXPECT_EQ(m_observer.count(NOTIFY_RES_FAILED), 0);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

TEST_F(ResUpdateTest, ThreeFilesArriveAndTheIndexIsStored) {
  for (Packing packing : {Packing::Zlib, Packing::Gzip}) {
    m_observer.m_vecEvents.clear();
    const std::string tag = packing == Packing::Zlib ? "z" : "g";
    std::string index = "Ver:10\n";
    for (int i = 0; i < 3; ++i) {
      const std::string path = tag + "/dir" + std::to_string(i) + "/f.png", body = "body-" + tag + std::to_string(i);
      m_server.serve("/res/" + path, 200, body, 0.02 * i);
      index += path + "," + md5(body) + "\n";
    }
    start(index, m_server.url("/res"), packing);  // no trailing slash: one is added
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(m_pUpdate->getNeedUpdateResCount(), 3);
    EXPECT_EQ(m_pUpdate->getCurrentUpdateIndex(), 3);
    EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
    EXPECT_EQ(m_observer.count(NOTIFY_RES_PROGRESS), 4);
    EXPECT_EQ(m_observer.count(NOTIFY_RES_FAILED), 0);
    EXPECT_FALSE(m_observer.m_bOffMain);
    EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(readFile(m_strRes + tag + "/dir" + std::to_string(i) + "/f.png"), "body-" + tag + std::to_string(i));
      EXPECT_EQ(m_server.requestCount("/res/" + tag + "/dir" + std::to_string(i) + "/f.png"), 1);
    }
    if (m_pUpdate) m_pUpdate->release();
    m_pUpdate = nullptr;
  }
}

// Many files: the HTTP client's workers keep their connections, so the server sees no more
// connections than workers; when the server closes its connections every few answers (without
// saying so, as a keep-alive time running out), they are replaced and no file is lost.
TEST_F(ResUpdateTest, ManyFilesOverKeptConnectionsAndConnectionsTheServerCloses) {
  constexpr int kFiles = 300;
  const int workers = eng::HttpClient::get()->maxParallel();
  for (int closeAfter : {0, 10}) {
    SCOPED_TRACE("close after " + std::to_string(closeAfter));
    m_server.closeConnectionsAfter(closeAfter, eng::test::HttpTestServer::CloseStyle::Silent);
    const int before = m_server.connectionCount();
    const std::string dir = "many" + std::to_string(closeAfter) + "/";
    std::string index = "Ver:4\n";
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = dir + "d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".png";
      const std::string body = path + std::string(static_cast<size_t>(i), '#');
      m_server.serve("/r/" + path, 200, body);
      index += path + "," + md5(body) + "\n";
    }
    start(index, m_server.url("/r/"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
    EXPECT_EQ(m_pUpdate->getCurrentUpdateIndex(), kFiles);
    EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
    EXPECT_EQ(readFile(m_strRes + dir + "d3/f10.png"), dir + "d3/f10.png" + std::string(10, '#'));
    // One wait for the disk for the whole run, before the index was stored.
    EXPECT_EQ(m_harness.log().count("the files are on the disk after"), closeAfter == 0 ? 1 : 2);
    const int opened = m_server.connectionCount() - before;
    if (closeAfter == 0) {
      EXPECT_LE(opened, workers);
    } else {
      EXPECT_GE(opened, kFiles / closeAfter);
    }
    m_pUpdate->release();
    m_pUpdate = nullptr;
  }
}

// Large files wait for the disk on the syncing threads before they take their names, more of them
// than there are syncing threads and than may wait at once; alone (their folders flushed at the
// end) and beside small ones (one flush of the file system). Every file is whole under its name,
// no temporary file is left, and the index is stored once after the one wait at the end.
TEST_F(ResUpdateTest, LargeFilesTakeTheirNamesOnceOnTheDiskAndTheIndexFollows) {
  const int kLarge = static_cast<int>(CResUpdate::MAX_FILES_AWAITING_DISK) + CResUpdate::SYNC_THREADS + 5;
  for (bool withSmall : {false, true}) {
    SCOPED_TRACE(withSmall ? "with small files" : "large files only");
    m_observer.m_vecEvents.clear();
    const std::string dir = withSmall ? "mixed/" : "large/";
    std::string index = "Ver:6\n";
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < kLarge + (withSmall ? 10 : 0); ++i) {
      const size_t size = i < kLarge ? CResUpdate::FLUSH_ON_WRITER_BYTES + 997 * static_cast<size_t>(i) : 100;
      std::string body(size, static_cast<char>('a' + i % 26));
      body += std::to_string(i);
      const std::string path = dir + "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".png";
      m_server.serve("/r/" + path, 200, body);
      index += path + "," + md5(body) + "\n";
      files.emplace_back(path, body);
    }
    const int before = m_harness.log().count("the files are on the disk after");
    start(index, m_server.url("/r/"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
    EXPECT_EQ(m_pUpdate->getCurrentUpdateIndex(), static_cast<int>(files.size()));
    EXPECT_EQ(m_observer.count(NOTIFY_RES_PROGRESS), static_cast<int>(files.size()) + 1);
    EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
    EXPECT_EQ(m_harness.log().count("the files are on the disk after") - before, 1);
    for (const auto& [path, body] : files) {
      EXPECT_EQ(readFile(m_strRes + path), body) << path;
      EXPECT_FALSE(exists(m_strRes + path + ".part")) << path;
    }
    m_pUpdate->release();
    m_pUpdate = nullptr;
  }
}

// An updater destroyed while large files wait for the disk gives none of them its name, and
// leaves no temporary file behind.
TEST_F(ResUpdateTest, DestroyingTheUpdaterWithLargeFilesInFlightLeavesNoTemporaryFile) {
  std::string index = "Ver:3\n";
  const std::string body(CResUpdate::FLUSH_ON_WRITER_BYTES * 2, 'L');
  for (int i = 0; i < 40; ++i) {
    const std::string path = "gone/f" + std::to_string(i) + ".png";
    m_server.serve("/r/" + path, 200, body, i < 8 ? 0 : 2.0);  // the run cannot end before it is destroyed
    index += path + "," + md5(body) + "\n";
  }
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(pump([this] { return m_pUpdate->getCurrentUpdateIndex() >= 1; }));
  m_pUpdate->release();
  m_pUpdate = nullptr;
  ASSERT_TRUE(pump([] { return eng::HttpClient::get()->pending() == 0; }));
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
  for (const auto& entry : std::filesystem::directory_iterator(m_strRes + "gone")) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    EXPECT_EQ(readFile(entry.path().string()), body) << entry.path();
  }
}

TEST_F(ResUpdateTest, ALastAnswerOf404FailsTheRunAndKeepsTheOldIndex) {
  ASSERT_TRUE(writeFile(m_strRes + "res_serv", "Ver:1\n"));
  m_server.serve("/r/a.png", 200, "a");
  m_server.serve("/r/b.png", 200, "b");
  m_server.serve("/r/c.png", 404, "missing", 0.1);
  start("Ver:2\na.png," + md5("a") + "\nb.png," + md5("b") + "\nc.png," + md5("c") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 1);
  EXPECT_EQ(m_pUpdate->getFailedResList(), std::vector<std::string>{"c.png"});
  EXPECT_EQ(readFile(m_strRes + "res_serv"), "Ver:1\n");
  EXPECT_EQ(readFile(m_strRes + "a.png"), "a");
  EXPECT_FALSE(exists(m_strRes + "c.png"));
}

TEST_F(ResUpdateTest, EveryDownloadFailingEndsTheRun) {
  start("Ver:2\nx.png,00\ny.png,11\n", m_server.url("/none/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 2);
  EXPECT_EQ(m_observer.count(NOTIFY_RES_PROGRESS), 1);
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

TEST_F(ResUpdateTest, PathsLeavingTheFolderAreRefusedAndNeverRequested) {
  const std::string outside = m_harness.writablePath() + "evil.png";
  m_server.serve("/r/ok.png", 200, "ok");
  m_server.serve("/r/../evil.png", 200, "evil");
  const std::string index = "Ver:3\n../../evil.png," + md5("evil") + "\n/tmp/abs.png," + md5("evil") +
                            "\nback\\slash.png," + md5("evil") + "\nempty//seg.png," + md5("evil") + "\nok.png," +
                            md5("ok") + "\n.," + md5("evil") + "\nccbi/.," + md5("evil") + "\n";
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 6);  // entries naming a folder are refused alone too
  EXPECT_EQ(m_server.requests(), std::vector<std::string>{"/r/ok.png"});
  EXPECT_EQ(readFile(m_strRes + "ok.png"), "ok");
  EXPECT_FALSE(exists(outside));
  EXPECT_FALSE(exists("/tmp/abs.png"));
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

TEST_F(ResUpdateTest, ABodyWhoseDigestDiffersIsNotSaved) {
  m_server.serve("/r/a.png", 200, "tampered");
  m_server.serve("/r/b.png", 200, "b");
  start("Ver:2\na.png," + md5("a") + "\nb.png," + md5("b") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getFailedResList(), std::vector<std::string>{"a.png"});
  EXPECT_FALSE(exists(m_strRes + "a.png"));
  EXPECT_EQ(readFile(m_strRes + "b.png"), "b");
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

TEST_F(ResUpdateTest, AFullDiskRaisesTheSaveEventAndKeepsTheIndex) {
  std::atomic<int64_t> space{0};
  CResUpdate::TestSeam::setFreeSpaceQuery([&space](const std::string&) { return space.load(); });
  m_server.serve("/r/a.png", 200, "aaaa");
  m_server.serve("/r/b.png", 200, "bbbb", 0.3);
  start("Ver:2\na.png," + md5("aaaa") + "\nb.png," + md5("bbbb") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_observer.m_vecEvents,
            (std::vector<int>{NOTIFY_RES_FAILED, NOTIFY_RES_PROGRESS, NOTIFY_RES_PROGRESS}));
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 1);
  EXPECT_FALSE(exists(m_strRes + "a.png"));
  // The later file is still handled, with its own free-space check.
  space = 1 << 20;
  ASSERT_TRUE(pump([this] { return m_pUpdate->getCurrentUpdateIndex() == 2; }));
  EXPECT_EQ(readFile(m_strRes + "b.png"), "bbbb");
  EXPECT_TRUE(m_pUpdate->checkFinished());
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
  EXPECT_FALSE(m_observer.m_bOffMain);
}

// A disk slower than the link: the writers are held (the free-space look each makes before its
// file waits) while the downloads go on. They stop once the bound is held, with at most one body
// per HTTP worker beyond it; when the writers go on, a file larger than the bound passes alone,
// every file is whole under its name and the index is stored.
TEST_F(ResUpdateTest, TheBytesReceivedAndNotYetWrittenStayWithinTheBound) {
  constexpr size_t kBound = 256 * 1024, kFile = 40 * 1024, kLarge = 3 * kBound;
  constexpr int kFiles = 30;
  CResUpdate::TestSeam::setUnwrittenBound(kBound);
  std::mutex mutex;
  std::condition_variable cond;
  bool holdWriters = true;
  CResUpdate::TestSeam::setFreeSpaceQuery([&](const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&] { return !holdWriters; });
    return int64_t{-1};
  });
  std::string index = "Ver:5\n";
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i <= kFiles; ++i) {  // the large one last, as the paths are requested in order
    const std::string path = i < kFiles ? "slow/f" + std::to_string(100 + i) + ".png" : "slow/z_large.png";
    const std::string body(i < kFiles ? kFile : kLarge, static_cast<char>('a' + i % 26));
    m_server.serve("/r/" + path, 200, body);
    index += path + "," + md5(body) + "\n";
    files.emplace_back(path, body);
  }
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(pump([this] { return CResUpdate::TestSeam::unwritten(*m_pUpdate) >= kBound; }));
  const size_t workers = static_cast<size_t>(eng::HttpClient::get()->maxParallel());
  EXPECT_LT(m_server.requests().size(), files.size());  // the other downloads wait
  EXPECT_LE(CResUpdate::TestSeam::peakUnwritten(*m_pUpdate), kBound + workers * kFile);
  EXPECT_EQ(m_pUpdate->getCurrentUpdateIndex(), 0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    holdWriters = false;
  }
  cond.notify_all();
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(m_server.requests().size(), files.size());
  EXPECT_GE(CResUpdate::TestSeam::peakUnwritten(*m_pUpdate), kLarge);
  EXPECT_EQ(CResUpdate::TestSeam::unwritten(*m_pUpdate), 0u);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
  for (const auto& [path, body] : files) EXPECT_EQ(readFile(m_strRes + path), body) << path;
  m_pUpdate->release();  // its writers no longer see this test's locals
  m_pUpdate = nullptr;
  CResUpdate::TestSeam::setFreeSpaceQuery(nullptr);
}

// Lets the update's writers through one file per permit (the free-space look each makes before
// its file waits for one), or all of them once opened: a disk that writes slowly.
class WriterGate {
public:
  void pass() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_bOpen || m_iPermits > 0; });
    if (!m_bOpen) --m_iPermits;
  }
  void grant() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_iPermits;
    m_cond.notify_all();
  }
  void open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_cond.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  int m_iPermits = 0;
  bool m_bOpen = false;
};

// A writer slower than the link, file by file: each written file makes room for about one more
// download, and at no moment are more bytes held than the bound plus one body per HTTP worker,
// nor more downloads started than the written files, the bound's and the workers' allow.
TEST_F(ResUpdateTest, ASlowWriterHoldsTheDownloadsToTheRoomItMakes) {
  constexpr size_t kBound = 256 * 1024, kFile = 40 * 1024;
  constexpr int kFiles = 30, kTrickled = 12;
  constexpr size_t kHeldFiles = (kBound + kFile - 1) / kFile;  // the files that fill the bound
  CResUpdate::TestSeam::setUnwrittenBound(kBound);
  WriterGate gate;
  CResUpdate::TestSeam::setFreeSpaceQuery([&gate](const std::string&) {
    gate.pass();
    return int64_t{-1};
  });
  std::string index = "Ver:6\n";
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = "trickle/f" + std::to_string(100 + i) + ".png";
    const std::string body(kFile, static_cast<char>('a' + i % 26));
    m_server.serve("/r/" + path, 200, body);
    index += path + "," + md5(body) + "\n";
  }
  start(index, m_server.url("/r/"));
  const size_t workers = static_cast<size_t>(eng::HttpClient::get()->maxParallel());
  ASSERT_TRUE(pump([this] { return CResUpdate::TestSeam::unwritten(*m_pUpdate) >= kBound; }));
  for (int written = 1; written <= kTrickled; ++written) {
    gate.grant();
    // The written file's room lets the downloads go on until the bound is held again.
    ASSERT_TRUE(pump([&] {
      return m_pUpdate->getCurrentUpdateIndex() >= written && m_server.requests().size() >= kHeldFiles + written;
    })) << "after " << written << " written";
    EXPECT_EQ(m_pUpdate->getCurrentUpdateIndex(), written);
    EXPECT_LE(m_server.requests().size(), kHeldFiles + written + workers) << "after " << written << " written";
    EXPECT_LE(CResUpdate::TestSeam::unwritten(*m_pUpdate), kBound + workers * kFile);
  }
  EXPECT_LE(CResUpdate::TestSeam::peakUnwritten(*m_pUpdate), kBound + workers * kFile);
  EXPECT_LT(m_server.requests().size(), static_cast<size_t>(kFiles));  // the rest still wait
  gate.open();
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(m_server.requests().size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(CResUpdate::TestSeam::unwritten(*m_pUpdate), 0u);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), index);
  m_pUpdate->release();  // its writers no longer see this test's gate
  m_pUpdate = nullptr;
  CResUpdate::TestSeam::setFreeSpaceQuery(nullptr);
}

TEST_F(ResUpdateTest, AServerClosingMidBodyFailsThatFile) {
  CutOffServer cut;
  start("Ver:2\ncut.png," + md5("whatever") + "\n", cut.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getFailedResList(), std::vector<std::string>{"cut.png"});
  EXPECT_FALSE(exists(m_strRes + "cut.png"));
}

TEST_F(ResUpdateTest, AnIndexThatDoesNotInflateIsAFailure) {
  m_pUpdate = fresh(&m_observer);
  const std::string junk = "this is not a compressed stream";
  m_pUpdate->doResUpdate(reinterpret_cast<const unsigned char*>(junk.data()), static_cast<int>(junk.size()),
                         m_server.url("/r/").c_str());
  EXPECT_TRUE(m_pUpdate->checkFinished());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 1);
  settle();
  EXPECT_EQ(m_observer.m_vecEvents, std::vector<int>{NOTIFY_RES_PROGRESS});
}

TEST_F(ResUpdateTest, AnOversizedIndexIsRefusedBeforeItIsHeld) {
  const std::string huge = "Ver:1\n" + std::string(17 * 1024 * 1024, 'a');
  start(huge, m_server.url("/r/"));
  EXPECT_TRUE(m_pUpdate->checkFinished());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 1);
}

// Short lines inflate to few bytes each: an index of more entries than the cap is refused before
// its lines are held, as a failure that keeps the old index, and nothing is requested.
TEST_F(ResUpdateTest, AnIndexOfTooManyEntriesIsRefusedWhole) {
  ASSERT_TRUE(writeFile(m_strRes + "res_serv", "Ver:1\n"));
  std::string index = "Ver:2\n";
  for (size_t i = 0; i <= CResUpdate::MAX_INDEX_ENTRIES; ++i) index += "f" + std::to_string(i) + ",0\n";
  start(index, m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getFailedResList(), std::vector<std::string>{CResUpdate::FILE_NAME_RES});
  EXPECT_TRUE(CResUpdate::TestSeam::serverEntries(*m_pUpdate).empty());
  EXPECT_EQ(m_server.requests().size(), 0u);
  EXPECT_EQ(readFile(m_strRes + "res_serv"), "Ver:1\n");
}

TEST_F(ResUpdateTest, NoIndexOrNoBaseUrlEndsAtOnceAsSuccess) {
  m_pUpdate = fresh(&m_observer);
  m_pUpdate->doResUpdate(nullptr, 0, nullptr);
  EXPECT_TRUE(m_pUpdate->checkFinished());
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  settle();
  EXPECT_EQ(m_observer.m_vecEvents, std::vector<int>{NOTIFY_RES_PROGRESS});
}

TEST_F(ResUpdateTest, DestroyingTheUpdaterMidRunIgnoresLateAnswers) {
  m_server.serve("/r/slow.png", 200, "slow", 0.3);
  start("Ver:2\nslow.png," + md5("slow") + "\n", m_server.url("/r/"));
  ASSERT_TRUE(pump([this] { return m_server.requests().size() == 1; }));
  m_pUpdate->release();
  m_pUpdate = nullptr;
  EXPECT_EQ(CResUpdate::s_pThis, nullptr);
  // The client holds nothing more of the run once its answer was delivered or dropped.
  ASSERT_TRUE(pump([] { return eng::HttpClient::get()->pending() == 0; }));
  EXPECT_FALSE(exists(m_strRes + "slow.png"));
  EXPECT_FALSE(exists(m_strRes + "res_serv"));
}

TEST_F(ResUpdateTest, UppercaseDigestsAreDownloadedEveryTimeButSaved) {
  ASSERT_TRUE(writeFile(m_strRes + "u.png", "up"));
  std::string upper = md5("up");
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  m_server.serve("/r/u.png", 200, "up");
  start("Ver:2\nu.png," + upper + "\n", m_server.url("/r/"));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(m_pUpdate->getNeedUpdateResCount(), 1);
  EXPECT_EQ(m_pUpdate->getDownloadFailedCount(), 0);
  EXPECT_EQ(m_server.requestCount("/r/u.png"), 1);
}

TEST_F(ResUpdateTest, EventsGoToTheObserverHandedInWhileTheUpdaterLives) {
  CProtocolClient::sharedProtocolClient()->setObserver(nullptr);  // not the connection's observer
  m_pUpdate = fresh(&m_observer);
  m_pUpdate->doResUpdate(nullptr, 0, nullptr);
  settle();
  EXPECT_EQ(m_observer.m_vecEvents, std::vector<int>{NOTIFY_RES_PROGRESS});
  m_pUpdate->release();
  m_pUpdate = fresh(nullptr);
  m_pUpdate->doResUpdate(nullptr, 0, nullptr);
  settle();  // no observer: the event is dropped
  EXPECT_EQ(m_observer.m_vecEvents.size(), 1u);
  m_pUpdate->release();
  m_pUpdate = fresh(&m_observer);
  m_pUpdate->doResUpdate(nullptr, 0, nullptr);
  m_pUpdate->release();  // the event is on its way when the updater goes
  m_pUpdate = nullptr;
  settle();
  EXPECT_EQ(m_observer.m_vecEvents.size(), 1u);
}
