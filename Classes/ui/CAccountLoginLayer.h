/*
 * Declares a login screen that is its own layout resolver, connection observer, table data source
 * and edit box delegate. An account and password, typed or remembered, are turned into a digest
 * before sendLogin takes them. Server replies come in through update, and onReply handles a single
 * reply taken in the inbox's format.
 */
#pragma once
// Logging in with an account name and a password, with a drop-down list of the accounts this
// device remembers (a remembered account logs in with its stored digest).
#include <string>

#include "IObserver.h"
#include "CUiTools.h"

// Forward declarations are enough because only pointers to these classes are held here; code that
// uses their members needs the full headers.
class CDialogLayer;
class CRotateLoadingLayer;

class CAccountLoginLayer : public eng::Layer,
                           public eng::SelectorResolver,
                           public eng::MemberAssigner,
                           public eng::NodeLoadedListener,
                           public IObserver,
                           public eng::TableViewDataSource,
                           public eng::TableViewDelegate,
                           public eng::EditBoxDelegate {
public:
  // Shown in the password box in place of a remembered password.
  static constexpr const char* REMEMBERED_PASSWORD = "\t\t\t\t\t\t";
  // Both tags have the value 123, so a lookup by tag can tell the two nodes apart only by the
  // parent it starts from.
  static constexpr int TOGGLE_PLACE_TAG = 123;
  static constexpr int ROW_LABEL_TAG = 123;

  static CAccountLoginLayer* create();
  ~CAccountLoginLayer() override;

  void onEnter() override;
  void onExit() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void didScroll(eng::ScrollView* view) override;
  void didZoom(eng::ScrollView* view) override;
  void cellTouched(eng::TableView* table, eng::TableViewCell* cell) override;
  eng::Size cellSize(eng::TableView* table) override;
  eng::TableViewCell* cellAtIndex(eng::TableView* table, unsigned idx) override;
  unsigned numberOfCells(eng::TableView* table) override;

  // One screen observes the connection at a time, so replies reach this layer only while it is the
  // observer. Code 0 is success.
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  // Gets either a negative NOTIFY_* event or a server notification from 150 to 158, so the two
  // ranges cannot be confused.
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

  void enterServerChooseLayer();
  void showRotateLoadingLayer();
  void cfRemoveRotateLaod(float elapsed);
  void cfRemoveDialog(eng::Ref* sender);
  void cfReconnectAndLogin(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void genEditBoxAccount();
  void genEditBoxPassword();

private:
  void showDialog(const std::string& text);
  void closeAccountList();
  void showRememberedAccount();
  // The digest to send, or "" after showing the failed check's text.
  std::string passwordToSend(const std::string& account, const std::string& password);
  // Takes the digest, not the plain password, which lets a remembered account and a typed password
  // share one way out.
  void sendLogin(const std::string& account, const std::string& passwordMd5);
  void onReply(const CReplyInbox::Reply& reply);

  eng::EditBox* m_pEditAccount = nullptr;
  // The box may hold REMEMBERED_PASSWORD instead of typed text, so its content has to be compared
  // with that constant before it is treated as a password.
  eng::EditBox* m_pEditPassword = nullptr;
  CDialogLayer* m_pDialog = nullptr;
  eng::Menu* m_mMenu = nullptr;
  CRotateLoadingLayer* m_pRotateLoading = nullptr;
  eng::TableView* m_pAccountList = nullptr;
  eng::NinePatch* m_pAccountListBg = nullptr;
  eng::MenuItemToggle* m_pAccountListToggle = nullptr;
  int m_accountCount = 0;
  // Starts at 0, which looks like a valid row even when no account is remembered; m_accountCount
  // has to be checked before it is used as an index.
  unsigned int m_selectedAccount = 0;
  bool m_bPendingLogin = false;
  std::string m_account;
  std::string m_passwordMd5;
  CReplyInbox m_replies;
};

// Passes itself as the first template argument, so the shared base knows both the loader type and
// the layer type it serves.
class CAccountLoginLayerLoader : public CUiLoader<CAccountLoginLayerLoader, CAccountLoginLayer> {};
