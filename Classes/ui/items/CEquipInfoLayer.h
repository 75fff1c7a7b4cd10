#pragma once
// The details of one item or one piece of equipment as a pop-up: name, picture and level, slot,
// attributes, the suit with its pieces worn and its skills, and the level needed. Opened on a
// piece the player owns it also puts the piece on or takes it off, or leads to the smithy.
#include <deque>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;
struct _ItemInfo;

class CEquipInfoLayer : public CUiScreen<CEquipInfoLayer>,
                        public IObserver,
                        public IMenuSwitch,
                        public IPlayerRecordListener,
                        public IItemDetails {
public:
  static constexpr const char* CCBI = IItemDetails::CCBI;
  // What the pop-up offers for a piece (CConstants::EQUIP_OPERATE, and view only).
  static constexpr int PUT_ON = IItemDetails::PUT_ON;
  static constexpr int TAKE_OFF = IItemDetails::TAKE_OFF;
  static constexpr int VIEW_ONLY = IItemDetails::VIEW_ONLY;
  static constexpr int CHAT_Z = 302;

  ~CEquipInfoLayer() override;

  // A quest item, goods or materials (other kinds show nothing).
  void updateItemData(int itemType, int itemId) override;
  // A piece the player owns, with what the pop-up offers for it.
  void updateEquipData(int slotType, _PlayerEquipment* equip, int operation) override;
  // An item link of a chat line, by the kind of its id.
  void updateChatItemData(const _ItemInfo& item) override;
  void setMenuEnable(bool enable) override;

  void equipCallback(eng::Ref* sender);
  void getOffCallback(eng::Ref* sender);
  void strengthenCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void dialogCloseCallback(eng::Ref* sender);
  void dialogOkCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfRemoveWaitingLayer(float elapsed);
  // A new player record: the piece shown is found again in it by its instance id, or the pop-up
  // closes when the record no longer holds it.
  void onPlayerRecordReplaced() override;

  void updateGuideState();
  CGuideSign* getGuideSign();
  void restoreState() {}

  int getItemType() const { return m_iItemType; }
  int getOperation() const { return m_iOperation; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  _PlayerEquipment* getEquipInfo() const { return m_pEquip; }
  eng::SpriteNode* getIcon() const { return m_pIcon; }
  eng::Label* getLevelLabel() const { return m_pLevel; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The lines of a piece: its row, level, attribute text and the pieces of its suit worn.
  void showEquipment(int itemId, int level, const std::string& attributes, int suitWorn);
  void showSuit(int itemId, int suitWorn);
  void showButtons(int operation);
  // Whether a request may go out (no spinner, room in the ledger); a request sent is kept under
  // its ticket with the answer it waits for, the spinner shown, only when it went out.
  bool canSend();
  void sent(CRequestLedger::Ticket ticket, int payloadType);
  void onReply(const CReplyInbox::Reply& reply);
  void finishChange(bool putOn);
  void removeSelf();

  eng::Retained<eng::SpriteNode> m_sTitle;
  eng::Retained<eng::SpriteNode> m_sHead;
  eng::Retained<eng::SpriteNode> m_sNature;
  eng::Retained<eng::SpriteNode> m_sEquipLabel;
  eng::Retained<eng::SpriteNode> m_sGetOffLabel;
  eng::Retained<eng::SpriteNode> m_sStrengthenLabel;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lSuitName;
  eng::Retained<eng::Label> m_lType;
  eng::Retained<eng::Label> m_lInfo;
  eng::Retained<eng::Label> m_lItemInfo;
  eng::Retained<eng::Label> m_lSuitEffect1;
  eng::Retained<eng::Label> m_lSuitEffect2;
  eng::Retained<eng::Label> m_lSuitEffect3;
  eng::Retained<eng::Label> m_lSuitEffectInfo;
  eng::Retained<eng::Label> m_lRequireLevel;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_mEquip;
  eng::Retained<eng::MenuItemImage> m_mGetOff;
  eng::Retained<eng::MenuItemImage> m_mStrengthen;

  eng::SpriteNode* m_pIcon = nullptr;  // children of the pop-up
  eng::Label* m_pLevel = nullptr;
  int m_iSlotType = -1;
  _PlayerEquipment* m_pEquip = nullptr;  // in the player record
  int64_t m_llEquipId = -1;              // its instance id, to find it again in a new record
  int m_iOperation = VIEW_ONLY;
  int m_iItemType = 2;  // CConstants::ITEM_TYPE_EQUIP
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  CDialogLayer* m_pDialog = nullptr;  // the full-bag dialog, a child while shown
  CGuideSign* m_pGuideSign = nullptr;  // child of the pop-up
  CRequestTickets<int> m_pending;     // the answers the requests sent wait for
  CReplyInbox m_replies;
};

class CEquipInfoLayerLoader : public CUiLoader<CEquipInfoLayerLoader, CEquipInfoLayer> {};
