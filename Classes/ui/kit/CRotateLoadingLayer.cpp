/*
 * Reads a spinner from its scene file, adds it to the parent, and keeps its cursor turning for as
 * long as it is on stage.
 */
#include "CRotateLoadingLayer.h"

#include "CConfig.h"
#include "CTools.h"

namespace {
const float kTurnSeconds = 2.0f;
}  // namespace

CRotateLoadingLayer* CRotateLoadingLayer::showOn(eng::Node* parent) {
  if (!parent) return nullptr;
  CRotateLoadingLayer* spinner = CUiTools::readLayer<CRotateLoadingLayer>(
      CCBI, {{"CRotateLoadingLayer", CRotateLoadingLayerLoader::loader()}}, parent);
  if (spinner) parent->addChild(spinner);
  return spinner;
}

void CRotateLoadingLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // One full turn takes 2 seconds, so 180 degrees a second, repeated without end.
  if (m_pRotateCursor)
    m_pRotateCursor->runAction(eng::RepeatForever::create(eng::RotateBy::create(kTurnSeconds, 360)));
}

void CRotateLoadingLayer::onExit() {
  eng::Layer::onExit();
  // Entering starts a new turn each time, so the old one is stopped here; otherwise a spinner that
  // enters again would run two at once.
  if (m_pRotateCursor) m_pRotateCursor->stopAllActions();
}

void CRotateLoadingLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_lLoadingInfo", m_lLoadingInfo, __LINE__);
  binder.bind("m_pRotateCursor", m_pRotateCursor, __LINE__);
}

void CRotateLoadingLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_lLoadingInfo) m_lLoadingInfo->setString(CConfig::sharedConfig()->getString("loading"));
}
