#pragma once
// The HTTP client: GET requests performed with libcurl on worker threads, completions delivered
// on the main thread by the scheduler's system step (so never while the director is paused).
// Each worker keeps its libcurl handle, and with it its connections, for every transfer it runs:
// a run of requests to one host uses at most one connection per worker.
//
// send(), cancelAll() and the completion callbacks belong to the main thread; a worker thread of
// the game that wants a download posts its send() with Director::runOnMainThread. The workers
// only ever see a copy of the URL: they never touch a request, a receiver or a reference count.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eng/Ref.h"
#include "eng/Selector.h"

namespace eng {

class HttpClient;
class HttpResponse;

using HttpHandler = Handler<HttpClient*, HttpResponse*>;

// What a receiver may hang on its requests to hold its downloads back while it has not used up
// what it received: a worker waits in awaitRoom before it starts the transfer (returning early
// once the transfer is abandoned), and tells received the size of the body it got. Both run on
// the worker's thread; the receiver gives the room back as it uses the bodies up.
class HttpTransferGate {
public:
  virtual ~HttpTransferGate() = default;
  virtual void awaitRoom(const std::atomic<bool>& abandoned) = 0;
  virtual void received(size_t bytes) = 0;
};

enum class HttpRequestType { Get };

class HttpRequest : public Ref {
public:
  static HttpRequest* create();  // autoreleased

  void setUrl(const std::string& url) { m_strUrl = url; }
  const std::string& getUrl() const { return m_strUrl; }
  void setRequestType(HttpRequestType t) { m_type = t; }
  HttpRequestType getRequestType() const { return m_type; }
  void setTag(const std::string& tag) { m_strTag = tag; }
  const std::string& getTag() const { return m_strTag; }

  template <class T, class C>
  void setResponseCallback(T* receiver, Sel<void (C::*)(HttpClient*, HttpResponse*)> sel) {
    m_handler = HttpHandler::bind(receiver, sel);
  }
  void setResponseCallback(HttpHandler handler) { m_handler = std::move(handler); }
  const HttpHandler& getResponseCallback() const { return m_handler; }
  void setTransferGate(std::shared_ptr<HttpTransferGate> gate) { m_pGate = std::move(gate); }
  const std::shared_ptr<HttpTransferGate>& transferGate() const { return m_pGate; }

private:
  std::string m_strUrl;
  std::string m_strTag;
  HttpRequestType m_type = HttpRequestType::Get;
  HttpHandler m_handler;
  std::shared_ptr<HttpTransferGate> m_pGate;
};

class HttpResponse : public Ref {
public:
  explicit HttpResponse(HttpRequest* request);
  ~HttpResponse() override;

  HttpRequest* getHttpRequest() const { return m_pRequest; }
  // The HTTP status, 0 without an answer.
  long getResponseCode() const { return m_lCode; }
  // The transfer completed with a status of 200 to 299.
  bool isSucceed() const { return m_bSucceed; }
  // libcurl's text for a failed transfer, or "HTTP status N".
  const std::string& getErrorBuffer() const { return m_strError; }
  const std::vector<char>& getResponseData() const { return m_vecData; }
  // Moves the body out, leaving it empty: a receiver that keeps the body spares a copy.
  std::vector<char> takeResponseData() { return std::exchange(m_vecData, {}); }

private:
  friend class HttpClient;
  HttpRequest* m_pRequest;
  long m_lCode = 0;
  bool m_bSucceed = false;
  std::string m_strError;
  std::vector<char> m_vecData;
};

class HttpClient {
public:
  struct SentRecord {
    std::string url, tag;
  };

  static constexpr size_t kMaxBody = 64u * 1024u * 1024u;

  static HttpClient* get();

  // Retains the request and its receiver until the completion has been delivered (or dropped).
  void send(HttpRequest* request);
  // Drops the receiver's queued requests and undelivered completions and aborts its running
  // transfers; nothing more is delivered to it.
  void cancelAll(Ref* receiver);

  // Worker threads (default 4); takes effect for workers started afterwards.
  void setMaxParallel(int k);
  int maxParallel() const;
  // Connect time-out, and how long a transfer may stay below 1 byte/s, in seconds (10 and 30).
  void setTimeouts(long connectSeconds, long stallSeconds);
  // Bodies larger than this are aborted (64 MiB).
  void setMaxBodySize(size_t bytes);

  // Requests sent and not yet delivered or dropped.
  size_t pending() const;
  // Transfers that have finished and wait for the main thread to deliver them (any thread).
  size_t finished() const;
  // Every request sent, in order.
  const std::vector<SentRecord>& sent() const { return m_vecSent; }

  // Delivers the finished transfers on the main thread; the scheduler's system step calls it.
  void deliverCompletions();

  ~HttpClient();

private:
  struct Job {
    uint64_t id = 0;
    std::string url;
    std::shared_ptr<HttpTransferGate> gate;
    std::atomic<bool> cancelled{false};
  };
  struct Result {
    uint64_t id = 0;
    long code = 0;
    bool succeeded = false;
    std::string error;
    std::vector<char> body;
  };
  struct InFlight {
    HttpRequest* request;
    Ref* receiver;
    std::shared_ptr<Job> job;
  };

  HttpClient();
  void startWorkers();
  void stopWorkers();
  void workerLoop();
  void perform(void* handle, Job& job, Result* out);
  void dropInFlight(uint64_t id);
  static void destroy();

  // Main-thread state.
  std::map<uint64_t, InFlight> m_mapInFlight;
  std::vector<SentRecord> m_vecSent;
  uint64_t m_uNextId = 1;

  // Shared with the workers, under m_mutex.
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<std::shared_ptr<Job>> m_queue;
  std::deque<Result> m_done;
  std::vector<std::thread> m_vecWorkers;
  bool m_bStopping = false;
  int m_iMaxParallel = 4;
  long m_lConnectTimeout = 10;
  long m_lStallTimeout = 30;
  size_t m_uMaxBody = kMaxBody;
};

}  // namespace eng
