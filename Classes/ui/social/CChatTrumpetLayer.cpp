/*
 * Lets the player type a short broadcast and passes it to the chat window that is its parent,
 * which does the sending. Entering counts the trumpets for the label, and a send counts them again
 * before it either hands the text over or opens a dialog that leads to the shop. The controls go
 * off at the click and come back through a failed hand-over, a closed dialog or a refusal reported
 * by the chat window.
 */
#include "CChatTrumpetLayer.h"

#include "CChatLayer.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const eng::Size kInputSize(190, 60);
const eng::Point kInputAt(240, 160);
}  // namespace

void CChatTrumpetLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A badly formed panel gets no input box, which is why later uses test m_pInput for null.
  if (!isWellFormed()) return;
  m_pInput = CUiKit::makeEditBox(kInputSize, kInputAt, INPUT_CHARS);
  m_pInput->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pInput->setReturnType(eng::KeyboardReturnType::Done);
  m_pInput->setFileId("trumpetInput");  // what the runner's queries name
  addChild(m_pInput);
}

void CChatTrumpetLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  m_iTrumpets = CPbModel::sharedPbModel()->getItemQuantity(TRUMPET_ITEM);
  if (m_lRemainder) m_lRemainder->setString(CTools::formatString("remainderTrumpet", m_iTrumpets));
}

void CChatTrumpetLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_pInput) m_pInput->setEnabled(enable);
}

void CChatTrumpetLayer::sendCallback(eng::Ref*) {
  setMenuEnable(false);
  auto* window = dynamic_cast<CChatLayer*>(getParent());
  // Counted afresh, since the number in m_iTrumpets dates from onEnter. Nothing is taken off here;
  // the chat window does that on success.
  if (CPbModel::sharedPbModel()->getItemQuantity(TRUMPET_ITEM) > 0 && window) {
    // The controls stay off until the answer; a message the window could not send gives them back.
    if (!window->onSendTrumpetMessage(m_pInput ? m_pInput->getText() : "", {})) setMenuEnable(true);
    return;
  }
  if (m_pDialog) return;
  m_pDialog = CDialogLayer::open(this, CConfig::sharedConfig()->getString("lackTrumpet"),
                                 eng::MenuHandler::bind(this, ENG_SEL(CChatTrumpetLayer::onDialogCloseCallback)),
                                 eng::MenuHandler::bind(this, ENG_SEL(CChatTrumpetLayer::onDialogOkCallback)));
  // With no dialog on screen, neither of its buttons could switch the controls back on.
  if (!m_pDialog) setMenuEnable(true);
}

void CChatTrumpetLayer::removeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  // Cleared so that sendCallback can open the dialog again.
  m_pDialog = nullptr;
}

void CChatTrumpetLayer::onDialogOkCallback(eng::Ref*) {
  setMenuEnable(true);
  removeDialog();
  // The chat screen stays below the shop; coming back shows the pop-up, which counts again.
  CUiKit::pushFeature("CChatTrumpetLayer::onDialogOkCallback", "ccbi/CShopLayer.ccbi", CUiKit::loadersFor({"CShopLayer"}));
}

void CChatTrumpetLayer::onDialogCloseCallback(eng::Ref*) {
  setMenuEnable(true);
  removeDialog();
}

void CChatTrumpetLayer::closeCallback(eng::Ref*) {
  // The window is told before the removal, because getParent() no longer finds it afterwards.
  if (auto* window = dynamic_cast<CChatLayer*>(getParent())) window->onPopupClosed();
  removeFromParentAndCleanup(true);
}

CChatTrumpetLayer::Callbacks CChatTrumpetLayer::callbacks() {
  return {ENG_SEL(CChatTrumpetLayer::closeCallback), ENG_SEL(CChatTrumpetLayer::sendCallback)};
}

void CChatTrumpetLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mSend", m_mSend, __LINE__);
  binder.bind("m_lRemainder", m_lRemainder, __LINE__);
}
