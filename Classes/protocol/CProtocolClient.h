#pragma once
// The message layer above the TCP transport: frames and sends requests (one function per
// operation), cuts the received byte stream into frames, decodes each server packet on the receive
// thread and hands packets and connection events to the main thread in arrival order, keeps the
// heartbeat, and holds the one screen that observes the connection.
//
// Threads: everything here runs on the main thread except messageReceived (the receive thread),
// the heartbeat thread, and postObserverNotify (any thread).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CFrameCutter.h"
#include "CNetwork.h"
#include "CPlaceNoticeHold.h"
#include "CRecordResync.h"
#include "CRequestGate.h"
#include "CRequestLedger.h"
#include "IObserver.h"
#include "client.pb.h"
#include "server.pb.h"

class CPbCallback;
class CMessageHandler;

class CProtocolClient {
public:
  // Hands work to the main thread; false when it could not (no engine running).
  typedef std::function<bool(std::function<void()>)> MainThreadPoster;
  typedef com::brisvale::vesko::zav::protocol::PBClientRequestType PBClientRequestType;
  // What a request function gives back: the ledger's ticket of the request (0 when none went out,
  // or the request is never answered). A screen keeps it to know its own answer.
  typedef CRequestLedger::Ticket Ticket;

  // Seconds between two heartbeat frames; three without any data end the connection as lost.
  static constexpr int HEARTBEAT_SECONDS = 90;

  static CProtocolClient* sharedProtocolClient();
  // The ledger of the client, or null when there is no client (a screen freed after it).
  static CRequestLedger* existingLedger();
  // Closes the connection, joins the heartbeat and frees the client (process end, tests).
  static void purgeSharedProtocolClient();

  virtual ~CProtocolClient();

  void init();
  void connectServerByIP(const char* host, int port, int delayMs = 0);
  void connectServerByDN(const char* host, int port, int delayMs = 0);
  // Connects by address to line 0 of the server list; false (logged) when there is none.
  bool connectEntryServer();
  // Closes the connection (no event is reported) and stops the heartbeat.
  void disconnectServer();
  void startHeartBeat();
  bool isHeartbeatRunning() const;

  // Wraps one serialized request body (null or length 0: none) in a PBClientPacket and sends it
  // when the connection is open. While one is being opened the request waits for it (in order, up
  // to CRequestGate's bounds). While none is: a login-phase request opens the entry server and
  // waits for it, the game's requests open the disconnection dialog, entering and quitting the
  // game are dropped. A request that cannot wait, or whose connection failed, is refused the same way.
  // The ticket of the request in the ledger (0: refused, or never answered).
  Ticket sendMessage(const void* data, int length, PBClientRequestType type, int operation = -1);
  // Frames and sends one envelope.
  void sendMesage(com::brisvale::vesko::zav::protocol::PBClientPacket& packet);

  // The transport's receive callback (receive thread).
  static void messageReceived(const unsigned char* data, int length);
  // The body of the heartbeat thread; arg is the start it belongs to.
  static void* heartBeat(void* arg);

  void setObserver(IObserver* observer);
  IObserver* getObserver() const;
  CMessageHandler* getMessageHandler() const { return m_pMessageHandler; }

  // Hands everything queued to the dispatcher, the connection handler and the observer, in order.
  // Runs on the main thread: posted there whenever the queue stops being empty. A notice naming
  // creatures by place stops it while an answer's screen has yet to apply it (CPlaceNoticeHold):
  // the notice and what came after it go on once the screens' continuations have run.
  void dispatchQueued();
  // Queues an IObserver::notify for the main thread (any thread; the resource updater's events).
  void postObserverNotify(int code);
  // How work reaches the main thread; by default the engine director's runOnMainThread.
  void setMainThreadPoster(MainThreadPoster poster);
  // Logs every frame cut (off by default).
  void setFrameTrace(bool trace) { m_cutter.setTrace(trace); }

  // ---- request functions, one per operation ----
  Ticket update(const char* clientVersion, int resourceVersion, const char* platform, int language, int width,
              int height, bool onlyConnect);
  Ticket regist(const char* username, const char* password, const char* phoneNumber, const char* mac);
  Ticket login(const char* username, const char* password);
  Ticket getServList(int64_t userId, const char* gameName, const char* version, const char* platform);
  Ticket enterGame(int64_t userId, const char* token, bool reenter);
  Ticket checkNickname(const char* nickName);
  Ticket initPlayer(const char* nickName, int creatureId);
  Ticket recvEggLucky();
  Ticket battle(com::brisvale::vesko::zav::protocol::PBBattleType battleType, int sceneId, int npcId,
              int64_t rivalPlayerId);
  Ticket capture(int itemId);
  // Requests that change the creature list and are not answered yet (a release by index waits
  // for none, so that the index still names the creature it means).
  int creatureRequestsOutstanding() const;
  uint64_t currentConnection() const { return m_gate.connection(); }
  // The requests owed, by ticket, and the answer being dispatched now (see CRequestLedger).
  CRequestLedger& ledger() { return m_ledger; }
  const CRequestLedger& ledger() const { return m_ledger; }
  // The record and lists asked again after answers no screen waited for.
  CRecordResync& resync() { return m_resync; }
  const CRecordResync& resync() const { return m_resync; }
  // Whether the client's record may be behind the server's (asked again, not come yet).
  bool recordBehind() const { return m_resync.behind(m_ledger); }
  // Whether a request naming a creature by its place may go out now (logged under `what` when not).
  bool placesInStep(const char* what) const;
  // The enter-game the connection handler sent when the current connection opened; 0: none.
  Ticket connectEnterGame() const;
  // Whether a screen may send one more request on the current connection (logged when not).
  bool hasRoom() const { return m_ledger.hasRoom(m_gate.connection()); }
  Ticket spriteManage(int spriteIndex, com::brisvale::vesko::zav::protocol::PBSpriteOperation operation,
                    int targetBattleIndex, int secondSpriteIndex);
  Ticket spriteStrengthenManage(int spriteIndex, com::brisvale::vesko::zav::protocol::PBAttributeType attributeType);
  Ticket spriteEvolveManage(int spriteIndex);
  Ticket spriteSkillManage(int spriteIndex, int skillId, com::brisvale::vesko::zav::protocol::PBSkillOperation operation,
                         int oldSkillId);
  Ticket playerSkillManage(int skillId, com::brisvale::vesko::zav::protocol::PBSkillOperation operation, int oldSkillId);
  Ticket spriteTrainManage(int spriteIndex, com::brisvale::vesko::zav::protocol::PBTrainingOperation operation);
  Ticket quickBattle();
  Ticket propManage(com::brisvale::vesko::zav::protocol::PBItemOperation operation, int itemId);
  Ticket propManage(com::brisvale::vesko::zav::protocol::PBItemOperation operation, int itemId, int itemCount,
                  int target);
  Ticket propManage(com::brisvale::vesko::zav::protocol::PBItemOperation operation, const char* coupon);
  Ticket columnExpand(com::brisvale::vesko::zav::protocol::PBExpandOperation operation);
  Ticket castFurySkill(bool castOK);
  Ticket equipManage(com::brisvale::vesko::zav::protocol::PBEquiptOperation operation, int64_t equiptId, int itemId,
                   int luckyCharmCount);
  Ticket questManage(int questId, int spriteIndex);
  Ticket startGuide(int guideId);
  Ticket sendEmail(const std::string& receiver, const std::string& title, const std::string& content,
                 const com::brisvale::vesko::zav::protocol::PBItemInfo* first,
                 const com::brisvale::vesko::zav::protocol::PBItemInfo* second, int offer, int sendCoin);
  Ticket getEmailList();
  Ticket emailManage(com::brisvale::vesko::zav::protocol::PBMailOperation operation, int64_t mailId);
  Ticket clearEmail(com::brisvale::vesko::zav::protocol::PBMailType mailType);
  Ticket achievementManage(int achievementId);
  Ticket sendChatMessage(com::brisvale::vesko::zav::protocol::PBChatMessageType messageType, const std::string& message,
                       const std::string& receiver,
                       const std::vector<com::brisvale::vesko::zav::protocol::PBItemInfo*>& items);
  Ticket manageChatChannel(com::brisvale::vesko::zav::protocol::PBChatMessageType messageType, bool messageSwitch);
  Ticket friendOpt(com::brisvale::vesko::zav::protocol::PBFriendOperation operation, bool switchValue,
                 const char* keyword, int64_t playerId,
                 com::brisvale::vesko::zav::protocol::PBFriendApplicationOperation applicationOperation, int page);
  Ticket arenaOpt(com::brisvale::vesko::zav::protocol::PBArenaOperation operation);
  Ticket rankOpt(com::brisvale::vesko::zav::protocol::PBRankingOperation operation);
  Ticket challengeRecord();
  Ticket checkUsername(const char* username);
  Ticket playerManage(bool isBriefInfo, int64_t playerId, int64_t accountId);
  Ticket playerInfoManage(com::brisvale::vesko::zav::protocol::PBUpdateProfileOperation operation,
                        const std::string& username, const std::string& hashedPassword,
                        const std::string& phoneNumber, const std::string& nickname);
  Ticket quitGame();

  // ---- the test seam: for tests and benchmarks only; the game never calls these ----
  struct TestSeam {
    // Drops everything queued without handing it on; the count dropped.
    static int discardQueued(CProtocolClient& client);
    // Packets, events and notifications queued for the main thread and not yet handed on.
    static size_t queued(CProtocolClient& client);
    // A heartbeat interval (and silence check) other than the 90 seconds.
    static void setHeartbeatIntervalMs(CProtocolClient& client, int milliseconds);
    static const std::vector<unsigned char>& heartbeatFrame(const CProtocolClient& client);
    // The dispatch's gate as if the connection the bytes come on were newly opened to the entry
    // server (entry) or to a game server, and each request type had gone out on it.
    static void asked(CProtocolClient& client, bool entry, const std::vector<int>& requestTypes);
  };

private:
  struct QueueItem {
    enum Kind { PACKET, NET_EVENT, OBSERVER_NOTIFY } kind;
    uint64_t connection = 0;  // the connection a packet came on
    std::unique_ptr<com::brisvale::vesko::zav::protocol::PBServerPacket> packet;
    std::unique_ptr<CNetwork::NetEvent> event;
    int notifyCode;
  };

  CProtocolClient();
  void installTransportCallbacks();
  void connectionStarted(uint64_t connection, const char* host, int port);
  // Starts a connect to line 0 of the server list; the attempt's id, 0 when none started (logged).
  uint64_t openEntryServer();
  // The frame goes out now and is counted as outstanding when a login-phase answer is due.
  void transmit(const std::vector<unsigned char>& frame, int requestType);
  // Dispatches one packet: the ledger's entry it completes, then the game state and the observer.
  void dispatchPacket(QueueItem& item);
  void dispatchItem(QueueItem& item);
  // A notice naming creatures by place waits, with what is behind it, at the queue's front.
  void holdBack(std::deque<QueueItem>& batch);
  // The screens' continuations of the answers dispatched so far have run.
  void noticesSettled();
  // A request that cannot go out: the game's open the disconnection dialog, others are dropped.
  void refuse(int requestType, CRequestGate::Phase phase);
  // Keeps the request for the connection being opened, entered in the ledger as held.
  Ticket hold(std::vector<unsigned char> frame, int requestType, CRequestGate::Phase phase, int operation);
  // After the listener heard of a connection event: held requests go out or are refused.
  void afterConnectionEvent(CNetwork::EventKind kind);
  void receiveChunk(const unsigned char* data, int length);
  void enqueue(std::vector<QueueItem>& items);
  void queueRefusedFrame();
  void heartbeatLoop(uint64_t start);
  void stopHeartbeat();
  // Serializes a request message and sends it with its type.
  // Serializes a request message and sends it with its type; its `operation` field, when it has
  // one, tells the ledger which answer it waits for.
  Ticket sendRequest(const google::protobuf::Message& request, PBClientRequestType type);

  static CProtocolClient* s_pProtocolClient;

  CPbCallback* m_pCallback;
  CMessageHandler* m_pMessageHandler;
  int m_heartbeatInterval;  // seconds
  std::vector<unsigned char> m_vecHeartbeatFrame;
  bool m_bHeartbeatRunning;

  int m_heartbeatIntervalMs;
  uint64_t m_uHeartbeatStart;
  mutable std::mutex m_heartbeatMutex;
  std::condition_variable m_cvHeartbeat;
  std::thread m_heartbeatThread;

  CRequestGate m_gate;                 // main thread only
  CRequestLedger m_ledger;             // main thread only
  CRecordResync m_resync;              // main thread only
  CFrameCutter m_cutter;               // receive thread only
  uint64_t m_uStreamConnection = 0;    // receive thread only
  bool m_bStreamBroken;                // receive thread only
  std::vector<QueueItem> m_vecDecoded;  // receive thread only
  std::mutex m_queueMutex;
  std::deque<QueueItem> m_queue;
  bool m_bDrainPosted;
  CPlaceNoticeHold m_noticeHold;  // main thread only
  bool m_bNoticeHeld = false;     // main thread: a notice waits in the queue for m_noticeHold
  bool m_bDeliveringEvent = false;  // main thread: a connection event's callbacks are running
  MainThreadPoster m_mainThreadPoster;
};
