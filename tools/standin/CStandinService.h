#pragma once
// The answers of the stand-in's entry and game servers: one handler per request type, and a plain
// refusal (BAD_REQUEST_RESPONSE, code BAD_REQUEST) for every request it does not serve.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CAccountStore.h"
#include "CResourceIndex.h"
#include "CStandinData.h"
#include "client.pb.h"
#include "server.pb.h"

namespace standin {

// What one connection has done so far.
struct _Session {
  int connection = -1;
  int64_t loggedInUser = -1;  // the account of the last login or registration on this connection
  int64_t playingUser = -1;   // the account that entered the game on this connection
};

struct _Addresses {
  std::string host = "127.0.0.1";  // what the server list and the resource address name
  int gamePort = 0;
  int httpPort = 0;
};

class CStandinService {
public:
  CStandinService(const CStandinData& data, const CResourceIndex& resources, CAccountStore& accounts,
                  const _Addresses& addresses);

  // The addresses named in the server list and the update answer, once the ports are known.
  void setAddresses(const _Addresses& addresses) { m_addresses = addresses; }

  // The packets that answer one request (none for the quit-game request, which has no answer).
  std::vector<pb::PBServerPacket> handle(_Session& session, const pb::PBClientPacket& request);
  // The answer to a frame that is no request.
  static pb::PBServerPacket refusal(pb::PBResponseCode code);

  // The demo player of an account: the data file's player under the account's id and name.
  pb::PBPlayerInfo playerFor(const _Account& account) const;

private:
  typedef bool (CStandinService::*Handler)(_Session&, const std::string& body, pb::PBServerPacket* reply);
  static const std::map<int, Handler>& handlers();

  bool heartbeat(_Session&, const std::string&, pb::PBServerPacket* reply);
  bool update(_Session&, const std::string& body, pb::PBServerPacket* reply);
  bool regist(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool login(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool serverList(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool enterGame(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool checkNickname(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool checkUsername(_Session&, const std::string& body, pb::PBServerPacket* reply);
  bool initPlayer(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool challengeRecords(_Session& session, const std::string&, pb::PBServerPacket* reply);
  bool mail(_Session& session, const std::string& body, pb::PBServerPacket* reply);
  bool quitGame(_Session& session, const std::string&, pb::PBServerPacket*);

  bool loggedIn(_Session& session, const _Account& account, pb::PBServerPacket* reply);
  const _Account* player(const _Session& session) const;

  const CStandinData& m_data;
  const CResourceIndex& m_resources;
  CAccountStore& m_accounts;
  _Addresses m_addresses;
};

// The packet with a body and a code (OK is written out).
pb::PBServerPacket makePacket(pb::PBPayloadType type, pb::PBResponseCode code,
                              const google::protobuf::Message* body = nullptr);

}  // namespace standin
