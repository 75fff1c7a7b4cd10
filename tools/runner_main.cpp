// The headless runner: plays the phone's glue for the game on this machine. A terminating signal
// takes the path of the Java host's save-and-exit; at the end the game shuts down on its one
// path (its singletons in their fixed order, then the engine) before the process exits.
//
// The game adds one command to the runner's scripts: "battle explore|capture SCENE" or "battle
// challenge NPC" asks the game server for that battle from the screen shown (without the map) and
// opens the battle scene on its answer. "recharge open" lays the recharge screen over the running
// scene, where the Java host's purchase natives find it (no screen of the game opens it);
// "recharge confirm" is the host's payment service ending the last purchase handed to its "buy"
// (which the runner's host records in the log, "host buy ..."): its back-end tells the game server
// of the paid order (the stand-in's "POST /payment" on the resource server the update answer
// named), then the host hides the busy spinner and confirms the order number. "arena open" pushes the arena as the home's arena button does, for a
// player below the button's level; "arena card" lays the versus card (no screen of the game opens
// it) over the running scene, filled with the player and the first arena rival held, and "arena
// card close" takes it away. "smithy progress" lays the smithy's progress layer (no screen of the
// game lays it) over the running scene, with the icon of the player's first piece, and "smithy
// progress close" takes it away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include <jni.h>

#include "CArenaBgLayer.h"
#include "CArenaVsLayer.h"
#include "CBattleStart.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CFSDialogLayers.h"
#include "CPbModel.h"
#include "CRechargeLayer.h"
#include "CUiTools.h"
#include "HttpTestServer.h"
#include "eng/Director.h"
#include "eng/JavaBridge.h"
#include "eng/Log.h"
#include "CGameApp.h"
#include "CLifetime.h"
#include "CLoginModel.h"
#include "JniBridge.h"
#include "Runner.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(JNIEnv*, jclass);
JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeBuySuccess(JNIEnv*, jclass, jint);
}

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

const struct {
  const char* word;
  pb::PBBattleType type;
} kBattleKinds[] = {{"explore", pb::EXPLOR}, {"capture", pb::CAPTURE}, {"challenge", pb::CHALLENGE}};

std::string battleCommand(const std::string& rest) {
  std::istringstream words(rest);
  std::string kind, number, extra;
  words >> kind >> number >> extra;
  char* end = nullptr;
  const long id = std::strtol(number.c_str(), &end, 10);
  for (const auto& entry : kBattleKinds) {
    if (kind != entry.word) continue;
    if (number.empty() || *end != '\0' || id <= 0 || id > 1000000 || !extra.empty()) break;
    const bool challenge = entry.type == pb::CHALLENGE;
    std::string error;
    if (!CBattleStart::request(entry.type, challenge ? 0 : static_cast<int>(id), challenge ? static_cast<int>(id) : 0,
                               &error))
      return "battle: " + error;
    return std::string();
  }
  return "battle needs explore, capture or challenge and a scene or NPC id";
}

// The host's payment service: "buy" records the purchase; the order number it was given comes
// back through the host's native when "recharge confirm" says the payment went through.
int s_iLastOrder = -1;
constexpr int kPaymentTimeoutMs = 5000;
std::string s_strLastProduct, s_strLastAccount;

void defineHostBuy() {
  eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "buy", CRechargeLayer::BUY_SIGNATURE,
                                     [](const std::vector<eng::JavaValue>& args) {
                                       s_iLastOrder = args.at(3).i;
                                       s_strLastProduct = args.at(0).s;
                                       s_strLastAccount = args.at(4).s;
                                       eng::log("host buy %s %.2f %d order=%d account=%s", args.at(0).s.c_str(),
                                                static_cast<double>(args.at(1).f), args.at(2).i, args.at(3).i,
                                                args.at(4).s.c_str());
                                       return eng::JavaValue();
                                     });
}

// "http://host:port/..." -> host and port; false for another form.
bool hostAndPort(const std::string& url, std::string* host, int* port) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const size_t colon = url.find(':', scheme.size());
  const size_t slash = url.find('/', scheme.size());
  if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) return false;
  *host = url.substr(scheme.size(), colon - scheme.size());
  *port = std::atoi(url.c_str() + colon + 1);
  return !host->empty() && *port > 0 && *port < 65536;
}

// Waits up to the bound for the socket to be ready one way; false on time-out or error.
bool ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, kPaymentTimeoutMs) == 1 && (p.revents & (POLLERR | POLLNVAL)) == 0;
}

// The payment back-end's notice of a paid order; empty when the server took it, else why not.
std::string postPaidOrder(const std::string& resourceUrl, const std::string& query) {
  std::string host;
  int port = 0;
  if (!hostAndPort(resourceUrl, &host, &port)) return "no payment back-end address (" + resourceUrl + ")";
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1) return "the back-end host is no IPv4 address";
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "no socket";
  std::string answer;
  const std::string request = "POST /payment?" + query + " HTTP/1.0\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n";
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ready(fd, POLLOUT) &&
              ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  char buffer[512];
  while (sent && answer.size() < 4096 && ready(fd, POLLIN)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  eng::log("host payment back-end: %s", answer.substr(0, answer.find("\r\n")).c_str());
  if (!sent) return "the payment back-end does not answer";
  return answer.compare(0, 13, "HTTP/1.0 200 ") == 0 ? "" : "the payment back-end refused: " + answer.substr(0, 40);
}

std::string rechargeCommand(const std::string& rest) {
  if (rest == "open") {
    defineHostBuy();  // the host of this process: no VM
    return CRechargeLayer::openOnRunningScene("recharge open") ? "" : "recharge: no recharge screen";
  }
  if (rest != "confirm") return "recharge needs open or confirm";
  if (s_iLastOrder < 0) return "recharge confirm: the host was handed no purchase";
  const std::string query = "account=" + eng::test::urlEncode(s_strLastAccount) + "&order=" + std::to_string(s_iLastOrder) +
                            "&product=" + eng::test::urlEncode(s_strLastProduct);
  const std::string refused = postPaidOrder(CLoginModel::sharedLoginModel()->m_strResourceUrl, query);
  if (!refused.empty()) return "recharge confirm: " + refused;
  Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(nullptr, nullptr);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, s_iLastOrder);
  s_iLastOrder = -1;
  return std::string();
}

std::string arenaCommand(const std::string& rest) {
  if (rest == "open") return CArenaBgLayer::open("arena open") ? "" : "arena: no arena screen";
  if (rest == "card") return CArenaVsLayer::openOnRunningScene("arena card") ? "" : "arena: no versus card";
  if (rest == "card close") return CArenaVsLayer::closeOnRunningScene() ? "" : "arena: no versus card shown";
  return "arena needs open, card or card close";
}

// Where "smithy progress" lays the progress layer on the running scene: above its screens.
constexpr int kProgressTag = 134;
constexpr int kProgressZ = 300;

std::string smithyCommand(const std::string& rest) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) return "smithy: no running scene";
  eng::Node* shown = scene->getChildByTag(kProgressTag);
  if (rest == "progress close") {
    if (!dynamic_cast<CFSLoadingLayer*>(shown)) return "smithy: no progress layer shown";
    shown->removeFromParentAndCleanup(true);
    return std::string();
  }
  if (rest != "progress") return "smithy needs progress or progress close";
  if (shown) return std::string();
  CFSLoadingLayer* layer = CUiTools::createNode<CFSLoadingLayer>();
  if (!layer) return "smithy: no progress layer";
  layer->onNodeLoaded(layer, nullptr);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const _PlayerEquipment* piece = player && !player->equipments.empty() ? player->equipments.front() : nullptr;
  layer->setEquipData(piece ? CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(piece->itemId)) : nullptr);
  scene->addChild(layer, kProgressZ, kProgressTag);
  eng::log("smithy progress  laid with the icon of piece %d", piece ? piece->itemId : 0);
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  CGameApp app;
  eng::runner::addCommand("battle", &battleCommand);
  eng::runner::addCommand("recharge", &rechargeCommand);
  eng::runner::addCommand("arena", &arenaCommand);
  eng::runner::addCommand("smithy", &smithyCommand);
  const int status = eng::runner::main(argc, argv, app, &jnibridge::saveDataAndExit);
  CLifetime::shutdown();
  return status;
}
