#pragma once
// Server packets as the stand-in builds them.
#include <cstdint>
#include <string>

#include "server.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

// The packet with a code (OK is written out) and a body.
pb::PBServerPacket makePacket(pb::PBPayloadType type, pb::PBResponseCode code,
                              const google::protobuf::Message* body = nullptr);
// The plain refusal: BAD_REQUEST_RESPONSE with the code.
pb::PBServerPacket refusal(pb::PBResponseCode code);
// A request body with every required field, or false.
bool parseBody(const std::string& body, google::protobuf::Message* message);
// Well-formed UTF-8 (no overlong forms, surrogates or code points beyond U+10FFFF): the only text
// a game keeps, as its files and the protocol's strings hold nothing else.
bool validUtf8(const std::string& text);
// Milliseconds since the epoch.
int64_t wallClockMs();

}  // namespace standin
