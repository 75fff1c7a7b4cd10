#pragma once
// Answers held back, to play a slow server: the answers to one request type (and, when named, one
// value of its body's `operation` field) leave only after a delay, for every such request or for
// the first few. A held answer keeps the order of its connection: the answers to later requests on
// the same connection wait behind it, as a slow server's would; pushes to a player never wait.
//
//   --hold-answers ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG=47s,1
#include <chrono>
#include <string>

#include "client.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

class CHeldAnswers {
public:
  static constexpr int MAX_SECONDS = 3600;

  // Reads "TYPE[/OPERATION]=SECONDS[s][,COUNT]"; false (and an error text) when it names no
  // request type, an operation its body has not, a delay outside 1..MAX_SECONDS or a bad count.
  bool parse(const std::string& spec, std::string* error);
  bool active() const { return m_iType >= 0 && m_iLeft != 0; }
  // Whether the answer to this request is held; a hold with a count uses one up.
  bool takeHold(const pb::PBClientPacket& packet);
  std::chrono::milliseconds delay() const { return m_delay; }
  std::string describe() const;

private:
  bool operationMatches(const pb::PBClientPacket& packet) const;

  int m_iType = -1;
  std::string m_strTypeName;
  std::string m_strBodyType;   // the full name of the request's body message
  std::string m_strOperation;  // empty: any
  std::chrono::milliseconds m_delay{0};
  int m_iLeft = -1;  // negative: every answer
};

}  // namespace standin
