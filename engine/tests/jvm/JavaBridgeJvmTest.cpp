// The Java bridge against a real JVM: the host's classes compiled from java/, the engine's probe
// library loaded by the host with System.loadLibrary, the library's bridge calling back.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "JvmHost.h"
#include "eng/JavaBridge.h"
#include "eng/Log.h"

namespace {

using eng::JavaBridge;
using eng::JavaValue;

const char* const kHost = "eng/jvmtest/Host";
const char* const kProbe = "eng/jvmtest/BridgeProbe";
// JNI signature: one String argument, String result.
const char* const kStringToString = "(Ljava/lang/String;)Ljava/lang/String;";

class SvcJvm : public ::testing::Test {
protected:
  // A failed assertion here keeps the test body from running. The load happens once per process,
  // so for later tests loadLibrary() returns true at once.
  void SetUp() override {
    ASSERT_NE(jvmtest::vm(), nullptr);
    ASSERT_TRUE(jvmtest::loadLibrary(kHost, "load"));
  }
};

TEST_F(SvcJvm, LoadingTheLibraryAttachesItsBridge) {
  // Holds in whichever order the tests run, because the state is recorded at the first load and
  // kept.
  EXPECT_TRUE(jvmtest::bridgeWasDetachedBeforeLoad());
  EXPECT_EQ(JavaBridge::vm(), jvmtest::vm());
  // RTLD_NOLOAD yields a handle only for a library that is already in the process, so this shows
  // that the host loaded it. The handle adds a reference, which dlclose() gives back.
  void* lib = dlopen(JVM_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(dlsym(lib, "JNI_OnLoad"), nullptr);
  auto attached = reinterpret_cast<bool (*)()>(dlsym(lib, "engJvmProbeAttached"));
  ASSERT_NE(attached, nullptr);
  EXPECT_TRUE(attached());
  dlclose(lib);
}

TEST_F(SvcJvm, StringsCrossInBothDirectionsAsUtf8) {
  // The expected texts start with the number of code points, not bytes: two three-byte characters
  // give "2:". The row with an embedded zero passes explicit lengths, as a plain literal would end
  // at the zero.
  struct {
    std::string in, out;
  } cases[] = {
      {"", "0:"},
      {"plain", "5:plain"},
      {"\xe4\xb8\xad\xe6\x96\x87", "2:\xe4\xb8\xad\xe6\x96\x87"},
      {"a\xf0\x9f\x98\x80" "b", "3:a\xf0\x9f\x98\x80" "b"},  // outside the BMP: one code point
      {"x\xff" "y", "3:x\xef\xbf\xbdy"},                        // a malformed byte becomes U+FFFD
      {std::string("nul\0in", 6), std::string("6:nul\0in", 8)},
  };
  for (const auto& c : cases) {
    JavaValue r;
    ASSERT_TRUE(JavaBridge::callStatic(kHost, "echo", kStringToString, {c.in}, &r)) << c.in;
    EXPECT_EQ(r.type, eng::JavaType::String);
    EXPECT_EQ(r.s, c.out);
  }
  // Starts with a text of its own, so the empty result shows that the value was overwritten.
  JavaValue none("x");
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "nothing", "()Ljava/lang/String;", {}, &none));
  EXPECT_EQ(none.s, "");  // a null string reads as empty
}

TEST_F(SvcJvm, PrimitiveArgumentsAndResultsConvert) {
  JavaValue d, j, f;
  // The arguments follow the signature's order, and int64_t makes the third one a J instead of an
  // I. 1099511627776 is 2^40, and 0.5 + 0.25 give the 0.75.
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "mix", "(ZIJFD)D", {true, 2, int64_t{1} << 40, 0.5f, 0.25}, &d));
  EXPECT_DOUBLE_EQ(d.d, 1000.0 + 2 + 1099511627776.0 + 0.75);
  // Outside the 32-bit range, so a cut to int on the way in or out would show.
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "twice", "(J)J", {int64_t{-3000000000}}, &j));
  EXPECT_EQ(j.j, -6000000000);
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "half", "(F)F", {3.0f}, &f));
  EXPECT_FLOAT_EQ(f.f, 1.5f);
}

TEST_F(SvcJvm, MissingClassesAndMethodsTakeTheFallback) {
  eng::LogCapture log;
  EXPECT_TRUE(JavaBridge::hasStaticMethod(kHost, "version", "()Ljava/lang/String;"));
  EXPECT_FALSE(JavaBridge::hasStaticMethod(kHost, "absentPath", "()Ljava/lang/String;"));
  // The signature is part of the lookup: the right name with another return type is a miss.
  EXPECT_FALSE(JavaBridge::hasStaticMethod(kHost, "version", "()I"));
  EXPECT_FALSE(JavaBridge::hasStaticMethod("eng/jvmtest/Absent", "version", "()Ljava/lang/String;"));
  JavaValue r("fallback");
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "absentPath", "()Ljava/lang/String;", {}, &r));
  // A failed call leaves the result untouched, so a caller can put its fallback there beforehand.
  EXPECT_EQ(r.s, "fallback");
  EXPECT_FALSE(JavaBridge::callStatic("eng/jvmtest/Absent", "record", "(Ljava/lang/String;)V", {"e"}));
  // absentPath was both probed and called above, yet only one line is expected.
  EXPECT_EQ(log.count("JavaBridge: no static method eng/jvmtest/Host.absentPath ()Ljava/lang/String;"), 1);
  EXPECT_EQ(log.count("JavaBridge: no static method eng/jvmtest/Absent.record"), 1);
  // A failed JNI lookup leaves a Java exception pending, and most JNI calls are not allowed until
  // it is cleared.
  EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
}

TEST_F(SvcJvm, AJavaExceptionIsClearedLoggedAndReportedAsFailure) {
  eng::LogCapture log;
  EXPECT_FALSE(JavaBridge::callStatic(kHost, "fail", "(Ljava/lang/String;)V", {"boom"}));
  // The bridge has to clear the exception before it returns; the call to version below works only
  // then.
  EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
  EXPECT_EQ(log.count("JavaBridge: eng/jvmtest/Host.fail threw an exception"), 1);
  JavaValue v;
  EXPECT_TRUE(JavaBridge::callStatic(kHost, "version", "()Ljava/lang/String;", {}, &v));  // still usable
}

TEST_F(SvcJvm, ANativeThreadIsAttachedForTheCallAndDetachedAtItsEnd) {
  JavaValue r;
  bool ok = false;
  // The thread does nothing to attach itself, so the call succeeds only if the bridge does it. ok
  // and r are read after the join, so the threads do not race on them.
  std::thread worker([&] { ok = JavaBridge::callStatic(kHost, "echo", kStringToString, {"w"}, &r); });
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.s, "1:w");
  JNIEnv* e = nullptr;
  // A fresh native thread that made no bridge call is reported as detached.
  std::thread probe([&] { EXPECT_EQ(jvmtest::vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_EDETACHED); });
  probe.join();
}

// A native as a host's library writes them: converts its argument, calls back into the host through the
// bridge, and returns a Java string.
jstring JNICALL nativeRoundTrip(JNIEnv* env, jclass, jstring text) {
  // Uses the env passed in, which belongs to the thread Java called on; a JNIEnv is not valid on
  // other threads.
  std::string in = JavaBridge::fromJString(env, text);
  JavaValue version;
  JavaBridge::callStatic(kHost, "version", "()Ljava/lang/String;", {}, &version);
  return JavaBridge::toJString(env, in + "@" + version.s);
}

TEST_F(SvcJvm, HostCallsANativeThatCallsBackIntoTheHost) {
  JNIEnv* e = jvmtest::env();
  jclass probe = e->FindClass(kProbe);
  ASSERT_NE(probe, nullptr) << jvmtest::takeException(e);
  JNINativeMethod m{const_cast<char*>("nativeRoundTrip"), const_cast<char*>(kStringToString),
                    reinterpret_cast<void*>(&nativeRoundTrip)};
  // Binds the function to the class's native method by name and signature, so no exported Java_
  // symbol is needed.
  ASSERT_EQ(e->RegisterNatives(probe, &m, 1), JNI_OK);
  // This thread does not return to Java, which would free local references, so they are dropped by
  // hand.
  e->DeleteLocalRef(probe);
  JavaValue r;
  ASSERT_TRUE(JavaBridge::callStatic(kProbe, "roundTripOnJavaThread", kStringToString,
                                     {"\xe4\xb8\xad"}, &r));
  EXPECT_EQ(r.s, "\xe4\xb8\xad@1.2.3");
}

}  // namespace
