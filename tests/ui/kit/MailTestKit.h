#pragma once
// Shared set-up of the mail screens' flow tests: mails as the game server sends them, the
// mailbox opened from the social frame with its list answered, and finders for its tabs, rows,
// labels and the mail requests the game server receives.
#include <algorithm>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CEmailLayer.h"
#include "CEmailNewLayer.h"
#include "CEmailPlayerLayer.h"
#include "CLoginModel.h"
#include "CMyEmailItemLayer.h"
#include "CPbModel.h"
#include "HomeTestKit.h"

namespace mailtest {

using namespace hometest;

inline std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

struct MailSpec {
  int64_t id;
  pb::PBMailType type;
  std::string sender;
  std::string title;
  std::vector<std::pair<int, int>> attachments;  // item id, count
  int offer = 0;
  int sendCoin = 0;
  pb::PBMailStatus status = pb::UNPICK;
  bool opened = true;
};

inline pb::PBMail mail(const MailSpec& spec) {
  pb::PBMail out;
  out.set_id(spec.id);
  out.set_type(spec.type);
  if (!spec.sender.empty()) out.set_sendernickname(spec.sender);
  out.set_title(spec.title);
  out.set_content("text of " + spec.title);
  for (const auto& item : spec.attachments) {
    pb::PBItemInfo* attachment = out.add_attachment();
    attachment->set_itemid(item.first);
    attachment->set_itemcount(item.second);
  }
  if (spec.offer) out.set_offer(spec.offer);
  if (spec.sendCoin) out.set_sendcoin(spec.sendCoin);
  out.set_status(spec.status);
  out.set_opened(spec.opened);
  return out;
}

// The list as the server sends it: the client shows it in reverse, so the specs are given in the
// order the tabs show them.
inline pb::PBMailGetResponse mailList(const std::vector<MailSpec>& shown) {
  pb::PBMailGetResponse out;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) *out.add_mail() = mail(*it);
  return out;
}

class MailFlowTest : public HomeFlowTest {
protected:
  // The home with the player, then the mailbox from the social frame; its list request answered.
  void openMailbox(const pb::PBPlayerInfo& info, const std::vector<MailSpec>& mails) {
    auto* servers = new pb::PBServerListResponse();
    servers->set_notification("Welcome to the new season");
    CLoginModel::sharedLoginModel()->setServerListResponse(servers);
    enterHome(info);
    if (HasFatalFailure()) return;
    openFromSocialFrame();
    if (HasFatalFailure()) return;
    std::optional<RecordedRequest> list = nextMail(pb::GET_MAIL_LIST);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(mailbox()->isWaiting());
    const pb::PBMailGetResponse answer = mailList(mails);
    replyAndSettle(m_game, *list, pb::MAIL_GET_RESPONSE, &answer, 0);
    EXPECT_FALSE(mailbox()->isWaiting());
  }
  void openFromSocialFrame() {
    tap("socialCallback");
    advance(0.6f);
    tap("emailCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CEmailLayer"; }));
    settle(1);
  }
  CEmailLayer* mailbox() const { return firstOf<CEmailLayer>(scene()); }
  CEmailPlayerLayer* tab(int which) const { return mailbox()->getTab(which); }
  CEmailNewLayer* composer() const { return firstOf<CEmailNewLayer>(scene()); }
  void showTab(int which) {
    tap(which == CEmailLayer::TAB_PLAYER ? "playerCallback" : which == CEmailLayer::TAB_SYSTEM ? "systemCallback"
                                                                                               : "noticeCallback");
    settle(1);
  }
  // Taps the button of the callback name on that node (a tab, the composer).
  void press(eng::Node* root, const std::string& callback) {
    eng::MenuItem* item = findCallback(root, callback);
    ASSERT_NE(item, nullptr) << callback;
    tapNode(item);
    settle(1);
  }
  // The composer's coins: its entry opened, the amount typed and confirmed; false when none opened.
  bool enterCoins(const std::string& amount) {
    press(composer(), "sendCoinCallback");
    CCoinInputLayer* entry = firstOf<CCoinInputLayer>(scene());
    if (!entry) return false;
    entry->getBox()->typeText(amount);
    press(entry, "okCallback");
    return true;
  }
  // The next mail request of the operation that no earlier call returned (others are passed over).
  std::optional<RecordedRequest> nextMail(pb::PBMailOperation operation, int maxFrames = 600) {
    for (;;) {
      std::optional<RecordedRequest> request = nextRequest(m_game, pb::MAIL_REQUEST, maxFrames);
      if (!request || request->as<pb::PBMailRequest>().operation() == operation) return request;
      if (request->as<pb::PBMailRequest>().operation() == pb::OPEN_MAIL)
        m_opened.push_back(request->as<pb::PBMailRequest>().mailid());
    }
  }
  void answer(const RecordedRequest& request, pb::PBPayloadType type, int code = 0) {
    replyAndSettle(m_game, request, type, nullptr, code);
  }
  std::vector<std::string> titles(int which) const {
    std::vector<std::string> out;
    for (CMyEmailItemLayer* row : tab(which)->getRows()) out.push_back(row->getTitleLabel()->getString());
    return out;
  }
  std::string label(eng::Node* root, const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root, member));
    return node ? node->getString() : "(none)";
  }
  bool shown(eng::Node* root, const char* member) const {
    eng::Node* node = findMember(root, member);
    return node && node->isVisible();
  }
  bool enabled(eng::Node* root, const char* member) const {
    auto* item = dynamic_cast<eng::MenuItem*>(findMember(root, member));
    return item && item->isEnabled();
  }
  bool toastShows(const std::string& wanted) {
    return pump([&] {
      const std::vector<std::string> now = toasts();
      return std::find(now.begin(), now.end(), wanted) != now.end();
    }, 300);
  }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  std::vector<int64_t> heldIds() const {
    std::vector<int64_t> out;
    if (EmailList* list = CMailList::list())
      for (const _PlayerEmail* each : *list) out.push_back(each->id);
    return out;
  }

  std::vector<int64_t> m_opened;  // the mails the client told the server it opened
};

}  // namespace mailtest
