#pragma once
// Turns each server packet into game state and tells the one observing screen about it.
// Main thread only: the protocol client hands over every decoded packet in arrival order.
#include <memory>

#include "IObserver.h"
#include "server.pb.h"

class CMessageHandler {
public:
  typedef com::brisvale::vesko::zav::protocol::PBServerPacket PBServerPacket;

  CMessageHandler();
  virtual ~CMessageHandler();

  void setObserver(IObserver* observer);
  IObserver* getObserver() const;

  // The packet's body as T, used as far as it parsed.
  template <class T>
  static std::unique_ptr<T> parseBody(const PBServerPacket& packet) {
    std::unique_ptr<T> body(new T());
    body->ParsePartialFromString(packet.payloaddata());
    return body;
  }

  // The entry point, once per packet.
  void messageProc(PBServerPacket& packet);

  // A packet with a non-zero code: nothing is parsed; the observer hears the code.
  void requestFail(PBServerPacket& packet);
  // Update, login (and registration), server-list and user-name check replies.
  void loginModuleSuccess(PBServerPacket& packet);
  // The server's notifications, 150 to 158.
  void notifySuccess(PBServerPacket& packet);
  // Every other reply.
  void requestSuccess(PBServerPacket& packet);

private:
  void callUpdate(int code, int payloadType);
  void onLoginResponse(const PBServerPacket& packet);

  IObserver* m_pObserver;
};
