/*
 * Builds a chat line from a message record and answers touches on it. layer() stores what the
 * header and the touches will need, then updateContent() clears the old labels, places the header
 * and hands the text to pieces(), whose plain runs and links go one by one to placePlain() and
 * placeLink(). These share a pen: m_fX is the right edge of the bottom row and m_fHeight the
 * height so far, so pieces must be placed in reading order. ccTouchBegan() later finds the touched
 * label and calls the owner.
 */
#include "CChatItemLayer.h"

#include "CConfig.h"
#include "CItemLook.h"
#include "CPbModel.h"
#include "CTools.h"
#include "IFrameHooks.h"
#include "eng/Utf8.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

struct Channel {
  int type;
  const char* key;
  eng::Color3B color;
};
// For a type not in this table channelOf() gives null, and updateContent() then writes empty
// brackets in the plain text colour.
const Channel kChannels[] = {
    {pb::WORLD, "world", eng::Color3B(134, 77, 16)},
    {pb::WHISPER, "privateMessage", eng::Color3B(0, 86, 15)},
    {pb::TRUMPET, "trumpet", eng::Color3B(162, 0, 106)},
};

const Channel* channelOf(int type) {
  for (const Channel& channel : kChannels)
    if (channel.type == type) return &channel;
  return nullptr;
}

// The node's box from its position, anchor and content size, without its scale.
bool touched(const eng::Node* node, const eng::Point& p) {
  if (!node) return false;
  const eng::Point pos = node->getPosition();
  const eng::Point anchor = node->getAnchorPoint();
  const eng::Size size = node->getContentSize();
  const float left = pos.x - anchor.x * size.width;
  const float bottom = pos.y - anchor.y * size.height;
  // The left and bottom edges count as inside, the right and top do not: a box from 0 to 50 holds
  // x = 0 but not x = 50, so adjoining labels do not both claim a touch.
  return left <= p.x && p.x < left + size.width && bottom <= p.y && p.y < bottom + size.height;
}

}  // namespace

const eng::Color3B CChatItemLayer::LINK_COLOR(0, 2, 248);

CChatItemLayer* CChatItemLayer::create() { return CUiTools::createNode<CChatItemLayer>(); }

CChatItemLayer* CChatItemLayer::layer(eng::Node* owner, const _ChatMessage& message, float fontSize, float width,
                                      const eng::Color3B& textColor) {
  CChatItemLayer* line = create();
  if (!line) return nullptr;
  line->m_pOwner = owner;
  line->m_strReceiver = CUiTools::cutUtf8(message.receiver, SENDER_MAX);
  line->m_iSenderId = message.senderId;
  for (const _ItemInfo* item : message.items) {
    // One more than the links shown, so that a third link is known as one.
    if (line->m_vecItems.size() > LINKS_MAX) break;
    if (item) line->m_vecItems.push_back(*item);
  }
  // What was written stays out of the log: the channel, the sender and the length are enough.
  eng::log("CChatItemLayer::layer  channel %d, sender %lld, %zu bytes", message.messageType,
           static_cast<long long>(message.senderId), message.message.size());
  // Runs last, since the header reads m_strReceiver and m_iSenderId, and pieces() reads
  // m_vecItems.
  line->updateContent(message.messageType, message.sender, message.message, fontSize, width, textColor);
  return line;
}

bool CChatItemLayer::init() {
  if (!eng::Layer::init()) return false;
  setTouchEnabled(true);
  return true;
}

void CChatItemLayer::setItemTouchEnable(bool enable) { setTouchEnabled(enable); }

bool CChatItemLayer::isItemTouchRegistered() const {
  return eng::Director::get()->touchDispatcher()->isRegistered(const_cast<CChatItemLayer*>(this));
}

std::vector<CChatItemLayer::Piece> CChatItemLayer::pieces(const std::string& source) const {
  // Cut before the search for brackets, so a link that straddles the limit loses its closing
  // bracket and stays plain text.
  const std::string text = CUiTools::cutUtf8(source, MESSAGE_MAX);
  std::vector<Piece> out(1);
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('[', at);
    const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
    if (close == std::string::npos) {
      out.back().text += text.substr(at);  // no more links: an unclosed bracket stays as typed
      break;
    }
    out.back().text += text.substr(at, open - at);
    // Each link adds two pieces, so half the size, rounded down, is the number of links so far: 1
    // piece gives 0, 3 give 1, 5 give 2.
    const size_t linkIndex = out.size() / 2;
    if (linkIndex < m_vecItems.size()) {
      // The label names the item the link opens, whatever the text says.
      out.push_back({"[" + CItemLook::of(m_vecItems[linkIndex].itemId).name + "]", true});
      out.push_back({});
    } else {
      // Joined to the current run instead of pushed, which keeps plain runs and links in turn.
      out.back().text += text.substr(open, close - open + 1);
    }
    at = close + 1;
  }
  return out;
}

void CChatItemLayer::updateContent(int messageType, const std::string& sender, const std::string& text, float fontSize,
                                   float width, const eng::Color3B& textColor) {
  removeAllChildrenWithCleanup(true);
  // The labels went with the children, so the pointers to them must go too.
  m_vecLinks.clear();
  m_vecPlaced.clear();
  m_iMessageType = messageType;
  // placePlain() divides by the font size, so zero or less becomes 1.
  m_fFont = fontSize > 0 ? fontSize : 1;
  m_fWidth = width;
  m_textColor = textColor;

  const Channel* channel = channelOf(messageType);
  std::string header = "【";
  if (channel) header += CConfig::sharedConfig()->getString(channel->key);
  header += "】";
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const std::string name = CUiTools::cutUtf8(sender, SENDER_MAX);
  // The player's own whisper is told by the sender id: another player may carry the same name.
  if (messageType == pb::WHISPER && player && m_iSenderId != 0 && m_iSenderId == player->playerId)
    header += "我对" + m_strReceiver;
  else
    header += name;
  header += ":";
  m_pHeader = makeLabel(header, channel ? channel->color : textColor);
  m_pHeader->setPosition(eng::Point(0, 0));
  addChild(m_pHeader);
  m_fX = m_pHeader->getContentSize().width;
  m_fHeight = m_pHeader->getContentSize().height;

  const std::vector<Piece> parts = pieces(text);
  const size_t links = parts.size() / 2;
  // Three links make seven pieces, and 7 / 2 = 3 is over the limit: then only the header is shown.
  if (links <= LINKS_MAX) {
    for (const Piece& piece : parts) {
      if (piece.link)
        placeLink(piece.text);
      else
        placePlain(piece.text);
    }
  }
  setContentSize(eng::Size(m_fWidth, m_fHeight));
}

eng::Label* CChatItemLayer::makeLabel(const std::string& text, const eng::Color3B& color) {
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, m_fFont);
  label->setColor(color);
  label->setAnchorPoint(eng::Point(0, 0));
  return label;
}

// The bottom row sits at y = 0, so a new row lifts the header and every placed label by its own
// height and takes their place. The header is moved apart because m_vecPlaced does not hold it.
void CChatItemLayer::placeOnNewLine(eng::Label* label) {
  const float rise = label->getContentSize().height;
  m_pHeader->setPositionY(m_pHeader->getPositionY() + rise);
  for (eng::Label* earlier : m_vecPlaced) earlier->setPositionY(earlier->getPositionY() + rise);
  label->setPosition(eng::Point(0, 0));
  m_fX = label->getContentSize().width;
  m_fHeight += rise;
}

void CChatItemLayer::placePlain(const std::string& text) {
  const float room = m_fWidth - m_fX;
  // Counts each character as wide as the font size. With width 350, font 13 and the pen at 100 the
  // room is 250: 19 characters take 247 and fit, while 20 take 260 and are split with fits = 19.
  const float estimate = static_cast<float>(eng::utf8::charCount(text)) * m_fFont;
  if (estimate <= room) {
    eng::Label* label = makeLabel(text, m_textColor);
    label->setPosition(eng::Point(m_fX, 0));
    addChild(label);
    m_vecPlaced.push_back(label);
    m_fX += label->getContentSize().width;
    return;
  }
  const int fits = static_cast<int>(room / m_fFont);
  std::string first;
  std::string rest = text;
  // With less than one character of room, such as 10 / 13 = 0, the head stays empty and the whole
  // text goes to the new row.
  if (fits > 0) {
    const std::vector<std::string> cut = CTools::split(text.c_str(), fits);
    first = cut.empty() ? std::string() : cut[0];
    rest = cut.size() > 1 ? cut[1] : std::string();
  }
  eng::Label* head = makeLabel(first, m_textColor);
  head->setPosition(eng::Point(m_fX, 0));
  addChild(head);
  m_vecPlaced.push_back(head);
  eng::Label* tail = makeLabel(rest, m_textColor);
  placeOnNewLine(tail);
  addChild(tail);
  m_vecPlaced.push_back(tail);
}

void CChatItemLayer::placeLink(const std::string& text) {
  eng::Label* label = makeLabel(text, LINK_COLOR);
  // A link is measured by its real label and moves whole, so it stays one label to touch: pen 300
  // plus label 60 passes a width of 350 and starts a new row.
  if (m_fX + label->getContentSize().width > m_fWidth) {
    placeOnNewLine(label);
  } else {
    label->setPosition(eng::Point(m_fX, 0));
    m_fX += label->getContentSize().width;
  }
  addChild(label);
  m_vecPlaced.push_back(label);
  // Links arrive in the order of m_vecItems, and ccTouchBegan() uses the same index for both.
  m_vecLinks.push_back(label);
}

bool CChatItemLayer::ccTouchBegan(eng::Touch* touch) {
  auto* owner = dynamic_cast<IChatLineOwner*>(m_pOwner);
  if (!owner || !touch) return false;
  const eng::Point p = convertTouchToNodeSpace(touch);
  for (size_t i = 0; i < m_vecLinks.size(); ++i) {
    if (!touched(m_vecLinks[i], p)) continue;
    if (i < m_vecItems.size()) owner->onChatItemClicked(m_vecItems[i]);
    return false;
  }
  if (touched(m_pHeader, p)) owner->onChatPlayerClicked(m_iSenderId, 0);
  return false;
}
