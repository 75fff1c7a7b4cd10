#pragma once
// The capture screen, over the battle after a won capture battle: the wild creature the server put
// up (picture, name, element, level and base attributes, the question) and the capture props with
// the player's stock of each. A prop's use button asks the server to capture with it; the answer
// hands over to the capture mini-game, which replaces this screen. A full rest pen is offered an
// expansion for ingots, a missing prop the shop. Closing leaves the battle.
// A prop's item id is the tag of its icon in the scene file: an id the goods table does not know
// hides that slot and is never sent.
#include <array>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "CUiTools.h"
#include "IObserver.h"

struct _GoodsShelvesCfg;

class CCaptureLayer : public CUiScreen<CCaptureLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CCaptureLayer.ccbi";
  static constexpr const char* EFFECT_CCBI = "ccbi/CCaptureEffectLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr int SLOTS = 4;
  static constexpr int REST_PLACE_PRICE = 100;
  static constexpr int REST_PLACES_MAX = 10;
  static constexpr int Z_POPUP = 304;

  void useCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);
  void cfOpenShop(eng::Ref* sender);
  void cfExpandRestColumn(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // What the screen shows (tests, the runner).
  int slotItem(int slot) const { return m_arrSlots[static_cast<size_t>(slot)].itemId; }
  int slotCount(int slot) const { return m_arrSlots[static_cast<size_t>(slot)].count; }
  bool slotOffered(int slot) const { return m_arrSlots[static_cast<size_t>(slot)].offered; }
  int selectedSlot() const { return m_iSelected; }
  bool waiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  struct Slot {
    int itemId = 0;
    int count = 0;
    bool offered = false;
  };
  struct SlotNodes {
    eng::Retained<eng::SpriteNode> icon;
    eng::Retained<eng::Label> name;
    eng::Retained<eng::MenuItemImage> use;
    eng::Retained<eng::SpriteNode> decoration;
  };

  void showCreature();
  void noteCaughtIndex();
  void showAttributes(int level);
  void offerSlots(bool special);
  void refreshSlot(int slot);
  void updateProp();
  void askCapture(int itemId);
  void finishCapture(int code);
  void finishExpand(int code);
  void pointGuide(bool special);
  static const _GoodsShelvesCfg* goodsOf(int itemId);

  eng::Retained<eng::SpriteNode> m_pCaptureSprite;
  eng::Retained<eng::Label> m_pTtfPetName;
  eng::Retained<eng::SpriteNode> m_pPetAttr;
  eng::Retained<eng::Label> m_pTtfPetLevel;
  eng::Retained<eng::Label> m_pTtfAtk;
  eng::Retained<eng::Label> m_pTtfDef;
  eng::Retained<eng::Label> m_pTtfAg;
  eng::Retained<eng::Label> m_pTtfHp;
  eng::Retained<eng::Label> m_pTtfQuestion;
  eng::Retained<eng::Menu> m_pMenu;
  std::array<SlotNodes, SLOTS> m_arrNodes;
  std::array<Slot, SLOTS> m_arrSlots{};
  int m_iSelected = 0;
  bool m_bSpecial = false;
  bool m_bCreatureShown = false;  // the battle's creature is read on the first entry
  int m_iCaughtIndex = -1;         // where the granted creature stands in the list, -1: not known
  size_t m_uListLength = 0;        // the list's length when the capture was answered
  // The request the spinner waits for, under its ticket: the answer's payload type.
  CRequestTickets<int> m_asks;
  bool m_bLeaving = false;
  CReplyInbox m_replies;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
};

class CCaptureLayerLoader : public CUiLoader<CCaptureLayerLoader, CCaptureLayer> {};
