#pragma once
// Connection events of the TCP transport, heard on the main thread.

class INetListener {
public:
  // Opening a connection failed: code 0 and "socket failed", "gethostbyname failed" or
  // "connect failed".
  virtual void onDisconnectServer(int code, const char* reason) = 0;
  // An open connection ended: the peer closed it, a receive or send failed, or the server fell
  // silent.
  virtual void onConnectTimeout() = 0;
  // The connection is open.
  virtual void onConnectServer() = 0;

protected:
  ~INetListener() = default;
};
