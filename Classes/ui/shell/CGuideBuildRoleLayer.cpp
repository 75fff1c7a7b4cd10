// The nickname panel of the role creation.
#include "CConfig.h"
#include "CGuideLayer.h"
#include "CRotateLoadingLayer.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const eng::Size kBoxSize(155, 25);
const eng::Point kBoxPos(220, 157);
// CTools::checkNickName result -> the text shown; 0 passes.
const char* const kCheckKeys[] = {nullptr, "nicknameSizeError", "nicknameMatchError", "nicknameEmptyError"};
// Position of the empty-name text in kCheckKeys; checkNicknameResult compares with it to drop a
// verdict that has no name in the box any more.
const int kEmptyNickname = 3;

// The refusals that mean the name is taken; any other one gets the general failure text.
const int kNameTakenCodes[] = {com::brisvale::vesko::zav::protocol::BAD_PARAMETER_USER_NICKNAME,
                               com::brisvale::vesko::zav::protocol::BAD_PARAMETER_USERNAME_EXIST};

// A code outside kNameTakenCodes, such as the BAD_REQUEST the guide fills in for a refusal without
// a code, ends at the general text.
const char* refusalKey(int code) {
  for (int taken : kNameTakenCodes)
    if (code == taken) return "nicknameExist";
  return "badRequest";
}
}  // namespace

// The box calls back through a plain pointer to this panel, so the link is cut before the panel
// goes.
CGuideBuildRoleLayer::~CGuideBuildRoleLayer() {
  if (m_pEditBoxNickname) m_pEditBoxNickname->setDelegate(nullptr);
}

// Empty until genEditBoxNickname has made the box.
std::string CGuideBuildRoleLayer::nickname() const {
  return m_pEditBoxNickname ? m_pEditBoxNickname->getText() : std::string();
}

void CGuideBuildRoleLayer::showCheckResult(const char* key) {
  if (!m_pTtfCheckResult) return;
  m_pTtfCheckResult->setString(CConfig::sharedConfig()->getString(key));
  m_pTtfCheckResult->setVisible(true);
}

// Makes the box once. Later calls return at the top, so the typed name is still there when the
// guide comes back to the nickname step.
void CGuideBuildRoleLayer::genEditBoxNickname() {
  if (m_pEditBoxNickname) return;
  m_pEditBoxNickname = CUiKit::makeEditBox(kBoxSize, kBoxPos, NICKNAME_MAX_CHARS);
  m_pEditBoxNickname->setPlaceHolder(CConfig::sharedConfig()->getString("inputNickname"));
  m_pEditBoxNickname->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  // Only the name the server accepted may go on, so an edit takes the acceptance back.
  m_pEditBoxNickname->setDelegate(this);
  addChild(m_pEditBoxNickname);
  m_pEditBoxNickname->setText("");
}

void CGuideBuildRoleLayer::removeEditBoxNickname() {}

// With "Ann" accepted, an edit to "Anna" withdraws the acceptance. Typing back to "Ann" does not
// restore it; the name has to be checked again.
void CGuideBuildRoleLayer::editBoxTextChanged(eng::EditBox*, const std::string& text) {
  if (m_bNicknameOk && text != m_strCheckedNickname) m_bNicknameOk = false;
}

void CGuideBuildRoleLayer::checkNameCallback(eng::Ref*) {
  if (m_popups.spinnerShown()) return;
  const std::string name = nickname();
  const int result = CTools::checkNickName(name.c_str());
  // Results 1 to 3 index kCheckKeys directly: 3 shows "nicknameEmptyError" and nothing goes to the
  // server.
  if (result >= 1 && result <= 3) {
    showCheckResult(kCheckKeys[result]);
    return;
  }
  auto* guide = CUiKit::ancestorOf<CGuideLayer>(this);
  if (!guide) return;
  // The old acceptance ends before the request goes out, so okCallback cannot move on while the
  // answer is pending. If nothing could be sent, there is no spinner and the next press tries
  // again.
  m_bNicknameOk = false;
  m_strCheckedNickname = name;
  if (guide->askNicknameCheck(name)) m_popups.showSpinner();
}

// An unchecked name turns this press into a check. The acceptance itself does not advance the
// guide: it takes another press, with the same text still in the box.
void CGuideBuildRoleLayer::okCallback(eng::Ref* sender) {
  if (!m_bNicknameOk || nickname() != m_strCheckedNickname) {
    checkNameCallback(sender);
    return;
  }
  auto* guide = CUiKit::ancestorOf<CGuideLayer>(this);
  if (!guide) return;
  guide->setNickname(m_strCheckedNickname);
  guide->nextStep();
}

void CGuideBuildRoleLayer::checkNicknameResult(const std::string& nickName, bool accepted, int code) {
  if (CTools::checkNickName(nickname().c_str()) == kEmptyNickname) return;
  // The name stored is the one the request carried, not the text now in the box. If the two
  // differ, okCallback sees the mismatch and asks again.
  m_strCheckedNickname = nickName;
  m_bNicknameOk = accepted;
  showCheckResult(accepted ? "nicknameOk" : refusalKey(code));
}

void CGuideBuildRoleLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CGuideBuildRoleLayer::Callbacks CGuideBuildRoleLayer::callbacks() {
  return {ENG_SEL(CGuideBuildRoleLayer::okCallback), ENG_SEL(CGuideBuildRoleLayer::checkNameCallback)};
}

void CGuideBuildRoleLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pTtfCheckResult", m_pTtfCheckResult, __LINE__);
}

