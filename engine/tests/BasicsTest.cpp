// Refs and the pool, arrays, time and random numbers, shaders and the GL recorder.
#include <gtest/gtest.h>

#include "Harness.h"
#include "eng/MonotonicClock.h"
#include "eng/eng.h"

namespace {

using eng::test::Harness;

// Writes its id to the log when it is destroyed, so the log shows the order of deaths. The vector
// must outlive the objects.
class Counted : public eng::Ref {
public:
  explicit Counted(std::vector<int>* log, int id) : m_pLog(log), m_iId(id) {}
  ~Counted() override { m_pLog->push_back(m_iId); }
  std::vector<int>* m_pLog;
  int m_iId;
};

TEST(BasicsTest, ThePoolReleasesOncePerAutoreleaseInOrderAtTheEndOfTheFrame) {
  Harness h;
  std::vector<int> died;
  long live = eng::Ref::liveCount();
  auto* a = new Counted(&died, 1);
  auto* b = new Counted(&died, 2);
  b->retain();
  // b holds two references, so the first of its two pool releases leaves it alive and the second
  // destroys it. It entered the pool before a, hence 2 comes before 1.
  b->autorelease();
  b->autorelease();  // twice: two releases
  a->autorelease();
  EXPECT_EQ(eng::Ref::liveCount(), live + 2);
  h.step();
  EXPECT_EQ(died, std::vector<int>({2, 1}));
  EXPECT_EQ(eng::Ref::liveCount(), live);
}

TEST(BasicsTest, ArraysRetainWhatTheyHold) {
  Harness h;
  eng::RefArray* arr = eng::RefArray::create();
  eng::Node* n = eng::Node::create();
  arr->add(n);
  arr->add(nullptr);
  // The null was not added. The node's count of 2 is the reference from create, still held as no
  // frame has ended, plus the one of the array.
  EXPECT_EQ(arr->count(), 1u);
  EXPECT_EQ(n->refCount(), 2u);
  arr->remove(n);
  EXPECT_EQ(n->refCount(), 1u);
  EXPECT_EQ(arr->first(), nullptr);
}

TEST(BasicsTest, VirtualTimeOfDayFollowsTheFramesAndCanFail) {
  Harness h;
  eng::TimeVal tv;
  ASSERT_EQ(eng::timeOfDay(&tv), 0);
  EXPECT_EQ(tv.sec, 1700000000);
  EXPECT_EQ(tv.usec, 0);
  eng::Director::get()->pause();
  h.step(60);  // paused frames count too
  eng::timeOfDay(&tv);
  // 60 frames of 16 667 us make 1 000 020 us: one second and 20 us past the start.
  EXPECT_EQ(tv.sec, 1700000001);
  EXPECT_EQ(tv.usec, 20);
  h.setTimeOfDay(1800000000, 5);
  eng::timeOfDay(&tv);
  EXPECT_EQ(tv.sec, 1800000000);
  EXPECT_EQ(tv.usec, 5);
  h.setTimeOfDayFails(true);
  EXPECT_EQ(eng::timeOfDay(&tv), -1);
}

TEST(BasicsTest, TheMonotonicClockFollowsTheFramesAndNotTheTimeOfDay) {
  Harness h;
  const int64_t start = eng::monotonicMicros();
  EXPECT_EQ(start, 0);
  h.step(60);
  const int64_t later = eng::monotonicMicros();
  EXPECT_GT(later, start);
  h.setTimeOfDay(1800000000, 5);  // the clock of day set forward
  EXPECT_EQ(eng::monotonicMicros(), later);
  h.setTimeOfDay(1600000000, 5);  // and back
  EXPECT_EQ(eng::monotonicMicros(), later);
  // Moves the clock to a value beyond 32 bits. The next 60 frames must add to it just what the
  // first 60 did.
  eng::setMonotonicMicros(int64_t{1} << 40);
  EXPECT_EQ(eng::monotonicMicros(), int64_t{1} << 40);
  h.step(60);
  EXPECT_EQ(eng::monotonicMicros(), (int64_t{1} << 40) + (later - start));
  // Real mode: the steady clock never goes back.
  eng::setClockMode(eng::ClockMode::Real);
  const int64_t a = eng::monotonicMicros();
  EXPECT_GE(eng::monotonicMicros(), a);
  // The clock mode is shared by the whole program, so it is put back for the tests that follow.
  eng::setClockMode(eng::ClockMode::Virtual);
}

TEST(BasicsTest, RandomNumbersRepeatWithTheSeed) {
  double first;
  {
    // The inner scope ends the first Harness before the second is made, so the second number is
    // drawn from a fresh start.
    Harness h;
    first = eng::random01();
  }
  Harness h;
  EXPECT_EQ(eng::random01(), first);
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
}

// Draws through the recorder, with four calls that the test below counts.
class Silhouette : public eng::SpriteNode {
public:
  void draw() override {
    eng::gl::enableVertexAttribs(eng::gl::kVertexAttribFlagPosition);
    eng::gl::blendFunc(blendFunc().src, blendFunc().dst);
    eng::gl::drawArrays(eng::gl::kTriangleStrip, 0, 4);
    eng::gl::incrementDrawCalls(1);
  }
};

TEST(BasicsTest, ShadersAndDrawCallsAreRecorded) {
  Harness h;
  eng::ShaderProgram* p = eng::ShaderProgram::createWithSources(eng::ShaderProgram::kPositionTextureColorVertex, "x");
  p->bindAttribLocation("a_position", eng::ShaderProgram::kAttribPosition);
  EXPECT_TRUE(p->link());
  p->setUniformsForBuiltins();
  EXPECT_FALSE(eng::ShaderProgram::createWithSources("", "x")->link());
  auto* s = new Silhouette();
  s->init();
  s->setShaderProgram(p);
  EXPECT_EQ(s->shaderProgram(), p);
  h.step();  // the frame loop draws nothing
  // Proves that the four entries counted later come from the direct call to draw and not from the
  // setup or the frame.
  EXPECT_TRUE(eng::gl::calls().empty());
  s->draw();
  EXPECT_EQ(eng::gl::calls().size(), 4u);
  EXPECT_EQ(eng::gl::calls()[1], "blendFunc 1 771");
  EXPECT_EQ(eng::gl::drawCalls(), 1);
  EXPECT_EQ(p->boundAttributes().size(), 1u);
  // Made with new and not given to the pool, so the test has to drop its own reference.
  s->release();
}

}  // namespace
