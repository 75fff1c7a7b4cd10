#pragma once
// Helpers of the schema tests: hex text for byte strings and messages made by their type name.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdio>
#include <memory>
#include <string>

namespace prototest {

inline const char* kPackage = "com.brisvale.vesko.zav.protocol.";

// "08 00 12" for the bytes 0x08 0x00 0x12.
inline std::string toHex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// The inverse of toHex; spaces are optional.
inline std::string fromHex(const std::string& hex) {
  std::string out;
  int nibbles = 0;
  unsigned value = 0;
  for (char c : hex) {
    if (c == ' ') continue;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++nibbles == 2) {
      out += static_cast<char>(value);
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

inline const google::protobuf::Descriptor* findMessage(const std::string& shortName) {
  return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(kPackage +
                                                                                    shortName);
}

// A fresh, empty message of the generated class named shortName (null when there is none).
inline std::unique_ptr<google::protobuf::Message> newMessage(const std::string& shortName) {
  const google::protobuf::Descriptor* d = findMessage(shortName);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

}  // namespace prototest
