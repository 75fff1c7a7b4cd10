/*
 * Works out once, on loading, how much of the world channel's pause is left, then takes a second
 * off at each tick and shows the rest. When the time runs out the layer closes itself just as its
 * close button does, while the OK button leads on to the trumpet.
 */
#include "CChatCoolDownLayer.h"

#include <algorithm>
#include <cstdio>

#include "CChatLayer.h"
#include "CPbModel.h"
#include "CTools.h"

void CChatCoolDownLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  // The clock wraps: only the time since the last world message is read, never a sum.
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Without a player the whole pause counts as passed, so nothing remains and the first tick
  // closes the layer.
  const int since =
      player ? CPbModel::millisecondsBetween(player->lastWorldChatTime, CPbModel::millisecondNow()) : CChatLayer::WORLD_COOLDOWN_MS;
  m_iRemaining = since < 0 ? 0 : std::max(0, CChatLayer::WORLD_COOLDOWN_MS - since);
  schedule(ENG_SEL(CChatCoolDownLayer::updateCoolTime), 1.0f);
}

void CChatCoolDownLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CChatCoolDownLayer::updateCoolTime(float) {
  m_iRemaining -= TICK_MS;
  if (m_iRemaining < 0) {
    unschedule(ENG_SEL(CChatCoolDownLayer::updateCoolTime));
    closeCallback(nullptr);
    return;
  }
  char line[32];
  // With 200000 ms left on loading, the first tick leaves 199000 and shows "3:19".
  std::snprintf(line, sizeof line, "%d:%d", m_iRemaining / 60000, m_iRemaining % 60000 / 1000);
  if (m_lTime) {
    m_lTime->setString(line);
    m_lTime->setVisible(true);
  }
}

void CChatCoolDownLayer::okCallback(eng::Ref*) {
  if (auto* window = dynamic_cast<CChatLayer*>(getParent())) {
    // The menus are enabled first, so that whatever trumpetCallback does to them stands.
    window->setMenuEnable(true);
    window->trumpetCallback(nullptr);
  }
  removeFromParentAndCleanup(true);
}

void CChatCoolDownLayer::closeCallback(eng::Ref*) {
  if (auto* window = dynamic_cast<CChatLayer*>(getParent())) window->onPopupClosed();
  // Removal comes last, as it detaches the parent and may destroy this layer.
  removeFromParentAndCleanup(true);
}

CChatCoolDownLayer::Callbacks CChatCoolDownLayer::callbacks() {
  return {ENG_SEL(CChatCoolDownLayer::closeCallback), ENG_SEL(CChatCoolDownLayer::okCallback)};
}

void CChatCoolDownLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_lTime", m_lTime, __LINE__); }
