#pragma once
// The first screen: connects to the entry server, asks for updates and carries out the answer
// (refuse an old client, offer a new one, or update the resources with a progress text), then
// hands over to the login scene. Every failure shows a dialog whose buttons end the client.
#include <string>

#include "CRequestTickets.h"
#include "IObserver.h"
#include "CUiScreen.h"

class CDialogLayer;
class CResUpdate;

class CLoadingLayer : public CUiScreen<CLoadingLayer>,
                      public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CLoadingLayer.ccbi";

  ~CLoadingLayer() override;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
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

  eng::Retained<eng::Label> m_pLbTtfProcTips;
  CResUpdate* m_pResUpdate = nullptr;
  CDialogLayer* m_pDialog = nullptr;
  eng::Retained<eng::SpriteNode> m_pCursorBg;
  eng::Retained<eng::SpriteNode> m_pCursor;
  eng::Retained<eng::Label> m_pTtfVersion;
  std::string m_clientUrl;
  CRequestTickets<CNoContext> m_updates;  // the update requests sent, till their answer
  CReplyInbox m_replies;
};

class CLoadingLayerLoader : public CUiLoader<CLoadingLayerLoader, CLoadingLayer> {};
