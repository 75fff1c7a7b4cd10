/*
 * Fills the version label once the scene file has loaded, and on closing gives the parent its menu
 * back before the panel removes itself.
 */
#include "CAboutLayer.h"

#include <cstdio>

#include "CConstants.h"
#include "CTools.h"
#include "IFrameHooks.h"

void CAboutLayer::closeCallback(eng::Ref*) {
  if (auto* settings = dynamic_cast<IMenuSwitch*>(getParent())) settings->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

void CAboutLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CAboutLayer::Callbacks CAboutLayer::callbacks() {
  return {ENG_SEL(CAboutLayer::closeCallback)};
}

void CAboutLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
}

void CAboutLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!m_pTtfVersion) return;
  // snprintf stores at most 63 bytes and the terminator here, so a longer version text is cut
  // instead of overrunning the array.
  char text[VERSION_TEXT_MAX + 1];
  std::snprintf(text, sizeof text, "Ver: %s", CConstants::VERSION.c_str());
  m_pTtfVersion->setString(CUiTools::cutUtf8(text, VERSION_TEXT_MAX));
}
