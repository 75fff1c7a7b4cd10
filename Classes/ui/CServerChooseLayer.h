/*
 * Declares two scene-file node classes that split the work: a button holds one server record, and
 * the screen holds the buttons and the choice among them. Taps reach both through the selector
 * resolver hooks, and scene nodes reach their pointers through the member assigner hook. The
 * screen is also an observer, so replies and connection events enter through update and notify.
 * Its callbacks with a float parameter have the signature of scheduled calls and depend on the
 * screen still being alive.
 */
#pragma once
// Choosing a game server from the server list (the last one entered, up to three recommended
// ones and the first six of the list), connecting to it and entering the game.
#include "IObserver.h"
#include "commons.pb.h"
#include "CUiTools.h"

// Forward declarations are enough here because the header only holds pointers to both classes.
class CDialogLayer;
class CRotateLoadingLayer;

// One server button: name, state picture and a mark for new servers.
class CServerButtonLayer : public eng::Layer,
                           public eng::SelectorResolver,
                           public eng::MemberAssigner,
                           public eng::NodeLoadedListener {
public:
  using PBServer = com::brisvale::vesko::zav::protocol::PBServer;
  static constexpr const char* CCBI = "ccbi/CServerButtonLayer.ccbi";

  static CServerButtonLayer* create();
  ~CServerButtonLayer() override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  // Takes the record by value, and m_server is a value too, so a button does not depend on the
  // lifetime of the list it was filled from.
  void updateInfo(PBServer server);
  void serverChooseCallback(eng::Ref* sender);
  void setServerSelected(bool selected);
  bool isAvailableSelect();
  void setMenuEnable(bool enable);
  PBServer* getPBServer();

private:
  void applyState();

  eng::SpriteNode* m_sServerNew = nullptr;
  eng::SpriteNode* m_sServerState = nullptr;
  eng::MenuItemImage* m_mServer = nullptr;
  eng::Label* m_lServerName = nullptr;
  PBServer m_server;
};

class CServerButtonLayerLoader : public CUiLoader<CServerButtonLayerLoader, CServerButtonLayer> {};

class CServerChooseLayer : public eng::Layer,
                           public eng::SelectorResolver,
                           public eng::MemberAssigner,
                           public eng::NodeLoadedListener,
                           public IObserver {
public:
  using PBServer = CServerButtonLayer::PBServer;
  // Sizes both the position array and the button array of the recommended group, so one index
  // below 3 fits both.
  static constexpr int RECOMMEND_SLOTS = 3;
  // Likewise shared by the positions and buttons of the plain list, with indexes 0 to 5.
  static constexpr int LIST_SLOTS = 6;
  static constexpr const char* HOME_CCBI = "ccbi/CHomeLayer.ccbi";

  struct _Pos {
    int x;
    int y;
  };

  static CServerChooseLayer* create();
  CServerChooseLayer();
  ~CServerChooseLayer() override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void returnCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  void onServerSelected(CServerButtonLayer* button);
  void setMenuEnable(bool enable);
  void showRotateLoadingLayer();
  void cfRemoveRotateLaod(float elapsed);
  void cbOk(eng::Ref* sender);
  void cfDelayConnect(float elapsed);
  void cfOnConnect(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

private:
  CServerButtonLayer* addServerButton(const PBServer& server, _Pos pos);
  void buildServerButtons();
  void preselect();
  // Declared without a body, so it can be used only where its definition is visible.
  template <class F>
  void forEachButton(F f);
  void enterHome();

  // The three position members have no initial values here, unlike the pointers below, so they
  // must be filled before anything reads them.
  _Pos m_lastServerPos;
  _Pos m_recommendServerPos[RECOMMEND_SLOTS];
  _Pos m_serverPos[LIST_SLOTS];
  CServerButtonLayer* m_pLastServerButton = nullptr;
  // The empty braces set each entry to null. With fewer servers than slots some entries can stay
  // null, so a loop over the slots has to test each pointer.
  CServerButtonLayer* m_pRecommendServerButtons[RECOMMEND_SLOTS] = {};
  CServerButtonLayer* m_pServerButtons[LIST_SLOTS] = {};
  bool m_bConnecting = false;
  CDialogLayer* m_pDialog = nullptr;
  CRotateLoadingLayer* m_pRotateLoading = nullptr;
  // A plain pointer that keeps nothing alive: it must not be used after the record it points to is
  // gone.
  PBServer* m_pSelectedServer = nullptr;
  eng::Menu* m_pMenu = nullptr;
  CReplyInbox m_replies;
};

class CServerChooseLayerLoader : public CUiLoader<CServerChooseLayerLoader, CServerChooseLayer> {};
