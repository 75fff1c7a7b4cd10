#pragma once
// The stand-in's entry and game servers: each request goes to the handler registered for its
// type (Handlers*.cpp), within a CRequest that keeps the games it changed only when it answers OK.
#include <vector>

#include "CHandlerRegistry.h"
#include "Payments.h"
#include "client.pb.h"
#include "server.pb.h"

namespace standin {

class CStandinService {
public:
  explicit CStandinService(_Server& server);

  // The addresses named in the server list and the update answer, once the ports are known.
  void setAddresses(const _Addresses& addresses) { m_server.addresses = addresses; }
  CSessionHub& hub() { return m_server.hub; }

  // The packets that answer one request (none for the quit-game request, which has no answer).
  std::vector<pb::PBServerPacket> handle(_Session& session, const pb::PBClientPacket& request);
  // The payment service's notice of a paid order (Payments.h).
  _PaymentAnswer payment(const std::string& query) { return confirmPayment(m_server, query); }

private:
  _Server& m_server;
  CHandlerRegistry m_registry;
};

}  // namespace standin
