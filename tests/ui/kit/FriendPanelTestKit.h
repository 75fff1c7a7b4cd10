#pragma once
// Shared steps of the friends panel's flow tests over the mail kit's home: the panel from the
// social frame with its list answered (Bea offline, Cal and Dot), and a friend's deletion from
// their row, the question confirmed.
#include <optional>
#include <string>

#include "CDialogLayer.h"
#include "CFriendLayer.h"
#include "CFriendListLayer.h"
#include "MailTestKit.h"

namespace friendtest {

using namespace mailtest;

// A player card as the friend lists send it.
inline pb::PBBriefPlayerInfo friendCard(int64_t id, const std::string& nick, bool online) {
  pb::PBBriefPlayerInfo out;
  out.set_id(id);
  out.set_nickname(nick);
  out.set_level(10);
  out.set_online(online);
  out.set_friendaddswitch(true);
  out.set_friendfightswitch(true);
  return out;
}

class FriendPanelFlowTest : public MailFlowTest {
protected:
  CFriendLayer* panel() const { return firstOf<CFriendLayer>(scene()); }
  CFriendListLayer* friends() const { return panel() ? panel()->getFriendListLayer() : nullptr; }
  // From the home: the social frame, then its friends button; the list's request answered.
  void showFriends() {
    tap("socialCallback");
    advance(0.6f);
    tap("friendCallback");
    advance(0.8f);
    std::optional<RecordedRequest> list = nextRequest(m_game, pb::FRIEND_REQUEST);
    ASSERT_TRUE(list);
    pb::PBPlayerListResponse page;
    *page.add_player() = friendCard(201, "Bea", false);
    *page.add_player() = friendCard(202, "Cal", true);
    *page.add_player() = friendCard(203, "Dot", true);
    page.set_totalcount(3);
    page.set_onlinecount(2);
    replyAndSettle(m_game, *list, pb::FRIEND_LIST_RESPONSE, &page, 0);
  }
  // The friend of the list's row chosen, its delete button and the question's OK.
  std::optional<RecordedRequest> deleteFriendAt(int row) {
    if (!friends() || !friends()->rows().row(row)) return std::nullopt;
    tapNode(friends()->rows().row(row)->getButton());
    settle(1);
    press(friends(), "deleteFriendCallback");
    CDialogLayer* question = firstOf<CDialogLayer>(scene());
    if (!question) return std::nullopt;
    tapNode(findMember(question, "m_pMenuItemOk"));
    settle(1);
    return nextRequest(m_game, pb::FRIEND_REQUEST);
  }
};

}  // namespace friendtest
