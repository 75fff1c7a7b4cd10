#pragma once
// A tab of the mailbox: the player tab lists the mails of other players (trade mails and
// messages), the system tab (its twin, below) the mails of the system. A tab shows its rows with
// a counter, the chosen mail's sender, title, text, coins and first two attachments with their
// pick state, and buttons to reply, write, delete, pick and clear. It sends nothing itself: the
// mailbox sends the requests and tells the tab what to redraw.
#include <vector>

#include "CMyEmailItemLayer.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CDialogLayer;
class IMailTabOwner;
class CMyItemButtonLayer;
struct _PlayerEmail;

class CEmailPlayerLayer : public CUiScreen<CEmailPlayerLayer>,
                          public IMailRowOwner,
                          public IAttachmentOwner,
                          public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CEmailPlayerLayer.ccbi";
  static constexpr const char* NEW_MAIL_CCBI = "ccbi/CEmailNewLayer.ccbi";
  static constexpr float ROW_STEP = 52.0f;
  static constexpr float ROW_X = 7.0f;
  static constexpr float VIEW_WIDTH = 160.0f;
  static constexpr float VIEW_HEIGHT = 175.0f;

  // ---- what the mailbox and the rows call ----
  void updateEmailList();
  void updateEmailContent(CMyEmailItemLayer* row);
  void clearEmailContent();
  void onEmailSelected(CMyEmailItemLayer* row) override;
  void onAttachClicked(eng::Node* cell) override;
  void setMenuEnable(bool enable) override;

  // ---- buttons ----
  void replyCallback(eng::Ref* sender);
  void newMailCallback(eng::Ref* sender);
  void deleteCallback(eng::Ref* sender);
  void getAttachCallback(eng::Ref* sender);
  void clearCallback(eng::Ref* sender);
  void onDeleteOkCallback(eng::Ref* sender);
  void onDeleteCloseCallback(eng::Ref* sender);

  // ---- what the tab shows (tests, the runner) ----
  bool isSystemTab() const { return m_bSystem; }
  const std::vector<CMyEmailItemLayer*>& getRows() const { return m_rows; }
  CMyEmailItemLayer* getChosenRow() const { return m_pChosen; }
  CMyItemButtonLayer* getAttachCell(int slot) const { return m_pCells[slot]; }
  eng::Layer* getContainer() const { return m_pContainer; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  CDialogLayer* getConfirmation() const { return m_pConfirm; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

protected:
  explicit CEmailPlayerLayer(bool system = false) : m_bSystem(system) {}
  friend class CUiTools;

private:
  IMailTabOwner* mailbox() const;
  bool listed(int type) const;
  // The row of that mail in the list shown now, or null.
  CMyEmailItemLayer* rowOf(int64_t mailId) const;
  void showCoins(const _PlayerEmail& mail);
  void showAttachments(const _PlayerEmail& mail);
  void showPickState(const _PlayerEmail& mail);
  void removeCells();
  void openComposer(const std::string& receiver);
  void closeConfirmation(bool enableMailbox);

  const bool m_bSystem;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mReply;
  eng::Retained<eng::MenuItemImage> m_mNewEmail;
  eng::Retained<eng::MenuItemImage> m_mDelete;
  eng::Retained<eng::MenuItemImage> m_mGetAttach;
  eng::Retained<eng::MenuItemImage> m_mClear;
  eng::Retained<eng::Label> m_lSend;
  eng::Retained<eng::Label> m_lTitle;
  eng::Retained<eng::Label> m_lCount;
  eng::Retained<eng::Label> m_lContent;
  eng::Retained<eng::Label> m_lGetCoin;
  eng::Retained<eng::Label> m_lAlreadyGetAttach;
  eng::Retained<eng::SpriteNode> m_sFirstAttachBg;
  eng::Retained<eng::SpriteNode> m_sSecondAttachBg;
  eng::Retained<eng::SpriteNode> m_sInvalid;

  CMyItemButtonLayer* m_pCells[2] = {};          // children of the tab while shown
  std::vector<CMyEmailItemLayer*> m_rows;        // children of the container
  CMyEmailItemLayer* m_pChosen = nullptr;
  eng::Layer* m_pContainer = nullptr;            // child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;      // child of the tab
  CDialogLayer* m_pConfirm = nullptr;            // child of the tab while open
  int64_t m_llAskedMailId = 0;                   // the mail the delete question asks about
};

class CEmailPlayerLayerLoader : public CUiLoader<CEmailPlayerLayerLoader, CEmailPlayerLayer> {};

// The system tab: the mails of type SYSTEM, no reply button, "emailSendSystem" for an empty sender.
class CEmailSystemLayer : public CEmailPlayerLayer {
public:
  static constexpr const char* CCBI = "ccbi/CEmailSystemLayer.ccbi";
  static CEmailSystemLayer* create() { return CUiTools::createNode<CEmailSystemLayer>(); }

protected:
  CEmailSystemLayer() : CEmailPlayerLayer(true) {}
  friend class CUiTools;
};

class CEmailSystemLayerLoader : public CUiLoader<CEmailSystemLayerLoader, CEmailSystemLayer> {};
