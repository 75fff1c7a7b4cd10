#pragma once
// The smithy's result dialogs, opened by its tabs as children. The success dialog shows a piece
// forged or strengthened and offers to wear it at once; it observes the connection while open and
// hands it back to its tab when it closes. The failure dialog says a strengthening failed. The
// progress layer (a turning wheel with a piece's icon) is laid by whoever wants it; no screen does.
#include <cstdint>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "eng/ProgressBar.h"

class CGuideSign;
struct _PlayerEquipment;
struct _EquipmentDataCfg;

class CFSSuccessDialogLayer : public CUiScreen<CFSSuccessDialogLayer>,
                              public IObserver,
                              public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CFSSuccessDialogLayer.ccbi";
  // What happened to the piece (CConstants::EQUIP_OPERATE).
  static constexpr int FORGED = 0;
  static constexpr int STRENGTHENED = 1;

  ~CFSSuccessDialogLayer() override;

  void setEquipData(int operate, _PlayerEquipment* equip, int level);
  void equipCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfRemoveWaitingLayer(float elapsed);
  // A new player record: the piece is found again by its instance id, or the dialog closes.
  void onPlayerRecordReplaced() override;

  _PlayerEquipment* getEquipInfo() const { return m_pEquip; }
  eng::SpriteNode* getIcon() const { return m_pIcon; }
  eng::Label* getLevelLabel() const { return m_pLevel; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void onReply(const CReplyInbox::Reply& reply);
  void stopWaiting();
  void removeSelf();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiEquip;
  eng::Retained<eng::SpriteNode> m_sTitle;
  eng::Retained<eng::Label> m_lEquipName;
  eng::Retained<eng::Label> m_lInfo;

  eng::SpriteNode* m_pIcon = nullptr;  // children once made
  eng::Label* m_pLevel = nullptr;
  CGuideSign* m_pGuideSign = nullptr;
  _PlayerEquipment* m_pEquip = nullptr;  // in the player record
  int64_t m_llEquipId = -1;              // its instance id, to find it again in a new record
  int m_iOperate = FORGED;
  int m_iLevel = 0;
  CRequestTickets<int64_t> m_pending;  // the instance id of the piece each put-on asks to wear
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  CReplyInbox m_replies;
};

class CFSFailDialogLayer : public CUiScreen<CFSFailDialogLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CFSFailDialogLayer.ccbi";

  void setContentInfo(const std::string& text);
  void okCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  eng::Retained<eng::Label> m_lInfo;
};

// A wheel that fills over four seconds, again and again, around the icon of a piece of equipment.
// It has no scene file or loader of its own: it is made and laid as a node, and its node-loaded
// hook builds the wheel and the icon.
class CFSLoadingLayer : public CUiScreen<CFSLoadingLayer> {
public:
  static constexpr const char* SHEET = "ccbi/smithy.plist";
  static constexpr const char* WHEEL_FRAME = "smithy_waiting_progress.png";
  static constexpr float TURN_SECONDS = 4.0f;
  static constexpr float ICON_SCALE = 0.75f;
  static constexpr float CENTRE_X = 240.0f;
  static constexpr float CENTRE_Y = 160.0f;

  static CFSLoadingLayer* create() = delete;  // made by CUiTools::createNode and laid by its user

  // Shows the piece's icon: the frame named by its table row's icon column; nothing for null.
  void setEquipData(const _EquipmentDataCfg* equip);

  eng::ProgressBar* wheel() const { return m_pWheel; }
  eng::SpriteNode* icon() const { return m_pIcon; }

  void onEnter() override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::ProgressBar* m_pWheel = nullptr;  // children once made
  eng::SpriteNode* m_pIcon = nullptr;
};

class CFSSuccessDialogLayerLoader : public CUiLoader<CFSSuccessDialogLayerLoader, CFSSuccessDialogLayer> {};
class CFSFailDialogLayerLoader : public CUiLoader<CFSFailDialogLayerLoader, CFSFailDialogLayer> {};
