/*
 * Declares a layer that is built from a scene file, answers its buttons and observes server
 * replies. Replies and events enter through update and notify, with a reply inbox held in the
 * layer and onReply taking one reply at a time. Methods with a float argument fit the scheduler,
 * those with a Ref argument fit menu items and dialog buttons.
 */
#pragma once
// The two ways in on the login scene: quick login (a device-bound account, or the account
// remembered last) and account login. Loads the game tables; the back key saves and quits.
#include <string>

#include "IObserver.h"
#include "CUiTools.h"

// Enough for the pointer member below; code that uses the dialog needs its full header.
class CDialogLayer;

class CLoginTypeLayer : public eng::Layer,
                        public eng::SelectorResolver,
                        public eng::MemberAssigner,
                        public eng::NodeLoadedListener,
                        public IObserver {
public:
  // This class names no scene file of its own: CLoginScene reads the file and has the layer made
  // through the loader below.
  static CLoginTypeLayer* create();
  ~CLoginTypeLayer() override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;
  void keyBackClicked() override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void quickLoginCallback(eng::Ref* sender);
  void accountLoginCallback(eng::Ref* sender);

  void showRotateLoadingLayer();
  void cfRemoveRotateLaod(float elapsed);
  void cfRemoveDialog(eng::Ref* sender);
  void cfReconnectAndLogin(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void enterServerChooseLayer();

private:
  // Static, so it can't touch the state of a particular login screen.
  static void loadGameTables();
  void showDialog(const std::string& text);
  void onReply(const CReplyInbox::Reply& reply);

  eng::Menu* m_mMenu = nullptr;
  CRotateLoadingLayer* m_pRotateLoading = nullptr;
  CDialogLayer* m_pDialog = nullptr;
  bool m_bPendingLogin = false;
  std::string m_account;
  std::string m_passwordMd5;
  CReplyInbox m_replies;
};

// CLoginScene registers this loader under "CLoginTypeLayer"; that string must match the class name
// in the scene file.
class CLoginTypeLayerLoader : public CUiLoader<CLoginTypeLayerLoader, CLoginTypeLayer> {};
