// The game in the runner, as a separate process, over the whole road against scripted entry and
// game servers and a real HTTP resource server in this process; the requests the servers receive
// are checked field by field.
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>

#include "CConstants.h"
#include "CMD5.h"
#include "HttpTestServer.h"
#include "RunProcess.h"
#include "ScriptedServer.h"

namespace {

using namespace runtest;
using testnet::RecordedRequest;
using testnet::ScriptedServer;

std::string script(const char* name) { return std::string(testpaths::sourceDir()) + "/tests/e2e/" + name; }

// The result is a zlib stream at level 9. compressBound gives the worst-case length, so the buffer
// is large enough even for text that does not shrink. compress2 takes size as the capacity and
// overwrites it with the bytes used, and the resize then cuts the unused tail.
std::string deflate(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  out.resize(size);
  return out;
}

// SetUp only starts the servers. Their answers are added by scriptTheServers, which a test calls
// before it runs the game, or leaves out when no request should arrive.
class RunnerRoad : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_TRUE(m_entry.start());
    ASSERT_TRUE(m_game.start());
    ASSERT_TRUE(m_http.ok());
  }
  // The entry and game servers answer the road's requests as a real pair would.
  void scriptTheServers() {
    // The index is a version line, then one "path,md5" line per file. The same path is served
    // under /res/, so a name in the index and its address cannot drift apart.
    std::string index = "Ver:3\n";
    for (const auto& file : m_files) {
      index += file.first + "," + MD5_CTX::md5Text(file.second.data(), file.second.size()) + "\n";
      m_http.serve("/res/" + file.first, 200, file.second);
    }
    pb::PBUpdateResponse update;
    update.set_resourceurl(m_http.url("/res"));
    update.set_resoruces(deflate(index));
    // The handler outlives this function, so it holds its own copy of the update. A request with
    // onlyconnect set gets an empty response, without address or index.
    m_entry.onRequest(pb::UPDATE_REQUEST, [update](ScriptedServer& s, const RecordedRequest& r) {
      s.reply(r, pb::UPDATE_RESPONSE, r.as<pb::PBUpdateRequest>().onlyconnect() ? pb::PBUpdateResponse() : update, 0);
    });
    // The id and token given here are the ones the test later expects in the server list and
    // enter-game requests.
    m_entry.onRequest(pb::REGIST_REQUEST, [](ScriptedServer& s, const RecordedRequest& r) {
      pb::PBLoginResponse login;
      login.set_userid(501);
      login.set_token("t501");
      login.set_generatedusername("dev501");
      login.set_generatedpassword("pw501x");
      s.reply(r, pb::LOGIN_RESPONSE, login, 0);
    });
    // The port is known because SetUp has already started the game server. This list entry is what
    // leads the client from m_entry to m_game.
    const int gamePort = m_game.port();
    m_entry.onRequest(pb::SERVER_LIST_REQUEST, [gamePort](ScriptedServer& s, const RecordedRequest& r) {
      pb::PBServerListResponse list;
      pb::PBServer* one = list.add_serverlist();
      one->set_name("Test 1");
      one->set_host("127.0.0.1");
      one->set_port(gamePort);
      one->set_status(pb::FLUENT);
      one->set_isnew(true);
      one->set_isrecommended(true);
      s.reply(r, pb::SERVER_LIST_RESPONSE, list, 0);
    });
    m_game.onRequest(pb::ENTER_GAME_REQUEST, [](ScriptedServer& s, const RecordedRequest& r) {
      // A returning player, so that the road ends on the home screen itself.
      pb::PBEnterGameResponse enter;
      enter.set_initplayerguideneeded(false);
      enter.mutable_playerinfo()->set_nickname("dev501");
      enter.mutable_playerinfo()->set_level(3);
      s.reply(r, pb::ENTER_GAME_RESPONSE, enter, 0);
    });
  }

  // Declared first, so it is destroyed last, after the servers.
  TempDir m_dir;
  ScriptedServer m_entry;
  ScriptedServer m_game;
  eng::test::HttpTestServer m_http;
  std::vector<std::pair<std::string, std::string>> m_files = {{"help/e2e_one.txt", "one"},
                                                              {"config/e2e_two.csv", "two,2\n"}};
};

TEST_F(RunnerRoad, FromLaunchToEnterGame) {
  scriptTheServers();
  GameRun run = runGame(m_dir, resourcesFor(m_dir, m_entry.port()), script("runner_road.txt"));
  // A failed run stops the test here, since the request checks below would only add noise.
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(screens(run.output),
            (std::vector<std::string>{"CLoadingLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer"}))
      << run.output;

  // The entry server: the update request, the registration by device and the server list.
  std::vector<RecordedRequest> updates = m_entry.requestsOf(pb::UPDATE_REQUEST);
  // More than one update request is accepted, but only the first is checked. The assertion also
  // guards the index.
  ASSERT_GE(updates.size(), 1u);
  const auto& update = updates[0].as<pb::PBUpdateRequest>();
  EXPECT_EQ(update.clientversion(), CConstants::VERSION);
  EXPECT_EQ(update.platform(), "android");
  EXPECT_EQ(update.language(), 0);
  EXPECT_EQ(update.width(), 480);
  EXPECT_EQ(update.height(), 320);
  // This tests presence, not value: an onlyconnect sent as false would fail too.
  EXPECT_FALSE(update.has_onlyconnect());
  std::vector<RecordedRequest> regist = m_entry.requestsOf(pb::REGIST_REQUEST);
  ASSERT_EQ(regist.size(), 1u);
  // Registration by device means the name and password are absent, not just empty, while the mac
  // is filled.
  EXPECT_FALSE(regist[0].as<pb::PBRegistRequest>().has_username());
  EXPECT_FALSE(regist[0].as<pb::PBRegistRequest>().has_password());
  EXPECT_FALSE(regist[0].as<pb::PBRegistRequest>().mac().empty());
  std::vector<RecordedRequest> lists = m_entry.requestsOf(pb::SERVER_LIST_REQUEST);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].as<pb::PBServerListRequest>().userid(), 501);
  EXPECT_EQ(lists[0].as<pb::PBServerListRequest>().gamename(), CConstants::SWID);
  EXPECT_EQ(lists[0].as<pb::PBServerListRequest>().platform(), "android");

  // The resource server: each differing file once, saved in the downloaded-resource folder.
  for (const auto& file : m_files) EXPECT_EQ(m_http.requestCount("/res/" + file.first), 1) << file.first;
  std::string saved;
  // The search goes by file name at any depth, so the test does not depend on the exact folder. If
  // nothing is found, saved stays empty and the comparison fails.
  for (auto it = fs::recursive_directory_iterator(m_dir / "writable"); it != fs::end(it); ++it)
    if (it->path().filename() == "e2e_one.txt") saved = readFile(it->path().string());
  EXPECT_EQ(saved, "one");

  // The game server: one enter-game with the account's id and token.
  std::vector<RecordedRequest> enters = m_game.requestsOf(pb::ENTER_GAME_REQUEST);
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_EQ(enters[0].as<pb::PBEnterGameRequest>().userid(), 501);
  EXPECT_EQ(enters[0].as<pb::PBEnterGameRequest>().token(), "t501");
  EXPECT_FALSE(enters[0].as<pb::PBEnterGameRequest>().reenter());
  // The generated name "dev501" and password "pw501x" do not contain "t501", so logging them would
  // not trip this check.
  EXPECT_EQ(run.output.find("t501"), std::string::npos) << "the token never reaches the log";
}

TEST_F(RunnerRoad, NoEntryServerInTheListShowsCannotConnectAndEnds) {
  // Port 0 takes the place of the entry server's port, and no answers are scripted.
  GameRun run = runGame(m_dir, resourcesFor(m_dir, 0), script("runner_no_entry_server.txt"));
  // Failing to connect still has to end the process with status 0.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("CDialogLayer"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ended"), std::string::npos) << run.output;
  // SetUp did start m_entry, so zero connections means that the game never tried it, not that
  // nobody was listening.
  EXPECT_EQ(m_entry.connectionCount(), 0);
}

}  // namespace
