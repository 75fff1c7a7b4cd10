#pragma once
// One Java VM per test process, created in-process with the Java test host on its class path and
// the game library's folder on its library path.
#include <jni.h>

#include <string>

namespace jvmtest {

// The VM (created on first use; null with a log line when it cannot be created).
JavaVM* vm();
// The calling thread's environment (the main thread is attached by the creation).
JNIEnv* env();

// Runs the host's main.loadGame() (System.loadLibrary("game")) once; true when it loaded.
bool loadGameLibrary();
// Whether the bridge was still detached just before the library was loaded.
bool bridgeWasDetachedBeforeLoad();

// The pending Java exception's text, cleared; "" when none.
std::string takeException(JNIEnv* e);

}  // namespace jvmtest
