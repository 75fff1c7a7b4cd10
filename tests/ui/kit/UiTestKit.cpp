/*
 * Runs the game inside the test process, frame by frame, against a scripted server, and looks at
 * the result through the node tree. The finders all rest on one walk of that tree, and taps are
 * sent as touches at the place of the node found. Nothing advances unless a frame is stepped, so
 * waits for a screen, a request or a reply go through pump(), which steps frames until a condition
 * holds. The order of set-up matters: the engine first, then the entry server, then the texts and
 * server list, which need that server's port.
 */
#include "UiTestKit.h"

#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CLoginScene.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CUiTools.h"
#include "TestPaths.h"
#include "eng/FileUtils.h"

namespace uitest {

// Depth-first with an explicit stack, parents before children. Children are pushed in reverse so
// that the first is popped first: a root with A (holding a1) and B gives root, A, a1, B. The
// finders return the first match in this order, and dialogText() relies on the last. A null root
// gives an empty list.
std::vector<eng::Node*> allNodes(eng::Node* root) {
  std::vector<eng::Node*> out;
  if (!root) return out;
  std::vector<eng::Node*> stack{root};
  while (!stack.empty()) {
    eng::Node* node = stack.back();
    stack.pop_back();
    out.push_back(node);
    const auto& children = node->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Visibility is not checked, so a hidden node is found too. If several nodes share the name, the
// first in tree order wins.
eng::Node* findMember(eng::Node* root, const std::string& member) {
  for (eng::Node* node : allNodes(root))
    if (node->memberName() == member) return node;
  return nullptr;
}

eng::MenuItem* findCallback(eng::Node* root, const std::string& name) {
  for (eng::MenuItem* item : allOf<eng::MenuItem>(root))
    if (eng::callbackNameMatches(item->callbackName(), name)) return item;
  return nullptr;
}

// Looks at direct children alone; a label nested deeper is left out.
std::vector<std::string> labelTexts(eng::Node* node) {
  std::vector<std::string> out;
  if (!node) return out;
  for (eng::Node* child : node->getChildren())
    if (auto* label = dynamic_cast<eng::Label*>(child)) out.push_back(label->getString());
  return out;
}

pb::PBLoginResponse loginAnswer(int64_t userId, const std::string& token) {
  pb::PBLoginResponse answer;
  answer.set_userid(userId);
  answer.set_token(token);
  return answer;
}

namespace {
Json::Value savedFile() {
  std::ifstream in(eng::FileUtils::get()->writablePath() + CGameData::FILE_NAME, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // XOR with the same key undoes itself, so this one pass turns the saved bytes back into JSON
  // text.
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ CGameData::XOR_KEY);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // A missing file reads as empty bytes, fails to parse and comes back as a null value, which the
  // callers below take as nothing saved.
  if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors) || !root.isObject()) return {};
  return root;
}
}  // namespace

std::vector<SavedAccount> savedAccounts() {
  std::vector<SavedAccount> accounts;
  // Const on purpose: looking up a missing key then yields null and adds no entry, and the loop
  // runs zero times.
  const Json::Value root = savedFile();
  for (const Json::Value& a : root[CGameData::KEY_USERINFO])
    accounts.emplace_back(a[CGameData::KEY_USERINFO_USERNAME].asString(), a[CGameData::KEY_USERINFO_USERPWD].asString());
  return accounts;
}

// Gives "account>name:password", or an empty string when no change is pending.
std::string savedPendingChange() {
  const Json::Value change = savedFile()[CGameData::KEY_PENDING_CHANGE];
  if (!change.isObject()) return "";
  return change[CGameData::KEY_PENDING_ACCOUNT].asString() + ">" + change[CGameData::KEY_USERINFO_USERNAME].asString() +
         ":" + change[CGameData::KEY_USERINFO_USERPWD].asString();
}

pb::PBServer server(const std::string& name, int port, pb::PBServerState state, bool recommended, bool isNew) {
  pb::PBServer entry;
  entry.set_name(name);
  entry.set_host("127.0.0.1");
  entry.set_port(port);
  entry.set_status(state);
  entry.set_isrecommended(recommended);
  entry.set_isnew(isNew);
  return entry;
}

// The harness must exist before the director is configured. For a frame 640 high the content scale
// is 640 / 320 = 2 and the relative scale 640 / 640 = 1.
void UiFlowTest::startHarness(eng::test::HarnessOptions options) {
  options.resources = testpaths::resourcesDir();
  m_pHarness = std::make_unique<eng::test::Harness>(options);
  eng::Director* director = eng::Director::get();
  director->setDesignResolutionSize(480, 320, eng::ResolutionPolicy::ShowAll);
  director->setContentScaleFactor(options.frameSize.height / 320.0f);
  director->setRelativeScaleFactor(options.frameSize.height / 640.0f);
  eng::FileUtils::get()->setResourceDirectory("ccbi/");
}

void UiFlowTest::loadScreenText() {
  CConfig::sharedConfig()->loadStringCfg(eng::FileUtils::get()->fullPath("config/string.csv").c_str(), 0);
  // The tables go with every engine restart: the entry-server list names this test's server.
  const std::string path = harness().writablePath() + "serv_addr";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // loadServAddr() reads it.
  std::ofstream(path) << "127.0.0.1," << m_entry.port() << "\n";
  CConfig::sharedConfig()->loadServAddr(path.c_str());
  CDialogLayer::installConnectionUi();
}

void UiFlowTest::SetUp() {
  startHarness();

  // Must come before loadScreenText(), which writes the server's port into the address file.
  ASSERT_TRUE(m_entry.start());
  m_strTempDir = harness().writablePath() + "uitest/";
  std::filesystem::create_directories(m_strTempDir);
  loadScreenText();
}

void UiFlowTest::TearDown() {
  // The engine goes first, so the client is gone before its server stops.
  m_pHarness.reset();
  m_entry.stop();
}

eng::Scene* UiFlowTest::scene() const { return eng::Director::get()->runningScene(); }

std::string UiFlowTest::screen() const { return m_pHarness->screen(); }

void UiFlowTest::runScene(eng::Scene* first) {
  eng::Director::get()->runWithScene(first);
  harness().step(1);
}

void UiFlowTest::startAtLogin() {
  CProtocolClient::sharedProtocolClient()->connectServerByIP("127.0.0.1", m_entry.port());
  // The connection is made over several frames, so the login scene is started once the model
  // reports it.
  ASSERT_TRUE(pump([] { return CPbModel::sharedPbModel()->isConnect(); }));
  CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_UPDATE_RECEIVED, true);
  runScene(CLoginScene::scene());
  ASSERT_EQ(screen(), "CLoginScene");
}

// The condition is tested before each step, so one that already holds costs no frame, and once
// more at the end to catch what the last step changed.
bool UiFlowTest::pump(const std::function<bool()>& pred, int maxFrames) {
  // The bound is the later of maxFrames frames and 25 ms of wall time per frame (15 s for 600): the
  // server threads, downloads and disk syncs a frame waits on run slower on a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(25) * maxFrames;
  for (int i = 0; i < maxFrames || std::chrono::steady_clock::now() < deadline; ++i) {
    if (pred()) return true;
    harness().step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// Polls once per frame, since the client needs frames to send anything. Empty on timeout; a caller
// expecting no request should pass a small bound, as 20 frames already mean at least 500 ms.
std::optional<RecordedRequest> UiFlowTest::nextRequest(ScriptedServer& from, pb::PBClientRequestType type,
                                                       int maxFrames) {
  std::optional<RecordedRequest> found;
  pump([&] { return (found = from.awaitRequest(type, 0)).has_value(); }, maxFrames);
  return found;
}

bool UiFlowTest::heartbeatArrived(ScriptedServer& server) {
  // Earlier heartbeats may have been counted already, so success means a rise above this number,
  // not a count above zero.
  const int before = server.countRequests(pb::DUMMY_REQUEST);
  const std::vector<unsigned char>& beat = CProtocolClient::TestSeam::heartbeatFrame(*CProtocolClient::sharedProtocolClient());
  CNetwork::sharedNetwork()->sendData(beat.data(), static_cast<int>(beat.size()));
  return pump([&] { return server.countRequests(pb::DUMMY_REQUEST) > before; });
}

// With a null record the answer goes out without player info, which lets a test play that case.
void UiFlowTest::answerRecordAskedAgain(ScriptedServer& server, const pb::PBPlayerInfo* record) {
  const std::optional<RecordedRequest> asked = nextRequest(server, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(asked.has_value()) << "the record was not asked again";
  EXPECT_FALSE(asked->as<pb::PBPlayerInfoRequest>().isbriefinfo());
  pb::PBPlayerInfoResponse answer;
  if (record) *answer.mutable_playerinfo() = *record;
  replyAndSettle(server, *asked, pb::PLAYER_INFO_RESPONSE, &answer, 0);
}

void UiFlowTest::replyAndSettle(ScriptedServer& from, const RecordedRequest& request, pb::PBPayloadType type,
                                const google::protobuf::Message* body, int code) {
  CPbModel* model = CPbModel::sharedPbModel();
  // Cleared first, or a second reply of the same type would look delivered before it arrived.
  model->m_lastPayloadType = -1;
  ASSERT_TRUE(from.reply(request, type, body, code));
  ASSERT_TRUE(pump([&] { return model->m_lastPayloadType == type; })) << "reply " << type << " not delivered";
  settle();
}

void UiFlowTest::settle(int frames) {
  for (int i = 0; i < frames; ++i) harness().step(1);
}

// Returns the server-list request that the client sends after a login, for answerServerList();
// empty if none came.
std::optional<RecordedRequest> UiFlowTest::answerLogin(const RecordedRequest& login, int64_t userId,
                                                       const std::string& token) {
  pb::PBLoginResponse answer = loginAnswer(userId, token);
  replyAndSettle(login, pb::LOGIN_RESPONSE, &answer, 0);
  return nextRequest(pb::SERVER_LIST_REQUEST);
}

bool UiFlowTest::answerServerList(const RecordedRequest& list) {
  pb::PBServerListResponse servers;
  *servers.add_serverlist() = server("s1", 1);
  replyAndSettle(list, pb::SERVER_LIST_RESPONSE, &servers, 0);
  return pump([&] { return screen() == "CServerChooseLayer"; });
}

// Sends a touch through the host and does not call the callback, so a switched-off menu ignores it
// as it would a finger. The centre is taken in the node's own space and converted, which accounts
// for its position and scale.
void UiFlowTest::tapNode(eng::Node* node) {
  ASSERT_NE(node, nullptr);
  const eng::Size size = node->getContentSize();
  const eng::Point at = node->convertToWorldSpace(eng::Point(size.width / 2, size.height / 2));
  harness().host().touch(eng::TouchPhase::Began, 0, at);
  harness().host().touch(eng::TouchPhase::Ended, 0, at);
}

void UiFlowTest::tap(const std::string& callbackName) {
  eng::MenuItem* item = findCallback(scene(), callbackName);
  ASSERT_NE(item, nullptr) << "no button " << callbackName;
  tapNode(item);
}

std::string UiFlowTest::dialogText() const {
  // The last dialog in tree order is read when several are open; its direct labels are joined with
  // line breaks.
  std::vector<CDialogLayer*> dialogs = allOf<CDialogLayer>(scene());
  if (dialogs.empty()) return "";
  std::string text;
  for (const std::string& part : labelTexts(dialogs.back())) text += (text.empty() ? "" : "\n") + part;
  return text;
}

int UiFlowTest::dialogCount() const { return static_cast<int>(allOf<CDialogLayer>(scene()).size()); }

}  // namespace uitest
