/*
 * Exercises static calls into Java against a test host that stands in for a VM. A test defines
 * methods on the host under a class, a name and a signature, calls them through the bridge, and
 * then compares the returned value, the host's list of calls and the captured log. Failed calls
 * are checked as closely as successful ones: they must leave the caller's result alone and add
 * nothing to the call list. The fixture resets the engine around each test, so definitions and
 * recorded calls do not carry over.
 */
#include "eng/JavaBridge.h"

#include <gtest/gtest.h>

#include "eng/Log.h"
#include "eng/Reset.h"

namespace {

using eng::JavaBridge;
using eng::JavaValue;

const char* const kHost = "org/example/Host";

class SvcJavaBridge : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngine();
    // With no VM attached, the calls below are answered by the methods defined on the test host.
    JavaBridge::detachVM();
  }
  void TearDown() override { eng::resetEngine(); }
  static eng::JavaTestHost& host() { return JavaBridge::testHost(); }
};

TEST_F(SvcJavaBridge, DefinedMethodsAreCalledWithTheirArgumentsAndRecorded) {
  host().define(kHost, "getMacAddress", "()Ljava/lang/String;", [](const auto&) { return JavaValue("02:00"); });
  // The signature holds one parameter of each kind, and the lambda reads each from the member for
  // that kind, so a value stored under another kind would change the sum.
  host().define(kHost, "mix", "(ZIJFDLjava/lang/String;)D", [](const std::vector<JavaValue>& a) {
    return JavaValue(a[1].i + static_cast<double>(a[2].j) + a[3].f + a[4].d + (a[0].z ? 1000 : 0) +
                     static_cast<double>(a[5].s.size()));
  });
  JavaValue mac;
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "getMacAddress", "()Ljava/lang/String;", {}, &mac));
  EXPECT_EQ(mac.s, "02:00");
  JavaValue sum;
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "mix", "(ZIJFDLjava/lang/String;)D",
                                     {true, 2, int64_t{3}, 0.5f, 0.25, "abcd"}, &sum));
  // 2 + 3 + 0.5 + 0.25 from the numbers, 1000 for true and 4 for the length of "abcd".
  EXPECT_DOUBLE_EQ(sum.d, 1009.75);
  auto calls = host().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].name, "mix");
  EXPECT_EQ(calls[1].args.size(), 6u);
  EXPECT_EQ(calls[1].args[5].toString(), "abcd");
  EXPECT_TRUE(JavaBridge::hasStaticMethod(kHost, "mix", "(ZIJFDLjava/lang/String;)D"));
}

TEST_F(SvcJavaBridge, MissingMethodReportsMissingAndCallsNothing) {
  host().define(kHost, "download", "(Ljava/lang/String;)V", [](const auto&) { return JavaValue(); });
  eng::LogCapture log;
  struct {
    const char *cls, *name, *sig;
  } missing[] = {
      {kHost, "getMacAddress", "()Ljava/lang/String;"},  // not defined
      {kHost, "download", "(I)V"},                        // another signature
      {"org/example/Other", "download", "(Ljava/lang/String;)V"},
  };
  for (const auto& m : missing) {
    EXPECT_FALSE(JavaBridge::hasStaticMethod(m.cls, m.name, m.sig));
    JavaValue r("untouched");
    std::vector<JavaValue> args;
    // The arguments fit the requested signature, so the lookup is the only thing that can fail.
    if (std::string(m.sig) == "(I)V") args.push_back(1);
    if (std::string(m.sig) == "(Ljava/lang/String;)V") args.push_back("u");
    EXPECT_FALSE(JavaBridge::callStatic(m.cls, m.name, m.sig, args, &r)) << m.name;
    EXPECT_EQ(r.s, "untouched");
    // The query and the call together leave one line, so asking whether a method exists does not
    // log a second one.
    EXPECT_EQ(log.count(std::string("JavaBridge: no static method ") + m.cls + "." + m.name + " " + m.sig), 1);
  }
  EXPECT_TRUE(host().calls().empty());
  host().undefine(kHost, "download", "(Ljava/lang/String;)V");
  EXPECT_FALSE(JavaBridge::hasStaticMethod(kHost, "download", "(Ljava/lang/String;)V"));
}

TEST_F(SvcJavaBridge, ArgumentsThatDoNotFitTheSignatureAreRefused) {
  host().define(kHost, "f", "(ILjava/lang/String;)V", [](const auto&) { return JavaValue(); });
  host().define(kHost, "g", "([B)V", [](const auto&) { return JavaValue(); });
  eng::LogCapture log;
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "f", "(ILjava/lang/String;)V", {1}));
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "f", "(ILjava/lang/String;)V", {"x", 1}));
  // A long is not narrowed to an int, even when its value would fit.
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "f", "(ILjava/lang/String;)V", {int64_t{1}, "x"}));
  // Defining a method does not make its signature callable: the byte array parameter here and the
  // void parameter in the next call give the two "unsupported signature" lines counted below.
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "g", "([B)V", {}));
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "f", "(IV)V", {1}));
  EXPECT_TRUE(JavaBridge::callStatic(kHost, "f", "(ILjava/lang/String;)V", {1, "x"}));
  EXPECT_EQ(host().calls().size(), 1u);
  EXPECT_EQ(log.count("takes 2 arguments, 1 given"), 1);
  EXPECT_EQ(log.count("argument 0 is String, not int"), 1);
  EXPECT_EQ(log.count("argument 0 is long, not int"), 1);
  EXPECT_EQ(log.count("unsupported signature"), 2);
}

TEST_F(SvcJavaBridge, AReturnOfTheWrongKindIsAFailure) {
  // The signature promises a boolean, but the method hands back an int.
  host().define(kHost, "checkSdCard", "()Z", [](const auto&) { return JavaValue(1); });
  JavaValue r(true);
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "checkSdCard", "()Z", {}, &r));
  // The value the caller passed in survives the failed call.
  EXPECT_TRUE(r.z);
}

TEST_F(SvcJavaBridge, ResetClearsTheTestHost) {
  host().define(kHost, "a", "()V", [](const auto&) { return JavaValue(); });
  EXPECT_TRUE(JavaBridge::callStatic(kHost, "a", "()V", {}));
  eng::resetEngine();
  EXPECT_TRUE(host().calls().empty());
  EXPECT_FALSE(JavaBridge::hasStaticMethod(kHost, "a", "()V"));
}

}  // namespace
