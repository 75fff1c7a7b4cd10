// The confirmation panel of the role creation: the chosen starter's three forms.
#include "CGuideLayer.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
// Passed to finishBinding as the source name that goes with the bindings made below.
const char* const kSource = "Classes/ui/CGuidePetChooseLayer";
}  // namespace

CGuidePetChooseLayer* CGuidePetChooseLayer::create() { return CUiTools::createNode<CGuidePetChooseLayer>(); }

// Gives back the references to the two bound nodes. The spinner is not released here: this class
// takes no reference of its own, and the spinner lives as a child of the layer.
CGuidePetChooseLayer::~CGuidePetChooseLayer() {
  if (m_pMenu) m_pMenu->release();
  if (m_pPet) m_pPet->release();
}

// Picking a starter puts the preview back on its base form, so a form index left from the previous
// starter never carries over.
void CGuidePetChooseLayer::setPetId(int creatureId) {
  m_nPetId = creatureId;
  m_nLevelIndex = 0;
  showPetBody(m_pPet, m_nPetId);
}

// The forms of a starter have consecutive creature ids, so base id plus index names the form to
// draw. The index wraps: with three forms it runs 0, 1, 2, 0.
void CGuidePetChooseLayer::nextLevelCallback(eng::Ref*) {
  m_nLevelIndex = (m_nLevelIndex + 1) % FORMS;
  showPetBody(m_pPet, m_nPetId + m_nLevelIndex);
}

void CGuidePetChooseLayer::prevLevelCallback(eng::Ref*) {
  // FORMS is added before the remainder is taken because -1 % 3 is -1 in C++. From index 0 with
  // three forms this gives (0 + 3 - 1) % 3 = 2, the last form.
  m_nLevelIndex = (m_nLevelIndex + FORMS - 1) % FORMS;
  showPetBody(m_pPet, m_nPetId + m_nLevelIndex);
}

void CGuidePetChooseLayer::returnCallback(eng::Ref*) {
  if (auto* guide = CUiKit::ancestorOf<CGuideLayer>(this)) guide->prevStep();
}

void CGuidePetChooseLayer::okCallback(eng::Ref*) {
  auto* guide = CUiKit::ancestorOf<CGuideLayer>(this);
  // A spinner on screen means a request is already out, so a second tap sends nothing; without the
  // guide there is no nickname to send.
  if (!guide || m_pRotateLoading) return;
  showRotateLoadingLayer();
  // The base form's id, whatever form the preview shows.
  CProtocolClient::sharedProtocolClient()->initPlayer(guide->getNickname().c_str(), m_nPetId);
}

void CGuidePetChooseLayer::showRotateLoadingLayer() {
  if (m_pRotateLoading) return;
  m_pRotateLoading = CRotateLoadingLayer::showOn(this);
  if (!m_pRotateLoading) return;
  if (m_pMenu) m_pMenu->setEnabled(false);
  // Frees the menu again if no answer takes the spinner down first.
  scheduleOnce(ENG_SEL(CGuidePetChooseLayer::cfRemoveRotateLaod), CUiTools::SPINNER_TIMEOUT);
}

void CGuidePetChooseLayer::cfRemoveRotateLaod(float) {
  if (!m_pRotateLoading) return;
  // Also drops a timeout still pending when this is called early; otherwise it could fire later
  // and remove the spinner of a newer request.
  unschedule(ENG_SEL(CGuidePetChooseLayer::cfRemoveRotateLaod));
  m_pRotateLoading->removeFromParentAndCleanup(true);
  m_pRotateLoading = nullptr;
  if (m_pMenu) m_pMenu->setEnabled(true);
}

void CGuidePetChooseLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

eng::MenuHandler CGuidePetChooseLayer::onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) {
  return eng::resolveMenu(this, target, name,
                          {ENG_SEL(CGuidePetChooseLayer::okCallback), ENG_SEL(CGuidePetChooseLayer::returnCallback),
                           ENG_SEL(CGuidePetChooseLayer::prevLevelCallback),
                           ENG_SEL(CGuidePetChooseLayer::nextLevelCallback)});
}

eng::ControlHandler CGuidePetChooseLayer::onResolveCCBCCControlSelector(eng::Ref*, const char*) { return {}; }

bool CGuidePetChooseLayer::onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) {
  eng::MemberBinder binder(this, target, name, node);
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pPet", m_pPet, __LINE__);
  return CUiTools::finishBinding(binder, kSource, "onAssignCCBMemberVariable");
}

void CGuidePetChooseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {}
