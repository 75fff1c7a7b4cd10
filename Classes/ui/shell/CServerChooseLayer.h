#pragma once
// Choosing a game server from the server list (the last one entered, up to three recommended
// ones and the first six of the list), connecting to it and entering the game.
//
// The connection handler sends the enter-game when the chosen server's connection opens; the
// screen keeps that request's ticket, so only its own answer enters the game (or is refused). The
// spinner's time-out gives the choice up: its enter-game is given up and its connection closed,
// so a late answer opens nothing and the next choice enters as the first one would have.
#include <string>

#include "IObserver.h"
#include "commons.pb.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"

// One server button: name, state picture and a mark for new servers.
class CServerButtonLayer : public CUiScreen<CServerButtonLayer> {
public:
  using PBServer = com::brisvale::vesko::zav::protocol::PBServer;
  static constexpr const char* CCBI = "ccbi/CServerButtonLayer.ccbi";

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

  void updateInfo(PBServer server);
  void serverChooseCallback(eng::Ref* sender);
  void setServerSelected(bool selected);
  bool isAvailableSelect();
  void setMenuEnable(bool enable);
  PBServer* getPBServer();

private:
  void applyState();

  eng::Retained<eng::SpriteNode> m_sServerNew;
  eng::Retained<eng::SpriteNode> m_sServerState;
  eng::Retained<eng::MenuItemImage> m_mServer;
  eng::Retained<eng::Label> m_lServerName;
  PBServer m_server;
};

class CServerButtonLayerLoader : public CUiLoader<CServerButtonLayerLoader, CServerButtonLayer> {};

class CServerChooseLayer : public CUiScreen<CServerChooseLayer>,
                           public IObserver {
public:
  using PBServer = CServerButtonLayer::PBServer;
  static constexpr int RECOMMEND_SLOTS = 3;
  static constexpr int LIST_SLOTS = 6;
  static constexpr const char* HOME_CCBI = "ccbi/CHomeLayer.ccbi";

  struct _Pos {
    int x;
    int y;
  };

  CServerChooseLayer();

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void returnCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  void onServerSelected(CServerButtonLayer* button);
  void setMenuEnable(bool enable);
  void cfDelayConnect(float elapsed);
  void cfOnConnect(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // The enter-game requests the screen waits for (tests).
  size_t pendingCount() const { return m_entries.size(); }

private:
  // The server an enter-game was sent to, for the log.
  struct Choice {
    std::string server;
  };
  // A connection opened for the choice: its enter-game is kept under its ticket.
  void keepEnterGame();
  // The spinner timed out: the choice is given up and its connection closed.
  void giveUpChoice();
  void onReply(const CReplyInbox::Reply& reply);
  CServerButtonLayer* addServerButton(const PBServer& server, _Pos pos);
  void buildServerButtons();
  void preselect();
  template <class F>
  void forEachButton(F f);
  void enterHome();
  // A refused enter-game: its text (or the login failure's) in a dialog that leads back to login.
  void showRefusal();
  // The message dialog with a string-table text (none while one is shown); its buttons call cbOk.
  void showMessage(const char* textKey);

  _Pos m_lastServerPos;
  _Pos m_recommendServerPos[RECOMMEND_SLOTS];
  _Pos m_serverPos[LIST_SLOTS];
  CServerButtonLayer* m_pLastServerButton = nullptr;
  CServerButtonLayer* m_pRecommendServerButtons[RECOMMEND_SLOTS] = {};
  CServerButtonLayer* m_pServerButtons[LIST_SLOTS] = {};
  bool m_bConnecting = false;
  std::string m_strChosen;  // "name host:port" of the server being connected to
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }, CSpinnerDialog::Form::REPLACES};
  PBServer* m_pSelectedServer = nullptr;
  eng::Retained<eng::Menu> m_pMenu;
  CRequestTickets<Choice> m_entries;
  CReplyInbox m_replies;
};

class CServerChooseLayerLoader : public CUiLoader<CServerChooseLayerLoader, CServerChooseLayer> {};
