#pragma once
// The mail composer, a pop-up over its opener (the mailbox, the chat window, the friends panel):
// a receiver, a title and a text, up to two attachments from the bag (goods or materials) and
// either an asking price the receiver pays to pick them or coins sent with the mail. It sends the
// mail itself and, when it closes, gives its opener the menus and the observer back. Its number
// entry CCoinInputLayer asks for the amount.
#include <string>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMyItemButtonLayer;

class CEmailNewLayer : public CUiScreen<CEmailNewLayer>,
                       public IObserver,
                       public IMailAttachmentOwner,
                       public IMailComposer {
public:
  static constexpr const char* CCBI = "ccbi/CEmailNewLayer.ccbi";
  static constexpr int RECEIVER_CHARS = 7;
  static constexpr int TITLE_CHARS = 9;
  static constexpr int CONTENT_CHARS = 40;
  static constexpr int NO_COIN = -1;

  // ---- what the openers, the item chooser and the number entry call ----
  void setReceiver(const std::string& nickName) override;
  void setMenuEnable(bool enable) override;
  void onItemClicked(CItemChooseLayer* chooser, int quantity) override;
  void onCoinInput(int coinType, int amount);

  // ---- buttons ----
  void cancelCallback(eng::Ref* sender);
  void sendCallback(eng::Ref* sender);
  void addAttachCallback(eng::Ref* sender);
  void attachCallback(eng::Ref* sender);
  void salesPriceCallback(eng::Ref* sender);
  void sendCoinCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  // ---- what the composer shows (tests, the runner) ----
  int getAttachCount() const { return m_iAttachCount; }
  CMyItemButtonLayer* getAttachCell(int slot) const { return m_pCells[slot]; }
  int getOffer() const { return m_iOffer; }
  int getSendCoin() const { return m_iSendCoin; }
  int getCoinChoice() const { return m_iCoinChoice; }
  eng::EditBox* getReceiverBox() const { return m_pReceiver; }
  eng::EditBox* getTitleBox() const { return m_pTitle; }
  eng::EditBox* getContentBox() const { return m_pContent; }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  struct Attachment {
    int kind = 0;
    int itemId = 0;
    int count = 0;
  };
  void placeCell(int slot, const Attachment& item);
  void removeCell(int slot);
  void afterAttachmentsChanged();
  void openCoinInput(int coinType);
  eng::EditBox* makeBox(const eng::Size& size, const eng::Point& at, int maxChars, const char* id,
                        const char* placeholderKey);
  void finishSend(int payloadType, int code);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mAddAttach;
  eng::Retained<eng::MenuItemImage> m_mSalePrice;
  eng::Retained<eng::MenuItemImage> m_mSendCoin;
  eng::Retained<eng::MenuItemImage> m_mFirstAttachBg;
  eng::Retained<eng::MenuItemImage> m_mSecondAttachBg;
  eng::Retained<eng::Label> m_lCoinCount;

  eng::EditBox* m_pReceiver = nullptr;  // children of the composer
  eng::EditBox* m_pTitle = nullptr;
  eng::EditBox* m_pContent = nullptr;
  CMyItemButtonLayer* m_pCells[2] = {};  // children of the composer while attached
  Attachment m_attachments[2];
  int m_iAttachCount = 0;
  int m_iLastAmount = 0;
  int m_iOffer = 0;
  int m_iSendCoin = 0;
  int m_iCoinChoice = NO_COIN;
  CRequestTickets<CNoContext> m_sending;  // the mail sent, while its answer is waited for
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
};

class CEmailNewLayerLoader : public CUiLoader<CEmailNewLayerLoader, CEmailNewLayer> {};

// The number entry of the composer: an asking price (COIN_TYPE 0) or coins sent (1), 0 to 99999.
class CCoinInputLayer : public CUiScreen<CCoinInputLayer>, public eng::EditBoxDelegate {
public:
  enum COIN_TYPE { COIN_OFFER = 0, COIN_SEND = 1 };
  static constexpr const char* CCBI = "ccbi/CCoinInputLayer.ccbi";
  static constexpr int MAX_AMOUNT = 99999;

  void updateCoinInputInfo(eng::Node* owner, COIN_TYPE type);
  void okCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  // The box's text as an amount: digits only, at most MAX_AMOUNT; anything else reads 0.
  static int amountOf(const std::string& text);

  void editBoxEditingDidEnd(eng::EditBox* box) override;
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;

  eng::EditBox* getBox() const { return m_pBox; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void removeSelf();

  eng::Retained<eng::Label> m_lTitle;
  eng::Node* m_pOwner = nullptr;  // the composer, the entry's parent
  COIN_TYPE m_eType = COIN_OFFER;
  eng::EditBox* m_pBox = nullptr;  // child of the entry
};

class CCoinInputLayerLoader : public CUiLoader<CCoinInputLayerLoader, CCoinInputLayer> {};
