#include "CAdventureTypeChooseLayer.h"

#include "CBattleAsks.h"
#include "CBattleLayer.h"
#include "CConfig.h"
#include "CGuideSign.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "IFrameHooks.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Place -> its title frame.
const char* const kTitleFrames[] = {"map_label_castle.png", "map_label_monuments.png", "map_label_volcano.png",
                                    "map_label_forest.png", "map_label_stars.png",     "map_label_abyss.png"};
const int kGuideNpcChallenge = 2;
const int kGuideCapture = 6;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
}  // namespace

CAdventureTypeChooseLayer* CAdventureTypeChooseLayer::openOver(eng::Node* parent, int sceneId, const char* caller) {
  auto* chooser = dynamic_cast<CAdventureTypeChooseLayer*>(
      CUiTools::readNode(CCBI, {{"CAdventureTypeChooseLayer", CAdventureTypeChooseLayerLoader::loader()}}, parent));
  if (!chooser) {
    eng::log("%s  screen missing: %s", caller, CCBI);
    return nullptr;
  }
  chooser->updateTitle(sceneId);
  parent->addChild(chooser, Z, TAG);
  return chooser;
}

eng::Node* CAdventureTypeChooseLayer::openForLastPlace(eng::Node* parent, const char* caller) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  int sceneId = runTime->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID);
  if (sceneId < FIRST_PLACE || sceneId > LAST_PLACE) sceneId = FIRST_PLACE;
  runTime->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, sceneId);
  return openOver(parent, sceneId, caller);
}

void CAdventureTypeChooseLayer::updateTitle(int sceneId) {
  if (sceneId < FIRST_PLACE || sceneId > LAST_PLACE || !m_sPlaceName) return;
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(kTitleFrames[sceneId - FIRST_PLACE]))
    m_sPlaceName->setDisplayFrame(frame);
}

// ---- entering and leaving ----

void CAdventureTypeChooseLayer::onEnter() {
  eng::Layer::onEnter();
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The spinner's time-out gives the request up; it stays owed until its answer.
  m_popups.setOnTimeOut([] { CBattleAsks::shared().giveUp(); });
  CTools::scaleChild(this);
  CTools::releaseSkillEffect();
  switchParentMenus(false);
  updateGuideState();
}

void CAdventureTypeChooseLayer::onExit() {
  // Covered by the battle or the NPC list, or closed: the screen on top observes meanwhile (the
  // list knows the requests still owed; the battle opened with the answer of the last one).
  m_replies.take();
  // The screen below observes again until the one on top (if any) takes the connection.
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (client->getObserver() == this) client->setObserver(dynamic_cast<IObserver*>(getParent()));
  CUiScreen<CAdventureTypeChooseLayer>::onExit();
}

void CAdventureTypeChooseLayer::switchParentMenus(bool enable) {
  if (auto* below = dynamic_cast<IMenuSwitch*>(getParent())) below->setMenuEnable(enable);
}

// ---- the buttons ----

void CAdventureTypeChooseLayer::askBattle(pb::PBBattleType type) {
  if (m_popups.spinnerShown()) return;
  rt()->setDataInt(CRunTimeData::RT_BATTLE_TYPE, type);
  if (!CBattleAsks::ask(type, rt()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 0, "CAdventureTypeChooseLayer"))
    return;
  m_popups.showSpinner();
}

bool CAdventureTypeChooseLayer::waitingForBattle() const { return !CBattleAsks::shared().empty(); }

void CAdventureTypeChooseLayer::adventureCallback(eng::Ref*) { askBattle(pb::EXPLOR); }

void CAdventureTypeChooseLayer::fightCallback(eng::Ref*) {
  rt()->setDataInt(CRunTimeData::RT_BATTLE_TYPE, pb::CHALLENGE);
  // The chooser stays under the list and enters again when the list is left.
  CUiKit::pushFeature("CAdventureTypeChooseLayer::fightCallback", NPC_LIST_CCBI, CUiKit::loadersFor({"CChooseNpcLayer"}));
}

void CAdventureTypeChooseLayer::captureCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  if (player->level < CAPTURE_LEVEL) {
    m_popups.showDialog(CConfig::sharedConfig()->getString("activeCaptureNeed10Lv"));
    return;
  }
  askBattle(pb::CAPTURE);
}

void CAdventureTypeChooseLayer::closeCallback(eng::Ref*) {
  // What is still owed stays owed: a chooser opened again knows the late answer as the old one's.
  switchParentMenus(true);
  removeFromParentAndCleanup(true);
}

void CAdventureTypeChooseLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

// ---- the connection ----

void CAdventureTypeChooseLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Only the answer to a battle request still waited for goes on (known by its ticket).
  CBattleAsk asked{};
  if (!CBattleAsks::answer("CAdventureTypeChooseLayer::update", &asked)) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CAdventureTypeChooseLayer::cfUpdate), 0);
}

void CAdventureTypeChooseLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  CBattleAsks::shared().onConnectionEvent(code);
  if (CBattleAsks::shared().empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CAdventureTypeChooseLayer::cfNotify(float) {}

void CAdventureTypeChooseLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    m_popups.removeSpinner();
    // A refusal ends here, without a message; the held battle is the answer's own.
    if (reply.code != pb::OK || reply.payloadType != pb::BATTLE_RESPONSE ||
        !CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE))
      continue;
    CBattleLayer::open("CAdventureTypeChooseLayer::cfUpdate");
    return;
  }
}

// ---- the guide ----

CGuideSign* CAdventureTypeChooseLayer::getGuideSign() {
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign);
  }
  return m_pGuideSign;
}

void CAdventureTypeChooseLayer::pointAt(eng::MenuItem* onlyEnabled) {
  if (!onlyEnabled) return;
  CTools::enableMenuItemExcept(m_pMenu, onlyEnabled, false);
  if (CGuideSign* sign = getGuideSign()) sign->setPosition(onlyEnabled->getPosition());
}

void CAdventureTypeChooseLayer::updateGuideState() {
  const int id = rt()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  const int step = rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP);
  if (id == kGuideNpcChallenge && step == 5) {
    pointAt(m_pMiiFight);
  } else if (id == kGuideNpcChallenge && step == 8) {
    setVisible(false);
  } else if (id == kGuideCapture && step == 2) {
    pointAt(m_pMiiCapture);
  } else if (id <= 0 && m_pGuideSign) {
    CTools::enableMenuItemExcept(m_pMenu, nullptr, true);
    m_pGuideSign->park();
  }
}

// ---- the scene file ----

CAdventureTypeChooseLayer::Callbacks CAdventureTypeChooseLayer::callbacks() {
  return {ENG_SEL(CAdventureTypeChooseLayer::adventureCallback), ENG_SEL(CAdventureTypeChooseLayer::fightCallback),
          ENG_SEL(CAdventureTypeChooseLayer::captureCallback), ENG_SEL(CAdventureTypeChooseLayer::closeCallback)};
}

void CAdventureTypeChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sPlaceName", m_sPlaceName, __LINE__) || binder.bind("m_pMenu", m_pMenu, __LINE__) ||
      binder.bind("m_pMiiFight", m_pMiiFight, __LINE__) || binder.bind("m_pMiiCapture", m_pMiiCapture, __LINE__);
}
