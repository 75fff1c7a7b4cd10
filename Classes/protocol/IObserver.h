#pragma once
// The screen-side interface of the connection: exactly one screen observes it at a time
// (CProtocolClient::setObserver). Both operations are called on the main thread.
#include "server.pb.h"

using com::brisvale::vesko::zav::protocol::PBPayloadType;
using com::brisvale::vesko::zav::protocol::PBResponseCode;

// Connection and resource-update events given to IObserver::notify.
enum {
  NOTIFY_CONNECTED = -1,        // the connection is open
  NOTIFY_CONNECT_TIMEOUT = -2,  // an open connection ended and no automatic reconnect was started
  NOTIFY_DISCONNECTED = -3,     // opening a connection failed and no automatic reconnect was started
  NOTIFY_RES_PROGRESS = -4,     // the resource update moved on
  NOTIFY_RES_FAILED = -5        // saving a downloaded resource file failed
};

class IObserver {
public:
  virtual ~IObserver() = default;
  // A reply arrived: code 0 is success, any other value the server's refusal.
  virtual void update(PBResponseCode code, PBPayloadType payloadType) = 0;
  // A server notification by its payload type (150 to 158), or one of the NOTIFY_* events.
  virtual void notify(int code) = 0;
};
