/*
 * Logs in with a typed or remembered account and follows the login through the server's answers.
 * The login button turns the two boxes into an account and a digest, then sends them at once or,
 * if this connection has already logged in, disconnects, reconnects after a second and sends them
 * on the update answer. A sent request leaves a ticket in m_tickets; answers queue in m_replies
 * and are matched to the tickets from a scheduled call. The spinner of m_popups marks a request in
 * progress and blocks a second login.
 */
#include "CAccountLoginLayer.h"

#include "CAccountRegisterLayer.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CLoginBgLayer.h"
#include "CLoginFlow.h"
#include "CLoginModel.h"
#include "CMD5.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace {
const char* const kInputBack = "ccbi/input_back.9.png";
const float kReconnectDelay = 1.0f;
const eng::Size kBoxSize(150, 25);
const eng::Point kAccountBoxPos(245, 135);
const eng::Point kPasswordBoxPos(245, 102);
const int kAccountMaxChars = 12;
const int kPasswordMaxChars = 8;
// With rows 20 high, a list 75 high shows three rows and part of a fourth (75 / 20 = 3.75);
// further accounts are reached by scrolling.
const eng::Size kListSize(150, 75);
const eng::Point kListBgPos(170, 48);
const eng::Point kListPos(175, 48);
const eng::Size kRowSize(160, 20);
const float kRowFontSize = 16.0f;
// Puts the rows above their background, which is added at z-order 0.
const int kListZOrder = 304;

using uikit::text;

eng::MenuItemPicture* framePicture(const char* normal, const char* selected) {
  return eng::MenuItemPicture::create(eng::SpriteNode::createWithFrameName(normal),
                                      eng::SpriteNode::createWithFrameName(selected));
}

eng::EditBox* makeBox(const eng::Point& pos, const char* placeholderKey, int maxChars) {
  eng::EditBox* box = eng::EditBox::create(kBoxSize, eng::NinePatch::create(kInputBack));
  box->setPosition(pos);
  box->setFontColor(eng::Color3B::BLACK);
  box->setPlaceHolder(text(placeholderKey));
  box->setMaxLength(maxChars);
  return box;
}
}  // namespace

CAccountLoginLayer::~CAccountLoginLayer() {
  eng::log("CAccountLoginLayer::~CAccountLoginLayer()");
}

CAccountLoginLayer::Callbacks CAccountLoginLayer::callbacks() {
  return {ENG_SEL(CAccountLoginLayer::accountListCallback), ENG_SEL(CAccountLoginLayer::forgetPswCallback),
          ENG_SEL(CAccountLoginLayer::returnCallback), ENG_SEL(CAccountLoginLayer::registerCallback),
          ENG_SEL(CAccountLoginLayer::loginCallback)};
}

void CAccountLoginLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
}

void CAccountLoginLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  m_popups.givesUp(m_tickets);
  m_selectedAccount = 0;
  m_pAccountListToggle = eng::MenuItemToggle::createWithItems(
      {framePicture("btn_downpull.png", "btn_downpull_s.png"), framePicture("btn_uppull.png", "btn_uppull_s.png")});
  m_pAccountListToggle->setCallback(this, ENG_SEL(CAccountLoginLayer::accountListCallback));
  if (!m_mMenu) return;
  // The scene file holds only a tagged placeholder for the toggle, which is built in code: the
  // placeholder is hidden and gives its position.
  eng::Node* place = m_mMenu->getChildByTag(TOGGLE_PLACE_TAG);
  if (place) {
    place->setVisible(false);
    m_pAccountListToggle->setPosition(place->getPosition());
  }
  m_mMenu->addChild(m_pAccountListToggle);
  m_pAccountListToggle->setSelectedIndex(0);
}

void CAccountLoginLayer::onEnter() {
  eng::Layer::onEnter();
  // Taken again on each entry, because the register screen pushed from here makes itself the
  // observer.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The boxes must exist before showRememberedAccount, which does nothing if either is missing. On
  // a later entry both calls return early and the same boxes are filled again.
  genEditBoxAccount();
  genEditBoxPassword();
  showRememberedAccount();
  CTools::scaleChild(this);
}

void CAccountLoginLayer::onExit() { eng::Layer::onExit(); }

void CAccountLoginLayer::genEditBoxAccount() {
  if (m_pEditAccount) return;
  m_pEditAccount = makeBox(kAccountBoxPos, "inputAccount", kAccountMaxChars);
  m_pEditAccount->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditAccount->setReturnType(eng::KeyboardReturnType::Done);
  // The account box reports its edits here, so that a changed name can clear the password through
  // editBoxTextChanged.
  m_pEditAccount->setDelegate(this);
  addChild(m_pEditAccount);
}

void CAccountLoginLayer::genEditBoxPassword() {
  if (m_pEditPassword) return;
  m_pEditPassword = makeBox(kPasswordBoxPos, "inputPassword", kPasswordMaxChars);
  m_pEditPassword->setInputFlag(eng::EditBoxInputFlag::Password);
  addChild(m_pEditPassword);
}

// Fills the boxes from the remembered user at m_selectedAccount, or leaves them as they are if
// there is none. The password box gets a marker of six tabs, which fits its limit of 8 characters
// and which passwordToSend recognises.
void CAccountLoginLayer::showRememberedAccount() {
  const _UserInfo* user = CGameData::sharedGameData()->getUserInfo(static_cast<int>(m_selectedAccount));
  if (!user || !m_pEditAccount || !m_pEditPassword) return;
  m_pEditAccount->setText(user->userName);
  m_pEditPassword->setText(REMEMBERED_PASSWORD);
}

// ---- edit boxes ----

void CAccountLoginLayer::editBoxEditingDidBegin(eng::EditBox* box) { eng::log("editBox %p DidBegin !", static_cast<void*>(box)); }
void CAccountLoginLayer::editBoxEditingDidEnd(eng::EditBox* box) { eng::log("editBox %p DidEnd !", static_cast<void*>(box)); }
void CAccountLoginLayer::editBoxReturn(eng::EditBox* box) { eng::log("editBox %p editBoxReturn !", static_cast<void*>(box)); }

void CAccountLoginLayer::editBoxTextChanged(eng::EditBox* box, const std::string& value) {
  // The text of the password box is kept out of the log.
  if (box != m_pEditPassword) eng::log("editBox %p TextChanged, text: %s ", static_cast<void*>(box), value.c_str());
  if (box != m_pEditAccount) return;
  // A remembered placeholder never stays next to an edited account name.
  m_passwordMd5.clear();
  // A typed password is cleared as well, not just the marker.
  if (m_pEditPassword && !m_pEditPassword->getText().empty()) m_pEditPassword->setText("");
}

// ---- the remembered-account list ----

void CAccountLoginLayer::accountListCallback(eng::Ref*) {
  // The same button opens and closes the list; both pointers being set means that it is open.
  if (m_pAccountList && m_pAccountListBg) {
    closeAccountList();
    return;
  }
  // The toggle stays enabled as the way to close the list again without choosing a row.
  CTools::enableMenuItemExcept(m_mMenu, m_pAccountListToggle, false);
  m_pAccountListBg = eng::NinePatch::create(kInputBack);
  m_pAccountListBg->setAnchorPoint(eng::Point(0, 0));
  m_pAccountListBg->setPreferredSize(kListSize);
  m_pAccountListBg->setPosition(kListBgPos);
  addChild(m_pAccountListBg, 0);
  m_pAccountList = eng::TableView::create(this, kListSize);
  m_pAccountList->setDirection(eng::ScrollDirection::Vertical);
  m_pAccountList->setPosition(kListPos);
  m_pAccountList->setDelegate(this);
  m_pAccountList->setVerticalFillOrder(eng::VerticalFillOrder::TopDown);
  addChild(m_pAccountList, kListZOrder);
  m_pAccountList->reloadData();
  // The list background spans y 48 to 123 and so covers the password box at y 102, which is
  // disabled until closeAccountList runs.
  if (m_pEditPassword) m_pEditPassword->setEnabled(false);
}

void CAccountLoginLayer::closeAccountList() {
  if (m_pAccountList) m_pAccountList->removeFromParentAndCleanup(true);
  if (m_pAccountListBg) m_pAccountListBg->removeFromParentAndCleanup(true);
  // The pointers are cleared because removal can free the nodes, and because accountListCallback
  // reads them to tell whether the list is open.
  m_pAccountList = nullptr;
  m_pAccountListBg = nullptr;
  if (m_pEditPassword) m_pEditPassword->setEnabled(true);
  CTools::enableMenuItemExcept(m_mMenu, nullptr, true);
}

unsigned CAccountLoginLayer::numberOfCells(eng::TableView*) {
  m_accountCount = CGameData::sharedGameData()->getUserInfoSize();
  return static_cast<unsigned>(m_accountCount);
}

eng::Size CAccountLoginLayer::cellSize(eng::TableView*) { return kRowSize; }

// Reuses a cell from the table when it offers one, changing only the label text; otherwise builds
// a cell whose label carries ROW_LABEL_TAG, so that a later reuse can find it. An index without a
// user gives a row with no text.
eng::TableViewCell* CAccountLoginLayer::cellAtIndex(eng::TableView* table, unsigned idx) {
  const _UserInfo* user = CGameData::sharedGameData()->getUserInfo(static_cast<int>(idx));
  const std::string name = user ? user->userName : "";
  eng::TableViewCell* cell = table->dequeueCell();
  if (cell) {
    if (auto* label = dynamic_cast<eng::Label*>(cell->getChildByTag(ROW_LABEL_TAG))) label->setString(name);
    return cell;
  }
  cell = eng::TableViewCell::create();
  eng::Label* label = eng::Label::create(name, CConstants::DEF_FONT_TYPE, kRowFontSize);
  label->setColor(eng::Color3B::BLACK);
  label->setAnchorPoint(eng::Point(0, 0));
  label->setPosition(eng::Point(0, 0));
  label->setTag(ROW_LABEL_TAG);
  cell->addChild(label);
  return cell;
}

void CAccountLoginLayer::cellTouched(eng::TableView*, eng::TableViewCell* cell) {
  // The index is read before closeAccountList removes the table that the cell belongs to.
  const int index = static_cast<int>(cell->idx());
  eng::log("cell touched at index: %d", index);
  m_selectedAccount = static_cast<unsigned>(index);
  closeAccountList();
  // A touched row does not press the toggle, so its picture is set back to the closed state here.
  if (m_pAccountListToggle) m_pAccountListToggle->setSelectedIndex(0);
  showRememberedAccount();
}

void CAccountLoginLayer::didScroll(eng::ScrollView*) {}
void CAccountLoginLayer::didZoom(eng::ScrollView*) {}

// ---- logging in ----

std::string CAccountLoginLayer::passwordToSend(const std::string& account, const std::string& password) {
  const _UserInfo* user = CGameData::sharedGameData()->getUserInfo(static_cast<int>(m_selectedAccount));
  // The stored digest is used only if the name still matches the selected user and the marker is
  // untouched. It skips the checks below, as the marker is no real password. With the same name
  // but a typed password, the typed text is checked and digested instead.
  if (user && user->userName == account && password == REMEMBERED_PASSWORD) return user->userPwd;
  const char* key = CUiTools::accountCheckKey(account);
  // The password is checked only after the account name has passed, so one press shows at most one
  // of the two messages.
  if (!key) key = CUiTools::passwordCheckKey(password);
  if (key) {
    m_popups.showDialog(text(key));
    return "";
  }
  return MD5_CTX::md5Text(password.data(), password.size());
}

void CAccountLoginLayer::loginCallback(eng::Ref*) {
  eng::log("%s", "here is loginCallback.");
  // A visible spinner means that a request is still running, so a second press is ignored.
  if (!m_pEditAccount || !m_pEditPassword || m_popups.spinnerShown()) return;
  // Room for a ticket is tested before anything is sent, since an answer without a ticket is
  // dropped in onReply.
  if (!CLoginTickets::roomFor("CAccountLoginLayer")) return;
  const std::string account = m_pEditAccount->getText();
  const std::string digest = passwordToSend(account, m_pEditPassword->getText());
  // An empty digest means that passwordToSend has already shown a dialog.
  if (!digest.empty()) sendLogin(account, digest);
}

void CAccountLoginLayer::sendLogin(const std::string& account, const std::string& passwordMd5) {
  m_bPendingLogin = false;
  m_popups.showSpinner();
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  if (!rt->getDataBool(CRunTimeData::RT_LOGGED_IN)) {
    CLoginFlow::keep(m_tickets, CLoginAsk::LOGIN,
                     CProtocolClient::sharedProtocolClient()->login(account.c_str(), passwordMd5.c_str()));
    return;
  }
  // A login already took place on this connection: reconnect first, log in on the update answer.
  rt->setDataInt64(CRunTimeData::RT_USER_ID, -1);
  // The account and digest are copied because they go out only after the reconnect. The flag is
  // set before the disconnect, so that cfNotify finds a waiting login if the disconnect raises an
  // event.
  m_bPendingLogin = true;
  m_account = account;
  m_passwordMd5 = passwordMd5;
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  scheduleOnce(ENG_SEL(CAccountLoginLayer::cfReconnectAndLogin), kReconnectDelay);
}

// A successful connect sends no login yet; that waits for the update answer in onReply. On failure
// the flag is dropped, so that a later event does not act on an abandoned login.
void CAccountLoginLayer::cfReconnectAndLogin(float) {
  if (CUiTools::connectEntryServer()) return;
  m_bPendingLogin = false;
  CLoginFlow::showCannotConnect(m_popups);
}

void CAccountLoginLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  eng::log("--------------CAccountLoginLayer update.");
  // The answer is only queued here and handled from the scheduler. Several answers may gather
  // before cfUpdate runs, which then handles them in one pass.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CAccountLoginLayer::cfUpdate), 0);
}

// The event number is not kept: cfNotify works from the pending flag and the tickets.
void CAccountLoginLayer::notify(int) { scheduleOnce(ENG_SEL(CAccountLoginLayer::cfNotify), 0); }

void CAccountLoginLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CAccountLoginLayer::onReply(const CReplyInbox::Reply& reply) {
  const std::optional<CLoginAsk> asked = CLoginFlow::take(m_tickets, reply, "CAccountLoginLayer::cfUpdate");
  // An answer that matches no ticket of this screen is ignored.
  if (!asked) return;
  if (reply.code != 0) {
    // The spinner has to go on a refusal, because loginCallback ignores presses while it is shown.
    m_popups.removeSpinner();
    m_popups.showDialog(text("loginFail"));
  } else if (asked->step == CLoginAsk::RECONNECT_UPDATE) {
    // The reconnect's update answer is where the kept account and digest are used.
    CLoginFlow::loginAfterReconnect(m_tickets, m_popups, m_bPendingLogin, m_account, m_passwordMd5);
  } else {
    CLoginFlow::continueLogin(m_tickets, m_popups, *asked);
  }
}

// An event can arrive while answers are still queued, so these are handled first to keep the order
// of arrival; they may change the tickets and the pending flag that the event is judged by.
void CAccountLoginLayer::cfNotify(float) {
  cfUpdate(0);  // the answers that came before the event
  CLoginFlow::onLoginConnectEvent(m_popups, m_bPendingLogin, m_tickets);
}

// ---- other buttons, spinner and dialog ----

void CAccountLoginLayer::forgetPswCallback(eng::Ref*) { m_popups.showDialog(text("forgetPwdTips")); }

void CAccountLoginLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CAccountLoginLayer::registerCallback(eng::Ref*) {
  // The scene file is given a loader for both custom classes, the background and the form.
  CUiTools::pushScreen("ccbi/CAccountRegisterLayer.ccbi",
                       {{"CLoginBgLayer", CLoginBgLayerLoader::loader()},
                        {"CAccountRegisterLayer", CAccountRegisterLayerLoader::loader()}});
}

