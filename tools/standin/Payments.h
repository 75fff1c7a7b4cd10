#pragma once
// The payment service's back-end as the stand-in plays it: the service tells the game server of
// a paid order ("POST /payment?account=NAME&order=N&product=NAME" on the resource server's
// port), and the offer of the recharge table named by the product is credited to the account's
// game once per order number.
#include <string>

#include "CRequest.h"

namespace standin {

struct _PaymentAnswer {
  int status = 200;  // the HTTP status
  std::string text;  // the body, one line
};

// Credits the paid order the query names (the part after "?", URL-encoded).
_PaymentAnswer confirmPayment(_Server& server, const std::string& query);

}  // namespace standin
