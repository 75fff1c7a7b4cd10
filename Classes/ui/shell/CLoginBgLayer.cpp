/*
 * Fits the layer to the screen on entry, writes the client version into its label once the nodes
 * are loaded, and passes the configured share text to the social-network share when its button is
 * tapped.
 */
#include "CLoginBgLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CTools.h"

void CLoginBgLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CLoginBgLayer::Callbacks CLoginBgLayer::callbacks() {
  return {ENG_SEL(CLoginBgLayer::shareCallback)};
}

void CLoginBgLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
}

void CLoginBgLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_pTtfVersion) m_pTtfVersion->setString("Ver: " + CConstants::VERSION);
}

void CLoginBgLayer::shareCallback(eng::Ref*) {
  CTools::shareToSns(CConfig::sharedConfig()->getString("shareContent").c_str());
}
