// The questions of the screens are modal: while one is shown, the only nodes a finger can reach
// are the dialog's own (its buttons and the cover that takes every other touch), whatever the
// screen under it holds; a row of the screen under it tapped meanwhile changes nothing, and once
// the question is closed the screen takes taps again.
#include <functional>

#include "BagTestKit.h"
#include "CDialogLayer.h"
#include "CFriendLayer.h"
#include "CFriendListLayer.h"
#include "CGiftRecvLayer.h"
#include "CStorageLayer.h"
#include "MailTestKit.h"
#include "Touchable.h"

namespace {

using namespace hometest;

bool within(const eng::Node* node, const eng::Node* root) {
  for (const eng::Node* at = node; at; at = at->getParent())
    if (at == root) return true;
  return false;
}

bool isButton(eng::Node* node) {
  auto* layer = dynamic_cast<eng::Layer*>(node);
  return dynamic_cast<eng::MenuItem*>(node) || (layer && layer->isTouchEnabled() && !dynamic_cast<eng::Menu*>(layer));
}

pb::PBBriefPlayerInfo friendCard(int64_t id, const std::string& nick) {
  pb::PBBriefPlayerInfo out;
  out.set_id(id);
  out.set_nickname(nick);
  out.set_level(10);
  out.set_online(true);
  out.set_friendaddswitch(true);
  out.set_friendfightswitch(true);
  return out;
}

class QuestionDialogs : public mailtest::MailFlowTest {
protected:
  struct Case {
    const char* name;
    std::function<void(QuestionDialogs&)> open;  // leaves the question shown
    const char* under;                            // a button of the screen under the question
  };

  // Every node a tap could reach now, as the runner's button list finds them.
  std::vector<eng::Node*> reachable() const {
    std::vector<eng::Node*> out;
    for (eng::Node* node : hometest::allNodes(scene()))
      if (isButton(node) && eng::test::touchRefusal(node).empty()) out.push_back(node);
    return out;
  }

public:
  // Each leaves its question shown (public: the cases' functions call them).
  void openMailQuestion(const mailtest::MailSpec& only, const char* button) {
    openMailbox(hometest::player(10), {only, {31, pb::MESSAGE, "Eve", "Keep", {}}});
    showTab(CEmailLayer::TAB_PLAYER);
    press(tab(CEmailLayer::TAB_PLAYER), button);
  }
  void openFriendQuestion() {
    pb::PBPlayerInfo info = hometest::player(12);
    info.set_remainfriendfightcount(2);
    enterHome(info);
    tap("socialCallback");
    advance(0.6f);
    tap("friendCallback");
    advance(0.8f);
    auto page = nextRequest(m_game, pb::FRIEND_REQUEST);
    ASSERT_TRUE(page);
    pb::PBPlayerListResponse friends;
    *friends.add_player() = friendCard(201, "Bea");
    *friends.add_player() = friendCard(202, "Cal");
    friends.set_totalcount(2);
    friends.set_onlinecount(2);
    replyAndSettle(m_game, *page, pb::FRIEND_LIST_RESPONSE, &friends, 0);
    tapNode(findCallback(firstOf<CFriendListLayer>(scene()), "deleteFriendCallback"));
    settle(1);
  }
  void openBagQuestion() {
    enterHome(bagtest::bagPlayer(10, {{{2, 5}}, {}, {}, {}, {}, {}}));
    tap("storageCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
    settle(2);
    tap("expandCallback");
    settle(1);
  }
  void openGiftQuestion() {
    pb::PBPlayerInfo info = hometest::player(12, {}, "", false);
    info.set_bagcapacity(0);
    enterHome(info);
    tap("giftCenterCallback");
    settle(2);
    tapNode(findCallback(firstOf<CGiftRecvLayer>(scene()), "recvGiftCallback"));
    settle(1);
  }
};

TEST_F(QuestionDialogs, UnderEveryQuestionOnlyTheDialogsOwnNodesCanBeTapped) {
  const mailtest::MailSpec priced{30, pb::TRADE, "Bob", "Deal", {{2, 1}}, 50, 0, pb::UNPICK, true};
  const Case cases[] = {
      {"delete a mail", [&](QuestionDialogs& t) { t.openMailQuestion(priced, "deleteCallback"); }, "getAttachCallback"},
      {"pay a mail's price", [&](QuestionDialogs& t) { t.openMailQuestion(priced, "getAttachCallback"); },
       "deleteCallback"},
      {"delete a friend", [](QuestionDialogs& t) { t.openFriendQuestion(); }, "privateTalkCallback"},
      {"widen the bag", [](QuestionDialogs& t) { t.openBagQuestion(); }, "sellCallback"},
      {"a full bag at the gift centre", [](QuestionDialogs& t) { t.openGiftQuestion(); }, "exchangeCallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.open(*this);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<CDialogLayer*> dialogs = hometest::allOf<CDialogLayer>(scene());
    ASSERT_EQ(dialogs.size(), 1u);
    CDialogLayer* dialog = dialogs.front();
    const std::vector<eng::Node*> nodes = reachable();
    for (eng::Node* node : nodes)
      EXPECT_TRUE(within(node, dialog)) << node->className() << " " << node->memberName() << " is reachable";
    for (const char* own : {"m_pMenuItemOk", "m_pMenuItemClose"}) {
      eng::Node* button = findMember(dialog, own);
      ASSERT_NE(button, nullptr) << own;
      EXPECT_EQ(eng::test::touchRefusal(button), "") << own;
    }
    // A button of the screen under the question is covered by the dialog.
    eng::MenuItem* under = nullptr;
    for (eng::Node* node : hometest::allNodes(scene()))
      if (auto* item = dynamic_cast<eng::MenuItem*>(node))
        if (!within(item, dialog) && item->callbackName().find(c.under) != std::string::npos) under = item;
    ASSERT_NE(under, nullptr) << c.under;
    // Even turned on (as a row redrawn under the question would be), it stays out of reach.
    under->setEnabled(true);
    if (auto* menu = dynamic_cast<eng::Menu*>(under->getParent())) menu->setEnabled(true);
    EXPECT_NE(eng::test::touchRefusal(under).find("covered"), std::string::npos) << eng::test::touchRefusal(under);
    const int requests = m_game.countRequests(pb::MAIL_REQUEST) + m_game.countRequests(pb::FRIEND_REQUEST) +
                         m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST);
    tapNode(under);
    settle(2);
    EXPECT_EQ(hometest::allOf<CDialogLayer>(scene()).size(), 1u);
    EXPECT_EQ(m_game.countRequests(pb::MAIL_REQUEST) + m_game.countRequests(pb::FRIEND_REQUEST) +
                  m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST),
              requests);
    // Closed, the question gives the screen its taps back.
    tapNode(findMember(dialog, "m_pMenuItemClose"));
    settle(2);
    EXPECT_EQ(hometest::allOf<CDialogLayer>(scene()).size(), 0u);
    EXPECT_EQ(eng::test::touchRefusal(under), "");
  }
}

}  // namespace
