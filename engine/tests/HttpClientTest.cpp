// The HTTP client against a real server on loopback. Suites named SvcHttp* also run under
// ThreadSanitizer (label threads).
#include "eng/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "HttpTestServer.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/SystemTick.h"

namespace {

// Until count transfers have finished and wait undelivered (at most 20 s of real time).
bool awaitFinished(size_t count) {
  // Polls in real time without running a frame, so finished transfers pile up and are not
  // delivered. The result asks for exactly count, so one transfer too many also fails.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (eng::HttpClient::get()->finished() < count && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return eng::HttpClient::get()->finished() == count;
}

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using eng::test::HttpTestServer;

// What one completion looked like inside the callback, copied so that tests can examine it after
// the callback has returned.
struct Delivery {
  std::string tag;
  long code;
  bool ok;
  std::string error;
  std::string body;
  std::thread::id thread;
  int frame;
};

// Counts calls of frame() and starts at 0 in each fixture test. A delivery marked 1 or higher
// therefore came from a frame and not from send.
int s_frame = 0;

// A receiver as the game's screens are: a Ref with a member callback.
class Catcher : public eng::Ref {
public:
  void onResponse(HttpClient* client, HttpResponse* r) {
    EXPECT_EQ(client, HttpClient::get());
    const auto& d = r->getResponseData();
    // The body is copied by its range, not as a C string, so zero bytes inside it survive.
    got.push_back(Delivery{r->getHttpRequest()->getTag(), r->getResponseCode(), r->isSucceed(),
                           r->getErrorBuffer(), std::string(d.begin(), d.end()), std::this_thread::get_id(),
                           s_frame});
  }
  std::vector<Delivery> got;
};

// Runs the client against a loopback server without a director: frame() does the delivering, and a
// single Catcher collects the completions. Tests register routes, send, run frames with
// framesUntil and look results up by tag, as parallel transfers may finish in any order.
class SvcHttpClient : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngine();
    s_frame = 0;
    ASSERT_TRUE(m_server.ok());
    m_pCatcher = new Catcher;
  }
  void TearDown() override {
    // The reset comes before the release, so the client has dropped its references to the catcher
    // when the fixture gives up its own.
    eng::resetEngine();
    m_pCatcher->release();
  }

  void send(const std::string& path, const std::string& tag) { sendUrl(m_server.url(path), tag); }
  void sendUrl(const std::string& url, const std::string& tag) {
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url);
    r->setRequestType(eng::HttpRequestType::Get);
    r->setTag(tag);
    r->setResponseCallback(m_pCatcher, ENG_SEL(Catcher::onResponse));
    HttpClient::get()->send(r);
  }
  // One frame's system step, then a short real-time pause for the workers.
  void frame() {
    ++s_frame;
    // Finished transfers are delivered in this call, on the calling thread. The pool is drained
    // after it, which frees autoreleased objects as the end of a frame would.
    eng::runSystemTicks();
    eng::drainAutoreleasePool();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Frames until n completions arrived (at most maxSeconds of real time).
  bool framesUntil(size_t n, double maxSeconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (m_pCatcher->got.size() < n && std::chrono::steady_clock::now() < end) frame();
    // More than n completions also count as success, and an earlier delivery counts too, so got
    // must be cleared before a second round.
    return m_pCatcher->got.size() >= n;
  }
  // Returns the first delivery with the tag, or null. The pointer leads into the vector got and
  // may become invalid when a further completion is added.
  const Delivery* find(const std::string& tag) const {
    for (const Delivery& d : m_pCatcher->got) {
      if (d.tag == tag) return &d;
    }
    return nullptr;
  }

  HttpTestServer m_server;
  Catcher* m_pCatcher = nullptr;
};

TEST_F(SvcHttpClient, CompletionsArriveOnTheMainThreadInALaterFrameWithTheirTags) {
  m_server.serve("/a.txt", 200, "alpha");
  m_server.serve("/dir/b.png", 200, std::string("b\0b", 3));
  m_server.serve("/empty", 204, "");
  send("/a.txt", "a.txt");
  send("/dir/b.png", "dir/b.png");
  send("/empty", "empty");
  // A request counts as pending from send until its delivery, whether or not its transfer has
  // started.
  EXPECT_EQ(HttpClient::get()->pending(), 3u);
  EXPECT_TRUE(m_pCatcher->got.empty());  // never inside send
  // The list of sent requests keeps the order of the calls, so index 1 is the second one.
  ASSERT_EQ(HttpClient::get()->sent().size(), 3u);
  EXPECT_EQ(HttpClient::get()->sent()[1].tag, "dir/b.png");
  EXPECT_EQ(HttpClient::get()->sent()[1].url, m_server.url("/dir/b.png"));
  ASSERT_TRUE(framesUntil(3));
  for (const Delivery& d : m_pCatcher->got) {
    EXPECT_EQ(d.thread, std::this_thread::get_id());
    EXPECT_GE(d.frame, 1);
  }
  ASSERT_NE(find("a.txt"), nullptr);
  EXPECT_EQ(find("a.txt")->body, "alpha");
  EXPECT_TRUE(find("a.txt")->ok);
  EXPECT_EQ(find("a.txt")->code, 200);
  EXPECT_EQ(find("dir/b.png")->body, std::string("b\0b", 3));
  // A 204 answer with no body is still a success.
  EXPECT_TRUE(find("empty")->ok);
  EXPECT_EQ(HttpClient::get()->pending(), 0u);
}

TEST_F(SvcHttpClient, CompletionsComeInTheOrderTheTransfersFinished) {
  m_server.serve("/slow", 200, "s", 30.0);
  m_server.serve("/fast", 200, "f");
  send("/slow", "slow");
  // The slow request must have reached the server before the fast one is sent, so the order of
  // delivery can come from finishing times and not from the order of sending.
  ASSERT_TRUE(m_server.waitForRequests(1, 10));
  send("/fast", "fast");
  ASSERT_TRUE(framesUntil(1));
  EXPECT_EQ(m_pCatcher->got[0].tag, "fast");
  EXPECT_EQ(HttpClient::get()->pending(), 1u);  // the slow one is still out
}

TEST_F(SvcHttpClient, FailuresCarryTheStatusOrLibcurlsText) {
  HttpTestServer closed;
  // The address is taken while the server runs and used after it has stopped, so nothing listens
  // on that port and the connection is refused.
  std::string refusedUrl = closed.url("/x");
  closed.stop();
  m_server.serve("/missing", 404, "no such file");
  m_server.serve("/broken", 500, "oops");
  send("/missing", "missing");
  send("/broken", "broken");
  sendUrl(refusedUrl, "refused");
  sendUrl("file:///etc/hostname", "file");
  sendUrl("ftp://127.0.0.1/x", "ftp");
  sendUrl("", "empty");
  ASSERT_TRUE(framesUntil(6));
  EXPECT_EQ(find("missing")->code, 404);
  EXPECT_FALSE(find("missing")->ok);
  EXPECT_EQ(find("missing")->error, "HTTP status 404");
  // The text the server sent with its 404 is not passed on; a failed response has an empty body.
  EXPECT_EQ(find("missing")->body, "");
  EXPECT_EQ(find("broken")->error, "HTTP status 500");
  for (const char* tag : {"refused", "file", "ftp", "empty"}) {
    EXPECT_FALSE(find(tag)->ok) << tag;
    // Code 0 means that no HTTP status was received, so the reason is found in the error text
    // alone.
    EXPECT_EQ(find(tag)->code, 0) << tag;
    EXPECT_FALSE(find(tag)->error.empty()) << tag;
  }
}

TEST_F(SvcHttpClient, FollowsUpToThreeRedirects) {
  for (int i = 1; i <= 4; ++i) {
    // Route i answers 302 and points to hop i + 1, so the four routes form a chain that ends at
    // /hop5.
    HttpTestServer::Route hop{302, "", 0.0, "/hop" + std::to_string(i + 1)};
    m_server.serve("/hop" + std::to_string(i), hop);
  }
  m_server.serve("/hop5", 200, "landed");
  send("/hop2", "three");  // 2 -> 3 -> 4 -> 5
  // This request would need 1 -> 2 -> 3 -> 4 -> 5, which is four redirects against a limit of
  // three.
  send("/hop1", "four");   // one too many
  ASSERT_TRUE(framesUntil(2));
  EXPECT_TRUE(find("three")->ok);
  EXPECT_EQ(find("three")->body, "landed");
  EXPECT_FALSE(find("four")->ok);
}

TEST_F(SvcHttpClient, AStalledTransferIsAborted) {
  HttpClient::get()->setTimeouts(2, 1);
  // The answer is held back for 60 s while the test waits at most 30 s, so a completion in time
  // can only come from the timeout.
  m_server.serve("/stall", 200, "late", 60.0);
  send("/stall", "stall");
  ASSERT_TRUE(framesUntil(1, 30));
  EXPECT_FALSE(find("stall")->ok);
  EXPECT_EQ(find("stall")->code, 0);
  EXPECT_FALSE(find("stall")->error.empty());
}

TEST_F(SvcHttpClient, AnOversizedBodyIsAborted) {
  HttpClient::get()->setMaxBodySize(1000);
  m_server.serve("/big", 200, std::string(5000, 'x'));
  // Exactly 1000 bytes still pass: the limit is the largest size allowed, not the first one
  // refused.
  m_server.serve("/small", 200, std::string(1000, 'y'));
  send("/big", "big");
  send("/small", "small");
  ASSERT_TRUE(framesUntil(2));
  EXPECT_FALSE(find("big")->ok);
  EXPECT_EQ(find("big")->body, "");
  EXPECT_NE(find("big")->error.find("body larger than 1000 bytes"), std::string::npos);
  EXPECT_TRUE(find("small")->ok);
}

TEST_F(SvcHttpClient, TheReceiverAndRequestAreHeldUntilDelivery) {
  m_server.serve("/x", 200, "x");
  // Taken before the request is created, so the count rises by one while the client keeps the
  // request and returns to this value after delivery.
  long before = eng::Ref::liveCount();
  EXPECT_EQ(m_pCatcher->refCount(), 1u);
  send("/x", "x");
  eng::drainAutoreleasePool();  // the request lives on in the client
  // One reference belongs to the fixture and one to the request that waits for its answer.
  EXPECT_EQ(m_pCatcher->refCount(), 2u);
  EXPECT_EQ(eng::Ref::liveCount(), before + 1);
  ASSERT_TRUE(framesUntil(1));
  EXPECT_EQ(m_pCatcher->refCount(), 1u);
  EXPECT_EQ(eng::Ref::liveCount(), before);
}

TEST_F(SvcHttpClient, TransfersRunInParallel) {
  HttpClient::get()->setMaxParallel(4);
  // Each answer takes 60 s but the wait below ends after 30 s, so the fourth request can arrive in
  // time only if it does not queue behind another.
  for (int i = 0; i < 4; ++i) m_server.serve("/p" + std::to_string(i), 200, "p", 60.0);
  for (int i = 0; i < 4; ++i) send("/p" + std::to_string(i), "p");
  // All four are open at once although none is answered yet.
  EXPECT_TRUE(m_server.waitForRequests(4, 30));
}

// Each worker keeps its connection for the next transfer; a connection the server closes, saying
// so or not, is replaced and no transfer is lost.
TEST_F(SvcHttpClient, WorkersKeepTheirConnectionsAndReplaceTheOnesTheServerCloses) {
  using Style = HttpTestServer::CloseStyle;
  const struct {
    int closeAfter;
    // A closeAfter of 0 leaves the connections open; 5 makes the server close each one after five
    // requests, with or without announcing it.
    Style style;
  } kCases[] = {{0, Style::Announced}, {5, Style::Announced}, {5, Style::Silent}};
  constexpr int kFiles = 120, kWorkers = 4;
  HttpClient::get()->setMaxParallel(kWorkers);
  for (int i = 0; i < kFiles; ++i) m_server.serve("/k" + std::to_string(i), 200, "body " + std::to_string(i));
  for (const auto& c : kCases) {
    SCOPED_TRACE("close after " + std::to_string(c.closeAfter) + (c.style == Style::Silent ? " silently" : ""));
    m_server.closeConnectionsAfter(c.closeAfter, c.style);
    // The server's count runs on through all three cases, so each case measures the difference
    // from its own start.
    const int before = m_server.connectionCount();
    m_pCatcher->got.clear();
    for (int i = 0; i < kFiles; ++i) send("/k" + std::to_string(i), std::to_string(i));
    ASSERT_TRUE(framesUntil(kFiles));
    for (const Delivery& d : m_pCatcher->got) {
      EXPECT_TRUE(d.ok) << d.tag << ": " << d.error;
      EXPECT_EQ(d.body, "body " + d.tag);
    }
    const int opened = m_server.connectionCount() - before;
    if (c.closeAfter == 0) {
      // With no closing by the server, one connection for each of the four workers must carry all
      // 120 files.
      EXPECT_LE(opened, kWorkers);
    } else {
      // At five requests a connection, 120 files need at least 120 / 5 = 24 connections.
      EXPECT_GE(opened, kFiles / c.closeAfter);
    }
    // The kept connections of this case are closed before the next one counts its own.
    eng::resetEngine();
    // Set again after the reset, so that each case runs with the same four workers.
    HttpClient::get()->setMaxParallel(kWorkers);
  }
  // Three rounds of 120 files make 360 requests: none is missing and none is recorded twice, even
  // where connections were replaced.
  EXPECT_EQ(m_server.requests().size(), static_cast<size_t>(3 * kFiles));
}

TEST_F(SvcHttpClient, CancelAllDropsTheReceiversWorkAndDeliversNothing) {
  // With a single worker, /running occupies it and /queued has to wait behind it.
  HttpClient::get()->setMaxParallel(1);
  m_server.serve("/running", 200, "r", 60.0);
  m_server.serve("/queued", 200, "q");
  send("/running", "running");
  send("/queued", "queued");
  // Once the first request is at the server, the cancel meets both kinds of work: one transfer
  // under way and one not yet started.
  ASSERT_TRUE(m_server.waitForRequests(1, 10));
  HttpClient::get()->cancelAll(m_pCatcher);
  EXPECT_EQ(HttpClient::get()->pending(), 0u);
  // The references held for both requests are gone as soon as cancelAll returns, with no frame in
  // between.
  EXPECT_EQ(m_pCatcher->refCount(), 1u);
  // The single worker is free again: the aborted transfer no longer holds it.
  auto* other = new Catcher;
  m_server.serve("/after", 200, "after");
  HttpRequest* r = HttpRequest::create();
  r->setUrl(m_server.url("/after"));
  r->setTag("after");
  r->setResponseCallback(other, ENG_SEL(Catcher::onResponse));
  HttpClient::get()->send(r);
  // The cancelled answer would take 60 s, so a delivery within these 20 s shows that the worker
  // did not sit it out.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (other->got.empty() && std::chrono::steady_clock::now() < end) frame();
  ASSERT_EQ(other->got.size(), 1u);
  EXPECT_EQ(other->got[0].body, "after");
  EXPECT_TRUE(m_pCatcher->got.empty());
  // The queued request was dropped before it ever reached the server.
  EXPECT_EQ(m_server.requestCount("/queued"), 0);
  other->release();
}

TEST_F(SvcHttpClient, ResetStopsTheWorkersAndNothingIsDeliveredAfterIt) {
  m_server.serve("/slow", 200, "s", 60.0);
  m_server.serve("/quick", 200, "q");
  send("/slow", "slow");
  send("/quick", "quick");
  ASSERT_TRUE(m_server.waitForRequests(2, 10));
  // Now one transfer is still running and one has finished but is undelivered, so the reset has to
  // deal with both.
  ASSERT_TRUE(awaitFinished(1));
  eng::resetEngine();  // joins the workers, aborting the slow transfer
  EXPECT_EQ(m_pCatcher->refCount(), 1u);
  // Twenty frames with their pauses give a late completion the chance to show up.
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_TRUE(m_pCatcher->got.empty());
}

TEST_F(SvcHttpClient, ALambdaHandlerAndANullRequest) {
  m_server.serve("/l", 200, "lam");
  std::string body;
  HttpRequest* r = HttpRequest::create();
  r->setUrl(m_server.url("/l"));
  // The lambda writes to a local string by reference, so the string has to live until the handler
  // has run. The loop below uses the filled string as its sign that this happened.
  r->setResponseCallback(eng::HttpHandler::lambda("test", [&](HttpClient*, HttpResponse* resp) {
    body.assign(resp->getResponseData().begin(), resp->getResponseData().end());
  }));
  eng::LogCapture log;
  // A null request is logged and otherwise ignored; the real request sent after it still goes
  // through.
  HttpClient::get()->send(nullptr);
  EXPECT_EQ(log.count("HttpClient::send  no request"), 1);
  HttpClient::get()->send(r);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (body.empty() && std::chrono::steady_clock::now() < end) frame();
  EXPECT_EQ(body, "lam");
}

}  // namespace

namespace {

// Through the real frame: the scheduler's system step delivers, and a paused director holds back.
TEST(SvcHttpFrames, DeliveredByTheFramesSchedulerStepAndHeldWhilePaused) {
  // The harness brings a real director, so here the deliveries come from its frames and not from a
  // direct call of runSystemTicks.
  eng::test::Harness h;
  HttpTestServer server;
  server.serve("/res/a.plist", 200, "plist");
  auto* catcher = new Catcher;
  HttpRequest* r = HttpRequest::create();
  r->setUrl(server.url("/res/a.plist"));
  r->setTag("res/a.plist");
  r->setResponseCallback(catcher, ENG_SEL(Catcher::onResponse));
  HttpClient::get()->send(r);
  // Pausing holds back the delivery but not the workers, which finish the transfer in the
  // meantime.
  h.director().pause();
  // The transfer has finished: what holds its completion back is the pause alone.
  ASSERT_TRUE(awaitFinished(1));
  h.step(30);
  EXPECT_TRUE(catcher->got.empty());
  // The completion is kept for later and not dropped: after 30 paused frames it still waits.
  EXPECT_EQ(HttpClient::get()->finished(), 1u);
  h.director().resume();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (catcher->got.empty() && std::chrono::steady_clock::now() < end) {
    h.step();
    // Harness steps advance virtual time, while the loop's limit runs in real time; the sleep
    // keeps it from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(catcher->got.size(), 1u);
  EXPECT_EQ(catcher->got[0].tag, "res/a.plist");
  EXPECT_EQ(catcher->got[0].body, "plist");
  EXPECT_EQ(catcher->got[0].thread, std::this_thread::get_id());
  // Gives up the reference from new; the catcher is not autoreleased.
  catcher->release();
}

}  // namespace
