/*
 * Runs a timed drag round six checkpoints and then hands over to the result panel. Touch moves
 * place the knob, held inside the joystick's circle, and the knob's position, not the finger's, is
 * tested against the checkpoints. A scheduled tick meanwhile runs the clock down. Completing the
 * ring and running out of time both end in enterCaptureResult, where m_bDone lets only the first
 * through. A time-out settles the held capture response before that, because the result panel
 * reads the same response when it loads.
 */
#include "CCaptureEffectLayer.h"

#include <cmath>

#include "CBattleLayer.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CGuideSign.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kGuideCapture = 6;
// CCaptureLayer stores this same value as kGuideAnswered when the capture is answered, so the two
// must change together.
const int kGuideRingStep = 5;
const int kGuideAfterRing = 6;
const float kGuideRingSeconds = 9.0f;
const int kGuideRingRounds = 3;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
float scale() { return eng::Director::get()->relativeScaleFactor(); }

// Null when no answer is held. The object stays in the model, so a change made through this
// pointer is what the result panel reads later.
pb::PBCaptureResponse* heldCapture() {
  return static_cast<pb::PBCaptureResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CAPTURE_RESPONSE));
}
}  // namespace

const std::array<eng::Point, CCaptureEffectLayer::CHECKPOINTS>& CCaptureEffectLayer::ring() {
  // The order follows the ring because the guide's sign travels the points in this order;
  // trackTouchPt accepts them in any order.
  static const std::array<eng::Point, CHECKPOINTS> s_ring = {
      {{316, 139}, {385, 176}, {447, 139}, {449, 65}, {385, 26}, {318, 65}}};
  return s_ring;
}

// ---- loading and entering ----

void CCaptureEffectLayer::createProgressTimer(const char* frame, float x, float y) {
  eng::SpriteNode* picture = eng::SpriteNode::createWithFrameName(frame);
  // Without the picture m_pTimeBar stays null; cfCountdown checks for that, so the clock still
  // runs without a bar.
  if (!picture) return;
  m_pTimeBar = eng::ProgressBar::create(picture);
  m_pTimeBar->setType(eng::ProgressType::Bar);
  m_pTimeBar->setMidpoint(eng::Point(0, 0));
  m_pTimeBar->setBarChangeRate(eng::Point(1, 0));
  // The anchor is the middle of the left edge, so x and y name the bar's left end.
  m_pTimeBar->setAnchorPoint(eng::Point(0, 0.5f));
  m_pTimeBar->setPosition(eng::Point(x, y));
  m_pTimeBar->setPercentage(100);
  addChild(m_pTimeBar, Z_TIMEBAR);
}

void CCaptureEffectLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_pTimebarBg) createProgressTimer("fury_timebar.png", m_pTimebarBg->getPositionX(), m_pTimebarBg->getPositionY());
  if (m_pJoystickBg) {
    m_ptCentre = m_pJoystickBg->getPosition();
    m_fRadius = m_pJoystickBg->getContentSize().width / 2;
  }
  if (m_pJoystickRoker) m_ptKnobHome = m_pJoystickRoker->getPosition();
  m_arrTouched.fill(false);
  // The clock starts at loading, not at the first touch. At 0.05 s a tick the 5 s last about 100
  // ticks, each taking about one percent off the bar.
  schedule(ENG_SEL(CCaptureEffectLayer::cfCountdown), TICK);
}

void CCaptureEffectLayer::showCreature() {
  // The creature of the battle this ring lies on, as that battle took it.
  const pb::PBBattleResponse* battle = CBattleLayer::ownBattleOf(this);
  if (!battle || !m_pPetBottom) return;
  const _PetDataCfg* row = CSpriteLook::petRow(battle->capturetarget(), "CCaptureEffectLayer::onEnter");
  const std::string picture = row ? CSpriteLook::bodyPicture(row) : "";
  eng::SpriteNode* creature = picture.empty() ? nullptr : eng::SpriteNode::createWithFile(picture);
  if (!creature) return;
  // The point a tenth of the way up the picture is what lands on the pet base's position.
  creature->setAnchorPoint(eng::Point(0.5f, 0.1f));
  creature->setPosition(m_pPetBottom->getPosition());
  addChild(creature);
}

void CCaptureEffectLayer::onEnter() {
  eng::Layer::onEnter();
  if (!m_bCreatureShown) {
    // Set before the attempt, so a later entry neither adds a second creature nor retries a failed
    // lookup.
    m_bCreatureShown = true;
    showCreature();
  }
  setTouchPriority(0);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture &&
      rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == kGuideRingStep)
    if (CGuideSign* sign = CGuideSign::create()) {
      // Ends whatever the sign was already running, so that the path below is its only action.
      sign->stopAllActions();
      // The ring three times over and back to its first checkpoint, as offsets from there.
      eng::PointArray* points = eng::PointArray::create(CHECKPOINTS * kGuideRingRounds + 1);
      // The action moves by offsets, so the first checkpoint is subtracted: (385, 176) becomes
      // (69, 37). Three rounds of six points and the closing one make the 19 reserved above.
      for (int round = 0; round < kGuideRingRounds; ++round)
        for (const eng::Point& at : ring()) points->add(eng::Point(at.x - ring()[0].x, at.y - ring()[0].y));
      // Closes the last round; without it the sign would stop at the sixth checkpoint.
      points->add(eng::Point(0, 0));
      sign->setPosition(ring()[0]);
      sign->runAction(eng::CardinalSplineBy::create(kGuideRingSeconds, points, 0));
      addChild(sign, Z_POPUP);
    }
  CTools::scaleChild(this);
}

void CCaptureEffectLayer::onExit() {
  setTouchEnabled(false);
  CUiScreen<CCaptureEffectLayer>::onExit();
}

// ---- the drag ----

bool CCaptureEffectLayer::ccTouchBegan(eng::Touch*) { return true; }

// The knob is moved first and then read back, so a finger outside the circle still makes progress
// through the direction it points in.
void CCaptureEffectLayer::ccTouchMoved(eng::Touch* touch) {
  moveJoystickRoker(touch->getLocation().x, touch->getLocation().y);
  const eng::Point at = knob();
  trackTouchPt(at.x, at.y);
}

void CCaptureEffectLayer::ccTouchEnded(eng::Touch*) {
  // Lifting the finger loses the drag's progress.
  m_arrTouched.fill(false);
  m_iCompletions = 0;
  if (m_pJoystickRoker) m_pJoystickRoker->setPosition(m_ptKnobHome);
}

void CCaptureEffectLayer::ccTouchCancelled(eng::Touch* touch) { ccTouchEnded(touch); }

eng::Point CCaptureEffectLayer::knob() const { return m_pJoystickRoker ? m_pJoystickRoker->getPosition() : m_ptKnobHome; }

void CCaptureEffectLayer::moveJoystickRoker(float x, float y) {
  if (!m_pJoystickRoker) return;
  if (CTools::distance(m_ptCentre.x, m_ptCentre.y, x, y) <= m_fRadius) {
    m_pJoystickRoker->setPosition(eng::Point(x, y));
    return;
  }
  // Outside the circle only the direction counts: with centre (100, 100) and radius 50, a finger
  // at (200, 100) puts the knob at (150, 100).
  const float angle = CTools::getRadian(m_ptCentre.x, m_ptCentre.y, x, y);
  m_pJoystickRoker->setPosition(
      eng::Point(m_ptCentre.x + m_fRadius * std::cos(angle), m_ptCentre.y + m_fRadius * std::sin(angle)));
}

int CCaptureEffectLayer::reachedCount() const {
  int count = 0;
  for (bool touched : m_arrTouched) count += touched ? 1 : 0;
  return count;
}

void CCaptureEffectLayer::trackTouchPt(float x, float y) {
  if (m_iCompletions > 0 || m_bDone) return;
  // One move marks at most one checkpoint, the first in array order within reach, even if it is
  // already marked. At scale 1 the reaches overlap: (448, 100) lies 39 from the third point and 35
  // from the fourth, and marks the third.
  for (size_t i = 0; i < ring().size(); ++i)
    if (CTools::distance(ring()[i].x, ring()[i].y, x, y) <= REACH * scale()) {
      m_arrTouched[i] = true;
      break;
    }
  if (reachedCount() < CHECKPOINTS) return;
  ++m_iCompletions;
  // Stops the clock before the result is opened, so that a time-out cannot follow a completed
  // ring.
  unschedule(ENG_SEL(CCaptureEffectLayer::cfCountdown));
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture)
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, kGuideAfterRing);
  CTools::umengEvent(CConstants::COUNT_PET_CAPTURE);
  enterCaptureResult();
}

// ---- the time ----

void CCaptureEffectLayer::cfCountdown(float dt) {
  if (m_bDone) return;
  m_fTimeLeft -= dt;
  if (m_fTimeLeft > 0) {
    // The time left as a share of the full time: 2.5 s of 5 s shows 50.
    if (m_pTimeBar) m_pTimeBar->setPercentage(m_fTimeLeft / MAX_TIME_CASTSKILL * 100);
    return;
  }
  unschedule(ENG_SEL(CCaptureEffectLayer::cfCountdown));
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_BATTLE_RESPONSE);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture) {
    // The guide's capture stands as the server answered it.
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, kGuideAfterRing);
    CTools::umengEvent(CConstants::COUNT_PET_CAPTURE);
  } else {
    releaseOnTimeOut();
  }
  enterCaptureResult();
}

void CCaptureEffectLayer::releaseOnTimeOut() {
  pb::PBCaptureResponse* capture = heldCapture();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // With no granted creature there is nothing to release, and the response already reads as a
  // loss.
  if (!capture || !capture->capturesucess() || !player) return;
  // The creature the answer granted, at the place it took when the answer came; not released when
  // that place is unknown or may have moved since (another creature request, a list changed).
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  const int outstanding = client->creatureRequestsOutstanding();
  // The granted creature is not in the client's list yet, since CCaptureResultLayer adds it. With
  // 7 creatures held at the answer, index and noted length are both 7, and the list must still
  // hold 7 now.
  if (m_iCaughtIndex >= 0 && outstanding == 0 && player->sprites.size() == m_uListLength) {
    client->spriteManage(m_iCaughtIndex, pb::ABANDON, 0, 0);
  } else if (outstanding > 0) {
    eng::log("CCaptureEffectLayer::cfCountdown  the captured creature is not released: %d other creature "
             "request(s) are not answered, so its place in the list is not known",
             outstanding);
  } else {
    eng::log("CCaptureEffectLayer::cfCountdown  the captured creature (species %d) is not released: its place in "
             "the list was not known when the capture was answered, or the list changed since",
             capture->capturedsprite().creatureid());
  }
  // Cleared even when no release was sent, so the result panel shows a loss and does not add the
  // creature to the player's list.
  capture->set_capturesucess(false);
}

void CCaptureEffectLayer::enterCaptureResult() {
  if (m_bDone) return;
  // Set before the panel is added, so a second call during or after the hand-over returns at once.
  m_bDone = true;
  // The result goes onto the parent, not onto this layer, which is about to be removed. Removal
  // comes last because it may destroy this object.
  eng::Node* battle = getParent();
  if (battle)
    CUiKit::addPanel("CCaptureEffectLayer::enterCaptureResult", battle, RESULT_CCBI,
                     CUiKit::loadersFor({"CCaptureResultLayer"}), Z_POPUP);
  removeFromParentAndCleanup(true);
}

// ---- the scene file ----

void CCaptureEffectLayer::bindMembers(eng::MemberBinder& binder) {
  // The chain stops at the first bind that accepts the name; its overall result is not used.
  binder.bind("m_pPetBottom", m_pPetBottom, __LINE__) || binder.bind("m_pJoystickBg", m_pJoystickBg, __LINE__) ||
      binder.bind("m_pJoystickRoker", m_pJoystickRoker, __LINE__) ||
      binder.bind("m_pTimebarBg", m_pTimebarBg, __LINE__);
}
