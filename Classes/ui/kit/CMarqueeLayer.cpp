/*
 * Takes queued broadcast messages one at a time and slides each across a strip on the running
 * scene. show() only schedules the work; createLayer then builds the strip, runs the first message
 * and starts the repeating timer that runs the others. The queue sits in a CPbModel slot rather
 * than in the strip, so messages can wait there while no strip exists. The scene tag keeps a scene
 * to one strip and is tested both when asking and when building.
 */
#include "CMarqueeLayer.h"

#include <cmath>

#include "CConfig.h"
#include "CPbModel.h"

namespace {
const eng::Size kStripSize(340, 27);
const eng::Size kLayerSize(377, 27);
const eng::Point kLayerPos(50, 250);
// The line starts at x 340, which is the strip's width and so its right edge.
const eng::Point kLineStart(340, 13);

// The trumpet queue, created empty when the slot holds none; second: whether it was there.
std::pair<ChatMessageList*, bool> trumpetQueue() {
  CPbModel* model = CPbModel::sharedPbModel();
  auto* queue = static_cast<ChatMessageList*>(model->getData(CPbModel::MODEL_TRUMPET_QUEUE));
  if (queue) return {queue, true};
  queue = new ChatMessageList();
  // Storing the new list in the slot lets the next call find it instead of making another.
  model->setData(CPbModel::MODEL_TRUMPET_QUEUE, queue);
  return {queue, false};
}
}  // namespace

void CMarqueeLayer::show() {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene || scene->getChildByTag(TAG)) return;
  // No marquee exists yet, so the scene is the timer's target and the callback is a static
  // function.
  eng::Director::get()->scheduler()->scheduleOnce(eng::TimerHandler::fn(ENG_SEL(CMarqueeLayer::cfDelayShow)), scene,
                                                  0, false);
}

void CMarqueeLayer::cfDelayShow(float) { createLayer(); }

CMarqueeLayer* CMarqueeLayer::createLayer() {
  eng::Scene* scene = eng::Director::get()->runningScene();
  // Two shows asked for in one frame build one marquee.
  if (!scene || scene->getChildByTag(TAG)) return nullptr;
  auto* marquee = CUiTools::readLayer<CMarqueeLayer>(std::string(CConfig::FOLDER_CCBI) + CCBI,
                                                     {{"CMarqueeLayer", CMarqueeLayerLoader::loader()}}, scene);
  if (!marquee) return nullptr;
  if (marquee->m_lContainer) marquee->m_lContainer->setContentSize(kStripSize);
  marquee->setPosition(kLayerPos);
  marquee->setContentSize(kLayerSize);
  // Run once by hand, because the timer below waits a full INTERVAL before its first tick.
  marquee->runAnimation();
  scene->addChild(marquee, 0, TAG);
  marquee->schedule(ENG_SEL(CMarqueeLayer::cfTimeout), INTERVAL, eng::kRepeatForever, INTERVAL);
  return marquee;
}

void CMarqueeLayer::cfTimeout(float) { runAnimation(); }

void CMarqueeLayer::runAnimation() {
  auto [queue, held] = trumpetQueue();
  // An empty queue hides the strip but leaves the timer running, so a message queued later appears
  // on a later tick.
  if (!held || queue->empty()) {
    setMessageVisible(false);
    return;
  }
  setMessageVisible(true);
  std::shared_ptr<_ChatMessage> message = queue->front();
  // Without a label nothing scrolls, yet the message is still taken off the queue below.
  if (m_lTrumpetContent) {
    // Any earlier move is stopped before the label goes back to its start, or it would keep
    // shifting the new line.
    m_lTrumpetContent->stopAllActions();
    m_lTrumpetContent->setPosition(kLineStart);
    // Sender and text joined by a full-width colon.
    m_lTrumpetContent->setString(CUiTools::cutUtf8(message->sender + "\xEF\xBC\x9A" + message->message, MESSAGE_TEXT_MAX));
    const float stripWidth = m_lContainer ? m_lContainer->getContentSize().width : kStripSize.width;
    // The label is measured after its new text is set. The distance is the wider of text and
    // strip: on a 340 wide strip, a 500 wide text moves 500 and a 100 wide one moves 340.
    const float distance = std::floor(std::max(m_lTrumpetContent->getContentSize().width, stripWidth));
    m_lTrumpetContent->runAction(eng::MoveBy::create(SCROLL_SECONDS, eng::Point(-distance, 0)));
  }
  // The record stays readable in the chat list that shares it.
  queue->pop_front();
}

void CMarqueeLayer::setMessageVisible(bool visible) {
  // The casts give the list one element type; parts that were not bound are null and skipped.
  for (eng::Node* node : {static_cast<eng::Node*>(m_sBg), static_cast<eng::Node*>(m_sIcon),
                          static_cast<eng::Node*>(m_lContainer), static_cast<eng::Node*>(m_lTrumpetContent)})
    if (node) node->setVisible(visible);
}

void CMarqueeLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_lTrumpetContent", m_lTrumpetContent, __LINE__);
  binder.bind("m_lContainer", m_lContainer, __LINE__);
  binder.bind("m_sBg", m_sBg, __LINE__);
  binder.bind("m_sIcon", m_sIcon, __LINE__);
}

