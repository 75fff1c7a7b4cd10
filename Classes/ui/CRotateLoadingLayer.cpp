/*
 * Shows a turning cursor with a text over a screen that is waiting. showOn reads the layer from
 * its scene file and attaches it to the parent; the text is set on loading, and the turning starts
 * on entering the scene and stops on leaving it. The caller decides when the spinner goes.
 */
#include "CRotateLoadingLayer.h"

#include "CConfig.h"
#include "CTools.h"

namespace {
const char* const kSource = "Classes/ui/CRotateLoadingLayer";
// One full turn in 2 seconds, that is 180 degrees per second.
const float kTurnSeconds = 2.0f;
}  // namespace

CRotateLoadingLayer* CRotateLoadingLayer::create() { return CUiTools::createNode<CRotateLoadingLayer>(); }

CRotateLoadingLayer::~CRotateLoadingLayer() {
  if (m_lLoadingInfo) m_lLoadingInfo->release();
  if (m_pRotateCursor) m_pRotateCursor->release();
}

CRotateLoadingLayer* CRotateLoadingLayer::showOn(eng::Node* parent) {
  if (!parent) return nullptr;
  CRotateLoadingLayer* spinner = CUiTools::readLayer<CRotateLoadingLayer>(
      CCBI, {{"CRotateLoadingLayer", CRotateLoadingLayerLoader::loader()}}, parent);
  // From here the parent keeps the spinner alive. Callers hold a bare pointer and must clear it
  // when they remove the spinner.
  if (spinner) parent->addChild(spinner);
  return spinner;
}

void CRotateLoadingLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  if (m_pRotateCursor)
    m_pRotateCursor->runAction(eng::RepeatForever::create(eng::RotateBy::create(kTurnSeconds, 360)));
}

void CRotateLoadingLayer::onExit() {
  eng::Layer::onExit();
  // The turn repeats forever, and onEnter starts a new one each time; stopping it here keeps turns
  // from piling up on re-entry.
  if (m_pRotateCursor) m_pRotateCursor->stopAllActions();
}

eng::MenuHandler CRotateLoadingLayer::onResolveCCBCCMenuItemSelector(eng::Ref*, const char*) { return {}; }
eng::ControlHandler CRotateLoadingLayer::onResolveCCBCCControlSelector(eng::Ref*, const char*) { return {}; }

bool CRotateLoadingLayer::onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) {
  eng::MemberBinder binder(this, target, name, node);
  binder.bind("m_lLoadingInfo", m_lLoadingInfo, __LINE__);
  binder.bind("m_pRotateCursor", m_pRotateCursor, __LINE__);
  return CUiTools::finishBinding(binder, kSource, "onAssignCCBMemberVariable");
}

void CRotateLoadingLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_lLoadingInfo) m_lLoadingInfo->setString(CConfig::sharedConfig()->getString("loading"));
}
