/*
 * Brings a client to the home screen against a scripted game server and reads back what it shows.
 * Set-up and restart both end by loading the tables and connecting; an enter-game reply is then
 * sent and awaited, and after that the home scene is built from the state it left. That order
 * matters, because the scene is opened on what the shared CPbModel already holds. The remaining
 * methods look things up in the running scene, the log or the shared run-time data and change
 * nothing, apart from the one that steps frames.
 */
#include "HomeTestKit.h"

#include "CConfig.h"
#include "CFunctionFrameLayer.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSocialFrameLayer.h"
#include "CUiTools.h"
#include "CUserFrameLayer.h"
#include "TestPaths.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"

namespace hometest {

namespace {
void loadTables() {
  CConfig* config = CConfig::sharedConfig();
  auto path = [](const char* file) {
    // Returns a string by value. The c_str() taken from it in the calls below lives until the end
    // of that full statement, which covers the load call but nothing after it.
    return eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + file);
  };
  config->loadPetDataCfg(path("PetData.csv").c_str());
  config->loadNpcDataCfg(path("NpcData.csv").c_str());
  config->loadEquipmentDataCfg(path("EquipmentData.csv").c_str());
  config->loadEquipmentMaterialCfg(path("EquipmentMaterial.csv").c_str());
  config->loadGoodsShelvesCfg(path("GoodsShelvesCfg.csv").c_str());
  config->loadAnimateCfg(path("animate.csv").c_str());
  config->loadQuestsCfg(path("Quests.csv").c_str());
  config->loadNewPlayerGiftCfg(path("NewPlayerGift.csv").c_str());
  config->loadStrengthenDataCfg(path("StrengthenData.csv").c_str());
  config->loadCharacterSkillDataCfg(path("CharacterSkillData.csv").c_str());
  config->loadNomalTaskCfg(path("NomalTask.csv").c_str());
  config->loadEveryDayTaskCfg(path("EveryDayTask.csv").c_str());
  config->loadSceneInformationCfg(path("SceneInformation.csv").c_str());
  config->loadExperienceDataCfg(path("ExperienceData.csv").c_str());
  config->loadAchievementDataCfg(path("AchievementData.csv").c_str());
  config->loadIllustrationCfg(path("Illustration.csv").c_str());
}
}  // namespace

void HomeFlowTest::SetUp() {
  UiFlowTest::SetUp();
  // A failed ASSERT in the base set-up returns from that function alone, so the failure has to be
  // looked for here before going on.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(m_game.start());
  // The home asks for the NPC records of a player without any as it opens; the server answers every
  // request in turn, so the first is answered here and a later plain refusal answers the request
  // the test means. (Only the first of each connection: a test's own replies wait for the last
  // payload type dispatched, which a second answer could cover.)
  m_game.onRequest(pb::CHALLENGE_RECORDS_REQUEST, [](ScriptedServer& server, const testnet::RecordedRequest& request) {
    // The request being handled is already in the recorded list, so the first one of a connection
    // counts 1. After a restart the old connection's requests are skipped by the comparison, and
    // the new connection's first is answered again; its second counts 2 and is left to the test.
    int onItsConnection = 0;
    for (const testnet::RecordedRequest& asked : server.requestsOf(pb::CHALLENGE_RECORDS_REQUEST))
      if (asked.connection == request.connection) ++onItsConnection;
    if (onItsConnection == 1) server.reply(request, pb::CHANLLENGE_RECORDS_RESPONSE);
  });
  // Connecting comes after the handler is in place, so no request can arrive before there is an
  // answer for it.
  connectGame();
}

void HomeFlowTest::restart() {
  // The old client goes first, so it can add no more requests once the recorded ones are passed
  // over. The server object stays, and with it the port and the handler set in SetUp.
  m_pHarness.reset();
  m_game.passOverRecorded();  // what the game before asked is never answered now
  startHarness();
  loadScreenText();
  connectGame();
}

void HomeFlowTest::connectGame() {
  loadTables();
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataString(CRunTimeData::RT_SERVER_HOST, "127.0.0.1");
  rt->setDataInt(CRunTimeData::RT_SERVER_PORT, m_game.port());
  // Taken before connecting, because the count keeps growing over restarts. With one earlier
  // connection this is 1 and the wait below is for 2; waiting for a fixed 1 would succeed at once
  // on the old connection.
  const int accepted = m_game.connectionCount();
  CProtocolClient::sharedProtocolClient()->connectServerByIP("127.0.0.1", m_game.port());
  // The client can see itself connected before the server has accepted the socket, hence one wait
  // for each side.
  ASSERT_TRUE(pump([] { return CPbModel::sharedPbModel()->isConnect(); }));
  // Packets sent to the newest connection must reach this one.
  ASSERT_TRUE(m_game.awaitConnections(accepted + 1));
}

void HomeFlowTest::TearDown() {
  // The client is torn down before the server stops, so it does not live to see its connection
  // drop.
  m_pHarness.reset();
  m_game.stop();
  UiFlowTest::TearDown();
}

namespace {

pb::PBEnterGameResponse enterGameReply(const pb::PBPlayerInfo* info, bool roleNeeded) {
  pb::PBEnterGameResponse reply;
  reply.set_initplayerguideneeded(roleNeeded);
  // With a null info the field stays unset, which a receiver can tell from a record that is
  // present but empty.
  if (info) *reply.mutable_playerinfo() = *info;
  return reply;
}

}  // namespace

void HomeFlowTest::deliverEnterGame(const pb::PBPlayerInfo* info, bool roleNeeded, bool withLuckyDraw) {
  pb::PBEnterGameResponse reply = enterGameReply(info, roleNeeded);
  if (withLuckyDraw) {
    reply.mutable_lucydraw()->add_eggprizes()->set_gold(500);
    reply.mutable_lucydraw()->add_pickedegg(0);
  }
  deliver(reply);
}

void HomeFlowTest::deliver(const pb::PBEnterGameResponse& reply) {
  CPbModel* model = CPbModel::sharedPbModel();
  // Clears the mark of an earlier reply. Without this, a second enter-game reply in one test would
  // pass the wait below at once, before the client had read it.
  model->m_lastPayloadType = -1;
  ASSERT_TRUE(m_game.sendPacket(pb::ENTER_GAME_RESPONSE, &reply, 0));
  ASSERT_TRUE(pump([&] { return model->m_lastPayloadType == pb::ENTER_GAME_RESPONSE; }));
}

void HomeFlowTest::enterHomeWithDraw(const pb::PBPlayerInfo& info, const pb::PBEggLuckyDraw& draw) {
  pb::PBEnterGameResponse reply = enterGameReply(&info, false);
  *reply.mutable_lucydraw() = draw;
  deliver(reply);
  runHome();
}

void HomeFlowTest::runHome() {
  eng::Scene* homeScene = CHomeLayer::createScene();
  ASSERT_NE(homeScene, nullptr);
  runScene(homeScene);
  settle();
}

void HomeFlowTest::enterHome(const pb::PBPlayerInfo& info, bool roleNeeded, bool withLuckyDraw) {
  deliverEnterGame(&info, roleNeeded, withLuckyDraw);
  // An ASSERT that fails inside deliver leaves only that function; this check keeps the home from
  // being built on a state that never arrived.
  if (HasFatalFailure()) return;
  runHome();
}

// These finders search the running scene from its root and give null when it holds no such layer.
CHomeLayer* HomeFlowTest::home() const { return firstOf<CHomeLayer>(scene()); }
CUserFrameLayer* HomeFlowTest::userFrame() const { return firstOf<CUserFrameLayer>(scene()); }
CFunctionFrameLayer* HomeFlowTest::functionFrame() const { return firstOf<CFunctionFrameLayer>(scene()); }
CSocialFrameLayer* HomeFlowTest::socialFrame() const { return firstOf<CSocialFrameLayer>(scene()); }

eng::MenuItem* HomeFlowTest::item(const std::string& member) const {
  // Null stands both for a member that is not there and for one that is not a menu item.
  return dynamic_cast<eng::MenuItem*>(findMember(scene(), member));
}

std::vector<std::string> HomeFlowTest::prompts() const {
  std::vector<std::string> out;
  for (CGuidePromptLayer* bubble : allOf<CGuidePromptLayer>(scene()))
    if (auto* label = dynamic_cast<eng::Label*>(findMember(bubble, "m_pContent"))) out.push_back(label->getString());
  return out;
}

std::vector<std::string> HomeFlowTest::toasts() const {
  std::vector<std::string> out;
  for (CNotifyLayer* toast : allOf<CNotifyLayer>(scene()))
    if (auto* label = dynamic_cast<eng::Label*>(findMember(toast, "m_pTtfNotification")))
      out.push_back(label->getString());
  return out;
}

bool HomeFlowTest::menuEnabled(const std::string& menuMember, eng::Node* root) const {
  auto* menu = dynamic_cast<eng::Menu*>(findMember(root ? root : scene(), menuMember));
  // A menu that is missing also gives false, so a test expecting false cannot tell a disabled menu
  // from an absent one.
  return menu && menu->isEnabled();
}

std::vector<std::string> HomeFlowTest::enabledItems(const std::string& menuMember, eng::Node* root) const {
  std::vector<std::string> out;
  auto* menu = dynamic_cast<eng::Menu*>(findMember(root ? root : scene(), menuMember));
  if (!menu) return out;
  // Goes through the menu's direct children only. An item without a member name is listed by its
  // callback name, and a missing menu gives an empty list.
  for (eng::Node* child : menu->getChildren())
    if (auto* each = dynamic_cast<eng::MenuItem*>(child))
      if (each->isEnabled()) out.push_back(each->memberName().empty() ? each->callbackName() : each->memberName());
  return out;
}

eng::Point HomeFlowTest::signPosition() const {
  CGuideSign* sign = firstOf<CGuideSign>(home());
  // (-1, -1) is the mark for no sign on the home.
  return sign ? sign->getPosition() : eng::Point(-1, -1);
}

bool HomeFlowTest::logged(const std::string& text) const { return m_pHarness->log().contains(text); }

void HomeFlowTest::advance(float seconds) {
  // A frame is a sixtieth of a second. The added half rounds to the nearest frame where the cast
  // alone would cut: 2.1 s is about 126 frames, and a product of 125.99 still gives 126.
  const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
  for (int i = 0; i < frames; ++i) harness().step(1);
}

int HomeFlowTest::guideId() const {
  return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID);
}

int HomeFlowTest::guideStep() const {
  return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP);
}

}  // namespace hometest
