// The confirmation panel of the role creation: the chosen starter's three forms.
#include "CGuideLayer.h"
#include "CRotateLoadingLayer.h"
#include "CTools.h"
#include "CUiKit.h"

// Called on each showing of the confirmation, so the preview starts at the base form.
void CGuidePetChooseLayer::setPetId(int creatureId) {
  m_nPetId = creatureId;
  m_nLevelIndex = 0;
  showPetBody(m_pPet, m_nPetId);
}

// The forms have consecutive ids: for creature 10 the preview goes 10, 11, 12 and back to 10. If
// an id has no row, the index still moves but the old picture stays.
void CGuidePetChooseLayer::nextLevelCallback(eng::Ref*) {
  m_nLevelIndex = (m_nLevelIndex + 1) % FORMS;
  showPetBody(m_pPet, m_nPetId + m_nLevelIndex);
}

void CGuidePetChooseLayer::prevLevelCallback(eng::Ref*) {
  // Adding FORMS - 1 steps back without a negative remainder: index 0 gives (0 + 2) % 3 = 2, then
  // 1, then 0.
  m_nLevelIndex = (m_nLevelIndex + FORMS - 1) % FORMS;
  showPetBody(m_pPet, m_nPetId + m_nLevelIndex);
}

void CGuidePetChooseLayer::returnCallback(eng::Ref*) {
  // Leads back to the starters, where the guide hides this panel.
  if (auto* guide = CUiKit::ancestorOf<CGuideLayer>(this)) guide->prevStep();
}

void CGuidePetChooseLayer::okCallback(eng::Ref*) {
  auto* guide = CUiKit::ancestorOf<CGuideLayer>(this);
  // While the spinner is up, a creation is already waiting for its answer, so a second press sends
  // nothing.
  if (!guide || m_popups.spinnerShown()) return;
  // The base form's id, whatever form the preview shows.
  if (guide->askRoleCreation(m_nPetId)) m_popups.showSpinner();
}

void CGuidePetChooseLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CGuidePetChooseLayer::Callbacks CGuidePetChooseLayer::callbacks() {
  return {ENG_SEL(CGuidePetChooseLayer::okCallback), ENG_SEL(CGuidePetChooseLayer::returnCallback),
          ENG_SEL(CGuidePetChooseLayer::prevLevelCallback), ENG_SEL(CGuidePetChooseLayer::nextLevelCallback)};
}

void CGuidePetChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pPet", m_pPet, __LINE__);
}

