#pragma once
// The chat window: the chat history in a world tab (every channel) and a whisper tab, the input
// of a world message with up to two item links or of a whisper to a named player, the channel
// mutes, and the ways from a line to the sender's card and to a linked item's details. The chat
// ticker of the home and the map opens it as its child; while it is open it observes the
// connection, and it hands each line it adds to the history on to the ticker below.
//
// One request at a time: a send, a mute switch, a sender's card or a friend request shows the
// spinner and locks the window until its answer (or the spinner's time-out). What each answer
// completes is kept with its request, so a mute switch updates the player record only when the
// server took it, and shows its old look again when the server refused it.
#include <string>
#include <vector>

#include "CChatHistory.h"
#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"
#include "commons.pb.h"

struct _BriefPlayerInfo;

class CChatLayer : public CUiScreen<CChatLayer>,
                   public IObserver,
                   public eng::EditBoxDelegate,
                   public IChatLineOwner,
                   public IChatItemOwner,
                   public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CChatLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/chat.plist";
  static constexpr int POPUP_Z = 302;
  static constexpr int PANEL_Z = 303;
  static constexpr int LINKS_MAX = 2;
  static constexpr int INPUT_CHARS = 24;
  static constexpr int RECEIVER_CHARS = 7;
  // World messages are one every five minutes.
  static constexpr int WORLD_COOLDOWN_MS = 300000;
  // Requests sent and not yet answered, at most.
  static constexpr size_t PENDING_MAX = CRequestLedger::MAX_OWED;

  CChatLayer();
  ~CChatLayer() override;

  // ---- called from outside ----
  // The whisper send type with the nickname in the receiver box.
  void privateMessage(const std::string& nickName);
  void setMenuEnable(bool enable) override;
  // The item chooser's pick, as a link of the message being written.
  void onItemClicked(CItemChooseLayer* chooser) override;
  // A chat line's link and sender.
  void onChatItemClicked(const _ItemInfo& item) override;
  void onChatPlayerClicked(int64_t playerId, int accountId) override;
  // The sender's card.
  void onChatPlayerSendEmail(const std::string& nickName);
  void onChatPlayerAddFriend(const _BriefPlayerInfo& player);
  // The trumpet pop-up: false when nothing went out (a request is still unanswered).
  bool onSendTrumpetMessage(const std::string& text,
                            const std::vector<com::brisvale::vesko::zav::protocol::PBItemInfo>& links);
  void trumpetCallback(eng::Ref* sender);
  // A pop-up of the window (cool-down, trumpet) closed: the window's menus and the connection again.
  void onPopupClosed();

  // ---- buttons ----
  void closeCallback(eng::Ref* sender);
  void worldCallback(eng::Ref* sender);
  void corporationCallback(eng::Ref* sender);
  void pmCallback(eng::Ref* sender);
  void shieldCallback(eng::Ref* sender);
  void typeSelectCallback(eng::Ref* sender);
  void addAttachCallback(eng::Ref* sender);
  void addPmAttachCallback(eng::Ref* sender);
  void sendCallback(eng::Ref* sender);
  void tsWorldCallback(eng::Ref* sender);
  void tsPmCallback(eng::Ref* sender);
  void tsCorporationCallback(eng::Ref* sender);
  void shieldWorldCallback(eng::Ref* sender);
  void shieldCorporationCallback(eng::Ref* sender);
  void shieldPmCallback(eng::Ref* sender);

  // ---- the connection ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfGetChatMessage(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- the world input's link rules ----
  void editBoxEditingDidBegin(eng::EditBox* box) override;
  void editBoxEditingDidEnd(eng::EditBox* box) override;
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;
  void editBoxReturn(eng::EditBox* box) override;

  // What the window shows, for tests and the runner.
  int getOpenTab() const { return m_iOpenTab; }
  int getSendType() const { return m_iSendType; }
  const CChatLineStack& lines() const { return m_lines; }
  eng::EditBox* getWorldInput() const { return m_pWorldInput; }
  eng::EditBox* getPmInput() const { return m_pPmInput; }
  eng::EditBox* getReceiverInput() const { return m_pReceiverInput; }
  const std::vector<com::brisvale::vesko::zav::protocol::PBItemInfo>& pendingLinks() const { return m_vecLinks; }
  const std::string& acceptedText() const { return m_strAccepted; }
  bool worldMuted() const { return m_bWorldMuted; }
  bool pmMuted() const { return m_bPmMuted; }
  size_t pendingCount() const { return m_pending.size(); }
  bool spinnerShown() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  using PBItemInfo = com::brisvale::vesko::zav::protocol::PBItemInfo;
  // A request sent: what its answer completes.
  struct Pending {
    enum Kind { SEND, SWITCH, PLAYER_INFO, ADD_FRIEND };
    explicit Pending(Kind what = SEND) : kind(what) {}
    Kind kind;
    int channel = 0;  // the channel sent in or switched
    std::string message;
    std::string receiver;
    std::vector<PBItemInfo> links;
    bool on = false;        // the switch asked for
    int64_t playerId = 0;   // the player whose record or friendship is asked
  };

  // Building the list and taking chat in.
  void updateChatContent(int tab);
  void addChatContent(const std::shared_ptr<_ChatMessage>& message);
  bool shownOnTab(int messageType) const;
  void recordMessage(const std::shared_ptr<_ChatMessage>& message);
  void showTab(int tab, eng::MenuItemImage* selected);
  // Requests and their answers.
  bool roomForRequest();
  bool keepRequest(CRequestLedger::Ticket ticket, const Pending& pending);
  void onReply(const CReplyInbox::Reply& reply);
  void finishSend(const Pending& pending, int code);
  void finishSwitch(const Pending& pending, int code);
  void finishPlayerInfo(const Pending& pending, int code);
  void finishAddFriend(const Pending& pending, int code);
  void cfSendMessageSuccess(const Pending& pending);
  void forgetPending(int code);
  void giveUpPending();
  void toggleMute(int channel, bool* muted, eng::MenuItemImage* item);
  void showMutes();
  // Sending and the inputs.
  void makeWorldInput(bool delegated);
  void removeInput(eng::EditBox** box);
  eng::EditBox* makeBox(const eng::Size& size, const eng::Point& position, int maxChars, const char* id);
  void clearLinks();
  void addLink(const PBItemInfo& link, const std::string& name);
  bool sendMessage(const Pending& pending);
  // A trumpet message that did not go out: the pop-up, still open, works again over the window.
  void trumpetRefused();
  bool coolingDown() const;
  void openCoolDown();
  void sendTrumpetMessage(const std::string& text);
  std::shared_ptr<_ChatMessage> ownMessage(int type, const std::string& text, const std::string& receiver,
                                           const std::vector<PBItemInfo>& links) const;
  eng::Node* openPopup(const char* caller, const char* path, const char* className);
  void tellTicker(const std::shared_ptr<_ChatMessage>& message);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::Menu> m_mSubMenu;
  eng::Retained<eng::MenuItemImage> m_mWorld;
  eng::Retained<eng::MenuItemImage> m_mCorporation;
  eng::Retained<eng::MenuItemImage> m_mPm;
  eng::Retained<eng::MenuItemImage> m_mShield;
  eng::Retained<eng::MenuItemImage> m_mTrumpet;
  eng::Retained<eng::MenuItemImage> m_mTypeSelect;
  eng::Retained<eng::MenuItemImage> m_mAddAttach;
  eng::Retained<eng::MenuItemImage> m_mAddPmAttach;
  eng::Retained<eng::MenuItemImage> m_mSend;
  eng::Retained<eng::SpriteNode> m_sWorldLabel;
  eng::Retained<eng::SpriteNode> m_sCorporationLabel;
  eng::Retained<eng::SpriteNode> m_sPmLabel;
  eng::Retained<eng::Label> m_lTypeLabel;
  eng::Retained<eng::Label> m_lPmSayLabel;
  eng::Retained<eng::Layer> m_shieldLayer;
  eng::Retained<eng::Menu> m_mShieldMenu;
  eng::Retained<eng::MenuItemImage> m_mShieldWorld;
  eng::Retained<eng::MenuItemImage> m_mShieldCorporation;
  eng::Retained<eng::MenuItemImage> m_mShieldPm;
  eng::Retained<eng::Layer> m_typeSelectLayer;
  eng::Retained<eng::Menu> m_mTsMenu;

  int m_iSendType = 1;  // PBChatMessageType: WORLD or WHISPER
  bool m_bWorldMuted = false;
  bool m_bCorporationMuted = true;
  bool m_bPmMuted = false;
  eng::EditBox* m_pWorldInput = nullptr;  // children of the window while they exist
  eng::EditBox* m_pPmInput = nullptr;
  eng::EditBox* m_pReceiverInput = nullptr;
  CChatLineStack m_lines;
  int m_iAcceptedLength = 0;
  std::string m_strAccepted;
  std::vector<PBItemInfo> m_vecLinks;
  std::vector<std::string> m_vecLinkTexts;  // "[name]" of each link, as the input shows it
  int m_iOpenTab = 1;  // WORLD (every channel) or WHISPER
  eng::Retained<eng::Node> m_pTrumpetPopup;  // a child while open
  CSpinnerDialog m_popups;
  CRequestTickets<Pending> m_pending;  // the requests out, under their tickets
  CReplyInbox m_replies;
};

class CChatLayerLoader : public CUiLoader<CChatLayerLoader, CChatLayer> {};
