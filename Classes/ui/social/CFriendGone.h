#pragma once
// A friend the server no longer counts as one (the other player removed the friendship, from
// their own client): a request that names them is refused "not a friend". The card goes from the
// friend list, the count with it, and the player is told; the client asks the friend list again
// for whatever else changed (CProtocolClient, on any such refusal). Main thread.
#include <cstdint>
#include <string>

class CFriendGone {
public:
  // Takes the friend with that id off the list and out of the count; false when none is held.
  static bool drop(int64_t playerId);
  // A refusal "not a friend" of a request that named the friend by id, or by nickname.
  static void refused(int64_t playerId);
  static void refusedByName(const std::string& nickName);

private:
  static void tell(const std::string& nickName);
};
