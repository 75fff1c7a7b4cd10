/*
 * Builds battle answers and takes the client from the home through a battle to its result. The
 * steps follow one another: openChooser lays the chooser over the home, ask returns the request
 * that answer needs, and untilResult must have succeeded before leaveResult or resultText looks
 * into the result. Waiting is done by pumping the client until a condition holds.
 */
#include "AdventureTestKit.h"

#include "CMapOneLayer.h"
#include "CUiKit.h"
#include "eng/FileUtils.h"

namespace adventuretest {

pb::PBBattleResponse battleOf(pb::PBBattleResultGrade grade, int exp, int money, const std::vector<RewardItem>& items) {
  pb::PBBattleResponse battle = battlescript::script(battlescript::oneAgainstOne(), {});
  battle.set_battleresultgrade(grade);
  pb::PBBattleReward* reward = battle.mutable_battlereward();
  reward->set_exp(exp);
  reward->set_money(money);
  for (const auto& [id, count, discarded] : items) {
    pb::PBBattleRewardItem* item = reward->add_battlerewarditem();
    item->set_itemid(id);
    item->set_itemcount(count);
    // A negative third value leaves the field unset, which differs from a zero: {6, 3, -1} gives
    // item 6 three times without a discard count, {6, 3, 0} gives it with the count 0.
    if (discarded >= 0) item->set_discardcount(discarded);
  }
  return battle;
}

void Adventure::SetUp() {
  HomeFlowTest::SetUp();
  // The chooser is tested laid over the home, as the go button lays it when no map is registered;
  // the map's own tests open it from the map (MapFlowTest).
  CUiKit::registerLoaderMaker("CMapOneLayer", nullptr);
  // The login loads every table; levels come from the experience table.
  CConfig::sharedConfig()->loadExperienceDataCfg(
      eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "ExperienceData.csv").c_str());
}

void Adventure::TearDown() {
  // SetUp registered a null maker for the map, so the real one is put back for the tests that
  // follow.
  CUiKit::registerLoaderMaker("CMapOneLayer", &CMapOneLayerLoader::loader);
  HomeFlowTest::TearDown();
}

void Adventure::openChooser(const pb::PBPlayerInfo& info) {
  enterHome(info);
  tap("CHomeLayer::goCallback");
  settle(2);
  ASSERT_NE(chooser(), nullptr);
}

std::optional<RecordedRequest> Adventure::ask(const char* callback) {
  tapChooser(callback);
  return nextRequest(m_game, pb::BATTLE_REQUEST);
}

bool Adventure::answer(const RecordedRequest& request, const pb::PBBattleResponse& answer) {
  replyAndSettle(m_game, request, pb::BATTLE_RESPONSE, &answer, pb::OK);
  return pump([&] { return screen() == "CBattleLayer" && battle() != nullptr; }, 120);
}

void Adventure::deliver(pb::PBPayloadType type, const google::protobuf::Message& body) {
  CPbModel* model = CPbModel::sharedPbModel();
  // Cleared before sending, since an earlier packet of the same type would otherwise end the wait
  // below before this one was read.
  model->m_lastPayloadType = -1;
  ASSERT_TRUE(m_game.sendPacket(type, body, pb::OK));
  ASSERT_TRUE(pump([&] { return model->m_lastPayloadType == type; }));
  settle(2);
}

bool Adventure::untilResult() {
  // The replay plays out here, so the limit is 60 * 20 = 1200, against 120 for the battle scene to
  // open in answer.
  return pump([&] { return result() != nullptr; }, 60 * 20);
}

void Adventure::leaveResult() {
  tapNode(findCallback(result(), "okCallback"));
  pump([&] { return screen() != "CBattleLayer"; }, 60);
  settle(2);
}

std::string Adventure::resultText(const char* member) const {
  auto* label = dynamic_cast<eng::Label*>(findMember(result(), member));
  return label ? label->getString() : "(no " + std::string(member) + ")";
}

}  // namespace adventuretest
