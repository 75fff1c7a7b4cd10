// The battle screen: its scene file, the replay's start, the step loop, the ticker and the
// pop-ups that take the battle over.
#include "CBattleLayer.h"

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"
#include "eng/ProgressBar.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const char* const kBattleSheet = "ccbi/battle.png";
const int kGuideNpcChallenge = 2;
const int kGuideCapture = 6;

// The scene members of the four roles; the first rival role uses the members numbered 2.
struct RoleNames {
  const char* name;
  const char* level;
  const char* hp;
  const char* mp;
  const char* hpBg;
  const char* mpBg;
  const char* pos;
};
// The row number is the role number: 0 and 1 are the own side, 2 and 3 the rivals. bindMembers
// pairs row i with m_roles[i], so hiding role 3 hides the members that end in 1.
const RoleNames kRoleNames[CBattleLayer::ROLE_COUNT] = {
    {"m_pLbMyName1", "m_pLbMyLevel1", "m_pLbMyHpVal1", "m_pLbMyMpVal1", "m_pMyHpBg1", "m_pMyMpBg1", "m_pMyPos1"},
    {"m_pLbMyName2", "m_pLbMyLevel2", "m_pLbMyHpVal2", "m_pLbMyMpVal2", "m_pMyHpBg2", "m_pMyMpBg2", "m_pMyPos2"},
    {"m_pLbRivalName2", "m_pLbRivalLevel2", "m_pLbRivalHpVal2", "m_pLbRivalMpVal2", "m_pRivalHpBg2", "m_pRivalMpBg2",
     "m_pRivalPos2"},
    {"m_pLbRivalName1", "m_pLbRivalLevel1", "m_pLbRivalHpVal1", "m_pLbRivalMpVal1", "m_pRivalHpBg1", "m_pRivalMpBg1",
     "m_pRivalPos1"}};

// Points into the model's slot and may be null. cleanup erases the slot and a later battle can
// fill it, so the replay works on the copy that takeHeldBattle makes and does not keep this
// pointer.
const pb::PBBattleResponse* heldBattle() {
  return static_cast<const pb::PBBattleResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
}
}  // namespace

eng::Scene* CBattleLayer::createScene() {
  if (!heldBattle()) {
    eng::log("CBattleLayer::createScene  no battle held");
    return nullptr;
  }
  eng::Scene* scene = eng::Scene::create();
  eng::TimelineManager* timelines = nullptr;
  auto* layer = dynamic_cast<CBattleLayer*>(CUiTools::readNode(
      CCBI, {{"CBattleLayer", CBattleLayerLoader::loader()}, {"CPlayerPose", CPlayerPoseLoader::loader()}}, scene,
      &timelines));
  // setUpScreen has already run while the file was read, so m_bNoBattle tells here whether it
  // found a battle to copy. A layer that fails one of the three tests is not put on the scene.
  if (!layer || !layer->isWellFormed() || layer->m_bNoBattle) {
    eng::log("CBattleLayer::createScene  screen missing: %s", CCBI);
    return nullptr;
  }
  layer->m_pAnimationManager = timelines;
  scene->addChild(layer);
  return scene;
}

CBattleLayer* CBattleLayer::open(const char* caller) {
  eng::TextureCache::get()->addImageAsync(kBattleSheet, eng::TextureHandler());
  CTools::preLoadSkillEffect();
  eng::Scene* scene = createScene();
  if (!scene) {
    eng::log("%s  screen missing: %s", caller, CCBI);
    return nullptr;
  }
  eng::Director::get()->pushScene(scene);
  return dynamic_cast<CBattleLayer*>(scene->getChildren().front());
}

const CBattleLayer::Battle* CBattleLayer::ownBattleOf(eng::Node* popup) {
  const CBattleLayer* battle = CUiKit::ancestorOf<CBattleLayer>(popup);
  return battle ? &battle->m_battle : nullptr;
}

// ---- the scene file ----

CBattleLayer::Callbacks CBattleLayer::callbacks() { return {ENG_SEL(CBattleLayer::quickBattleCallback)}; }

void CBattleLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pBg", m_pBg, __LINE__) ||
      binder.bind("m_pLbBmfPresentQuickBattleCount", m_pLbBmfPresentQuickBattleCount, __LINE__) ||
      binder.bind("m_pTtfQuickPropCount", m_pTtfQuickPropCount, __LINE__) ||
      binder.bind("m_pLbTtfBattleDialog", m_pLbTtfBattleDialog, __LINE__) ||
      binder.bind("m_pMyBar", m_pMyBar, __LINE__) || binder.bind("m_pRivalBar", m_pRivalBar, __LINE__) ||
      binder.bind("m_pMyIcon", m_pMyIcon, __LINE__) || binder.bind("m_pRivalIcon", m_pRivalIcon, __LINE__) ||
      binder.bind("m_pVs", m_pVs, __LINE__) || binder.bind("m_pMenu", m_pMenu, __LINE__);
  // The search ends at the first hit: the || chain stops there, and matched() keeps the role loop
  // from going on.
  for (int i = 0; i < ROLE_COUNT && !binder.matched(); ++i) {
    RoleMembers& role = m_roles[i];
    const RoleNames& names = kRoleNames[i];
    binder.bind(names.name, role.name, __LINE__) || binder.bind(names.level, role.level, __LINE__) ||
        binder.bind(names.hp, role.hp, __LINE__) || binder.bind(names.mp, role.mp, __LINE__) ||
        binder.bind(names.hpBg, role.hpBg, __LINE__) || binder.bind(names.mpBg, role.mpBg, __LINE__) ||
        binder.bind(names.pos, role.pos, __LINE__);
  }
}

void CBattleLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (isWellFormed()) setUpScreen();
}

void CBattleLayer::cleanup() {
  CUiScreen<CBattleLayer>::cleanup();
  if (CPbModel* model = CPbModel::existing()) model->erase(CPbModel::MODEL_BATTLE_RESPONSE);
}

// ---- the connection: the battle hears only the answer to its quick battle ----

void CBattleLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Other payloads, and this one while no quick battle is waiting, are ignored. The reply is
  // stored and worked on by the scheduled call, not inside this callback.
  if (payloadType != pb::BAD_REQUEST_RESPONSE || m_quickAsks.empty()) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CBattleLayer::cfQuickBattleAnswer), 0);
}

void CBattleLayer::notify(int code) {
  // A quick battle asked on a connection that ended is never answered: nothing was paid.
  const bool asked = !m_quickAsks.empty();
  m_quickAsks.onConnectionEvent(code);
  // asked was read before the tickets heard of the event, so only the change from waiting to not
  // waiting gives the button back, and only if no dialog, pop-up or last step keeps it off.
  if (asked && m_quickAsks.empty()) {
    if (m_pMenu && !m_pDialog && !popupOpen(true) && !lastStepBegun()) m_pMenu->setEnabled(true);
  }
  scheduleOnce(ENG_SEL(CBattleLayer::cfNotify), 0);
}

void CBattleLayer::cfNotify(float) {}

void CBattleLayer::onEnter() {
  eng::Layer::onEnter();
  if (!getChildByTag(CAPTURE_TAG)) CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
  const int guide = CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  // beginReplay enabled the menu during set-up, before the scene was pushed, so this later step
  // wins when the battle is entered with one of these guide ids.
  if (m_pMenu && (guide == kGuideNpcChallenge || guide == kGuideCapture)) m_pMenu->setEnabled(false);
  updateQuickBattleProp();
}

// ---- the replay ----

bool CBattleLayer::takeHeldBattle() {
  const pb::PBBattleResponse* held = heldBattle();
  if (!held) return false;
  m_battle.CopyFrom(*held);
  return true;
}

// Unlike the set-up, this exchanges only m_battle. m_vecCreature, the roles and their HP and MP
// stay as the replay left them, so the new steps go on from those values, and their creature
// indices are looked up in the list made at set-up.
void CBattleLayer::startPlay() {
  if (!takeHeldBattle()) {
    eng::log("CBattleLayer::startPlay  no battle held, leaving the battle");
    if (isRunning()) eng::Director::get()->popScene();
    return;
  }
  beginReplay();
}

void CBattleLayer::beginReplay() {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CMusicManage::playMusic(CMusicManage::BGM_BATTLE);
  if (m_pMenu) m_pMenu->setEnabled(true);
  m_nFuryActionId = -1;
  m_bFuryShown = false;
  m_nCurStep = 0;
  // Looks ahead for the suspended action the fury pop-up is opened for. The break leaves only the
  // inner loop: within a step the first suspended action counts, across steps the last, so with
  // steps 3 and 7 suspended the one of step 7 is kept.
  for (const pb::PBBattleStep& step : m_battle.battleppocedure().battlesteps())
    for (const pb::PBActionInfo& action : step.actioninfolist())
      if (action.has_state() && action.state() == pb::SUSPENDED) {
        m_nFuryActionId = action.actionid();
        m_nFuryCreature = step.creatureindex();
        break;
      }
  scheduleOnce(ENG_SEL(CBattleLayer::cfPlayBattleProc), START_DELAY);
  schedule(ENG_SEL(CBattleLayer::cfPlayBattleMsg), TICKER_INTERVAL);
}

void CBattleLayer::nextStep() { scheduleOnce(ENG_SEL(CBattleLayer::cfPlayBattleProc), NEXT_STEP_DELAY); }

// The wait has two parts, since cfCallPlayBattleProc adds START_DELAY: a PASS_DELAY of 0.1 s gives
// 0.1 + 0.5 = 0.6 s until the next step.
void CBattleLayer::passStep(float delay) { scheduleOnce(ENG_SEL(CBattleLayer::cfCallPlayBattleProc), delay); }

void CBattleLayer::cfCallPlayBattleProc(float) { scheduleOnce(ENG_SEL(CBattleLayer::cfPlayBattleProc), START_DELAY); }

// m_nCurStep is raised as a step is fetched, so it counts the steps begun. With 5 steps this turns
// true when step 4 is fetched, before it is shown; without steps it is true from the start.
bool CBattleLayer::lastStepBegun() const {
  return m_nCurStep >= std::min(m_battle.battleppocedure().battlesteps().size(), MAX_STEPS);
}

bool CBattleLayer::popupOpen(bool withFury) const {
  return getChildByTag(RESULT_TAG) || getChildByTag(CAPTURE_TAG) || (withFury && getChildByTag(FURY_TAG));
}

// One turn takes one step and does not repeat by itself: it must lead to another scheduled call or
// to a pop-up. With a pop-up open it returns without arming anything, and the replay rests until
// something else schedules it again.
void CBattleLayer::cfPlayBattleProc(float) {
  if (popupOpen(true)) return;
  const auto& steps = m_battle.battleppocedure().battlesteps();
  const int count = std::min(steps.size(), MAX_STEPS);
  if (m_nCurStep >= count) {
    if (steps.size() > MAX_STEPS) logOnce("CBattleLayer::cfPlayBattleProc  steps beyond the bound left out");
    unschedule(ENG_SEL(CBattleLayer::cfPlayBattleMsg));
    // Without a suspended action the battle ends in the result. popupFurySkillLayer sets the id
    // back to -1 when it fails, so the next turn opens the result instead. Once the fury pop-up
    // has been shown, neither branch runs.
    if (m_nFuryActionId < 0)
      popupResultLayer();
    else if (!m_bFuryShown)
      popupFurySkillLayer(m_nFuryActionId);  // a suspended action the steps never reached
    return;
  }
  const pb::PBBattleStep& step = steps.Get(m_nCurStep++);
  // From the last step on a quick battle would skip nothing: the button is no longer offered.
  if (lastStepBegun() && m_pMenu) m_pMenu->setEnabled(false);
  const int index = step.creatureindex();
  // A step without an acting creature, such as the opening one whose raised limits
  // applyInitialStep has already worked in, is only passed over.
  if (index < 0) {
    passStep(PASS_DELAY);
    return;
  }
  if (!validCreature(index)) {
    eng::log("CBattleLayer::cfPlayBattleProc  step %d names creature %d of %zu, passed over", m_nCurStep - 1, index,
             m_vecCreature.size());
    passStep(PASS_DELAY);
    return;
  }
  m_strAtkerName = getCreatureName(m_vecCreature[index]);
  const int role = getRoleIndex(index, m_vecCreature[index]);
  if (role < 0) {
    passStep(PASS_DELAY);
    return;
  }
  // No passStep here: going on is left to what playActions starts, for instance an effect that
  // calls nextStep when it ends.
  playActions(step, role);
  updateRole(role, index);
}

void CBattleLayer::cfPlayBattleMsg(float) {
  if (m_vecMsg.empty()) return;
  if (m_pLbTtfBattleDialog) m_pLbTtfBattleDialog->setString(m_vecMsg.front());
  m_vecMsg.erase(m_vecMsg.begin());
}

// ---- pop-ups ----

void CBattleLayer::popupResultLayer() {
  if (getChildByTag(RESULT_TAG) || getChildByTag(CAPTURE_TAG)) return;
  // Has to come before the menu is switched off below, since it may switch it on again.
  cfRemoveDialog(nullptr);
  // Goes through a copy, so that a child leaving the list during its cleanup cannot upset the
  // loop. The panel is added only afterwards and is therefore not touched.
  for (eng::Node* child : std::vector<eng::Node*>(getChildren())) {
    child->cleanup();
    if (child->getZOrder() == Z_EFFECT) child->setVisible(false);
  }
  if (!CUiKit::addPanel("CBattleLayer::popupResultLayer", this, RESULT_CCBI, CUiKit::loadersFor({"CBattleResultLayer"}),
                        Z_POPUP, RESULT_TAG)) {
    // Until the result screen is built the battle leaves as the result's OK would.
    scheduleOnce(ENG_SEL(CBattleLayer::cfLeaveBattle), LEAVE_DELAY);
    return;
  }
  if (m_pMenu) m_pMenu->setEnabled(false);
}

void CBattleLayer::cfLeaveBattle(float) {
  if (isRunning()) eng::Director::get()->popScene();
}

void CBattleLayer::popupFurySkillLayer(int actionId) {
  if (getChildByTag(RESULT_TAG) || getChildByTag(CAPTURE_TAG)) return;
  cfRemoveDialog(nullptr);
  // cfPlayBattleProc reads this flag so as not to open the pop-up twice in one replay; beginReplay
  // clears it.
  m_bFuryShown = true;
  eng::Node* layer = CUiKit::addPanel("CBattleLayer::popupFurySkillLayer", this, FURY_CCBI,
                                      CUiKit::loadersFor({"CFurySkillLayer", "CPlayerPose"}), Z_POPUP, FURY_TAG);
  auto* fury = dynamic_cast<IBattleFuryPopup*>(layer);
  // Covers both a panel that was not built and one of another class. The latter must be removed,
  // because its FURY_TAG would keep the step loop stopped.
  if (!fury) {
    // Without the fury-skill screen the battle goes on to its end instead of waiting for a cast.
    if (layer) layer->removeFromParentAndCleanup(true);
    m_nFuryActionId = -1;
    passStep(PASS_DELAY);
    return;
  }
  if (validCreature(m_nFuryCreature)) {
    const Creature& caster = m_vecCreature[m_nFuryCreature];
    // A player gets the own figure's head; another caster gets the picture of its pet row, if
    // there is one and checkResName accepts the file name. Otherwise the pop-up gets no portrait,
    // but still its skill.
    if (caster.creaturetype() == pb::PLAYER) {
      fury->setRole(m_pSelfHead, CConstants::FACE_MIRRORED);
    } else if (const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(caster.creatureid()));
               row && CTools::checkResName(row->bodyImage, true, "CBattleLayer::popupFurySkillLayer")) {
      fury->setRole(eng::SpriteNode::createWithFile(std::string(CConfig::FOLDER_PET) + row->bodyImage +
                                                    CConstants::EXT_PNG),
                    CConstants::FACE_NORMAL);
    }
  }
  fury->setSkillId(actionId);
  if (m_pMenu) m_pMenu->setEnabled(false);
}

void CBattleLayer::cfRemoveDialog(eng::Ref*) {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  // The button stays off while a quick battle waits for its answer.
  if (m_pMenu) m_pMenu->setEnabled(m_quickAsks.empty() && !lastStepBegun());
}

void CBattleLayer::logOnce(const std::string& text) {
  // insert reports true only for a text new to this layer's set, so texts with different numbers
  // are logged separately. The text is passed through %s so that a percent sign in it is not read
  // as a format.
  if (m_setReported.insert(text).second) eng::log("%s", text.c_str());
}
