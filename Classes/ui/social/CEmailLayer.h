#pragma once
// The mailbox: a frame with three tabs (the announcement of the server list, the player mails,
// the system mails). It fetches the mail list when none is held, sends the pick, delete, open
// and clear requests for the tabs, reads every mail reply, changes the game state after a
// success and tells the current tab to redraw.
//
// What a reply acts on is remembered under its request's ticket when the request goes out: the
// mail's id and what picking it credits, the type of each clear. A clear of the player tab asks
// for two types; the menus stay locked until both answers are in, and each answer removes only
// the mails of its own type.
#include <cstdint>
#include <optional>
#include <vector>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "ClientRecords.h"
#include "IFrameHooks.h"
#include "IMailTabOwner.h"
#include "IObserver.h"

class CDialogLayer;
class CEmailPlayerLayer;
class CMyEmailItemLayer;

// The announcement tab: the server list's notification text in a scroll view.
class CEmailNoticeLayer : public CUiScreen<CEmailNoticeLayer> {
public:
  void onEnter() override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;
  eng::Label* getText() const { return m_pText; }

private:
  eng::Label* m_pText = nullptr;  // inside the scroll view's container
};

class CEmailNoticeLayerLoader : public CUiLoader<CEmailNoticeLayerLoader, CEmailNoticeLayer> {};

class CEmailLayer : public CUiScreen<CEmailLayer>, public IObserver, public IMailTabOwner {
public:
  static constexpr const char* CCBI = "ccbi/CEmailLayer.ccbi";
  enum TAB { TAB_NOTICE = 0, TAB_PLAYER = 1, TAB_SYSTEM = 2 };

  // ---- what the tabs and the composer call ----
  void setMenuEnable(bool enable) override;
  void getEmailAttach(CMyEmailItemLayer* row) override;
  void deleteEmail(CMyEmailItemLayer* row) override;
  void readEmail(CMyEmailItemLayer* row) override;
  void clearEmail(int mailType) override;

  // ---- buttons ----
  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void noticeCallback(eng::Ref* sender);
  void playerCallback(eng::Ref* sender);
  void systemCallback(eng::Ref* sender);
  void onPriceOkCallback(eng::Ref* sender);
  void onBagFullOkCallback(eng::Ref* sender);
  void onDialogCancelCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // ---- what the screen shows (tests, the runner) ----
  int getCurrentTab() const { return m_iCurrentTab; }
  CEmailPlayerLayer* getTab(int tab) const;
  CEmailNoticeLayer* getNoticeTab() const { return m_pNotice; }
  CDialogLayer* getDialog() const { return m_pDialog; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingClears();

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A pick sent: the mail and what its success credits, as the mail stood when it was asked for.
  struct Pick {
    int64_t mailId = 0;
    std::vector<_ItemInfo> attachments;
    int sendCoin = 0;
    int offer = 0;
  };
  // A request sent and waited for: what its answer acts on.
  struct Ask {
    enum Kind { LIST, PICK, DELETE, CLEAR };
    Kind kind = LIST;
    Pick pick;           // PICK
    int64_t mailId = 0;  // DELETE
    int clearType = 0;   // CLEAR
  };
  void selectTab(int tab);
  CEmailPlayerLayer* currentMailTab() const;
  void openDialog(const std::string& text, eng::Sel<void (CEmailLayer::*)(eng::Ref*)> onOk, const char* okFrame);
  void closeDialog();
  void checkBagAndPick(int64_t mailId);
  void sendPick(const _PlayerEmail& mail);
  void ask(CRequestLedger::Ticket ticket, const Ask& asked);
  void finish(const CReplyInbox::Reply& reply);
  void finishPick(const Pick& pick, int code);
  void finishDelete(int64_t mailId, int code);
  void finishClear(int type, int code);
  void rebuildTabs();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mNotice;
  eng::Retained<eng::MenuItemImage> m_mPlayer;
  eng::Retained<eng::MenuItemImage> m_mSystem;
  eng::Retained<eng::SpriteNode> m_sColumnBg;

  CEmailNoticeLayer* m_pNotice = nullptr;   // children of the mailbox once made
  CEmailPlayerLayer* m_pPlayer = nullptr;
  CEmailPlayerLayer* m_pSystem = nullptr;
  int m_iCurrentTab = TAB_NOTICE;
  int64_t m_llActedMailId = 0;               // the mail of a pending price question or delete
  CRequestTickets<Ask> m_asks;               // the requests sent and not yet answered
  CDialogLayer* m_pDialog = nullptr;         // the price or bag-full question, a child while open
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
};

class CEmailLayerLoader : public CUiLoader<CEmailLayerLoader, CEmailLayer> {};
