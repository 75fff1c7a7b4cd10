/*
 * Decides how long chosen answers are to wait. parse turns each text into a hold, and takeHold
 * matches a packet against the holds in the order they were parsed, where the first match with
 * nothing left to let by gives the delay. Operations are matched by name through the protobuf
 * descriptors, so no operation is listed here. takeHold uses up the counters and is therefore to
 * be called once per request, while active and describe only read them.
 */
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
  // The first letter and the one after each underscore keep their case and the rest are lowered,
  // so this relies on type names in capitals. The package goes in front because the descriptor
  // pool finds messages by their full name.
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
  // A field that is not an enum counts as none, since the callers go on to use its enum values.
  return field && field->type() == gp::FieldDescriptor::TYPE_ENUM ? field : nullptr;
}

bool parseNumber(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The test of *end refuses trailing text such as 5x. Empty text needs its own test, because
  // strtol then stops at the end as well. A number too large for a long comes back as the largest
  // one and fails the range test.
  if (text.empty() || *end || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// "SECONDS[s][,COUNT[,FROM]]": the delay, the count and the first request held (each left as it is
// without one).
bool parseWhen(const std::string& when, long maxSeconds, long* delay, long* count, long* from, std::string* error) {
  // For 5s,3,2 the parts are a delay of 5, a count of 3 and a first request of 2. With no comma,
  // both positions are npos and the first substr takes the whole text.
  const size_t comma = when.find(',');
  const size_t second = comma == std::string::npos ? comma : when.find(',', comma + 1);
  std::string seconds = when.substr(0, comma);
  if (!seconds.empty() && seconds.back() == 's') seconds.pop_back();
  if (!parseNumber(seconds, 1, maxSeconds, delay))
    return fail(error, "a hold of 1 to " + std::to_string(maxSeconds) + " seconds");
  if (comma != std::string::npos && !parseNumber(when.substr(comma + 1, second - comma - 1), 1, 1000000, count))
    return fail(error, "a count of held answers from 1 on");
  if (second != std::string::npos && !parseNumber(when.substr(second + 1), 1, 1000000, from))
    return fail(error, "a first request held from 1 on (the Nth the hold names)");
  return true;
}

}  // namespace

bool CHeldAnswers::parse(const std::string& spec, std::string* error) {
  if (m_vecHolds.size() >= MAX_HOLDS)
    return fail(error, "at most " + std::to_string(MAX_HOLDS) + " holds (--hold-answers), not " + spec);
  const size_t equals = spec.find('=');
  if (equals == std::string::npos)
    return fail(error, "--hold-answers wants TYPE[/OPERATION]=SECONDS[,COUNT[,FROM]]");
  std::string what = spec.substr(0, equals), when = spec.substr(equals + 1);
  const size_t slash = what.find('/');
  _Hold hold;
  hold.operation = slash == std::string::npos ? "" : what.substr(slash + 1);
  hold.typeName = what.substr(0, slash);
  pb::PBClientRequestType type;
  if (!pb::PBClientRequestType_Parse(hold.typeName, &type)) return fail(error, "no request type " + hold.typeName);
  hold.type = type;
  hold.bodyType = bodyTypeOf(hold.typeName);
  // Checked now, so that a misspelt operation is refused here and does not become a hold that
  // never matches.
  if (!hold.operation.empty()) {
    const gp::FieldDescriptor* field = operationField(hold.bodyType);
    if (!field || !field->enum_type()->FindValueByName(hold.operation))
      return fail(error, hold.typeName + " has no operation " + hold.operation);
  }
  // A count of -1 means no limit. For 5,3,2 left becomes 3 and passBy 1: the first matching
  // request goes through and the next three are held for 5 seconds.
  long delay = 0, count = -1, from = 1;
  if (!parseWhen(when, MAX_SECONDS, &delay, &count, &from, error)) return false;
  hold.delay = std::chrono::seconds(delay);
  hold.left = static_cast<int>(count);
  hold.passBy = static_cast<int>(from - 1);
  m_vecHolds.push_back(hold);
  return true;
}

// A hold without a limit has a negative left, so anything but 0 counts as active.
bool CHeldAnswers::active() const {
  for (const _Hold& hold : m_vecHolds)
    if (hold.left != 0) return true;
  return false;
}

bool CHeldAnswers::operationMatches(const _Hold& hold, const pb::PBClientPacket& packet) {
  if (hold.operation.empty()) return true;
  const gp::Descriptor* body = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(hold.bodyType);
  const gp::Message* prototype = body ? gp::MessageFactory::generated_factory()->GetPrototype(body) : nullptr;
  if (!prototype) return false;
  std::unique_ptr<gp::Message> request(prototype->New());
  // Partial parsing accepts a body that lacks required fields, as only the operation matters here.
  // If that field is absent, its default value is compared.
  if (!request->ParsePartialFromString(packet.requestdata())) return false;
  const gp::FieldDescriptor* field = operationField(hold.bodyType);
  const gp::EnumValueDescriptor* value = field ? request->GetReflection()->GetEnum(*request, field) : nullptr;
  return value && value->name() == hold.operation;
}

std::chrono::milliseconds CHeldAnswers::takeHold(const pb::PBClientPacket& packet) {
  for (_Hold& hold : m_vecHolds) {
    // The cheap tests stand first, so the body is parsed only for a hold that is not used up and
    // has the right type.
    if (hold.left == 0 || packet.clientrequesttype() != hold.type || !operationMatches(hold, packet)) continue;
    // Only matching requests use up passBy. One let by here can still be held by a later hold for
    // the same type.
    if (hold.passBy > 0) {  // let by, on to the next hold
      --hold.passBy;
      continue;
    }
    // A limited count falls to 0 and the hold is then skipped; a negative one is left alone and
    // never runs out.
    if (hold.left > 0) --hold.left;
    return hold.delay;
  }
  return std::chrono::milliseconds(0);
}

// Shows the counters as they stand now, so the text changes as requests are let by and held.
std::string CHeldAnswers::describe(const _Hold& hold) {
  std::string out = hold.typeName + (hold.operation.empty() ? "" : "/" + hold.operation) + " for " +
                    std::to_string(hold.delay.count() / 1000) + " s";
  out += hold.left < 0 ? ", every one" : ", " + std::to_string(hold.left) + " more";
  return hold.passBy > 0 ? out + " after " + std::to_string(hold.passBy) + " let by" : out;
}

std::string CHeldAnswers::describe() const {
  if (m_vecHolds.empty()) return "none";
  std::string out;
  for (const _Hold& hold : m_vecHolds) out += (out.empty() ? "" : "; ") + describe(hold);
  return out;
}

}  // namespace standin
