/*
 * Moves chat from the shared incoming list into the history and shows it as lines on a sliding
 * panel. Loading rebuilds the lines from the history, and later messages are fetched on entering
 * or when getChatMessage is called. While the chat window is open as a tagged child, it does the
 * fetching and the ticker's menus stay off until returnFromChatLayer. The open flag decides
 * whether the sub menu works and what the home screen is told about its own chat menu.
 */
#include "CChatFrameLayer.h"

#include "CChatLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
// In field order: font size 8, line width 200, white, a view of 210 by 90 at (10, 77), and lines
// that take no touches.
const CChatLineStack::Style kLines{8, 200, eng::Color3B(255, 255, 255), eng::Size(210, 90), eng::Point(10, 77), false};
// The guides during which the ticker's chat button is off.
const unsigned kGuidesWithoutChat[] = {2, 3, 4, 6, 7, 8, 9, 10, 11, 12};

void enable(eng::Menu* menu, bool on) {
  if (menu) menu->setEnabled(on);
}
}  // namespace

CChatFrameLayer::CChatFrameLayer() : m_lines(this, kLines) {}

// ---- loading and entering ----

void CChatFrameLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  for (eng::MenuItemImage* item : {m_mWorld.get(), m_mCorporation.get(), m_mPrivateChat.get()})
    if (item) item->setEnabled(false);
  // The lines hang on the sliding panel so that they move with it; without a panel they hang on
  // the frame itself.
  m_lines.attach(m_lChatLayer ? static_cast<eng::Node*>(m_lChatLayer) : this);
  m_lines.clear();
  // Waiting messages join the history before the lines are built from it, so each gets one line in
  // order. The incoming list is then empty, and the fetch in onEnter does not add them again.
  for (const auto& message : CChatHistory::takeIncoming()) CChatHistory::append(message);
  for (const auto& message : CChatHistory::history())
    if (message) m_lines.add(message);
}

void CChatFrameLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // The frame can be entered again with the window still open, and its menus must then stay off.
  if (chatWindow())
    setMenuEnable(false);
  else
    enableSubMenu();
  if (auto* home = dynamic_cast<IHomeScreen*>(getParent())) home->setChatMenuEnable(!m_bOpen);
  // What came while another screen covered this one.
  getChatMessage();
}

void CChatFrameLayer::enableSubMenu() { enable(m_mSubMenu, m_bOpen); }

// ---- sliding ----

void CChatFrameLayer::chatCallback(eng::Ref*) {
  // Both menus stay off during the slide, so that a tap cannot flip the open flag while the panel
  // is moving. animationEnd gives them back.
  enable(m_mMainMenu, false);
  enable(m_mSubMenu, false);
  m_bOpen = !m_bOpen;
  if (m_mChat) {
    if (m_bOpen)
      m_mChat->selected();
    else
      m_mChat->unselected();
  }
  // With no panel there is no action to call animationEnd, and the menus would stay off.
  if (!m_lChatLayer) return animationEnd();
  // The move is relative: 224 out and 224 back bring the panel to where it started, so the two
  // directions must alternate.
  const float dx = m_bOpen ? SLIDE_DISTANCE : -SLIDE_DISTANCE;
  m_lChatLayer->runAction(eng::Sequence::create(eng::MoveBy::create(SLIDE_SECONDS, eng::Point(dx, 0)),
                                                eng::Call::create(this, ENG_SEL(CChatFrameLayer::animationEnd)),
                                                nullptr));
}

void CChatFrameLayer::animationEnd() {
  enable(m_mMainMenu, true);
  enableSubMenu();
  if (auto* home = dynamic_cast<IHomeScreen*>(getParent())) home->setChatMenuEnable(!m_bOpen);
}

void CChatFrameLayer::worldCallback(eng::Ref*) {}

void CChatFrameLayer::corporationCallback(eng::Ref*) {}

void CChatFrameLayer::privateChatCallback(eng::Ref*) {}

// ---- the chat window ----

void CChatFrameLayer::chatSelectCallback(eng::Ref*) { openWindow(nullptr); }

void CChatFrameLayer::chatSelectCallback(const std::string& nickName) { openWindow(&nickName); }

// A null nickname opens the window without a whisper.
void CChatFrameLayer::openWindow(const std::string* nickName) {
  // An open window is reused and at most switched to the whisper, so there is never a second one
  // under the same tag.
  if (auto* open = dynamic_cast<CChatLayer*>(chatWindow())) {
    if (nickName) open->privateMessage(*nickName);
    return;
  }
  setMenuEnable(false);
  auto* window = dynamic_cast<CChatLayer*>(CUiKit::addPanel("CChatFrameLayer::chatSelectCallback", this,
                                                            CChatLayer::CCBI, CUiKit::loadersFor({"CChatLayer"}), 0,
                                                            CHAT_WINDOW_TAG));
  if (!window) {
    setMenuEnable(true);
    return;
  }
  if (nickName) window->privateMessage(*nickName);
  // The holder's menus are locked only once the window exists, so the failure path above has only
  // the ticker's own menus to restore.
  tellHolder(false);
}

void CChatFrameLayer::tellHolder(bool enable) {
  if (auto* holder = dynamic_cast<IFrameHolder*>(getParent())) holder->setMenuEnable(enable);
}

void CChatFrameLayer::returnFromChatLayer() {
  setMenuEnable(true);
  tellHolder(true);
  if (auto* home = dynamic_cast<IHomeScreen*>(getParent())) home->setChatMenuEnable(!m_bOpen);
  // Observation of the connection goes back to the parent screen, or to nobody if the parent is no
  // observer.
  CProtocolClient::sharedProtocolClient()->setObserver(dynamic_cast<IObserver*>(getParent()));
}

// ---- new chat ----

void CChatFrameLayer::getChatMessage() { scheduleOnce(ENG_SEL(CChatFrameLayer::cfGetChatMessage), 0); }

void CChatFrameLayer::cfGetChatMessage(float) {
  // With the window open, the window takes the chat in and hands every line on to the ticker.
  if (auto* window = dynamic_cast<CChatLayer*>(chatWindow())) return window->cfGetChatMessage(0);
  // These messages are not in the history yet, hence the true.
  for (const auto& message : CChatHistory::takeIncoming()) addChatMessage(message, true);
}

// The order matters once the history is full. Appending message 101 drops the oldest, then that
// one's line goes, and then the new line is added, so 100 lines remain. Callers that have already
// appended the message pass false.
void CChatFrameLayer::addChatMessage(const std::shared_ptr<_ChatMessage>& message, bool record) {
  if (!message) return;
  if (record) CChatHistory::append(message);
  // The line of a message the history dropped goes with it.
  m_lines.dropLinesGone();
  m_lines.add(message);
}

// ---- guides and enabling ----

void CChatFrameLayer::updateGuideState() {
  const auto guide = static_cast<unsigned>(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID));
  // Other guides leave the button as it is; only restoreState, setMenuEnable or the end of a slide
  // turns it on.
  for (unsigned id : kGuidesWithoutChat)
    if (guide == id) enable(m_mMainMenu, false);
}

void CChatFrameLayer::restoreState() { enable(m_mMainMenu, true); }

// The parameter hides the helper of the same name, so the helper is called with a leading "::".
// The sub menu comes back only if the panel is out.
void CChatFrameLayer::setMenuEnable(bool enable) {
  ::enable(m_mMainMenu, enable);
  ::enable(m_mSubMenu, enable && m_bOpen);
  m_lines.setTouchEnabled(enable);
}

// ---- scene-file hooks ----

CChatFrameLayer::Callbacks CChatFrameLayer::callbacks() {
  using Button = eng::Sel<void (CChatFrameLayer::*)(eng::Ref*)>;
  // chatSelectCallback is overloaded, so its entry names the pointer type to pick the overload
  // that takes a sender.
  return {ENG_SEL(CChatFrameLayer::chatCallback), ENG_SEL(CChatFrameLayer::worldCallback),
          ENG_SEL(CChatFrameLayer::corporationCallback), ENG_SEL(CChatFrameLayer::privateChatCallback),
          Button{&CChatFrameLayer::chatSelectCallback, "CChatFrameLayer::chatSelectCallback"}};
}

void CChatFrameLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sChatBg", m_sChatBg, __LINE__);
  binder.bind("m_mWorld", m_mWorld, __LINE__);
  binder.bind("m_mCorporation", m_mCorporation, __LINE__);
  binder.bind("m_mPrivateChat", m_mPrivateChat, __LINE__);
  binder.bind("m_mChatSelect", m_mChatSelect, __LINE__);
  binder.bind("m_mChat", m_mChat, __LINE__);
  binder.bind("m_mMainMenu", m_mMainMenu, __LINE__);
  binder.bind("m_mSubMenu", m_mSubMenu, __LINE__);
  binder.bind("m_lChatLayer", m_lChatLayer, __LINE__);
}
