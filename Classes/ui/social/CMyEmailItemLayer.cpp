/*
 * Looks up and removes mails in the game state's list, and draws one mail as a row that can be
 * pressed. The row stores the mail's id instead of a pointer, so later access goes through
 * CMailList::find and copes with a record that has been deleted. updateInfo needs the labels and
 * sprites made in init, which is why layer creates the row before filling it. A press is passed on
 * to the owner, and the read flag goes both to the record and to the sign.
 */
#include "CMyEmailItemLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CMyMenu.h"
#include "CPbModel.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const float kSenderFont = 11.0f;
const float kTitleFont = 10.0f;

eng::Label* rowLabel(eng::Layer* row, float size, const eng::Size& box, const eng::Point& at) {
  eng::Label* label = eng::Label::create("", CConstants::DEF_FONT_TYPE, size, box, eng::TextHAlignment::Left,
                                         eng::TextVAlignment::Center);
  // The anchor is the middle of the left edge, so a position gives the start of the text and its
  // vertical centre. The sender's box, 15 high at y 30, spans 22.5 to 37.5, and the title's, 14
  // high at y 15, spans 8 to 22, so the two do not overlap.
  label->setAnchorPoint(eng::Point(0, 0.5f));
  label->setPosition(at);
  label->setColor(eng::Color3B::BLACK);
  row->addChild(label);
  return label;
}

eng::SpriteNode* halfPicture(eng::Layer* row, const char* frame) {
  eng::SpriteNode* picture = frame ? eng::SpriteNode::createWithFrameName(frame) : eng::SpriteNode::create();
  // A frame name that yields no sprite falls back to an empty one, as a null name does, so the
  // calls below have a node to work on.
  if (!picture) picture = eng::SpriteNode::create();
  picture->setScale(0.5f);
  picture->setPosition(eng::Point(24, 23));
  row->addChild(picture);
  return picture;
}
}  // namespace

// ---- the mail list ----

EmailList* CMailList::list() {
  return static_cast<EmailList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_MAIL_LIST));
}

_PlayerEmail* CMailList::find(int64_t id) {
  EmailList* mails = list();
  if (!mails) return nullptr;
  for (_PlayerEmail* mail : *mails)
    if (mail && mail->id == id) return mail;
  return nullptr;
}

bool CMailList::isSystem(int type) { return type == com::brisvale::vesko::zav::protocol::SYSTEM; }
bool CMailList::isPlayer(int type) {
  return type == com::brisvale::vesko::zav::protocol::TRADE || type == com::brisvale::vesko::zav::protocol::MESSAGE;
}

int CMailList::removeType(int type) {
  EmailList* mails = list();
  if (!mails) return 0;
  const auto before = mails->size();
  for (auto it = mails->begin(); it != mails->end();) {
    if (*it && (*it)->type == type) {
      delete *it;
      // erase returns the element after the removed one, so the iterator steps forward by itself
      // only when a mail is kept. The list holds plain pointers, hence the delete before the slot
      // goes.
      it = mails->erase(it);
    } else {
      ++it;
    }
  }
  // Null entries stay in the list and do not count: 12 entries with 5 of the type leave 7, and 5
  // is returned.
  return static_cast<int>(before - mails->size());
}

bool CMailList::removeId(int64_t id) {
  EmailList* mails = list();
  if (!mails) return false;
  auto it = std::find_if(mails->begin(), mails->end(), [id](const _PlayerEmail* mail) { return mail && mail->id == id; });
  if (it == mails->end()) return false;
  delete *it;
  mails->erase(it);
  return true;
}

// ---- the row ----

CMyEmailItemLayer* CMyEmailItemLayer::create() { return CUiTools::createNode<CMyEmailItemLayer>(); }

CMyEmailItemLayer* CMyEmailItemLayer::layer(eng::Node* owner, _PlayerEmail* mail) {
  CMyEmailItemLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  // A null mail still gives a row, with blank labels, id 0 and the unread sign set in init.
  row->updateInfo(mail);
  return row;
}

bool CMyEmailItemLayer::init() {
  if (!eng::Layer::init()) return false;
  // The sheets must be loaded before the frames below are asked for by name.
  eng::FrameCache::get()->addSheet(SHEET);
  eng::FrameCache::get()->addSheet("ccbi/item.plist");
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pButton = eng::MenuItemImage::createWithFrames("email_btn_emailitem.png", "email_btn_emailitem_s.png", "");
  if (!m_pButton) return false;
  m_pButton->setCallback(eng::MenuHandler::bind(this, ENG_SEL(CMyEmailItemLayer::emailCallback)));
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  // The background and the kind icon share one position, so the background is added first to lie
  // underneath. The icon starts empty and gets its frame in updateInfo.
  halfPicture(this, "bg_goods.png");
  m_pKind = halfPicture(this, nullptr);
  m_pSender = rowLabel(this, kSenderFont, eng::Size(80, 15), eng::Point(40, 30));
  m_pTitle = rowLabel(this, kTitleFont, eng::Size(100, 14), eng::Point(40, 15));
  m_pRead = eng::SpriteNode::createWithFrameName("email_unread.png");
  if (!m_pRead) return false;
  m_pRead->setAnchorPoint(eng::Point(0, 0.5f));
  m_pRead->setPosition(eng::Point(120, 32));
  addChild(m_pRead);
  return true;
}

void CMyEmailItemLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMyEmailItemLayer::updateInfo(_PlayerEmail* mail) {
  if (!mail) return;
  // The id is set before setEmailRead runs below, because that call finds the record through it.
  // With the old id still in place, a reused row would mark the previous mail.
  m_llEmailId = mail->id;
  m_pSender->setString(mail->senderNickName.empty() ? CConfig::sharedConfig()->getString("emailSendSystem")
                                                    : mail->senderNickName);
  m_pTitle->setString(mail->title);
  m_pSender->setVisible(true);
  m_pTitle->setVisible(true);
  const char* icon = CMailList::isSystem(mail->type)   ? "email_system_icon.png"
                     : CMailList::isPlayer(mail->type) ? "email_personal_icon.png"
                                                       : nullptr;
  // A type of neither tab has no icon: the sprite keeps its old frame but is hidden.
  if (icon) m_pKind->setDisplayFrame(eng::FrameCache::get()->frame(icon));
  m_pKind->setVisible(icon != nullptr);
  setEmailRead(mail->opened);
}

_PlayerEmail* CMyEmailItemLayer::getEmailInfo() const { return CMailList::find(m_llEmailId); }

void CMyEmailItemLayer::setEmailRead(bool read) {
  // The sign changes even when the list no longer holds the mail and there is no record to mark.
  if (_PlayerEmail* mail = getEmailInfo()) mail->opened = read;
  m_pRead->setDisplayFrame(eng::FrameCache::get()->frame(read ? "email_readed.png" : "email_unread.png"));
  m_pRead->setVisible(true);
}

void CMyEmailItemLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMyEmailItemLayer::setSelected(bool selected) {
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

void CMyEmailItemLayer::emailCallback(eng::Ref*) {
  // The cast gives null for a missing owner or one that is no mail tab, and the press then does
  // nothing.
  if (auto* tab = dynamic_cast<IMailRowOwner*>(m_pOwner)) tab->onEmailSelected(this);
}
