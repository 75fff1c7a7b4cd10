/*
 * Starts a Java VM inside the test process and has a Java host class load the library under test.
 * env() and loadLibrary() go through vm(), so whichever is called first creates the VM. The
 * outcome is kept in file-wide variables without locking, and a first use from several threads at
 * once is not provided for.
 */
#include "JvmHost.h"

#include <cstdio>
#include <string>
#include <vector>

#include "eng/JavaBridge.h"

// A JVM inside a sanitized process: the JVM handles SIGSEGV itself (implicit null checks,
// safepoints), and its own allocations are not ours to report.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:detect_odr_violation=0";
}

namespace jvmtest {
namespace {

JavaVM* s_pVM = nullptr;
// Kept apart from s_pVM so that a failed creation is remembered and not attempted again.
bool s_bTried = false;
bool s_bLoaded = false;
bool s_bDetachedBeforeLoad = false;

JavaVM* create() {
  std::string classPath = std::string("-Djava.class.path=") + JAVA_HOST_CLASSES;
  std::string libPath = std::string("-Djava.library.path=") + JVM_LIBRARY_DIR;
  // The options only point into the two path strings, which therefore have to live until
  // JNI_CreateJavaVM() returns.
  std::vector<JavaVMOption> options(4);
  options[0].optionString = const_cast<char*>(classPath.c_str());
  options[1].optionString = const_cast<char*>(libPath.c_str());
  options[2].optionString = const_cast<char*>("-Xcheck:jni");
  options[3].optionString = const_cast<char*>("-Xrs");  // leave SIGINT/SIGTERM to the process
  JavaVMInitArgs args;
  args.version = JNI_VERSION_1_6;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* e = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&e), &args) != JNI_OK) {
    fprintf(stderr, "jvmtest: cannot create the Java VM\n");
    return nullptr;
  }
  return vm;
}

}  // namespace

JavaVM* vm() {
  if (!s_bTried) {
    s_bTried = true;
    s_pVM = create();
  }
  return s_pVM;
}

JNIEnv* env() {
  JavaVM* v = vm();
  JNIEnv* e = nullptr;
  // Does not attach anything: a thread the VM does not know gets null.
  if (!v || v->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) != JNI_OK) return nullptr;
  return e;
}

std::string takeException(JNIEnv* e) {
  jthrowable t = e->ExceptionOccurred();
  if (!t) return "";
  // Must come before the calls below, which are not allowed while an exception is pending. An
  // exception without text yields "exception", so "" means that there was none.
  e->ExceptionClear();
  jclass cls = e->FindClass("java/lang/Throwable");
  jmethodID toString = e->GetMethodID(cls, "toString", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(e->CallObjectMethod(t, toString));
  std::string out = eng::JavaBridge::fromJString(e, text);
  e->DeleteLocalRef(text);
  e->DeleteLocalRef(cls);
  e->DeleteLocalRef(t);
  return out.empty() ? "exception" : out;
}

bool loadLibrary(const char* hostClass, const char* method) {
  if (s_bLoaded) return true;
  JNIEnv* e = env();
  if (!e) return false;
  // Read before the host runs, since loading the library attaches the bridge. A failed load leaves
  // s_bLoaded false, and the next call tries again.
  s_bDetachedBeforeLoad = eng::JavaBridge::vm() == nullptr;
  jclass host = e->FindClass(hostClass);
  if (!host) {
    fprintf(stderr, "jvmtest: %s\n", takeException(e).c_str());
    return false;
  }
  jmethodID load = e->GetStaticMethodID(host, method, "()V");
  // When the method is missing, the lookup leaves an exception pending, and takeException() below
  // reports that just like a failure of the load itself.
  if (load) e->CallStaticVoidMethod(host, load);
  std::string failure = takeException(e);
  e->DeleteLocalRef(host);
  if (!failure.empty()) {
    fprintf(stderr, "jvmtest: loading the library failed: %s\n", failure.c_str());
    return false;
  }
  s_bLoaded = true;
  return true;
}

bool bridgeWasDetachedBeforeLoad() { return s_bDetachedBeforeLoad; }

}  // namespace jvmtest
