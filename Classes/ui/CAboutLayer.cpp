/*
 * Shows the client version in the about panel and gives the menu back to the settings when the
 * panel closes. The label has to be bound from the layout before the loaded callback writes the
 * version into it, and the destructor gives up the reference to it.
 */
#include "CAboutLayer.h"

#include <cstdio>

#include "CConstants.h"
#include "CTools.h"
#include "IFrameHooks.h"

namespace {
const char* const kSource = "Classes/ui/CAboutLayer";
}  // namespace

CAboutLayer* CAboutLayer::create() { return CUiTools::createNode<CAboutLayer>(); }

CAboutLayer::~CAboutLayer() {
  if (m_pTtfVersion) m_pTtfVersion->release();
}

void CAboutLayer::closeCallback(eng::Ref*) {
  // Done before the removal, which detaches the panel from its parent and may destroy it. A parent
  // without IMenuSwitch is simply skipped.
  if (auto* settings = dynamic_cast<IMenuSwitch*>(getParent())) settings->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

void CAboutLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

eng::MenuHandler CAboutLayer::onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) {
  return eng::resolveMenu(this, target, name, {ENG_SEL(CAboutLayer::closeCallback)});
}

eng::ControlHandler CAboutLayer::onResolveCCBCCControlSelector(eng::Ref*, const char*) { return {}; }

bool CAboutLayer::onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) {
  eng::MemberBinder binder(this, target, name, node);
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
  return CUiTools::finishBinding(binder, kSource, "onAssignCCBMemberVariable");
}

void CAboutLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!m_pTtfVersion) return;
  char text[VERSION_TEXT_MAX + 1];
  // The prefix takes 5 of the 63 bytes, leaving 58 for the version. snprintf cuts by bytes and can
  // split a multi-byte character, hence the UTF-8 cut after it.
  std::snprintf(text, sizeof text, "Ver: %s", CConstants::VERSION.c_str());
  m_pTtfVersion->setString(CUiTools::cutUtf8(text, VERSION_TEXT_MAX));
}
