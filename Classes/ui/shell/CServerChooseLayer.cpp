#include "CServerChooseLayer.h"

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CHomeLayer.h"
#include "CLoginModel.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const float kConnectDelay = 1.0f;
const float kEnterGameDelay = 0.5f;

// Server state -> state picture and whether the button can be pressed.
struct StateLook {
  int status;
  const char* frame;
  bool enabled;
};
const StateLook kStateLooks[] = {
    {pb::FLUENT, "server_state_fluency.png", true},
    {pb::HOT, "server_state_hot.png", true},
    {pb::FULL, "server_state_full.png", true},
    {pb::MAINTAIN, "server_state_maintain.png", false},
};

const StateLook* lookOf(int status) {
  for (const StateLook& look : kStateLooks)
    if (look.status == status) return &look;
  return nullptr;
}
}  // namespace

// ---- one server button ----

void CServerButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CServerButtonLayer::Callbacks CServerButtonLayer::callbacks() {
  return {ENG_SEL(CServerButtonLayer::serverChooseCallback)};
}

void CServerButtonLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_sServerNew", m_sServerNew, __LINE__);
  binder.bind("m_sServerState", m_sServerState, __LINE__);
  binder.bind("m_mServer", m_mServer, __LINE__);
  binder.bind("m_lServerName", m_lServerName, __LINE__);
}

void CServerButtonLayer::updateInfo(PBServer server) {
  m_server = server;
  if (m_sServerNew) m_sServerNew->setVisible(m_server.isnew());
  if (m_lServerName) m_lServerName->setString(m_server.name());
  const StateLook* look = lookOf(m_server.status());
  if (!look) {
    if (m_sServerState) m_sServerState->setVisible(false);
    return;
  }
  eng::PictureFrame* frame = eng::FrameCache::get()->frame(look->frame);
  if (m_sServerState && frame) m_sServerState->setDisplayFrame(frame);
  if (m_mServer) m_mServer->setEnabled(look->enabled);
}

void CServerButtonLayer::applyState() {
  const StateLook* look = lookOf(m_server.status());
  if (!look) {
    if (m_sServerState) m_sServerState->setVisible(false);
  } else if (!look->enabled && m_mServer) {
    m_mServer->setEnabled(false);
  }
}

void CServerButtonLayer::serverChooseCallback(eng::Ref*) {
  if (auto* screen = dynamic_cast<CServerChooseLayer*>(getParent())) screen->onServerSelected(this);
}

void CServerButtonLayer::setServerSelected(bool selected) {
  if (!m_mServer || !m_mServer->isEnabled()) return;
  if (selected)
    m_mServer->selected();
  else
    m_mServer->unselected();
}

bool CServerButtonLayer::isAvailableSelect() { return m_mServer && m_mServer->isEnabled(); }

void CServerButtonLayer::setMenuEnable(bool enable) {
  if (m_mServer) m_mServer->setEnabled(enable);
  applyState();
}

CServerButtonLayer::PBServer* CServerButtonLayer::getPBServer() { return &m_server; }

// ---- the server-choice screen ----

CServerChooseLayer::CServerChooseLayer()
    : m_lastServerPos{320, 150},
      m_recommendServerPos{{150, 120}, {235, 120}, {320, 120}},
      m_serverPos{{150, 90}, {235, 90}, {320, 90}, {150, 63}, {235, 63}, {320, 63}} {
  m_popups.setOnTimeOut([this] { giveUpChoice(); });
}

CServerChooseLayer::Callbacks CServerChooseLayer::callbacks() {
  return {ENG_SEL(CServerChooseLayer::returnCallback), ENG_SEL(CServerChooseLayer::okCallback)};
}

void CServerChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
}

void CServerChooseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CServerChooseLayer::onEnter() {
  eng::Layer::onEnter();
  buildServerButtons();
  preselect();
  CTools::scaleChild(this);
}

CServerButtonLayer* CServerChooseLayer::addServerButton(const PBServer& server, _Pos pos) {
  CServerButtonLayer* button = CUiTools::readLayer<CServerButtonLayer>(
      CServerButtonLayer::CCBI, {{"CServerButtonLayer", CServerButtonLayerLoader::loader()}}, this);
  if (!button) return nullptr;
  button->setPosition(eng::Point(static_cast<float>(pos.x), static_cast<float>(pos.y)));
  button->updateInfo(server);
  addChild(button);
  return button;
}

void CServerChooseLayer::buildServerButtons() {
  const pb::PBServerListResponse* list = CLoginModel::sharedLoginModel()->m_pServerListResponse;
  if (!list) return;
  const int count = list->serverlist_size();
  // A last-server index outside the list counts as absent.
  if (list->has_lastserver() && list->lastserver() >= 0 && list->lastserver() < count && !m_pLastServerButton)
    m_pLastServerButton = addServerButton(list->serverlist(list->lastserver()), m_lastServerPos);
  int slot = 0;
  for (int i = 0; i < count && slot < RECOMMEND_SLOTS; ++i) {
    if (!list->serverlist(i).isrecommended()) continue;
    if (!m_pRecommendServerButtons[slot])
      m_pRecommendServerButtons[slot] = addServerButton(list->serverlist(i), m_recommendServerPos[slot]);
    ++slot;
  }
  for (int i = 0; i < count && i < LIST_SLOTS; ++i)
    if (!m_pServerButtons[i]) m_pServerButtons[i] = addServerButton(list->serverlist(i), m_serverPos[i]);
}

void CServerChooseLayer::preselect() {
  // The last server, else the first recommended one, else the first of the list: the first of
  // those whose button can be pressed, so that a server in maintenance is never preselected.
  CServerButtonLayer* button = nullptr;
  forEachButton([&button](CServerButtonLayer* each) {
    if (!button && each->isAvailableSelect()) button = each;
  });
  if (!button) return;
  m_pSelectedServer = button->getPBServer();
  button->setServerSelected(true);
}

template <class F>
void CServerChooseLayer::forEachButton(F f) {
  if (m_pLastServerButton) f(m_pLastServerButton);
  for (CServerButtonLayer* button : m_pRecommendServerButtons)
    if (button) f(button);
  for (CServerButtonLayer* button : m_pServerButtons)
    if (button) f(button);
}

void CServerChooseLayer::onServerSelected(CServerButtonLayer* button) {
  forEachButton([](CServerButtonLayer* each) {
    if (each->isAvailableSelect()) each->setServerSelected(false);
  });
  button->setServerSelected(true);
  m_pSelectedServer = button->getPBServer();
}

void CServerChooseLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
  forEachButton([enable](CServerButtonLayer* each) { each->setMenuEnable(enable); });
}

// ---- connecting and entering the game ----

void CServerChooseLayer::returnCallback(eng::Ref*) {
  CLoginModel::sharedLoginModel()->setServerListResponse(nullptr);
  eng::Director::get()->popScene();
}

void CServerChooseLayer::okCallback(eng::Ref*) {
  if (!m_pSelectedServer) return;
  if (m_pSelectedServer->status() == pb::MAINTAIN) {
    showMessage("serverMaintain");
    return;
  }
  m_bConnecting = false;
  m_entries.giveUp();
  m_popups.showSpinner();
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  scheduleOnce(ENG_SEL(CServerChooseLayer::cfDelayConnect), kConnectDelay);
}

void CServerChooseLayer::cfDelayConnect(float) {
  if (!m_pSelectedServer) return;
  m_bConnecting = true;
  const std::string host = m_pSelectedServer->host();
  const int port = m_pSelectedServer->port();
  m_strChosen = m_pSelectedServer->name() + " " + host + ":" + std::to_string(port);
  eng::log("server host:%s   port:%d", host.c_str(), port);
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataString(CRunTimeData::RT_SERVER_HOST, host);
  rt->setDataInt(CRunTimeData::RT_SERVER_PORT, port);
  CProtocolClient::sharedProtocolClient()->connectServerByIP(host.c_str(), port);
}

void CServerChooseLayer::cfOnConnect(float) {
  if (CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID) < 0) return;
  CProtocolClient::sharedProtocolClient()->startHeartBeat();
  // Enter-game already went out from the connection handler when this connection opened: it sends
  // one on every connect of a logged-in account. A second request would rebuild the player record
  // under the screens that point into it, so the screen sends none of its own.
}

// The connection handler has sent this connection's enter-game just before it told the screen
// (a reconnect of the handler's own sends another): the screen waits for that one.
void CServerChooseLayer::keepEnterGame() {
  if (!m_bConnecting) return;
  if (!m_entries.keep(CProtocolClient::sharedProtocolClient()->connectEnterGame(), {m_strChosen}))
    eng::log("CServerChooseLayer  no enter-game went out on the connection to %s", m_strChosen.c_str());
}

void CServerChooseLayer::giveUpChoice() {
  eng::log("CServerChooseLayer  no answer from %s: the choice is given up and its connection closed",
           m_strChosen.c_str());
  m_bConnecting = false;
  m_entries.giveUp();
  CProtocolClient::sharedProtocolClient()->disconnectServer();
}

void CServerChooseLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::ENTER_GAME_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CServerChooseLayer::cfUpdate), 0);
}

void CServerChooseLayer::notify(int event) {
  // What went out on a connection that ended is never answered.
  m_entries.onConnectionEvent(event);
  if (event == NOTIFY_CONNECTED) {
    keepEnterGame();
    scheduleOnce(ENG_SEL(CServerChooseLayer::cfOnConnect), kEnterGameDelay);
  } else {
    scheduleOnce(ENG_SEL(CServerChooseLayer::cfNotify), 0);
  }
}

void CServerChooseLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the answer to the enter-game of the choice waited for acts.
    const std::optional<Choice> choice = m_entries.take(reply.ticket);
    if (!choice) {
      eng::log("CServerChooseLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
      continue;
    }
    eng::log("CServerChooseLayer::cfUpdate  %s answers the enter-game (reply %d, code %d)", choice->server.c_str(),
             reply.payloadType, reply.code);
    // The answer leads into the game or back to login; the stack is replaced, so nothing follows.
    return onReply(reply);
  }
}

void CServerChooseLayer::onReply(const CReplyInbox::Reply& reply) {
  m_popups.removeSpinner();
  const bool entered = reply.payloadType == pb::ENTER_GAME_RESPONSE && reply.code == 0;
  if (entered && CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE)) return enterHome();
  showRefusal();
}

// The game server does not take the login's token: it says why, and the way on is a new login.
void CServerChooseLayer::showRefusal() {
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  CUiTools::forgetLogin();
  const std::string desc = CUiTools::cutUtf8(CPbModel::sharedPbModel()->m_lastDesc, CPbModel::MAX_DESC_BYTES);
  m_popups.showChoice(desc.empty() ? CConfig::sharedConfig()->getString("loginFail") : desc, "cbBackToLogin",
                      [this] { returnCallback(nullptr); }, nullptr);
  if (CDialogLayer* dialog = m_popups.dialog())
    dialog->setCloseCallback(eng::MenuHandler("CServerChooseLayer::cbBackToLogin",
                                              [this](eng::Ref*) { returnCallback(nullptr); }, this));
}

void CServerChooseLayer::enterHome() {
  // The home scene, read with the loaders of its frames and given its timelines, replaces the
  // whole stack.
  eng::Scene* scene = CHomeLayer::createScene();
  if (!scene) {
    eng::log("CServerChooseLayer::enterHome  home screen missing (%s does not read)", HOME_CCBI);
    return;
  }
  eng::Director::get()->popToRootAndReplace(scene);
}

void CServerChooseLayer::cfNotify(float) {
  m_popups.removeSpinner();
  if (CPbModel::sharedPbModel()->isConnect() || !m_bConnecting || m_popups.dialog()) return;
  showMessage("cannotConnectServer");
}

void CServerChooseLayer::showMessage(const char* textKey) {
  if (m_popups.dialog()) return;
  m_popups.showDialog(CConfig::sharedConfig()->getString(textKey), "cbOk", nullptr);
}

// ---- spinner and dialog ----

