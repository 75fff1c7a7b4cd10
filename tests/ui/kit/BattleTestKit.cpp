/*
 * Runs the battle scene under the test harness and measures it by the harness host's clock. SetUp
 * must have made the harness before anything else here is used; withPopups then optionally
 * replaces the result and fury-skill screens with bare layers, and openBattle runs the scene. What
 * the fury layer is told goes into one shared record, which the tests read through popups().
 * TearDown registers the game's own screens again.
 */
#include "BattleTestKit.h"

#include <filesystem>
#include <fstream>

#include "CBattleResultLayer.h"
#include "CFurySkillLayer.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"
#include "eng/FileUtils.h"
#include "eng/SceneReader.h"

namespace battletest {

// Returns a reference to a single static record, so the fury layer writes where the test reads,
// and SetUp can reset it by assignment. It outlives each test, which is why that reset is needed.
PopupRecord& popups() {
  static PopupRecord s_record;
  return s_record;
}

namespace {

class TestResultLayer : public eng::Layer {
public:
  static TestResultLayer* create() { return CUiTools::createNode<TestResultLayer>(); }
};

// Shows nothing and only notes the calls the battle makes: furyRoles counts the portraits given,
// while the other fields keep the latest values.
class TestFuryLayer : public eng::Layer, public IBattleFuryPopup {
public:
  static TestFuryLayer* create() { return CUiTools::createNode<TestFuryLayer>(); }
  void setRole(eng::Node* portrait, int faceDir) override {
    ++popups().furyRoles;
    popups().furyFace = faceDir;
    popups().furyPortrait = portrait;
  }
  void setSkillId(int actionId) override { popups().furySkillId = actionId; }
};

class TestResultLoader : public CUiLoader<TestResultLoader, TestResultLayer> {};
class TestFuryLoader : public CUiLoader<TestFuryLoader, TestFuryLayer> {};

eng::NodeLoader* makeResultLoader() { return TestResultLoader::loader(); }
eng::NodeLoader* makeFuryLoader() { return TestFuryLoader::loader(); }

// Writes a scene file whose root is a single layer of the class named. The folder must end in a
// slash: "download/" and "CFurySkillLayer" give "download/ccbi/CFurySkillLayer.ccbi". Both streams
// are temporaries closed at the end of their statement, so the file is complete on return.
void writeScene(const std::string& folder, const std::string& className) {
  std::filesystem::create_directories(folder + "ccbi");
  std::ofstream(folder + "ccbi/" + className + ".ccbi")
      << "{ \"format\": 1, \"root\": { \"kind\": \"Layer\", \"class\": \"" << className << "\" } }\n";
}

}  // namespace

void BattleFlowTest::SetUp() {
  startHarness();
  loadScreenText();
  CTools::init();
  popups() = PopupRecord();
  // The path comes from the harness, so this has to follow startHarness.
  m_strDownload = harness().writablePath() + "download/";
}

void BattleFlowTest::TearDown() {
  // The game's own result and fury-skill screens again.
  CUiKit::registerLoaderMaker("CBattleResultLayer", &CBattleResultLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFurySkillLayer", &CFurySkillLayerLoader::loader);
  m_pHarness.reset();
}

// Needs both halves: the files under the download path name the layer classes, and the makers
// registered for those names create the test layers. Call it before the battle opens either
// screen.
void BattleFlowTest::withPopups() {
  writeScene(m_strDownload, "CBattleResultLayer");
  writeScene(m_strDownload, "CFurySkillLayer");
  eng::FileUtils::get()->setDownloadPath(m_strDownload);
  CUiKit::registerLoaderMaker("CBattleResultLayer", &makeResultLoader);
  CUiKit::registerLoaderMaker("CFurySkillLayer", &makeFuryLoader);
}

void BattleFlowTest::hold(const pb::PBBattleResponse& battle) {
  // The model is handed a heap copy, so the caller's battle may go out of scope or be changed
  // afterwards.
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_BATTLE_RESPONSE, new pb::PBBattleResponse(battle));
}

bool BattleFlowTest::openBattle() {
  CTools::preLoadSkillEffect();
  eng::Scene* scene = CBattleLayer::createScene();
  if (!scene) return false;
  runScene(scene);
  return battle() != nullptr;
}

CBattleLayer* BattleFlowTest::battle() const {
  eng::Scene* running = eng::Director::get()->runningScene();
  return running ? firstOf<CBattleLayer>(running) : nullptr;
}

float BattleFlowTest::now() const { return static_cast<float>(m_pHarness->host().now()); }

float BattleFlowTest::until(const std::function<bool()>& pred, float maxSeconds) {
  const float start = now();
  return m_pHarness->runUntil(pred, maxSeconds) ? now() - start : -1.0f;
}

// Waits until the step counter has passed the index, so untilStep(2) ends once currentStep() is 3
// or more. Unlike until, it returns the clock's time, so two results can be subtracted to time the
// steps between. Without a battle the condition stays false and the limit ends the wait with -1.
float BattleFlowTest::untilStep(int index, float maxSeconds) {
  if (!m_pHarness->runUntil([&] { return battle() && battle()->currentStep() > index; }, maxSeconds)) return -1.0f;
  return now();
}

void BattleFlowTest::playToEnd(float maxSeconds) {
  m_pHarness->runUntil(
      [&] {
        // Also stops when the battle layer has gone or the fury popup is up, so a return does not
        // by itself mean that the result shows.
        CBattleLayer* layer = battle();
        return !layer || layer->getChildByTag(CBattleLayer::RESULT_TAG) || layer->getChildByTag(CBattleLayer::FURY_TAG);
      },
      maxSeconds);
}

std::string BattleFlowTest::roleText(int role, const char* which) const {
  static const char* const kOwn[] = {"1", "2"};
  // The rival's labels are numbered in reverse: role 2 reads number 2 and role 3 reads number 1,
  // so roleText(2, "hp") looks up m_pLbRivalHpVal2. Roles run from 0 to 3, and a kind other than
  // name, level or hp reads the MpVal label.
  static const char* const kRival[] = {"2", "1"};
  const std::string side = role < 2 ? "My" : "Rival";
  const std::string number = role < 2 ? kOwn[role] : kRival[role - 2];
  const std::string kind = which;
  const std::string member = kind == "name"    ? "m_pLb" + side + "Name" + number
                             : kind == "level" ? "m_pLb" + side + "Level" + number
                             : kind == "hp"    ? "m_pLb" + side + "HpVal" + number
                                               : "m_pLb" + side + "MpVal" + number;
  auto* label = dynamic_cast<eng::Label*>(findMember(battle(), member));
  return label ? label->getString() : "(no " + member + ")";
}

// Looks at direct children only, in the order the battle layer holds them; the battle must be
// running.
std::vector<eng::Node*> BattleFlowTest::childrenAt(int z) const {
  std::vector<eng::Node*> out;
  for (eng::Node* child : battle()->getChildren())
    if (child->getZOrder() == z) out.push_back(child);
  return out;
}

bool BattleFlowTest::logged(const std::string& text) const { return m_pHarness->log().contains(text); }

}  // namespace battletest
