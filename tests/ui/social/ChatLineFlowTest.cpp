// The chat line: its header by channel and sender, the text wrapped to the width, item links
// named from the tables, plain text for a bracket left open or a link without its item, and the
// touches on links and the header that reach the chat window but are never claimed.
#include "CChatItemLayer.h"
#include "CConfig.h"
#include "HomeTestKit.h"
#include "IFrameHooks.h"
#include "eng/Scene.h"

using namespace hometest;
namespace pbc = com::brisvale::vesko::zav::protocol;

namespace {

// Builds single chat lines in a bare scene and checks their labels, geometry and touches without
// opening the real chat window. line() packs its arguments into a message, has the item layer lay
// it out and adds it to a Window that only records what it is told. body() and texts() read the
// placed labels back without the header, and touch() presses and releases at a label's centre,
// noting how many takers claimed it. Expected words and item names come from the configuration, so
// the checks follow the tables rather than fixed strings.
std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

// The chat window, reduced to what its lines tell it.
class Window : public eng::Layer, public IChatLineOwner {
public:
  static Window* create() { return CUiTools::createNode<Window>(); }
  // Ids are appended in the order of the touches, so a test can check both which links were hit
  // and how often.
  void onChatItemClicked(const _ItemInfo& item) override { items.push_back(item.itemId); }
  void onChatPlayerClicked(int64_t senderId, int) override { senders.push_back(senderId); }
  std::vector<int> items;
  std::vector<int64_t> senders;
};

class ChatLine : public HomeFlowTest {
protected:
  // The player must be delivered before a line is built, since a whisper is recognised as the
  // player's own by comparing ids. The window is in the running scene before lines are added, so
  // that touches can reach them.
  void SetUp() override {
    HomeFlowTest::SetUp();
    deliverEnterGame(&m_info, false, false);  // the player Ann
    eng::Scene* first = eng::Scene::create();
    m_pWindow = Window::create();
    first->addChild(m_pWindow);
    runScene(first);
  }
  // A line of the message laid out by the chat window's rule (font 13, width 350, black).
  CChatItemLayer* line(int type, const std::string& sender, const std::string& message,
                       const std::vector<int>& items = {}, const std::string& receiver = "", int64_t senderId = 4242) {
    _ChatMessage chat;
    chat.messageType = type;
    chat.sender = sender;
    chat.senderId = senderId;
    chat.message = message;
    chat.receiver = receiver;
    // Items are matched to the brackets of the text by position: the first id belongs to the first
    // link.
    for (int id : items) {
      auto* item = new _ItemInfo();
      item->itemId = id;
      item->itemCount = 1;
      chat.items.push_back(item);
    }
    CChatItemLayer* made = CChatItemLayer::layer(m_pWindow, chat, 13, 350, eng::Color3B(0, 0, 0));
    // The layout call only makes the line; it joins the scene here.
    m_pWindow->addChild(made);
    return made;
  }
  // The labels after the header, in the order they were placed.
  static std::vector<eng::Label*> body(CChatItemLayer* made) {
    std::vector<eng::Label*> out;
    // The header is a label among the same children, so it is left out by pointer and not by its
    // text.
    for (eng::Node* child : made->getChildren())
      if (auto* label = dynamic_cast<eng::Label*>(child))
        if (label != made->getHeader()) out.push_back(label);
    return out;
  }
  static std::vector<std::string> texts(CChatItemLayer* made) {
    std::vector<std::string> out;
    for (eng::Label* label : body(made)) out.push_back(label->getString());
    return out;
  }
  void touch(CChatItemLayer* made, eng::Label* label) {
    const eng::Size size = label->getContentSize();
    // A label's position is its lower left corner, so half its size is added to hit the centre.
    // The host takes world points, hence the conversion from the line's own space.
    const eng::Point at = made->convertToWorldSpace(label->getPosition() + eng::Point(size.width / 2, size.height / 2));
    // The number of takers that claimed the press is kept; zero means the touch stayed free for
    // others.
    claims.push_back(harness().host().touch(eng::TouchPhase::Began, 0, at).size());
    harness().host().touch(eng::TouchPhase::Ended, 0, at);
  }

  pb::PBPlayerInfo m_info = player(10);
  Window* m_pWindow = nullptr;
  std::vector<size_t> claims;
};

TEST_F(ChatLine, AWorldMessageShowsTheChannelAndSenderThenTheText) {
  CChatItemLayer* made = line(pbc::WORLD, "Bob", "hello");
  EXPECT_EQ(made->getHeader()->getString(), "【" + text("world") + "】Bob:");
  EXPECT_EQ(made->getHeader()->getColor(), eng::Color3B(134, 77, 16));
  ASSERT_EQ(texts(made), std::vector<std::string>{"hello"});
  eng::Label* hello = body(made)[0];
  // The text begins where the header ends, on the same line.
  EXPECT_EQ(hello->getPosition(), eng::Point(made->getHeader()->getContentSize().width, 0));
  EXPECT_EQ(hello->getColor(), eng::Color3B(0, 0, 0));
  // The width is the full 350 even for a short text; only the height follows the content.
  EXPECT_EQ(made->getContentSize(), eng::Size(350, made->getHeader()->getContentSize().height));
  EXPECT_EQ(made->getLinkCount(), 0);
}

TEST_F(ChatLine, WhispersNameTheAddresseeOfTheirOwnAndTheSenderOfOthers) {
  // The player's own whisper is told by the sender id (Ann is player 77).
  CChatItemLayer* own = line(pbc::WHISPER, "Ann", "hi", {}, "Bob", 77);
  EXPECT_EQ(own->getHeader()->getString(), "【" + text("privateMessage") + "】我对Bob:");
  EXPECT_EQ(own->getHeader()->getColor(), eng::Color3B(0, 86, 15));
  CChatItemLayer* received = line(pbc::WHISPER, "Cid", "hi");
  EXPECT_EQ(received->getHeader()->getString(), "【" + text("privateMessage") + "】Cid:");
  // Another player who carries the player's name is still another player.
  CChatItemLayer* namesake = line(pbc::WHISPER, "Ann", "hi", {}, "", 4242);
  EXPECT_EQ(namesake->getHeader()->getString(), "【" + text("privateMessage") + "】Ann:");
  CChatItemLayer* trumpet = line(pbc::TRUMPET, "Cid", "hi");
  EXPECT_EQ(trumpet->getHeader()->getColor(), eng::Color3B(162, 0, 106));
}

TEST_F(ChatLine, ALongTextWrapsOnceAndEarlierLinesMoveUp) {
  const std::string wide = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";  // 30 wide characters
  CChatItemLayer* made = line(pbc::WORLD, "Ann", wide);
  const float headerWidth = made->getHeader()->getContentSize().width;  // 78: 4 wide and 4 narrow units
  ASSERT_EQ(headerWidth, 78.0f);
  // The header leaves 350 - 78 = 272 points; at 13 points a character that is 20.9, cut to 20.
  const int fits = static_cast<int>((350 - headerWidth) / 13);  // 20
  const std::vector<eng::Label*> labels = body(made);
  ASSERT_EQ(labels.size(), 2u);
  // These characters take three bytes each in UTF-8, so the first 20 are 60 bytes and the
  // remaining 10 go to the second label.
  EXPECT_EQ(labels[0]->getString(), wide.substr(0, static_cast<size_t>(fits) * 3));
  EXPECT_EQ(labels[1]->getString(), wide.substr(static_cast<size_t>(fits) * 3));
  const float rise = labels[1]->getContentSize().height;
  // The last line sits at height 0 and earlier ones are lifted by its height, so the header and
  // the first label share the raised line.
  EXPECT_EQ(labels[1]->getPosition(), eng::Point(0, 0));
  EXPECT_EQ(labels[0]->getPosition(), eng::Point(headerWidth, rise));
  EXPECT_EQ(made->getHeader()->getPosition(), eng::Point(0, rise));
  EXPECT_EQ(made->getContentSize().height, made->getHeader()->getContentSize().height + rise);
}

TEST_F(ChatLine, TheLogHoldsTheChannelSenderAndLengthNotTheText) {
  line(pbc::WORLD, "Bob", "my secret plan [x] here", {2});
  EXPECT_FALSE(logged("my secret plan"));
  // The words behind the link become a label of their own, so they are looked for separately.
  EXPECT_FALSE(logged(" here"));
  // The length counts the whole message with its brackets: 15 bytes before the link, 3 for it and
  // 5 after.
  EXPECT_TRUE(logged("channel 1, sender 4242, 23 bytes"));
}

TEST_F(ChatLine, ALinkShowsTheNameOfTheItemItOpens) {
  CChatItemLayer* made = line(pbc::WORLD, "Bob", "[Excalibur]", {2});
  const std::string name = CConfig::sharedConfig()->getGoodsShelvesCfg(2)->name;
  // The typed word is ignored in favour of the name of item 2. The text before and after the link
  // is empty here, yet both pieces still get a label.
  EXPECT_EQ(texts(made), (std::vector<std::string>{"", "[" + name + "]", ""}));
  ASSERT_EQ(made->getLinkCount(), 1);
  EXPECT_EQ(made->getLinkLabels()[0]->getColor(), CChatItemLayer::LINK_COLOR);
}

TEST_F(ChatLine, ABracketLeftOpenOrALinkWithoutItsItemIsPlainText) {
  CChatItemLayer* open = line(pbc::WORLD, "Bob", "a[b");
  EXPECT_EQ(texts(open), std::vector<std::string>{"a[b"});
  EXPECT_EQ(open->getLinkCount(), 0);
  CChatItemLayer* orphan = line(pbc::WORLD, "Bob", "see [this] and [that]", {2});
  const std::string name = CConfig::sharedConfig()->getGoodsShelvesCfg(2)->name;
  // One item serves two brackets: the first takes it, and the second stays plain and is joined to
  // the text before it in one label.
  EXPECT_EQ(texts(orphan), (std::vector<std::string>{"see ", "[" + name + "]", " and [that]"}));
  EXPECT_EQ(orphan->getLinkCount(), 1);
}

TEST_F(ChatLine, ThreeLinksShowTheHeaderAlone) {
  CChatItemLayer* made = line(pbc::WORLD, "Bob", "[a][b][c]", {2, 3, 4});
  // Three links drop the whole body even though each has its item; two are still laid out.
  EXPECT_TRUE(texts(made).empty());
  CChatItemLayer* two = line(pbc::WORLD, "Bob", "[a] [b]", {2, 3});
  EXPECT_EQ(two->getLinkCount(), 2);
}

TEST_F(ChatLine, ALinkThatDoesNotFitStartsTheNextLine) {
  // Twenty wide characters fit by the estimate (260 of the 272 points left) and fill the line.
  std::string filler;
  for (int i = 0; i < 20; ++i) filler += "字";
  CChatItemLayer* made = line(pbc::WORLD, "Bob", filler + "[a]tail", {40});
  // After the filler 272 - 260 = 12 points are left, too few for the link, so it moves down whole
  // instead of being split.
  ASSERT_EQ(made->getLinkCount(), 1);
  eng::Label* link = made->getLinkLabels()[0];
  EXPECT_EQ(link->getPosition().x, 0);
  EXPECT_EQ(link->getPosition().y, 0);
  const std::vector<eng::Label*> labels = body(made);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[2]->getString(), "tail");
  // The text behind the link continues on the link's new line.
  EXPECT_EQ(labels[2]->getPosition(), eng::Point(link->getContentSize().width, 0));
  EXPECT_EQ(labels[0]->getPosition().y, link->getContentSize().height);
}

TEST_F(ChatLine, TouchesOnALinkAndTheHeaderReachTheWindowAndAreNeverClaimed) {
  CChatItemLayer* made = line(pbc::WORLD, "Bob", "look [x]", {53});
  // Moved away from the origin, so a touch that skipped the conversion to world space would miss.
  made->setPosition(eng::Point(20, 100));
  settle(1);
  EXPECT_TRUE(made->isItemTouchRegistered());
  touch(made, made->getLinkLabels()[0]);
  touch(made, made->getHeader());
  touch(made, body(made)[0]);  // plain text: nothing
  EXPECT_EQ(m_pWindow->items, std::vector<int>{53});
  EXPECT_EQ(m_pWindow->senders, std::vector<int64_t>{4242});
  EXPECT_EQ(claims, (std::vector<size_t>{0, 0, 0}));
  made->setItemTouchEnable(false);
  EXPECT_FALSE(made->isItemTouchRegistered());
  touch(made, made->getHeader());
  // Still one, from the header touch made before touches were switched off.
  EXPECT_EQ(m_pWindow->senders.size(), 1u);
}

TEST_F(ChatLine, ALineOfTheTickerTakesNoTouch) {
  _ChatMessage chat;
  chat.messageType = pbc::WORLD;
  chat.sender = "Bob";
  chat.message = "[x]";
  chat.items.push_back(new _ItemInfo());
  chat.items.back()->itemId = 2;
  eng::Layer* ticker = eng::Layer::create();
  m_pWindow->addChild(ticker);
  // The owner is a plain layer that does not take chat line events.
  CChatItemLayer* made = CChatItemLayer::layer(ticker, chat, 8, 200, eng::Color3B(255, 255, 255));
  ticker->addChild(made);
  settle(1);
  touch(made, made->getLinkLabels()[0]);
  // The window is an ancestor of the ticker and still hears nothing: a line reports to the owner
  // it was made with, not up the tree.
  EXPECT_TRUE(m_pWindow->items.empty());
}

}  // namespace
