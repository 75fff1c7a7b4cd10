/*
 * Joins the protocol observer, table and edit-box interfaces in one screen, so that answers, row
 * touches and text changes work on the same members. The selected index picks a remembered user,
 * the pending flag with the kept account and digest carries a login across a reconnect, and the
 * tickets tie queued answers to their requests.
 */
#pragma once
// Logging in with an account name and a password, with a drop-down list of the accounts this
// device remembers (a remembered account logs in with its stored digest).
#include <string>

#include "CLoginFlow.h"
#include "IObserver.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"

class CAccountLoginLayer : public CUiScreen<CAccountLoginLayer>,
                           public IObserver,
                           public eng::TableViewDataSource,
                           public eng::TableViewDelegate,
                           public eng::EditBoxDelegate {
public:
  // Shown in the password box in place of a remembered password.
  static constexpr const char* REMEMBERED_PASSWORD = "\t\t\t\t\t\t";
  // Both tags may be 123 because they are looked up under different parents: this one in the menu,
  // the other inside a table cell.
  static constexpr int TOGGLE_PLACE_TAG = 123;
  static constexpr int ROW_LABEL_TAG = 123;

  ~CAccountLoginLayer() override;

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void didScroll(eng::ScrollView* view) override;
  void didZoom(eng::ScrollView* view) override;
  void cellTouched(eng::TableView* table, eng::TableViewCell* cell) override;
  eng::Size cellSize(eng::TableView* table) override;
  eng::TableViewCell* cellAtIndex(eng::TableView* table, unsigned idx) override;
  unsigned numberOfCells(eng::TableView* table) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void editBoxEditingDidBegin(eng::EditBox* box) override;
  void editBoxEditingDidEnd(eng::EditBox* box) override;
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;
  void editBoxReturn(eng::EditBox* box) override;

  void accountListCallback(eng::Ref* sender);
  void forgetPswCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void registerCallback(eng::Ref* sender);
  void loginCallback(eng::Ref* sender);

  // The cf methods are run by the scheduler and ignore the elapsed time; cfNotify also calls
  // cfUpdate directly with 0.
  void cfReconnectAndLogin(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void genEditBoxAccount();
  void genEditBoxPassword();

private:
  void closeAccountList();
  void showRememberedAccount();
  // The digest to send, or "" after showing the failed check's text.
  std::string passwordToSend(const std::string& account, const std::string& password);
  void sendLogin(const std::string& account, const std::string& passwordMd5);
  void onReply(const CReplyInbox::Reply& reply);

  // Null until the genEditBox methods create the boxes and add them to the layer; those methods
  // test the pointers to avoid making a second box.
  eng::EditBox* m_pEditAccount = nullptr;
  eng::EditBox* m_pEditPassword = nullptr;
  eng::Retained<eng::Menu> m_mMenu;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  // The list and its background are set and cleared together, and null means closed.
  eng::TableView* m_pAccountList = nullptr;
  eng::NinePatch* m_pAccountListBg = nullptr;
  eng::MenuItemToggle* m_pAccountListToggle = nullptr;
  int m_accountCount = 0;
  // Index into the remembered accounts; the first one is offered until a row is touched.
  unsigned int m_selectedAccount = 0;
  CLoginTickets m_tickets;
  // Set when a login waits for a reconnect; the next two members then hold what to send.
  bool m_bPendingLogin = false;
  std::string m_account;
  std::string m_passwordMd5;
  CReplyInbox m_replies;
};

class CAccountLoginLayerLoader : public CUiLoader<CAccountLoginLayerLoader, CAccountLoginLayer> {};
