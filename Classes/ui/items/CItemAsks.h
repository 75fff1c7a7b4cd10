#pragma once
// For an items screen that waits for one request at a time (the egg draw's prizes, the starter
// gift, a coupon): the ticket of the request asked, and its answer found among the replies held.
#include <optional>

#include "CRequestTickets.h"
#include "CUiTools.h"
#include "eng/Log.h"

namespace itemasks {

typedef CRequestTickets<CNoContext> Asked;

// The reply that answers the request kept in `asked` (of answerType, or a plain refusal with a
// code), taken with its ticket; every other reply held is logged under the caller and dropped.
inline std::optional<CReplyInbox::Reply> takeAnswer(CReplyInbox& replies, Asked& asked, int answerType,
                                                    int refusalType, const char* caller) {
  std::optional<CReplyInbox::Reply> found;
  for (const CReplyInbox::Reply& reply : replies.take()) {
    const bool answers = reply.payloadType == answerType || (reply.code != 0 && reply.payloadType == refusalType);
    if (answers && !found && asked.take(reply.ticket)) {
      found = reply;
      continue;
    }
    eng::log("%s  reply %d (code %d) answers no request", caller, reply.payloadType, reply.code);
  }
  return found;
}

}  // namespace itemasks
