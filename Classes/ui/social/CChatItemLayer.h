#pragma once
// One chat message laid out as a block of text labels: a coloured header with the channel and
// the sender, the text wrapped to a width, and up to two item links in blue. In the chat window
// a touch on a link or on the header asks the window for the item's details or the sender's
// card; the line never claims the touch, so the list under it still scrolls.
//
// A link shows the name of the item it opens, from the tables, whatever the sender typed between
// the brackets; a bracket without its closing one, or a link without an item, is plain text.
#include <string>
#include <vector>

#include "CUiTools.h"
#include "ClientRecords.h"

class CChatItemLayer : public eng::Layer {
public:
  static constexpr int LINKS_MAX = 2;
  // The longest text laid out, in bytes; the rest of a longer one is dropped.
  static constexpr size_t MESSAGE_MAX = 600;
  static constexpr size_t SENDER_MAX = 48;
  static const eng::Color3B LINK_COLOR;

  static CChatItemLayer* create();
  // A line for the owner showing the message, laid out at the font size and width.
  static CChatItemLayer* layer(eng::Node* owner, const _ChatMessage& message, float fontSize, float width,
                               const eng::Color3B& textColor);

  bool init() override;
  void updateContent(int messageType, const std::string& sender, const std::string& text, float fontSize, float width,
                     const eng::Color3B& textColor);
  void setItemTouchEnable(bool enable);
  bool isItemTouchRegistered() const;

  bool ccTouchBegan(eng::Touch* touch) override;

  eng::Label* getHeader() const { return m_pHeader; }
  const std::vector<eng::Label*>& getLinkLabels() const { return m_vecLinks; }
  int getLinkCount() const { return static_cast<int>(m_vecLinks.size()); }
  int getMessageType() const { return m_iMessageType; }


private:
  struct Piece {
    std::string text;
    bool link = false;
  };
  // The pieces after the header: plain runs and links in turn, a plain run first and last.
  std::vector<Piece> pieces(const std::string& text) const;
  eng::Label* makeLabel(const std::string& text, const eng::Color3B& color);
  void placePlain(const std::string& text);
  void placeLink(const std::string& text);
  void placeOnNewLine(eng::Label* label);

  eng::Node* m_pOwner = nullptr;  // not retained
  int m_iMessageType = 1;
  eng::Label* m_pHeader = nullptr;
  std::vector<eng::Label*> m_vecLinks;  // children of the line
  std::vector<eng::Label*> m_vecPlaced;  // every label after the header, children of the line
  // What the touches use, the line's own copies (the history may drop the message first).
  std::string m_strReceiver;
  int64_t m_iSenderId = 0;
  std::vector<_ItemInfo> m_vecItems;

  // Layout state.
  float m_fFont = 13;
  float m_fWidth = 350;
  eng::Color3B m_textColor;
  float m_fX = 0;
  float m_fHeight = 0;
};
