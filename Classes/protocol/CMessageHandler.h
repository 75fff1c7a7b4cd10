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

  // The packet's body as T, used as far as it parsed (a missing required field is no failure);
  // null, with a log line, when its bytes do not parse at all.
  template <class T>
  static std::unique_ptr<T> parseBody(const PBServerPacket& packet) {
    std::unique_ptr<T> body(new T());
    if (body->ParsePartialFromString(packet.payloaddata())) return body;
    logMalformedBody(packet);
    return nullptr;
  }
  static void logMalformedBody(const PBServerPacket& packet);

  // The entry point, once per packet.
  // Applies the packet to the game state and tells the observer; an answer no screen waits for
  // (tellObserver false) changes the state only.
  void messageProc(PBServerPacket& packet, bool tellObserver = true);

  // A packet with a non-zero code: nothing is parsed; the observer hears the code.
  void requestFail(PBServerPacket& packet, int code);
  // A reply whose body does not parse: nothing is applied; the observer hears ERROR_UNKOWN.
  void malformedReply(const PBServerPacket& packet);
  // Update, login (and registration), server-list and user-name check replies.
  void loginModuleSuccess(PBServerPacket& packet);
  // The server's notifications, 150 to 158.
  void notifySuccess(PBServerPacket& packet);
  // Every other reply.
  void requestSuccess(PBServerPacket& packet);
  // How many times the observer's update() was called: a screen heard an answer.
  unsigned long long updatesTold() const { return m_uUpdatesTold; }

private:
  void apply(PBServerPacket& packet);
  void callUpdate(int code, int payloadType);
  bool onLoginResponse(const PBServerPacket& packet);
  bool onSystemEvent(const PBServerPacket& packet);

  IObserver* m_pObserver;
  bool m_bTellObserver = true;  // while a packet is applied
  unsigned long long m_uUpdatesTold = 0;
};
