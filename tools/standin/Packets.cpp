/*
 * Builds server packets, parses request bodies and checks text. A refusal is a packet without a
 * body, made by the same function as the others.
 */
#include "Packets.h"

#include <chrono>

namespace standin {

pb::PBServerPacket makePacket(pb::PBPayloadType type, pb::PBResponseCode code, const google::protobuf::Message* body) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  packet.set_code(code);
  // The partial form serializes even when required fields are unset.
  if (body) packet.set_payloaddata(body->SerializePartialAsString());
  return packet;
}

pb::PBServerPacket refusal(pb::PBResponseCode code) { return makePacket(pb::BAD_REQUEST_RESPONSE, code); }

bool parseBody(const std::string& body, google::protobuf::Message* message) {
  // Parsing and the check for required fields are separate, so a missing field gives false without
  // protobuf's own error log.
  return message->ParsePartialFromString(body) && message->IsInitialized();
}

bool validUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : 4;
    // 4 marks a byte that cannot start a character; the other test catches a sequence cut off by
    // the end.
    if (extra == 4 || extra >= text.size() - i) return false;
    // E4 B8 80 keeps 4 here, then becomes 0x138 and 0x4e00.
    uint32_t code = extra == 0 ? c : c & (0x3f >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace standin
