#pragma once
// One request being answered, as a handler sees it: the session it came on, the server's parts,
// the answer it gives, and the games it changes. A handler changes working copies of the games
// (its own player's and any other account's); they are kept (written to their files) only when
// the answer says OK, and pushes to other players go out only then. A refusal changes nothing.
// When the games cannot be written the answer becomes SERVER_ERROR and nothing changes either.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CAccountStore.h"
#include "CGameRules.h"
#include "CGameStore.h"
#include "CResourceIndex.h"
#include "CSeededRandom.h"
#include "CSessionHub.h"
#include "CStandinData.h"
#include "Packets.h"

namespace standin {

struct _Addresses {
  std::string host = "127.0.0.1";  // what the server list and the resource address name
  int gamePort = 0;
  int httpPort = 0;
};

// Everything a handler may use.
struct _Server {
  const CStandinData& data;
  const CResourceIndex& resources;
  const CGameRules& rules;
  CAccountStore& accounts;
  CGameStore& games;
  CSessionHub& hub;
  _Addresses addresses;
  uint64_t seed = 1;
  // The next strengthening attempts that could fail (a chance below 100 %) and are made to
  // (--fail-strengthening): a road shows the failure whatever the seeded source draws.
  int strengtheningFailures = 0;
};

class CRequest {
public:
  CRequest(_Server& server, _Session& session, const std::string& body);

  _Server& server() { return m_server; }
  const CGameRules& rules() const { return m_server.rules; }
  _Session& session() { return m_session; }
  const std::string& body() const { return m_strBody; }

  // The answer (a request has one, or none, like the quit-game request).
  void reply(pb::PBPayloadType type, pb::PBResponseCode code, const google::protobuf::Message* body = nullptr);
  // The plain refusal: BAD_REQUEST_RESPONSE with the code.
  void refuse(pb::PBResponseCode code);

  // The account that plays on this session, or null.
  const _Account* account() const;
  // The working copy of the playing account's game, or null when none plays.
  PBGameRecord* game();
  pb::PBPlayerInfo* player();
  // The working copy of any account's game, or null when it has none.
  PBGameRecord* gameOf(int64_t userId);
  // A game that did not exist before, kept like the others.
  PBGameRecord* newGame(const PBGameRecord& game);

  // The next draw of the playing account's seeded stream (counted in its game).
  CSeededRandom random();
  // Fresh ids within one game.
  static int64_t nextEquipmentId(PBGameRecord* game);
  static int64_t nextMailId(PBGameRecord* game);

  // Sent once the answer is kept.
  void pushTo(int64_t userId, const pb::PBServerPacket& packet);
  void pushToOthers(const pb::PBServerPacket& packet);  // every playing session but this one
  void afterKept(std::function<void()> step);

  // The dispatcher's end of the request: keeps or drops the changes, runs what waits for them,
  // and hands over the answers.
  std::vector<pb::PBServerPacket> finish();

private:
  bool answeredOk() const;

  _Server& m_server;
  _Session& m_session;
  const std::string& m_strBody;
  std::vector<pb::PBServerPacket> m_vecReplies;
  std::map<int64_t, PBGameRecord> m_mapGames;  // working copies by user id
  std::vector<std::function<void()>> m_vecAfterKept;
};

}  // namespace standin
