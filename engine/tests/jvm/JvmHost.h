#pragma once
// One Java VM per test process, created in-process with the test's Java host on its class path and
// the folder of the library under test on its library path.
#include <jni.h>

#include <string>

namespace jvmtest {

// The VM (created on first use; null with a log line when it cannot be created).
JavaVM* vm();
// The calling thread's environment (the main thread is attached by the creation).
JNIEnv* env();

// Runs the host class's static method without arguments that loads the library under test
// (System.loadLibrary), once; true when it loaded.
bool loadLibrary(const char* hostClass, const char* method);
// Whether the bridge was still detached just before the library was loaded.
bool bridgeWasDetachedBeforeLoad();

// The pending Java exception's text, cleared; "" when none.
std::string takeException(JNIEnv* e);

}  // namespace jvmtest
