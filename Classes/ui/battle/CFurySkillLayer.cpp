// The fury-skill gesture: the table of gestures, tracing with the hit radius, strokes and the
// finger-lift rule, the clock, the one outcome sent, the waiting display and the answer.
#include "CFurySkillLayer.h"

#include "CBattleFx.h"
#include "CConfig.h"
#include "CGuideSign.h"
#include "CPbModel.h"
#include "CPlayerPose.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"
#include "eng/Action.h"

namespace pb = com::brisvale::vesko::zav::protocol;

// One gesture: its picture under the fury-skill folder, its checkpoints in screen points, the
// strokes it needs and whether lifting the finger forgets the checkpoints hit.
struct CFurySkillLayer::Gesture {
  // One gesture can serve several skills, as the up-down one does for 738, 740 and 743, so
  // gestureOf searches this list in every row.
  std::vector<int> skillIds;
  const char* picture;
  std::vector<eng::Point> points;
  // Counted in full passes over all checkpoints; with 2, trackTouchPt wipes the hits after the
  // first pass and waits for a second.
  int strokes;
  // False for the X alone: its two lines need the finger lifted between them, which would
  // otherwise wipe the first line.
  bool liftClears;
};

namespace {
eng::Point windowCentre() {
  const eng::Size window = eng::Director::get()->winSize();
  return eng::Point(window.width / 2, window.height / 2);
}

// Climbs to the topmost ancestor. A node without a parent is its own root, and null gives null.
eng::Node* rootOf(eng::Node* node) {
  while (node && node->getParent()) node = node->getParent();
  return node;
}
}  // namespace

// The table is static, so the returned row outlives the layer and m_pGestureRow can keep a plain
// pointer to it. An id in no row gives null, which setSkillId answers by leaving the battle.
const CFurySkillLayer::Gesture* CFurySkillLayer::gestureOf(int skillId) {
  static const Gesture kGestures[] = {
      {{736}, "left2right.png", {{87, 87}, {142, 127}, {213, 164}, {296, 190}, {363, 214}}, 1, true},
      // The X: its first five checkpoints are one line, the last four the other.
      {{737},
       "skill_x.png",
       {{331, 245}, {272, 191}, {243, 161}, {214, 137}, {155, 83}, {157, 241}, {203, 196}, {286, 119}, {327, 77}},
       1,
       false},
      {{739, 741},
       "circle.png",
       {{308, 191}, {261, 234}, {207, 233}, {164, 193}, {162, 137}, {184, 100}, {224, 81}, {278, 88}, {309, 121}},
       1,
       true},
      {{742}, "leftright.png", {{97, 155}, {163, 157}, {234, 159}, {303, 157}, {376, 163}}, 2, true},
      {{738, 740, 743}, "updown.png", {{256, 238}, {240, 186}, {227, 134}, {222, 90}}, 2, true},
  };
  for (const Gesture& gesture : kGestures)
    for (int id : gesture.skillIds)
      if (id == skillId) return &gesture;
  return nullptr;
}

// The destructor may run while the waiting display still shows the portrait, so a borrowed one is
// put back here too.
CFurySkillLayer::~CFurySkillLayer() { detachCaster(); }

// ---- the scene file ----

void CFurySkillLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_pTimebarBg", m_pTimebarBg, __LINE__); }

void CFurySkillLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!m_pTimebarBg) {
    // Without the bar's place the layer cannot show the clock: its opener does without it.
    eng::log("CFurySkillLayer::onNodeLoaded  %s has no m_pTimebarBg", CCBI);
    markMalformed();
    return;
  }
  eng::FrameCache* frames = eng::FrameCache::get();
  // The sheet is loaded only while its frame is not cached, so opening the pop-up again skips the
  // file.
  if (!frames->hasFrame(TIMEBAR_FRAME)) frames->addSheet(eng::FileUtils::get()->fullPath(SHEET));
  if (eng::SpriteNode* picture = CBattleFx::picture(TIMEBAR_FRAME)) {
    m_pTimeBar = CBattleFx::fillingBar(picture, m_pTimebarBg->getPosition(), eng::Point(0, 0.5f));
    addChild(m_pTimeBar, Z_TIMEBAR);
  }
  // From here the connection's answers come to this layer, so update has to pass on those meant
  // for the battle.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CFurySkillLayer::onEnter() {
  setTouchPriority(eng::kLayerTouchPriority);
  // With every touch claimed in ccTouchBegan, swallowing keeps drags over the picture from
  // reaching the battle underneath.
  setSwallowsTouches(true);
  setTouchEnabled(true);
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CFurySkillLayer::onExit() {
  // The battle under the layer observes again.
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Handed back only while this layer still observes; an observer set by someone else in the
  // meantime stays.
  if (client->getObserver() == this) client->setObserver(dynamic_cast<IObserver*>(getParent()));
  eng::Layer::onExit();
}

// ---- set-up ----

void CFurySkillLayer::setRole(eng::Node* portrait, int faceDir) {
  // The former caster goes back to its place before the pointer and the player flag that
  // detachCaster needs are overwritten.
  detachCaster();
  m_pCaster = portrait;
  m_bCasterIsPlayer = faceDir == CConstants::FACE_MIRRORED;
}

void CFurySkillLayer::setSkillId(int skillId) {
  // Emptied before the lookup, so a skill without a gesture leaves no checkpoints of an earlier
  // one behind.
  m_vecCheckpoints.clear();
  m_vecHits.clear();
  m_pGestureRow = gestureOf(skillId);
  if (!m_pGestureRow) {
    eng::log("CFurySkillLayer::setSkillId  skill %d has no gesture, leaving the battle", skillId);
    m_eState = State::ENDED;
    leaveBattle();
    return;
  }
  m_vecCheckpoints = m_pGestureRow->points;
  // One flag per checkpoint, at the same index; trackTouchPt relies on the two vectors having
  // equal length.
  m_vecHits.assign(m_vecCheckpoints.size(), 0);
  if (m_pGesture) m_pGesture->removeFromParentAndCleanup(true);
  m_pGesture = eng::SpriteNode::createWithFile(std::string(CConfig::FOLDER_FURYSKILL) + m_pGestureRow->picture);
  if (m_pGesture) {
    m_pGesture->setPosition(windowCentre());
    addChild(m_pGesture);
  } else {
    eng::log("CFurySkillLayer::setSkillId  no picture %s%s", CConfig::FOLDER_FURYSKILL, m_pGestureRow->picture);
  }
  m_fTimeLeft = MAX_TIME_CASTSKILL;
  m_nSkillId = skillId;
  m_nStrokes = 0;
  schedule(ENG_SEL(CFurySkillLayer::cfCountdown), COUNTDOWN_TICK);
  showDemonstration();
}

void CFurySkillLayer::showDemonstration() {
  CGuideSign* sign = CGuideSign::create();
  if (!sign) return;
  addChild(sign, Z_SIGN);
  sign->stopAllActions();
  // Room for three rounds and a closing point: the four-point up-down gesture gives 3 * 4 + 1 =
  // 13. The last point brings the hand back to the first checkpoint.
  eng::PointArray* path = eng::PointArray::create(DEMO_ROUNDS * m_vecCheckpoints.size() + 1);
  for (int round = 0; round < DEMO_ROUNDS; ++round)
    for (const eng::Point& point : m_vecCheckpoints) path->add(point);
  path->add(m_vecCheckpoints.front());
  sign->runAction(eng::CardinalSplineBy::create(DEMO_TIME, path, 0));
}

// ---- tracing ----

bool CFurySkillLayer::hit(int index) const {
  return index >= 0 && index < static_cast<int>(m_vecHits.size()) && m_vecHits[static_cast<size_t>(index)];
}

void CFurySkillLayer::clearHits() { std::fill(m_vecHits.begin(), m_vecHits.end(), 0); }

// Claims the touch so that its moves follow; the touch-down point itself is not tested against the
// checkpoints.
bool CFurySkillLayer::ccTouchBegan(eng::Touch*) { return true; }

void CFurySkillLayer::ccTouchMoved(eng::Touch* touch) {
  trackTouchPt(touch->getLocation().x, touch->getLocation().y);
}

// Only the hits of the unfinished pass are lost. m_nStrokes stays, so a two-stroke gesture may be
// drawn with a lift between its passes.
void CFurySkillLayer::ccTouchEnded(eng::Touch*) {
  if (m_pGestureRow && m_pGestureRow->liftClears) clearHits();
}

void CFurySkillLayer::ccTouchCancelled(eng::Touch* touch) { ccTouchEnded(touch); }

// Marks at most one checkpoint for each move and ignores the order in which they are reached, so a
// line may be traced from either end.
void CFurySkillLayer::trackTouchPt(float x, float y) {
  if (m_eState != State::TRACING || !m_pGestureRow) return;
  for (size_t i = 0; i < m_vecCheckpoints.size(); ++i) {
    // Exactly 30 points away still counts. Where two circles overlap, the lower index wins: on the
    // X, (257, 176) is about 21 from both (272, 191) and (243, 161), and only the first is marked.
    if (CTools::distance(x, y, m_vecCheckpoints[i].x, m_vecCheckpoints[i].y) > HIT_RADIUS) continue;
    m_vecHits[i] = 1;
    break;
  }
  if (std::find(m_vecHits.begin(), m_vecHits.end(), 0) != m_vecHits.end()) return;
  ++m_nStrokes;
  // For a two-stroke gesture the first full pass makes m_nStrokes 1 and clears the flags, and 1 >=
  // 2 sends nothing; the second makes it 2 and sends the success.
  if (m_pGestureRow->strokes > 1) clearHits();
  if (m_nStrokes >= m_pGestureRow->strokes) sendResult(true);
}

// ---- the clock and the outcome ----

void CFurySkillLayer::cfCountdown(float elapsed) {
  if (m_eState != State::TRACING) {
    unschedule(ENG_SEL(CFurySkillLayer::cfCountdown));
    return;
  }
  // Subtracts the real time passed and not the tick, so slow frames don't lengthen the ten
  // seconds. With 7.5 s left the bar stands at 75.
  m_fTimeLeft -= elapsed;
  if (m_fTimeLeft > 0) {
    if (m_pTimeBar) m_pTimeBar->setPercentage(m_fTimeLeft / MAX_TIME_CASTSKILL * 100.0f);
    return;
  }
  if (m_pTimeBar) m_pTimeBar->setPercentage(0);
  // Running out of time is reported to the server as well, as a failed cast, and its answer is
  // awaited like that of a success.
  sendResult(false);
}

void CFurySkillLayer::sendResult(bool castOK) {
  // Exactly once: the last stroke or the clock, whichever comes first.
  if (m_eState != State::TRACING) return;
  // Set before anything is sent, so further moves and clock ticks find the layer no longer
  // tracing.
  m_eState = State::SENT;
  unschedule(ENG_SEL(CFurySkillLayer::cfCountdown));
  // Started before the request, since a request that fails at once calls failCast, which cancels
  // this timer again.
  showWaitingLayer();
  eng::log("CFurySkillLayer::sendResult  skill %d castOK %d", m_nSkillId, castOK ? 1 : 0);
  // The order of the two tests counts: castFurySkill is not called unless roomFor agrees, so no
  // cast goes out without room for its ticket.
  if (!CRequestTickets<CNoContext>::roomFor("CFurySkillLayer::sendResult") ||
      !m_cast.keep(CProtocolClient::sharedProtocolClient()->castFurySkill(castOK)))
    failCast("the cast could not be sent");
}

// ---- the waiting display ----

void CFurySkillLayer::showWaitingLayer() {
  // Only starts a count; an answer within two seconds cancels it through removeWaitingDisplay and
  // the player sees no waiting picture.
  m_fWaited = 0;
  schedule(ENG_SEL(CFurySkillLayer::cfDelayShowWaittingLayer), WAIT_TICK);
}

void CFurySkillLayer::cfDelayShowWaittingLayer(float elapsed) {
  m_fWaited += elapsed;
  if (m_fWaited <= WAIT_SHOWN_AFTER) return;
  unschedule(ENG_SEL(CFurySkillLayer::cfDelayShowWaittingLayer));
  if (m_eState != State::SENT || m_pWaiting) return;
  m_pWaiting = animationLayer(WAIT_ANIMATION);
  if (m_pCaster) {
    const eng::Point centre = windowCentre();
    // A player's figure is moved through its pose and any other caster as a plain node. The home
    // position is noted only when there is a body to read it from, and m_bCasterMoved tells
    // detachCaster that it is valid.
    if (auto* figure = m_bCasterIsPlayer ? dynamic_cast<CPlayerPose*>(m_pCaster.get()) : nullptr) {
      if (figure->body()) {
        m_ptCasterHome = figure->body()->getPosition();
        m_bCasterMoved = true;
      }
      figure->setPlayerPos(centre.x, centre.y);
    } else {
      m_pCaster->setPosition(centre);
    }
    // A caster without a parent is shown behind the animation, at z -1. One that already hangs in
    // the battle keeps its parent and is only moved.
    if (!m_pCaster->getParent()) m_pWaiting->addChild(m_pCaster, -1);
  }
  CTools::scaleChild(m_pWaiting);
  addChild(m_pWaiting, Z_SIGN);
  // The 45 s start when the display appears, so the cast is given up about 47 s after it was sent.
  scheduleOnce(ENG_SEL(CFurySkillLayer::cfRemoveWaitingLayer), WAIT_TIMEOUT);
}

// A missing animation is logged and still gives a layer with an empty picture, so the waiting and
// error timers run as usual.
eng::Layer* CFurySkillLayer::animationLayer(const char* animation) {
  eng::Layer* layer = eng::Layer::create();
  eng::SpriteNode* picture = eng::SpriteNode::create();
  picture->setPosition(windowCentre());
  if (eng::Action* action = CTools::battleAnimation(animation))
    picture->runAction(action);
  else
    eng::log("CFurySkillLayer  no animation %s", animation);
  layer->addChild(picture);
  return layer;
}

void CFurySkillLayer::detachCaster() {
  if (!m_pCaster) return;
  // A borrowed portrait goes back to the battle as it was: off the screen, where it stood.
  if (m_pWaiting && m_pCaster->getParent() == m_pWaiting.get()) m_pCaster->removeFromParentAndCleanup(false);
  // The position is restored for a player's figure only; a creature picture is simply let go.
  // Clearing m_pCaster makes a second call do nothing.
  auto* figure = m_bCasterIsPlayer ? dynamic_cast<CPlayerPose*>(m_pCaster.get()) : nullptr;
  if (figure && m_bCasterMoved) figure->setPlayerPos(m_ptCasterHome.x, m_ptCasterHome.y);
  m_bCasterMoved = false;
  m_pCaster = nullptr;
}

// Stops both timers even when no display has appeared yet. The caster is taken out without cleanup
// before the display is destroyed with it; m_pCaster stays set, so detachCaster can still put it
// back.
void CFurySkillLayer::removeWaitingDisplay() {
  unschedule(ENG_SEL(CFurySkillLayer::cfDelayShowWaittingLayer));
  unschedule(ENG_SEL(CFurySkillLayer::cfRemoveWaitingLayer));
  if (!m_pWaiting) return;
  if (m_pCaster && m_pCaster->getParent() == m_pWaiting.get()) m_pCaster->removeFromParentAndCleanup(false);
  m_pWaiting->removeFromParentAndCleanup(true);
  m_pWaiting = nullptr;
}

void CFurySkillLayer::cfRemoveWaitingLayer(float) {
  removeWaitingDisplay();
  m_cast.giveUp();  // its late answer reaches no screen
  failCast("no answer came");
}

// ---- the answer ----

void CFurySkillLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // What is not the cast's answer (its ticket: a battle answer or the plain refusal) is the battle's
  // below (the answer to its quick battle): it hears it whoever observes the connection.
  const CRequestLedger* ledger = CProtocolClient::existingLedger();
  // Without a ledger the answer counts as not the cast's and the battle hears it.
  if (!ledger || !m_cast.holds(ledger->answering().ticket))
    if (auto* battle = dynamic_cast<IObserver*>(getParent())) battle->update(code, payloadType);
  // Every answer is queued, the battle's too; cfUpdate sorts them by ticket in a later scheduler
  // call, outside the connection's callback.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CFurySkillLayer::cfUpdate), 0);
}

void CFurySkillLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    if (m_eState != State::SENT || !m_cast.take(reply.ticket)) {
      eng::log("CFurySkillLayer::cfUpdate  reply %d (code %d) answers no cast", reply.payloadType, reply.code);
      continue;
    }
    removeWaitingDisplay();
    // The plain refusal ends the cast's wait as a refused cast does.
    if (reply.code != pb::OK || reply.payloadType != pb::BATTLE_RESPONSE) {
      failCast("the cast was refused");
    } else {
      finishCast();
    }
    // Whatever else was taken from the inbox is dropped: the layer has ended, and after finishCast
    // it has also left its parent.
    return;
  }
}

void CFurySkillLayer::finishCast() {
  // The state changes and the portrait returns before startPlay, so the replay restarts with its
  // figure in place.
  m_eState = State::ENDED;
  CTools::preLoadSkillEffect();
  detachCaster();
  // Kept to the end of the frame: the battle's restart may run while this is still on the stack.
  retain();
  autorelease();
  if (auto* battle = dynamic_cast<CBattleLayer*>(getParent())) battle->startPlay();
  removeFromParentAndCleanup(true);
}

void CFurySkillLayer::failCast(const char* why) {
  // Several failures can meet, such as a time-out and a lost connection; the first shows the error
  // picture and the rest stop here.
  if (m_eState == State::ENDED) return;
  eng::log("CFurySkillLayer::failCast  %s, leaving the battle", why);
  m_eState = State::ENDED;
  unschedule(ENG_SEL(CFurySkillLayer::cfCountdown));
  // Also cancels the 45 s time-out, which could otherwise fire while the error picture is up.
  removeWaitingDisplay();
  m_pError = animationLayer(ERROR_ANIMATION);
  CTools::scaleChild(m_pError);
  addChild(m_pError, Z_SIGN);
  scheduleOnce(ENG_SEL(CFurySkillLayer::cfFurySkillErrorBack2Scene), ERROR_TIME);
}

void CFurySkillLayer::cfFurySkillErrorBack2Scene(float) { leaveBattle(); }

// Pops only while this layer belongs to the running scene. A repeated call after the pop finds
// another scene running and leaves it alone.
void CFurySkillLayer::leaveBattle() {
  eng::Director* director = eng::Director::get();
  if (director->runningScene() && director->runningScene() == rootOf(this)) director->popScene();
}

// ---- the connection ----

void CFurySkillLayer::notify(int code) {
  // A cast sent on a connection that ended is never answered.
  const bool sent = !m_cast.empty();
  m_cast.onConnectionEvent(code);
  // A ticket held before the event and gone after it means that this connection change lost the
  // cast. The flag carries that to cfNotify.
  if (m_eState == State::SENT && sent && m_cast.empty()) m_bCastLost = true;
  scheduleOnce(ENG_SEL(CFurySkillLayer::cfNotify), 0);
}

void CFurySkillLayer::cfNotify(float) {
  // Without a connection the battle is left at once, with no error picture; if it is up again but
  // the cast was lost, failCast shows the picture first.
  if (!CPbModel::sharedPbModel()->isConnect()) {
    eng::log("CFurySkillLayer::cfNotify  the connection is gone, leaving the battle");
    m_eState = State::ENDED;
    leaveBattle();
  } else if (m_bCastLost) {
    failCast("the cast went out on a connection that ended");
  }
}
