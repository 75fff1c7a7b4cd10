/*
 * Keeps the chat lists in slots of the shared model, so that every screen works on the same
 * messages, and stacks their lines in a scroll view. The history owns its messages jointly with
 * other holders, while a line keeps only a weak reference, by which it can tell that its message
 * is gone. Whatever adds or removes lines also updates the summed height and then resizes the
 * container.
 */
#include "CChatHistory.h"

#include <algorithm>

namespace {
const eng::Point kLineAt(5, 0);

// The slot is untyped, so the cast holds only as long as nothing but a ChatMessageList is stored
// in it. The new list is handed to the model so that the next call finds it.
ChatMessageList& heldList(CPbModel::Model_Data_Type slot) {
  CPbModel* model = CPbModel::sharedPbModel();
  auto* list = static_cast<ChatMessageList*>(model->getData(slot));
  if (!list) {
    list = new ChatMessageList();
    model->setData(slot, list);
  }
  return *list;
}
}  // namespace

ChatMessageList& CChatHistory::history() { return heldList(CPbModel::MODEL_CHAT_HISTORY); }

ChatMessageList& CChatHistory::incoming() { return heldList(CPbModel::MODEL_CHAT_INCOMING); }

ChatMessageList& CChatHistory::trumpets() { return heldList(CPbModel::MODEL_TRUMPET_QUEUE); }

void CChatHistory::append(const std::shared_ptr<_ChatMessage>& message) {
  if (!message) return;
  ChatMessageList& list = history();
  list.push_back(message);
  while (list.size() > HISTORY_MAX) list.pop_front();
}

std::vector<std::shared_ptr<_ChatMessage>> CChatHistory::takeIncoming() {
  ChatMessageList& list = incoming();
  std::vector<std::shared_ptr<_ChatMessage>> out;
  out.reserve(list.size());
  // Null entries are skipped. Moving leaves empty pointers behind, so the list has to be cleared
  // afterwards.
  for (auto& message : list)
    if (message) out.push_back(std::move(message));
  list.clear();
  return out;
}

// Compares by identity: another message with the same text does not count as held.
bool CChatHistory::holds(const _ChatMessage* message) {
  if (!message) return false;
  const ChatMessageList& list = history();
  return std::any_of(list.begin(), list.end(), [message](const auto& held) { return held.get() == message; });
}

// ---- the stack of lines ----

void CChatLineStack::attach(eng::Node* parent) {
  // Only the first call with a parent has an effect, so loading again does not build a second
  // view.
  if (m_pView || !parent) return;
  m_pContainer = eng::Layer::create();
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pView = eng::ScrollView::create(m_style.viewSize, m_pContainer);
  m_pView->setContentOffset(eng::Point(0, 0), false);  // the bottom, where the newest lines are
  m_pView->setDirection(eng::ScrollDirection::Vertical);
  m_pView->setPosition(m_style.viewPosition);
  parent->addChild(m_pView);
  resize();
}

void CChatLineStack::clear() {
  if (m_pContainer) m_pContainer->removeAllChildrenWithCleanup(true);
  // The entries point at children just removed, so they must go together with them.
  m_deqLines.clear();
  m_fLinesHeight = 0;
  resize();
}

CChatItemLayer* CChatLineStack::add(const std::shared_ptr<_ChatMessage>& message) {
  if (!m_pContainer || !message) return nullptr;
  CChatItemLayer* line = CChatItemLayer::layer(m_pOwner, *message, m_style.fontSize, m_style.width, m_style.color);
  if (!line) return nullptr;
  if (!m_style.touches) line->setItemTouchEnable(false);
  line->setAnchorPoint(eng::Point(0, 0));
  line->setPosition(kLineAt);
  const float rise = line->getContentSize().height;
  // The new line is not in the deque yet, so only earlier ones move. After a line of height 20,
  // one of 30 lifts the first to 30 above its start and takes the bottom itself, for a sum of 50.
  for (const Entry& earlier : m_deqLines) earlier.line->setPositionY(earlier.line->getPositionY() + rise);
  m_pContainer->addChild(line);
  m_deqLines.push_back({message, line});
  m_fLinesHeight += rise;
  resize();
  return line;
}

void CChatLineStack::dropLinesGone() {
  while (!m_deqLines.empty()) {
    std::shared_ptr<_ChatMessage> shown = m_deqLines.front().message.lock();
    // An expired reference means the message is gone, but another holder may keep it alive after
    // the history dropped it, so the history is asked as well. Both run oldest first, so the first
    // line still held ends the search.
    if (shown && CChatHistory::holds(shown.get())) break;
    removeFront();
  }
}

void CChatLineStack::removeFront() {
  // The oldest line is the topmost: the lines below keep their places.
  CChatItemLayer* line = m_deqLines.front().line;
  m_deqLines.pop_front();
  // The height is read before the line is removed, since removal may destroy it. The floor of 0
  // absorbs rounding in the float sum.
  m_fLinesHeight = std::max(0.0f, m_fLinesHeight - line->getContentSize().height);
  line->removeFromParentAndCleanup(true);
  resize();
}

void CChatLineStack::setTouchEnabled(bool enabled) {
  // Lines made without touches stay that way; only the view follows the switch.
  if (m_style.touches)
    for (const Entry& entry : m_deqLines) entry.line->setItemTouchEnable(enabled);
  if (m_pView) m_pView->setTouchEnabled(enabled);
}

void CChatLineStack::resize() {
  if (!m_pContainer) return;
  // A short list fills the view and sits at its bottom.
  const eng::Size size(m_style.viewSize.width, std::max(m_style.viewSize.height, m_fLinesHeight));
  // With a view 90 high, lines summing to 50 give a container of 90, and lines summing to 120 give
  // one of 120 that can scroll.
  m_pContainer->setContentSize(size);
  if (m_pView) m_pView->setContentSize(size);
}
