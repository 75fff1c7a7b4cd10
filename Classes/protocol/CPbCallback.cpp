/*
 * Turns the transport's connection events into session state, screen notices and automatic
 * reconnects. A successful connect resets the failure count and, for a known user, sends the
 * enter-game before the observer hears of the connection. A lost connection and a failed attempt
 * share one path, connectionEnded, which clears the session state and then decides whether to
 * connect again; the observer is told only when that path starts no reconnect.
 */
#include "CPbCallback.h"

#include <string>

#include "CConnectionUi.h"
#include "CConstants.h"
#include "CNetwork.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "eng/Director.h"
#include "eng/Log.h"

namespace {

// The connection's clock, which paces the reconnects.
long long clockMilliseconds() { return CNetwork::sharedNetwork()->clock()->nowMs(); }

void notifyObserver(int code) {
  if (IObserver* observer = CProtocolClient::sharedProtocolClient()->getObserver()) observer->notify(code);
}

}  // namespace

CPbCallback::CPbCallback() : m_iFailedReconnects(0), m_llLastReconnect(0) {}

CPbCallback::~CPbCallback() {}

void CPbCallback::onConnectServer() {
  eng::log("CPbCallback::onConnectServer");
  CPbModel* model = CPbModel::sharedPbModel();
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  model->connect();
  m_iFailedReconnects = 0;
  // Cleared first, so a connect that sends no enter-game leaves no ticket of an earlier connection
  // behind.
  m_uEnterGame = 0;
  int64_t userId = runTime->getDataInt64(CRunTimeData::RT_USER_ID);
  // A negative id means that no user is known; connectionEnded refuses to reconnect by the same
  // test.
  if (userId >= 0) {
    client->startHeartBeat();
    std::string token = runTime->getDataString(CRunTimeData::RT_LOGIN_TOKEN);
    m_uEnterGame = client->enterGame(userId, token.c_str(), model->getData(CPbModel::MODEL_PLAYER_INFO) != nullptr);
  } else if (runTime->getDataBool(CRunTimeData::RT_UPDATE_RECEIVED)) {
    eng::Size window = eng::Director::get()->winSize();
    client->update(CConstants::VERSION.c_str(), CConstants::RES_VER, CConstants::PLATFORM, CConstants::CUR_LANG,
                   static_cast<int>(window.width), static_cast<int>(window.height), true);
  }
  notifyObserver(NOTIFY_CONNECTED);
  // Covers the connects without a user id; when the branch above has already started the
  // heartbeat, this call returns without effect.
  client->startHeartBeat();
}

void CPbCallback::onDisconnectServer(int, const char*) {
  eng::log("CPbCallback::onDisconnectServer");
  if (!connectionEnded()) notifyObserver(NOTIFY_DISCONNECTED);
}

void CPbCallback::onConnectTimeout() {
  eng::log("CPbCallback::onConnectTimeout");
  if (!connectionEnded()) notifyObserver(NOTIFY_CONNECT_TIMEOUT);
}

void CPbCallback::reentryRefused() {
  eng::log("CPbCallback::reentryRefused  the game server does not know the session any more");
  CPbModel::sharedPbModel()->disconnect();
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_LOGGED_IN, false);
  notifyObserver(NOTIFY_DISCONNECTED);
  CConnectionUi::disConnect();
}

bool CPbCallback::connectionEnded() {
  CPbModel* model = CPbModel::sharedPbModel();
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  model->disconnect();
  client->disconnectServer();
  runTime->setDataBool(CRunTimeData::RT_LOGGED_IN, false);

  if (runTime->getDataInt64(CRunTimeData::RT_USER_ID) < 0) return false;
  // An in-game reconnect sets this flag below, so the next loss while it is still set is reported
  // to the screen instead of being retried.
  if (runTime->getDataBool(CRunTimeData::RT_RECONNECT_DONE)) return false;
  std::string host = runTime->getDataString(CRunTimeData::RT_SERVER_HOST);
  int port = runTime->getDataInt(CRunTimeData::RT_SERVER_PORT);
  if (host.empty() || port < 1 || port > CNetwork::MAX_PORT) return false;

  bool inGame = model->getData(CPbModel::MODEL_PLAYER_INFO) != nullptr;
  int delayMs = 0;
  if (!inGame) {
    // Before the player is in the game a server that cannot be reached is tried again, but at
    // most once a second and at most MAX_FAILED_RECONNECTS times in a row.
    if (m_iFailedReconnects >= MAX_FAILED_RECONNECTS) {
      eng::log("CPbCallback::connectionEnded  %d reconnects failed, giving up", m_iFailedReconnects);
      // The next series of attempts gets its full number of tries again.
      m_iFailedReconnects = 0;
      return false;
    }
    long long sinceLast = clockMilliseconds() - m_llLastReconnect;
    // A failure 300 ms after the last attempt gives a delay of 700 ms; after 1000 ms or more the
    // delay stays 0.
    if (sinceLast < RECONNECT_SPACING_MS) delayMs = static_cast<int>(RECONNECT_SPACING_MS - sinceLast);
    ++m_iFailedReconnects;
  }
  eng::log("server host:%s   port:%d", host.c_str(), port);
  // Stores the planned start, not the present time: at clock 10300 with a delay of 700 it holds
  // 11000, so a failure at 11200 counts 200 ms and waits another 800.
  m_llLastReconnect = clockMilliseconds() + delayMs;
  client->connectServerByIP(host.c_str(), port, delayMs);
  runTime->setDataBool(CRunTimeData::RT_RECONNECT_DONE, inGame);
  return true;
}
