#include "Packets.h"

#include <chrono>

namespace standin {

pb::PBServerPacket makePacket(pb::PBPayloadType type, pb::PBResponseCode code, const google::protobuf::Message* body) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  packet.set_code(code);
  if (body) packet.set_payloaddata(body->SerializePartialAsString());
  return packet;
}

pb::PBServerPacket refusal(pb::PBResponseCode code) { return makePacket(pb::BAD_REQUEST_RESPONSE, code); }

bool parseBody(const std::string& body, google::protobuf::Message* message) {
  return message->ParsePartialFromString(body) && message->IsInitialized();
}

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace standin
