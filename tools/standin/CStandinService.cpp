/*
 * Takes one client request from registry lookup to logged answers. The constructor fills the
 * registry, so handle() can dispatch by type at once; answers gather in a CRequest and leave it
 * through finish().
 */
#include "CStandinService.h"

#include "eng/Log.h"

namespace standin {

CStandinService::CStandinService(_Server& server) : m_server(server) { addAllHandlers(m_registry); }

std::vector<pb::PBServerPacket> CStandinService::handle(_Session& session, const pb::PBClientPacket& packet) {
  const int type = packet.clientrequesttype();
  std::string typeName = pb::PBClientRequestType_Name(packet.clientrequesttype());
  CRequest request(m_server, session, packet.requestdata());
  const CHandlerRegistry::_Entry* entry = m_registry.find(type);
  // playingUser is tested first, so a game is asked for only once an account plays on the session.
  if (!entry) {
    request.refuse(pb::BAD_REQUEST);
  } else if ((entry->needs != CHandlerRegistry::ANYONE && session.playingUser < 0) ||
             (entry->needs == CHandlerRegistry::GAME && !request.game())) {
    // The refusal carries the answer type registered for this request.
    request.reply(entry->answer, pb::BAD_REQUEST_STATE);
  } else {
    entry->handler(request);
  }
  // Refusals pass through here too.
  std::vector<pb::PBServerPacket> replies = request.finish();
  // DUMMY_REQUEST is answered but kept out of the log.
  if (type != pb::DUMMY_REQUEST) {
    for (const pb::PBServerPacket& r : replies) {
      eng::log("standin: connection %d %s -> %s %s", session.connection, typeName.c_str(),
               pb::PBPayloadType_Name(r.payloadtype()).c_str(), pb::PBResponseCode_Name(r.code()).c_str());
    }
    if (replies.empty()) eng::log("standin: connection %d %s (no answer)", session.connection, typeName.c_str());
  }
  return replies;
}

}  // namespace standin
