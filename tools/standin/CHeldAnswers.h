#pragma once
// Answers held back, to play a slow server: each hold names one request type (and, when named, one
// value of its body's `operation` field) whose answers leave only after its own delay, for every
// such request or for the first few, or for a few from the Nth such request of the run on (the ones
// before it pass by, on to the next hold). A request takes the first hold that names it and still
// holds answers. A held answer keeps the order of its connection: the answers to later requests on
// the same connection wait behind it, as a slow server's would; pushes to a player never wait.
//
//   --hold-answers ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG=47s,1
//   --hold-answers ITEM_MANAGEMENT_REQUEST/BUY_COMMODITY=50s,1
//   --hold-answers SPRITE_MANAGEMENT_REQUEST/FUSE=50s,1,2   (the run's second fusion)
#include <chrono>
#include <string>
#include <vector>

#include "client.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

class CHeldAnswers {
public:
  static constexpr int MAX_SECONDS = 3600;
  static constexpr size_t MAX_HOLDS = 16;

  // Adds the hold "TYPE[/OPERATION]=SECONDS[s][,COUNT[,FROM]]"; false (and an error text, nothing
  // added) when it names no request type, an operation its body has not, a delay outside
  // 1..MAX_SECONDS, a bad count or a bad first request (FROM, from 1 on), or when MAX_HOLDS are
  // there already.
  bool parse(const std::string& spec, std::string* error);
  bool active() const;
  size_t size() const { return m_vecHolds.size(); }
  // How long the answer to this request is held (zero: not held); a hold with a count uses one up,
  // a hold with a first request counts the ones it lets by before it.
  std::chrono::milliseconds takeHold(const pb::PBClientPacket& packet);
  // Every hold, in the order given: "CHAT_REQUEST for 5 s, every one; ..."; "none" without one.
  std::string describe() const;

private:
  struct _Hold {
    int type = -1;
    std::string typeName;
    std::string bodyType;   // the full name of the request's body message
    std::string operation;  // empty: any
    std::chrono::milliseconds delay{0};
    int left = -1;  // negative: every answer
    int passBy = 0;  // the requests it names that pass by before it holds any
  };
  static bool operationMatches(const _Hold& hold, const pb::PBClientPacket& packet);
  static std::string describe(const _Hold& hold);

  std::vector<_Hold> m_vecHolds;
};

}  // namespace standin
