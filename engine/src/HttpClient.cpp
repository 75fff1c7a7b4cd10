/*
 * Runs HTTP transfers on worker threads and delivers the results from the system tick. send
 * records the request in m_mapInFlight and queues a Job with copies of what a worker needs; the
 * worker performs it with libcurl and adds a Result to m_done; deliverCompletions matches that by
 * id and calls the handler. Workers stay away from requests and receivers, whose reference counts
 * are not atomic. m_mutex guards the queue, the results and the settings, while m_mapInFlight
 * belongs to the main thread.
 */
#include "eng/HttpClient.h"

#include <curl/curl.h>

#include <cstdio>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/SystemTick.h"

namespace eng {
namespace {

HttpClient* s_pClient = nullptr;

// What one transfer's callbacks share with it.
struct TransferState {
  std::vector<char>* body;
  size_t maxBody;
  bool tooLarge = false;
  const std::atomic<bool>* cancelled;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TransferState*>(user);
  size_t n = size * count;
  // Checked before appending, so the body never exceeds the limit: with 900 bytes held and a limit
  // of 1000, a chunk of 200 is refused whole.
  if (st->body->size() + n > st->maxBody) {
    st->tooLarge = true;
    return 0;  // aborts the transfer
  }
  st->body->insert(st->body->end(), data, data + n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort, which is how a cancelled job stops in the middle of a
  // transfer.
  return static_cast<TransferState*>(user)->cancelled->load() ? 1 : 0;
}

void initCurlOnce() {
  // A local static is initialised once, even if several threads arrive together; libcurl's global
  // setup must come before any handle.
  static const bool s_bInit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!s_bInit) log("HttpClient: curl_global_init failed");
}

}  // namespace

// ---- requests and responses --------------------------------------------------------------------

HttpRequest* HttpRequest::create() { return static_cast<HttpRequest*>((new HttpRequest)->autorelease()); }

HttpResponse::HttpResponse(HttpRequest* request) : m_pRequest(request) {
  // The response keeps its request alive for as long as the handler keeps the response.
  if (m_pRequest) m_pRequest->retain();
}

HttpResponse::~HttpResponse() {
  if (m_pRequest) m_pRequest->release();
}

// ---- the client --------------------------------------------------------------------------------

HttpClient* HttpClient::get() {
  static bool s_bRegistered = false;
  if (!s_bRegistered) {
    s_bRegistered = true;
    addResetHook(&HttpClient::destroy);
    setSystemTick(SystemTickOrder::Http, [] {
      // The tick stays registered after destroy, so it has to check that a client exists.
      if (s_pClient) s_pClient->deliverCompletions();
    });
  }
  if (!s_pClient) s_pClient = new HttpClient;
  return s_pClient;
}

void HttpClient::destroy() {
  delete s_pClient;
  s_pClient = nullptr;
}

HttpClient::HttpClient() { initCurlOnce(); }

HttpClient::~HttpClient() {
  // Comes first: once the threads are joined, none of them can still be using the members that are
  // about to go.
  stopWorkers();
  for (auto& [id, f] : m_mapInFlight) {
    if (f.receiver) f.receiver->release();
    f.request->release();
  }
  m_mapInFlight.clear();
}

void HttpClient::setMaxParallel(int k) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A higher number takes effect at the next send. A lower one does not stop workers already
  // started, as startWorkers only adds.
  m_iMaxParallel = k < 1 ? 1 : k;
}

int HttpClient::maxParallel() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_iMaxParallel;
}

void HttpClient::setTimeouts(long connectSeconds, long stallSeconds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lConnectTimeout = connectSeconds;
  m_lStallTimeout = stallSeconds;
}

void HttpClient::setMaxBodySize(size_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_uMaxBody = bytes;
}

// Counts queued and running requests and also finished ones whose handler has not been called yet.
// Reads the map without the lock, so it is for the main thread.
size_t HttpClient::pending() const { return m_mapInFlight.size(); }

size_t HttpClient::finished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_done.size();
}

void HttpClient::send(HttpRequest* request) {
  if (!request) {
    log("HttpClient::send  no request");
    return;
  }
  Director* director = Director::existing();
  if (director && !director->isMainThread()) {
    // Reference counts are not atomic: post the send with Director::runOnMainThread instead.
    log("HttpClient::send  called off the main thread for %s", request->getUrl().c_str());
  }
  Ref* receiver = request->getResponseCallback().receiver();
  request->retain();
  // Keeps the callback's target alive until the handler has run or the request is dropped.
  if (receiver) receiver->retain();
  auto job = std::make_shared<Job>();
  job->id = m_uNextId++;
  job->url = request->getUrl();
  job->gate = request->transferGate();
  m_vecSent.push_back(SentRecord{request->getUrl(), request->getTag()});
  m_mapInFlight[job->id] = InFlight{request, receiver, job};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(job);
  }
  // If no worker is waiting yet, nothing is lost: a new one checks the queue before it sleeps.
  m_cond.notify_one();
  startWorkers();
}

void HttpClient::startWorkers() {
  std::lock_guard<std::mutex> lock(m_mutex);
  while (static_cast<int>(m_vecWorkers.size()) < m_iMaxParallel) {
    m_vecWorkers.emplace_back([this] { workerLoop(); });
  }
}

void HttpClient::stopWorkers() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so a worker cannot miss it between testing its wait condition and
    // falling asleep.
    m_bStopping = true;
    // Makes running transfers abort at their next progress call, which keeps the joins below
    // short.
    for (auto& [id, f] : m_mapInFlight) f.job->cancelled = true;
    m_queue.clear();
    // The threads are joined outside the lock, because a worker finishing its job still needs
    // m_mutex.
    workers.swap(m_vecWorkers);
  }
  m_cond.notify_all();
  for (std::thread& t : workers) t.join();
}

// Each worker keeps one libcurl handle for its whole life, so that the connections it opened stay
// in the handle's cache and the next transfer to the same host reuses one of them.
void HttpClient::workerLoop() {
  CURL* handle = curl_easy_init();
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_cond.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
      if (m_bStopping) break;
      job = m_queue.front();
      m_queue.pop_front();
    }
    // Waits without the lock, so the other workers and send are not held up. A job cancelled in
    // the meantime ends before any transfer starts.
    if (job->gate) job->gate->awaitRoom(job->cancelled);
    if (job->cancelled) continue;
    Result result;
    result.id = job->id;
    perform(handle, *job, &result);
    // A failed transfer reports 0 bytes, since perform has emptied its body.
    if (job->gate) job->gate->received(result.body.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only saves work: a job cancelled after this test is caught by deliverCompletions, which no
    // longer finds its id.
    if (!job->cancelled) m_done.push_back(std::move(result));
  }
  if (handle) curl_easy_cleanup(handle);
}

void HttpClient::perform(CURL* c, Job& job, Result* out) {
  long connectTimeout, stallTimeout;
  TransferState st{&out->body, 0, false, &job.cancelled};
  {
    // Copied once, so a change of settings affects the next transfer and not this one.
    std::lock_guard<std::mutex> lock(m_mutex);
    connectTimeout = m_lConnectTimeout;
    stallTimeout = m_lStallTimeout;
    st.maxBody = m_uMaxBody;
  }
  // curl_easy_init can fail. The job then still ends as an error result, so its handler is called.
  if (!c) {
    out->error = "cannot start a transfer";
    return;
  }
  // Every option is set again for each transfer; the reset keeps the live connections.
  curl_easy_reset(c);
  char errors[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeout);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Gives up when less than 1 byte per second arrives for this long. There is no limit on the
  // total time, so a slow but moving download goes on.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stallTimeout);
  // Refuses at once when the server announces a larger size; onBody covers bodies whose size is
  // not announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(st.maxBody));
  // Timeouts based on signals do not work in a program with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &st);
  // Progress calls are off by default; without this line onProgress would not run and cancelling
  // would have no effect on a running transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out->code);
  // The handle must not keep pointers to this frame's buffers.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  // Tested first, because stopping in onBody surfaces as a write error whose text would hide the
  // real reason.
  if (st.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    out->error = "body larger than " + std::to_string(st.maxBody) + " bytes";
  } else if (rc != CURLE_OK) {
    // libcurl may leave the buffer empty, and the general text for the code is used then.
    out->error = errors[0] ? errors : curl_easy_strerror(rc);
  } else if (out->code < 200 || out->code > 299) {
    out->error = "HTTP status " + std::to_string(out->code);
  } else {
    out->succeeded = true;
  }
  if (!out->succeeded) std::vector<char>().swap(out->body);  // its memory too
}

void HttpClient::cancelAll(Ref* receiver) {
  // Ids are collected first because dropInFlight erases from the map being walked. A null receiver
  // matches the requests that have none.
  std::vector<uint64_t> ids;
  for (auto& [id, f] : m_mapInFlight) {
    if (f.receiver == receiver) ids.push_back(id);
  }
  for (uint64_t id : ids) dropInFlight(id);
}

void HttpClient::dropInFlight(uint64_t id) {
  auto it = m_mapInFlight.find(id);
  if (it == m_mapInFlight.end()) return;
  // Copied out and erased before the releases, so a destructor that calls back into the client no
  // longer finds this entry. The handler is not called.
  InFlight f = it->second;
  m_mapInFlight.erase(it);
  f.job->cancelled = true;
  if (f.receiver) f.receiver->release();
  f.request->release();
}

void HttpClient::deliverCompletions() {
  std::deque<Result> done;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handlers run without the lock, so they may call send or change settings.
    done.swap(m_done);
  }
  for (Result& r : done) {
    auto it = m_mapInFlight.find(r.id);
    if (it == m_mapInFlight.end()) continue;  // cancelled meanwhile
    InFlight f = it->second;
    // Erased before the handler runs: a cancelAll inside it cannot release this entry a second
    // time.
    m_mapInFlight.erase(it);
    auto* response = new HttpResponse(f.request);
    response->m_lCode = r.code;
    response->m_bSucceed = r.succeeded;
    response->m_strError = std::move(r.error);
    response->m_vecData = std::move(r.body);
    HttpHandler handler = f.request->getResponseCallback();
    handler(this, response);
    // Drops the creating reference; a handler that wants the response later must retain it.
    response->release();
    // Only now may the receiver go, as the handler above has been running on it.
    if (f.receiver) f.receiver->release();
    f.request->release();
  }
}

}  // namespace eng
