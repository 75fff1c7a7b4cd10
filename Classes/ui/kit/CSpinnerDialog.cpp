/*
 * Keeps at most one spinner and one message dialog on a screen and switches the screen's menus off
 * and on around them. A spinner ends either through removeSpinner or through its timer, which
 * removes it first and then runs the registered callbacks. Every dialog takes the place of the one
 * before it, and its buttons lead back here or to the screen's own function.
 */
#include "CSpinnerDialog.h"

#include "CConfig.h"
#include "CRotateLoadingLayer.h"
#include "CUiKit.h"

namespace {
const char* const kTimeoutName = "cfRemoveRotateLaod";

// Takes the pointer by reference so that the member itself becomes null, which is what the "is it
// shown" tests read.
template <class TLayer>
void takeAway(TLayer*& layer) {
  if (!layer) return;
  layer->removeFromParentAndCleanup(true);
  layer = nullptr;
}
}  // namespace

CSpinnerDialog::CSpinnerDialog(eng::Node* screen, MenuSwitch menus, Form form)
    : m_pScreen(screen), m_menus(std::move(menus)), m_form(form) {}

// Arming and disarming the timer both build the name here, so the two match; a screen of class
// CStorageLayer gives "CStorageLayer::cfRemoveDialog" for the dialog's close.
std::string CSpinnerDialog::handlerName(const char* method) const {
  return eng::classNameOf(m_pScreen) + "::" + method;
}

void CSpinnerDialog::showSpinner() {
  if (m_pSpinner && m_form == Form::REPLACES) removeSpinner();
  if (m_pSpinner) return;
  m_pSpinner = CRotateLoadingLayer::showOn(m_pScreen);
  // The other forms go on without a spinner: the menus are locked and the timer set, and its
  // firing frees them again.
  if (!m_pSpinner && m_form == Form::GUARDED) return;
  if (m_menus) m_menus(false);
  // Each spinner arms its own time-out; an older one never outlives its spinner.
  const std::string name = handlerName(kTimeoutName);
  // A timer can still be armed with no spinner shown, after a failed read, so it is cleared before
  // the new one. The zeros make it fire once, after the delay.
  m_pScreen->unscheduleByName(name);
  m_pScreen->scheduleHandler(eng::TimerHandler(name, [this](float) { timedOut(); }, m_pScreen), 0, 0,
                             CUiTools::SPINNER_TIMEOUT);
}

// The spinner goes first, so a callback that shows a new one keeps it.
void CSpinnerDialog::timedOut() {
  removeSpinner();
  if (m_onTimeOut) m_onTimeOut();
  for (const auto& also : m_alsoOnTimeOut) also();
}

void CSpinnerDialog::removeSpinner() {
  if (!m_pSpinner && m_form == Form::GUARDED) return;
  m_pScreen->unscheduleByName(handlerName(kTimeoutName));
  takeAway(m_pSpinner);
  if (m_menus) m_menus(true);
}

void CSpinnerDialog::showDialog(const std::string& text, const char* closeName, const char* title) {
  takeAway(m_pDialog);
  m_pDialog = CDialogLayer::open(
      m_pScreen, text, eng::MenuHandler(handlerName(closeName), [this](eng::Ref*) { removeDialog(); }, m_pScreen),
      title);
  m_bChoice = false;
  if (m_pDialog && m_menus) m_menus(false);
}

// OK only runs onOk, held as a copy; the dialog stays until something calls removeDialog.
void CSpinnerDialog::showChoice(const std::string& text, const char* okName, const std::function<void()>& onOk,
                                const char* title) {
  takeAway(m_pDialog);
  m_pDialog = CDialogLayer::open(
      m_pScreen, text,
      eng::MenuHandler(handlerName("cfRemoveDialog"), [this](eng::Ref*) { removeDialog(); }, m_pScreen),
      eng::MenuHandler(handlerName(okName), [onOk](eng::Ref*) { onOk(); }, m_pScreen), title);
  m_bChoice = true;
  if (m_pDialog && m_menus) m_menus(false);
}

void CSpinnerDialog::removeDialog() {
  takeAway(m_pDialog);
  m_bChoice = false;
  if (m_menus) m_menus(true);
}

void CSpinnerDialog::showBagFullDialog() {
  takeAway(m_pDialog);
  const std::string caller = handlerName("onDialogOkCallback");
  m_pDialog = CDialogLayer::open(
      m_pScreen, CConfig::sharedConfig()->getString("storgeFullaClean"),
      eng::MenuHandler(handlerName("cfRemoveDialog"), [this](eng::Ref*) { removeDialog(); }, m_pScreen),
      eng::MenuHandler(caller, [this, caller](eng::Ref*) {
        // Closing first frees the menus before the bag screen is pushed over this one.
        removeDialog();
        CUiKit::pushFeature(caller.c_str(), "ccbi/CStorageLayer.ccbi", CUiKit::loadersFor({"CStorageLayer"}), 110);
      }, m_pScreen));
  m_bChoice = false;
  if (!m_pDialog) return;
  m_pDialog->setOkDisplayFrame("label_clean.png");
  if (m_menus) m_menus(false);
}
