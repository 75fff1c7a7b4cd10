#include "CHeldAnswers.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace standin {
namespace {

namespace gp = google::protobuf;

// MAIL_REQUEST -> PBMailRequest: the body message a request type carries.
std::string bodyTypeOf(const std::string& typeName) {
  std::string out = "PB";
  bool upper = true;
  for (char c : typeName) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    upper = false;
  }
  return std::string(pb::PBClientPacket::descriptor()->file()->package()) + "." + out;
}

const gp::FieldDescriptor* operationField(const std::string& bodyType) {
  const gp::Descriptor* body = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(bodyType);
  const gp::FieldDescriptor* field = body ? body->FindFieldByName("operation") : nullptr;
  return field && field->type() == gp::FieldDescriptor::TYPE_ENUM ? field : nullptr;
}

bool parseNumber(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

}  // namespace

bool CHeldAnswers::parse(const std::string& spec, std::string* error) {
  const size_t equals = spec.find('=');
  if (equals == std::string::npos) return fail(error, "--hold-answers wants TYPE[/OPERATION]=SECONDS[,COUNT]");
  std::string what = spec.substr(0, equals), when = spec.substr(equals + 1);
  const size_t slash = what.find('/');
  const std::string operation = slash == std::string::npos ? "" : what.substr(slash + 1);
  const std::string typeName = what.substr(0, slash);
  pb::PBClientRequestType type;
  if (!pb::PBClientRequestType_Parse(typeName, &type)) return fail(error, "no request type " + typeName);
  const std::string bodyType = bodyTypeOf(typeName);
  if (!operation.empty()) {
    const gp::FieldDescriptor* field = operationField(bodyType);
    if (!field || !field->enum_type()->FindValueByName(operation))
      return fail(error, typeName + " has no operation " + operation);
  }
  const size_t comma = when.find(',');
  std::string seconds = when.substr(0, comma);
  if (!seconds.empty() && seconds.back() == 's') seconds.pop_back();
  long delay = 0, count = -1;
  if (!parseNumber(seconds, 1, MAX_SECONDS, &delay)) return fail(error, "a hold of 1 to 3600 seconds");
  if (comma != std::string::npos && !parseNumber(when.substr(comma + 1), 1, 1000000, &count))
    return fail(error, "a count of held answers from 1 on");
  m_iType = type;
  m_strTypeName = typeName;
  m_strBodyType = bodyType;
  m_strOperation = operation;
  m_delay = std::chrono::seconds(delay);
  m_iLeft = static_cast<int>(count);
  return true;
}

bool CHeldAnswers::operationMatches(const pb::PBClientPacket& packet) const {
  if (m_strOperation.empty()) return true;
  const gp::Descriptor* body = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(m_strBodyType);
  const gp::Message* prototype = body ? gp::MessageFactory::generated_factory()->GetPrototype(body) : nullptr;
  if (!prototype) return false;
  std::unique_ptr<gp::Message> request(prototype->New());
  if (!request->ParsePartialFromString(packet.requestdata())) return false;
  const gp::FieldDescriptor* field = operationField(m_strBodyType);
  const gp::EnumValueDescriptor* value = field ? request->GetReflection()->GetEnum(*request, field) : nullptr;
  return value && value->name() == m_strOperation;
}

bool CHeldAnswers::takeHold(const pb::PBClientPacket& packet) {
  if (!active() || packet.clientrequesttype() != m_iType || !operationMatches(packet)) return false;
  if (m_iLeft > 0) --m_iLeft;
  return true;
}

std::string CHeldAnswers::describe() const {
  if (m_iType < 0) return "none";
  std::string out = m_strTypeName + (m_strOperation.empty() ? "" : "/" + m_strOperation) + " for " +
                    std::to_string(m_delay.count() / 1000) + " s";
  return m_iLeft < 0 ? out + ", every one" : out + ", " + std::to_string(m_iLeft) + " more";
}

}  // namespace standin
