#pragma once
// The game server's answers by request type. Each feature group adds its handlers in a file of
// its own (Handlers*.cpp, listed in HandlerGroups.cpp); a request type without a handler gets the
// plain refusal BAD_REQUEST.
//
//   void addMailHandlers(CHandlerRegistry& registry) {
//     registry.add<pb::PBMailRequest>(pb::MAIL_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &mail);
//   }
//
// A typed handler gets its request body parsed with every required field present; a body that
// is not gets the answer type with BAD_PARAMETER_MISSING_PARAMETER. A handler marked PLAYER is
// only called on a session that plays, one marked GAME only when that player also has a game
// (CRequest::game() is then never null); elsewhere the answer type comes with BAD_REQUEST_STATE.
#include <functional>
#include <map>

#include "CRequest.h"
#include "client.pb.h"

namespace standin {

class CHandlerRegistry {
public:
  enum Needs { ANYONE, PLAYER, GAME };
  typedef std::function<void(CRequest&)> Handler;

  struct _Entry {
    pb::PBPayloadType answer = pb::BAD_REQUEST_RESPONSE;  // the type of its refusals
    Needs needs = ANYONE;
    Handler handler;
  };

  void add(pb::PBClientRequestType type, pb::PBPayloadType answer, Needs needs, Handler handler);

  template <class Body>
  void add(pb::PBClientRequestType type, pb::PBPayloadType answer, Needs needs,
           void (*handler)(CRequest&, const Body&)) {
    add(type, answer, needs, [answer, handler](CRequest& request) {
      Body body;
      if (!parseBody(request.body(), &body)) {
        request.reply(answer, pb::BAD_PARAMETER_MISSING_PARAMETER);
        return;
      }
      handler(request, body);
    });
  }

  const _Entry* find(int type) const;
  size_t size() const { return m_mapEntries.size(); }

private:
  std::map<int, _Entry> m_mapEntries;
};

// A request whose operation field picks its answer: the handler of the operation in the table, or
// the plain refusal BAD_REQUEST for an operation without one.
template <class Body>
using OperationHandler = void (*)(CRequest&, const Body&);
template <class Body>
void answerOperation(CRequest& request, const Body& body, int operation,
                     const std::map<int, OperationHandler<Body>>& table) {
  auto it = table.find(operation);
  if (it == table.end()) return request.refuse(pb::BAD_REQUEST);
  it->second(request, body);
}

// Every feature group's handlers (HandlerGroups.cpp).
void addAllHandlers(CHandlerRegistry& registry);

}  // namespace standin
