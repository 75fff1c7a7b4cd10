#pragma once
// The smithy's forging tab. On the left the suits the player's level allows, each a row that
// folds open onto its pieces; a chosen piece shows its name, suit, level, part, attributes, suit
// skill, picture and its five materials, each needed count beside the count held. The start
// button forges it when every material is held and the bag has room; the server's answer adds the
// piece, the materials are taken locally and the success dialog offers to wear it. A material
// short opens the list of what is missing instead. Each forge request is kept with the piece it
// forges, and its answer acts on that piece only.
#include <array>
#include <vector>

#include "CMySuitButtonLayer.h"
#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGuideSign;
struct _EquipmentDataCfg;

class CForgeLayer : public CUiScreen<CForgeLayer>,
                    public IObserver,
                    public IMenuSwitch,
                    public ISuitRowOwner,
                    public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CForgeLayer.ccbi";
  static constexpr const char* REQUIRE_CCBI = "ccbi/CForgeRequireLayer.ccbi";
  static constexpr const char* SUCCESS_CCBI = "ccbi/CFSSuccessDialogLayer.ccbi";
  static constexpr int SLOTS = 5;
  // The suit rows of the equipment table the forge lists.
  static constexpr unsigned FIRST_SUIT = 140;
  static constexpr unsigned LAST_SUIT = 148;
  static constexpr float VIEW_WIDTH = 154.0f;
  static constexpr float VIEW_HEIGHT = 185.0f;
  static constexpr float ROW_STEP = 32.0f;
  static constexpr float OPEN_EXTRA = 145.0f;

  // One material of a piece: slot 0 a shop item, slots 1-4 forging materials; id 0 unused.
  struct Material {
    int itemId;
    int count;
  };
  static std::array<Material, SLOTS> materialsOf(const _EquipmentDataCfg& piece);
  // Every material with an id is held in its count.
  static bool materialsHeld(const _EquipmentDataCfg& piece);

  ~CForgeLayer() override;

  void onSuitButtonSelected(CMySuitButtonLayer* row, int index) override;
  void onSuitSubButtonSelected(CMySuitSubButtonLayer* sub) override;
  void updateForgeLayer(CMySuitSubButtonLayer* sub);
  // The smithy's menu, the start button, every row and the list's dragging.
  void setMenuEnable(bool enable) override;
  void startCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfRemoveWaitingLayer(float elapsed);
  // A new player record: what was asked of the old one is forgotten and the counts read again.
  void onPlayerRecordReplaced() override;
  CGuideSign* getGuideSign();

  // What the tab shows, for tests and the runner.
  const std::vector<CMySuitButtonLayer*>& getSuitRows() const { return m_vecRows; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  eng::Layer* getContainer() const { return m_pContainer; }
  const _EquipmentDataCfg* getChosenRow() const { return m_pChosen; }
  eng::SpriteNode* getPieceIcon() const { return m_pPieceIcon; }
  eng::SpriteNode* getSmallIcon() const { return m_pSmallIcon; }
  eng::SpriteNode* getSlotIcon(int slot) const { return m_arrIcons.at(static_cast<size_t>(slot)); }
  eng::BitmapLabel* getNeedLabel(int slot) const { return m_arrNeed.at(static_cast<size_t>(slot)); }
  eng::BitmapLabel* getHeldLabel(int slot) const { return m_arrHeld.at(static_cast<size_t>(slot)); }
  eng::BitmapLabel* getShortLabel(int slot) const { return m_arrShort.at(static_cast<size_t>(slot)); }
  bool waiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void buildSlots();
  void buildSuitList();
  void setContainerHeight(float height);
  void showSlot(int slot, const Material& material);
  void hideSlot(int slot);
  void openRequirements();
  void onReply(const CReplyInbox::Reply& reply);
  void cfForeSuccess(unsigned pieceId);
  void cfForeFail();
  void cfBadRequest();
  std::array<eng::Label*, SLOTS> nameLabels() const;

  eng::Retained<eng::Label> m_lEquipName;
  eng::Retained<eng::Label> m_lEquipSuit;
  eng::Retained<eng::Label> m_lRequireLevel;
  eng::Retained<eng::Label> m_lEquipType;
  eng::Retained<eng::Label> m_lEquipDescr;
  eng::Retained<eng::Label> m_lEquipEffect;
  eng::Retained<eng::Label> m_lRequire;
  eng::Retained<eng::Label> m_lFirstStuffName;
  eng::Retained<eng::Label> m_lSecondStuffName;
  eng::Retained<eng::Label> m_lThirdStuffName;
  eng::Retained<eng::Label> m_lFourthStuffName;
  eng::Retained<eng::Label> m_lFifthStuffName;
  eng::Retained<eng::SpriteNode> m_sEquipNature;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mStart;

  // Children of the tab (the rows of its container) once made.
  std::array<eng::SpriteNode*, SLOTS> m_arrIcons{};
  std::array<eng::BitmapLabel*, SLOTS> m_arrNeed{};
  std::array<eng::BitmapLabel*, SLOTS> m_arrHeld{};
  std::array<eng::BitmapLabel*, SLOTS> m_arrShort{};
  eng::SpriteNode* m_pSmallIcon = nullptr;
  eng::SpriteNode* m_pPieceIcon = nullptr;
  std::vector<CMySuitButtonLayer*> m_vecRows;
  eng::Layer* m_pContainer = nullptr;
  eng::ScrollView* m_pScrollView = nullptr;
  CGuideSign* m_pGuideSign = nullptr;

  const _EquipmentDataCfg* m_pChosen = nullptr;  // table rows
  CMySuitSubButtonLayer* m_pChosenSub = nullptr;  // a row of the list
  CRequestTickets<unsigned> m_pending;            // the piece each forge sent asks for
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
};

class CForgeLayerLoader : public CUiLoader<CForgeLayerLoader, CForgeLayer> {};
