// The list, the content area and the buttons of both mail tabs.
#include "CEmailPlayerLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CMyItemButtonLayer.h"
#include "CNotifyLayer.h"
#include "CTools.h"
#include "CUiKit.h"
#include "IMailTabOwner.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kViewAt(38, 49);
// Indexed by attachment slot, so slot numbers must stay below 2.
const eng::Point kCellAt[2] = {{242, 86}, {279, 86}};

using uikit::text;

// These helpers skip null nodes because a scene file need not bind each member: the system tab,
// for one, has no reply button.
template <class T>
void show(T* node, bool visible) {
  if (node) node->setVisible(visible);
}
template <class T>
void enable(T* item, bool on) {
  if (item) item->setEnabled(on);
}
void setText(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}
}  // namespace

// Looked up through the parent at each use. The result is null until the tab hangs under an
// IMailTabOwner, so every caller tests it before asking for anything.
IMailTabOwner* CEmailPlayerLayer::mailbox() const { return dynamic_cast<IMailTabOwner*>(getParent()); }

bool CEmailPlayerLayer::listed(int type) const { return m_bSystem ? CMailList::isSystem(type) : CMailList::isPlayer(type); }

// The parameter hides the helper of the same name, hence the :: on the first call. Rows and
// attachment cells are switched one by one beside the tab's own menu, and scrolling stops with
// them.
void CEmailPlayerLayer::setMenuEnable(bool enable) {
  ::enable(m_mMenu.get(), enable);
  for (CMyEmailItemLayer* row : m_rows) row->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
  for (CMyItemButtonLayer* cell : m_pCells)
    if (cell) cell->setMenuEnable(enable);
}

// ---- the list ----

void CEmailPlayerLayer::updateEmailList() {
  // Keeps this tab's mails in the order of the shared list. Those past TAB_LIMIT get no row and
  // are not counted either.
  std::vector<_PlayerEmail*> mails;
  if (EmailList* all = CMailList::list())
    for (_PlayerEmail* mail : *all)
      if (mail && listed(mail->type) && static_cast<int>(mails.size()) < CMailList::TAB_LIMIT) mails.push_back(mail);
  // The mail chosen before stays chosen while the list still holds it.
  const int64_t chosenId = m_pChosen ? m_pChosen->getEmailId() : 0;
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  // This takes away the rows that m_rows and m_pChosen point to. Both hold plain pointers, so they
  // are emptied right after, and the chosen mail's id had to be read before.
  m_pContainer->removeAllChildrenWithCleanup(true);
  m_rows.clear();
  m_pChosen = nullptr;
  const int n = static_cast<int>(mails.size());
  // The content is at least as tall as the view. Positions count from the bottom, so few rows are
  // hung from the view's top: 3 rows need 156 of 175 and sit at y 123, 71 and 19. With 4 rows the
  // height is 208 and they sit at 156, 104, 52 and 0, the first mail again on top.
  const float height = std::max(VIEW_HEIGHT, ROW_STEP * static_cast<float>(n));
  const bool fromTop = ROW_STEP * static_cast<float>(n) <= VIEW_HEIGHT;
  for (int k = 0; k < n; ++k) {
    CMyEmailItemLayer* row = CMyEmailItemLayer::layer(this, mails[static_cast<size_t>(k)]);
    // A row that could not be made leaves a gap, since y follows k and not the size of m_rows.
    if (!row) continue;
    const float y = fromTop ? (VIEW_HEIGHT - ROW_STEP) - ROW_STEP * static_cast<float>(k)
                            : static_cast<float>(n - 1 - k) * ROW_STEP;
    row->setAnchorPoint(eng::Point(0, 0));
    row->setPosition(eng::Point(ROW_X, y));
    m_pContainer->addChild(row);
    m_rows.push_back(row);
  }
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(VIEW_WIDTH, height));
  m_pContainer->setPosition(eng::Point(0, 0));
  // The scroll view is made once around the container and both are reused later; only the rows and
  // the content size change on a redraw.
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pScrollView->setPosition(kViewAt);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(VIEW_WIDTH, height));
  // Choosing again, even the same mail, refills the content area, so a changed pick status shows
  // after a redraw. Falling back to the first row also has that mail read if it was unopened and
  // the tab has its mailbox.
  if (CMyEmailItemLayer* kept = rowOf(chosenId))
    onEmailSelected(kept);
  else if (!m_rows.empty())
    onEmailSelected(m_rows.front());
  else
    clearEmailContent();
  setText(m_lCount, std::to_string(m_rows.size()) + "/" + std::to_string(CMailList::TAB_LIMIT));
}

CMyEmailItemLayer* CEmailPlayerLayer::rowOf(int64_t mailId) const {
  // Zero means no mail: it is the id used when nothing was chosen and the start value of
  // m_llAskedMailId.
  if (!mailId) return nullptr;
  for (CMyEmailItemLayer* row : m_rows)
    if (row->getEmailId() == mailId) return row;
  return nullptr;
}

void CEmailPlayerLayer::onEmailSelected(CMyEmailItemLayer* row) {
  for (CMyEmailItemLayer* each : m_rows) each->setSelected(false);
  if (!row) return;
  m_pChosen = row;
  row->setSelected(true);
  updateEmailContent(row);
  // Read only once the server is told: a tab still being read has no mailbox yet, and the
  // mailbox builds its list again once it holds the tab.
  _PlayerEmail* mail = row->getEmailInfo();
  IMailTabOwner* box = mailbox();
  if (mail && !mail->opened && box) {
    // The row is marked right after the request is handed over; this method does not look at the
    // outcome.
    box->readEmail(row);
    row->setEmailRead(true);
  }
}

// ---- the content area ----

void CEmailPlayerLayer::updateEmailContent(CMyEmailItemLayer* row) {
  _PlayerEmail* mail = row ? row->getEmailInfo() : nullptr;
  if (!mail) return clearEmailContent();
  const std::string sender = mail->senderNickName.empty() ? text(m_bSystem ? "emailSendSystem" : "emailSendPlayer")
                                                          : mail->senderNickName;
  setText(m_lSend, text("emailSend") + "：" + sender);
  setText(m_lTitle, text("emailTitle") + ": " + mail->title);
  setText(m_lContent, "  " + mail->content);
  for (eng::Label* label : {m_lSend.get(), m_lTitle.get(), m_lContent.get()}) show(label, true);
  const bool hasAttach = !mail->attachments.empty();
  if (hasAttach || mail->sendCoin > 0 || mail->offer > 0) {
    showCoins(*mail);
    showAttachments(*mail);
  } else {
    show(m_lGetCoin.get(), false);
    removeCells();
  }
  // Has to follow the coins and the cells: they are put in place above whatever the status, and
  // this call then hides those the status does not allow.
  showPickState(*mail);
  enable(m_mReply.get(), true);
  enable(m_mNewEmail.get(), true);
  enable(m_mDelete.get(), true);
}

void CEmailPlayerLayer::showCoins(const _PlayerEmail& mail) {
  // There is one label for both amounts and the offer wins: with an offer of 50 and 20 coins sent,
  // only the 50 is shown.
  if (mail.offer > 0)
    setText(m_lGetCoin, CTools::formatString("offerCoin", mail.offer));
  else if (mail.sendCoin > 0)
    setText(m_lGetCoin, CTools::formatString("getCoin", mail.sendCoin));
  else
    setText(m_lGetCoin, "");
  show(m_lGetCoin.get(), mail.offer > 0 || mail.sendCoin > 0);
}

// The first two attachments as cells; an equipment attachment by its id and strengthening level.
void CEmailPlayerLayer::showAttachments(const _PlayerEmail& mail) {
  // The cells of the mail shown before go first; otherwise their pointers would be overwritten
  // below while they stayed on the tab.
  removeCells();
  for (size_t slot = 0; slot < 2 && slot < mail.attachments.size(); ++slot) {
    const _ItemInfo* item = mail.attachments[slot];
    CMyItemButtonLayer* cell = item ? CMyItemButtonLayer::attachment(this, *item) : nullptr;
    // An empty slot does not move the next one up: if the first item is null, the second still
    // takes position 1 and tag 1.
    if (!cell) continue;
    cell->setScale(0.5f);
    cell->setAnchorPoint(eng::Point(0, 0));
    cell->setPosition(kCellAt[slot]);
    cell->setTag(static_cast<int>(slot));
    addChild(cell);
    m_pCells[slot] = cell;
  }
}

void CEmailPlayerLayer::showPickState(const _PlayerEmail& mail) {
  const bool pickable = !mail.attachments.empty() || mail.sendCoin > 0;
  // Here -1 stands for a mail with nothing to pick, whatever its status field says.
  const int state = pickable ? mail.status : -1;
  // UNPICK enables the button and shows frames, cells and coins. INVALID shows frames and cells
  // under the invalid mark, with the button off and the coins hidden. PICKED hides them all and
  // shows the text that the attachment was taken.
  enable(m_mGetAttach.get(), state == pb::UNPICK);
  if (state != pb::UNPICK) show(m_lGetCoin.get(), false);
  const bool backs = state == pb::UNPICK || state == pb::INVALID;
  for (eng::Node* node : {static_cast<eng::Node*>(m_sFirstAttachBg.get()), static_cast<eng::Node*>(m_sSecondAttachBg.get())})
    show(node, backs);
  for (CMyItemButtonLayer* cell : m_pCells) show(cell, backs);
  if (!pickable) removeCells();
  show(m_lAlreadyGetAttach.get(), state == pb::PICKED);
  show(m_sInvalid.get(), state == pb::INVALID);
}

void CEmailPlayerLayer::removeCells() {
  // Taken by reference so that the null reaches m_pCells; a copy would leave pointers to cells
  // already removed.
  for (CMyItemButtonLayer*& cell : m_pCells) {
    if (cell) cell->removeFromParentAndCleanup(true);
    cell = nullptr;
  }
}

// The state without a chosen mail: reply, delete and pick are disabled, while writing a new mail
// stays possible. The sender and title labels keep their captions with no value behind them.
void CEmailPlayerLayer::clearEmailContent() {
  m_pChosen = nullptr;
  enable(m_mReply.get(), false);
  enable(m_mNewEmail.get(), true);
  enable(m_mDelete.get(), false);
  enable(m_mGetAttach.get(), false);
  setText(m_lSend, text("emailSend"));
  setText(m_lTitle, text("emailTitle"));
  setText(m_lContent, "");
  setText(m_lGetCoin, "");
  removeCells();
  show(m_lAlreadyGetAttach.get(), false);
}

void CEmailPlayerLayer::onAttachClicked(eng::Node* node) {
  auto* cell = dynamic_cast<CMyItemButtonLayer*>(node);
  IMailTabOwner* box = mailbox();
  // The comparison relies on the numeric order of the item type constants: types above
  // ITEM_TYPE_MATERIAL open no details.
  if (!cell || !box || cell->getItemType() > CConstants::ITEM_TYPE_MATERIAL) return;
  auto* details = dynamic_cast<IItemDetails*>(CUiKit::addPanel(
      "CEmailPlayerLayer::onAttachClicked", getParent(), IItemDetails::CCBI, CUiKit::loadersFor({"CEquipInfoLayer"})));
  if (!details) return;
  // Locked only once the panel is there, so a failed open leaves the mailbox usable.
  box->setMenuEnable(false);
  if (cell->getItemType() == CConstants::ITEM_TYPE_EQUIP) {
    // Equipment is handed over as a record because its strengthening level belongs to this piece;
    // type and id alone would not carry it.
    _ItemInfo piece;
    piece.itemId = cell->getItemId();
    piece.itemCount = cell->getItemCount();
    piece.reinforceLevel = cell->getReinforceLevel();
    details->updateChatItemData(piece);
  } else {
    details->updateItemData(cell->getItemType(), cell->getItemId());
  }
}

// ---- buttons ----

void CEmailPlayerLayer::openComposer(const std::string& receiver) {
  IMailTabOwner* box = mailbox();
  if (!box) return;
  box->setMenuEnable(false);
  eng::Node* composer = CUiKit::addPanel("CEmailPlayerLayer::newMailCallback", getParent(), NEW_MAIL_CCBI,
                                         CUiKit::loadersFor({"CEmailNewLayer"}));
  // The mailbox was locked before the panel was loaded, so a failed load must unlock it here or
  // its buttons would stay dead.
  if (!composer) return box->setMenuEnable(true);
  if (auto* mail = dynamic_cast<IMailComposer*>(composer)) mail->setReceiver(receiver);
}

void CEmailPlayerLayer::replyCallback(eng::Ref*) {
  _PlayerEmail* mail = m_pChosen ? m_pChosen->getEmailInfo() : nullptr;
  // A sender without a nickname gives an empty receiver, the same as a new mail.
  if (mail) openComposer(mail->senderNickName);
}

void CEmailPlayerLayer::newMailCallback(eng::Ref*) { openComposer(""); }

void CEmailPlayerLayer::deleteCallback(eng::Ref*) {
  IMailTabOwner* box = mailbox();
  _PlayerEmail* mail = m_pChosen ? m_pChosen->getEmailInfo() : nullptr;
  // An open question blocks another one, so m_llAskedMailId stays tied to the dialog on screen.
  if (!box || !mail || m_pConfirm) return;
  m_llAskedMailId = mail->id;
  // The warning text is for attachments that can still be lost. Once they are PICKED or INVALID,
  // the plain question is asked.
  const bool unpicked = !mail->attachments.empty() && mail->status != pb::INVALID && mail->status != pb::PICKED;
  m_pConfirm = CDialogLayer::open(this, text(unpicked ? "emailDeleteAffirmAttach" : "emailDeleteAffirm"),
                                  eng::MenuHandler::bind(this, ENG_SEL(CEmailPlayerLayer::onDeleteCloseCallback)),
                                  eng::MenuHandler::bind(this, ENG_SEL(CEmailPlayerLayer::onDeleteOkCallback)));
  if (m_pConfirm) box->setMenuEnable(false);
}

// Takes the question away and sets the mailbox lock in one go: cancelling passes true, while OK
// passes false to keep the buttons locked until the deletion is passed on.
void CEmailPlayerLayer::closeConfirmation(bool enableMailbox) {
  if (m_pConfirm) m_pConfirm->removeFromParentAndCleanup(true);
  m_pConfirm = nullptr;
  if (IMailTabOwner* box = mailbox()) box->setMenuEnable(enableMailbox);
}

// The mail asked about, found again by its id: a list redrawn under the question moves nothing.
void CEmailPlayerLayer::onDeleteOkCallback(eng::Ref*) {
  closeConfirmation(false);
  IMailTabOwner* box = mailbox();
  if (!box) return;
  CMyEmailItemLayer* asked = rowOf(m_llAskedMailId);
  if (asked) return box->deleteEmail(asked);
  CNotifyLayer::tips(text("emailGone").c_str());
  // No request goes out on this path, so the lock kept by closeConfirmation(false) is released
  // here.
  box->setMenuEnable(true);
}

void CEmailPlayerLayer::onDeleteCloseCallback(eng::Ref*) { closeConfirmation(true); }

void CEmailPlayerLayer::getAttachCallback(eng::Ref*) {
  IMailTabOwner* box = mailbox();
  if (box && m_pChosen && m_pChosen->getEmailInfo()) box->getEmailAttach(m_pChosen);
}

void CEmailPlayerLayer::clearCallback(eng::Ref*) {
  if (IMailTabOwner* box = mailbox()) box->clearEmail(m_bSystem ? pb::SYSTEM : pb::MESSAGE);
}

// ---- the scene file ----

void CEmailPlayerLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Lists the scene file's buttons only; the two answers to the delete question are bound in
// deleteCallback when the dialog opens.
CEmailPlayerLayer::Callbacks CEmailPlayerLayer::callbacks() {
  return {ENG_SEL(CEmailPlayerLayer::replyCallback), ENG_SEL(CEmailPlayerLayer::newMailCallback),
          ENG_SEL(CEmailPlayerLayer::deleteCallback), ENG_SEL(CEmailPlayerLayer::getAttachCallback),
          ENG_SEL(CEmailPlayerLayer::clearCallback)};
}

// The quoted names are plain strings: renaming a member in C++ does not change them, and the
// compiler will not notice a mismatch.
void CEmailPlayerLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mReply", m_mReply, __LINE__);
  binder.bind("m_mNewEmail", m_mNewEmail, __LINE__);
  binder.bind("m_mDelete", m_mDelete, __LINE__);
  binder.bind("m_mGetAttach", m_mGetAttach, __LINE__);
  binder.bind("m_mClear", m_mClear, __LINE__);
  binder.bind("m_lSend", m_lSend, __LINE__);
  binder.bind("m_lTitle", m_lTitle, __LINE__);
  binder.bind("m_lCount", m_lCount, __LINE__);
  binder.bind("m_lContent", m_lContent, __LINE__);
  binder.bind("m_lGetCoin", m_lGetCoin, __LINE__);
  binder.bind("m_lAlreadyGetAttach", m_lAlreadyGetAttach, __LINE__);
  binder.bind("m_sFirstAttachBg", m_sFirstAttachBg, __LINE__);
  binder.bind("m_sSecondAttachBg", m_sSecondAttachBg, __LINE__);
  binder.bind("m_sInvalid", m_sInvalid, __LINE__);
}

void CEmailPlayerLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // Clearing comes first because it also drops m_pChosen; after updateEmailList it would undo the
  // choice just made.
  clearEmailContent();
  updateEmailList();
}
