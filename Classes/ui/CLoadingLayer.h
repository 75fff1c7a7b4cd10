#pragma once
// The first screen: connects to the entry server, asks for updates and carries out the answer
// (refuse an old client, offer a new one, or update the resources with a progress text), then
// hands over to the login scene. Every failure shows a dialog whose buttons end the client.
#include <string>

#include "IObserver.h"
#include "CUiTools.h"

class CDialogLayer;
class CResUpdate;

class CLoadingLayer : public eng::Layer,
                      public eng::SelectorResolver,
                      public eng::MemberAssigner,
                      public eng::NodeLoadedListener,
                      public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CLoadingLayer.ccbi";

  static CLoadingLayer* create();
  ~CLoadingLayer() override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void cfDiskNoSpace(float elapsed);

  void cbExit(eng::Ref* sender);
  void cbUpdateClient(eng::Ref* sender);
  void cbUpdateCancel(eng::Ref* sender);

private:
  void onReply(const CReplyInbox::Reply& reply);
  void setProgressText(const std::string& text);
  void showDialog(const std::string& text, const eng::MenuHandler& onClose, const eng::MenuHandler& onOk);
  void showExitDialog(const std::string& text);
  void removeDialog();
  void startResUpdate();
  void finishResUpdate();

  eng::Label* m_pLbTtfProcTips = nullptr;
  CResUpdate* m_pResUpdate = nullptr;
  CDialogLayer* m_pDialog = nullptr;
  eng::SpriteNode* m_pCursorBg = nullptr;
  eng::SpriteNode* m_pCursor = nullptr;
  eng::Label* m_pTtfVersion = nullptr;
  std::string m_clientUrl;
  CReplyInbox m_replies;
};

class CLoadingLayerLoader : public CUiLoader<CLoadingLayerLoader, CLoadingLayer> {};
