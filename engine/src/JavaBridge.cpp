/*
 * Calls static Java methods from C++ by class name, method name and JNI signature, converting
 * strings between UTF-8 and UTF-16 on the way. callStatic first parses the signature and matches
 * the kinds of the arguments against it. The stored VM pointer then picks the path: with a VM the
 * call goes through JNI, without one it goes to a table of C++ functions that also records the
 * calls. Both paths report failure with a log line and a false return, and then leave the caller's
 * result untouched. JNI_OnLoad stores the pointer, so calls made before it reach the table.
 */
#include "eng/JavaBridge.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {

// Null means that calls go to the test host. It is atomic because threads may read it while
// another attaches or detaches the VM.
std::atomic<JavaVM*> s_pVM{nullptr};

// A parsed method signature: the argument kinds and the return kind.
struct Signature {
  std::vector<JavaType> args;
  JavaType ret = JavaType::Void;
};

// The one object type accepted; arrays and other classes make readKind return false.
const char* const kStringType = "Ljava/lang/String;";

// Reads one kind at sig[*pos]; false for kinds the bridge does not convert.
bool readKind(const std::string& sig, size_t* pos, bool allowVoid, JavaType* out) {
  if (*pos >= sig.size()) return false;
  static const struct {
    char letter;
    JavaType type;
  } kLetters[] = {{'Z', JavaType::Bool},  {'I', JavaType::Int},    {'J', JavaType::Long},
                  {'F', JavaType::Float}, {'D', JavaType::Double}, {'V', JavaType::Void}};
  for (const auto& k : kLetters) {
    if (sig[*pos] != k.letter) continue;
    // Void is valid as a return kind but not as an argument, so "(V)V" is rejected.
    if (k.type == JavaType::Void && !allowVoid) return false;
    ++*pos;
    *out = k.type;
    return true;
  }
  // compare stops at the end of sig, so a cut-off type name simply fails to match. The check at
  // the top keeps *pos in range, without which compare would throw.
  if (sig.compare(*pos, std::char_traits<char>::length(kStringType), kStringType) == 0) {
    *pos += std::char_traits<char>::length(kStringType);
    *out = JavaType::String;
    return true;
  }
  return false;
}

// Turns "(ILjava/lang/String;)V" into the arguments Int and String and the return kind Void. On
// false, out may already hold some arguments, so pass a fresh Signature and discard it on failure.
bool parseSignature(const std::string& sig, Signature* out) {
  if (sig.empty() || sig[0] != '(') return false;
  size_t pos = 1;
  while (pos < sig.size() && sig[pos] != ')') {
    JavaType t;
    if (!readKind(sig, &pos, false, &t)) return false;
    out->args.push_back(t);
  }
  if (pos >= sig.size()) return false;
  ++pos;
  // The return kind must end the string; "()VI" fails because one letter is left over.
  return readKind(sig, &pos, true, &out->ret) && pos == sig.size();
}

// Indexes by the enum's value, so kNames must keep the order of the JavaType enumerators.
const char* typeName(JavaType t) {
  static const char* const kNames[] = {"void", "boolean", "int", "long", "float", "double", "String"};
  return kNames[static_cast<int>(t)];
}

// Checks the arguments against the signature; logs the first mismatch.
bool argumentsFit(const std::string& cls, const std::string& name, const std::string& sig,
                  const std::vector<JavaValue>& args, Signature* parsed) {
  if (!parseSignature(sig, parsed)) {
    log("JavaBridge: unsupported signature %s for %s.%s", sig.c_str(), cls.c_str(), name.c_str());
    return false;
  }
  // The counts must agree before the loop below, which uses one index for both vectors.
  if (parsed->args.size() != args.size()) {
    log("JavaBridge: %s.%s %s takes %zu arguments, %zu given", cls.c_str(), name.c_str(), sig.c_str(),
        parsed->args.size(), args.size());
    return false;
  }
  for (size_t k = 0; k < args.size(); ++k) {
    // Kinds must match exactly, with no widening: an Int given for a J parameter is refused. This
    // matters because a jvalue is a union, and JNI reads whichever member the signature names.
    if (args[k].type != parsed->args[k]) {
      log("JavaBridge: %s.%s %s argument %zu is %s, not %s", cls.c_str(), name.c_str(), sig.c_str(), k,
          typeName(args[k].type), typeName(parsed->args[k]));
      return false;
    }
  }
  return true;
}

void logMissing(const std::string& cls, const std::string& name, const std::string& sig) {
  log("JavaBridge: no static method %s.%s %s", cls.c_str(), name.c_str(), sig.c_str());
}

// ---- UTF-8 <-> UTF-16 --------------------------------------------------------------------------

// Decodes one UTF-8 character at s[*i]; malformed input yields U+FFFD and skips one byte.
uint32_t decodeUtf8(const std::string& s, size_t* i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(*i);
  // The high bits of the lead byte give the length; 0 marks a stray continuation byte or an
  // invalid lead.
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 1) {
    ++*i;
    return c;
  }
  // Smallest code point allowed for each length, which rejects overlong forms. C0 AF would decode
  // to 0x2F, below 0x80, so each of its two bytes becomes U+FFFD.
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  // Checks that the whole sequence fits in the string before the loop reads its later bytes.
  bool ok = len > 0 && *i + len <= s.size();
  for (int k = 1; ok && k < len; ++k) {
    ok = (b(*i + k) & 0xC0) == 0x80;
    // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b(*i + k) & 0x3F);
  }
  // Surrogate values and anything above U+10FFFF are not characters, so they count as malformed
  // too.
  ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  if (!ok) {
    ++*i;
    return 0xFFFD;
  }
  *i += len;
  return cp;
}

std::u16string toUtf16(const std::string& s) {
  std::u16string out;
  // The byte count is an upper bound: no UTF-8 sequence yields more UTF-16 units than it has
  // bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = decodeUtf8(s, &i);
    if (cp >= 0x10000) {
      // Splits the character into a surrogate pair. U+1F600 leaves 0xF600, whose upper ten bits
      // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Does no validation: cp must be at most 0x10FFFF and not a surrogate, which fromUtf16 ensures
// before calling.
void appendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string fromUtf16(const jchar* p, jsize n) {
  std::string out;
  // Only a starting size, since one unit can need up to three bytes.
  out.reserve(static_cast<size_t>(n));
  for (jsize k = 0; k < n; ++k) {
    uint32_t c = p[k];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && k + 1 < n && p[k + 1] >= 0xDC00 && p[k + 1] <= 0xDFFF) {
      // Joins the pair again: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of k skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[k + 1] - 0xDC00u);
      ++k;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // an unpaired surrogate
    }
    appendUtf8(c, &out);
  }
  return out;
}

// ---- the real path -----------------------------------------------------------------------------

// Detaches, at thread exit, a thread that the bridge attached.
struct ThreadAttachment {
  JavaVM* vm = nullptr;
  ~ThreadAttachment() {
    if (vm) vm->DetachCurrentThread();
  }
};
// vm stays null on threads that were already attached when env() ran, so the bridge never detaches
// a thread it did not attach.
thread_local ThreadAttachment t_attachment;

// Clears a pending exception; describes and logs it when asked. True when one was pending.
bool clearException(JNIEnv* env, bool describe, const std::string& what) {
  // Few JNI functions may be called while an exception is pending, so it has to be cleared before
  // normal calls go on.
  if (!env->ExceptionCheck()) return false;
  if (describe) {
    // Must come before ExceptionClear, as it prints the exception that is still pending.
    env->ExceptionDescribe();
    log("JavaBridge: %s threw an exception", what.c_str());
  }
  env->ExceptionClear();
  return true;
}

// Finds the class and the static method; the class is a new local reference.
bool findMethod(JNIEnv* env, const std::string& cls, const std::string& name, const std::string& sig,
                jclass* outCls, jmethodID* outId) {
  jclass c = env->FindClass(cls.c_str());
  // JNI reports a missing class by a null result and a pending exception. It is cleared without a
  // log line, so hasStaticMethod can probe quietly and callReal can log in its own words.
  if (clearException(env, false, cls) || !c) return false;
  jmethodID id = env->GetStaticMethodID(c, name.c_str(), sig.c_str());
  if (clearException(env, false, name) || !id) {
    env->DeleteLocalRef(c);
    return false;
  }
  *outCls = c;
  *outId = id;
  return true;
}

jvalue toJValue(JNIEnv* env, const JavaValue& v, std::vector<jobject>* locals) {
  jvalue out;
  // Gives the union a defined value even for Void, which sets no member.
  out.j = 0;
  switch (v.type) {
    case JavaType::Bool: out.z = v.z ? JNI_TRUE : JNI_FALSE; break;
    case JavaType::Int: out.i = v.i; break;
    case JavaType::Long: out.j = v.j; break;
    case JavaType::Float: out.f = v.f; break;
    case JavaType::Double: out.d = v.d; break;
    case JavaType::String:
      out.l = JavaBridge::toJString(env, v.s);
      // Records the new local reference so that callReal can delete it after the call. A failed
      // conversion stores null here, which the cleanup skips.
      locals->push_back(out.l);
      break;
    case JavaType::Void: break;
  }
  return out;
}

// JNI has a separate call function for each return kind, and the one used must agree with the
// signature that found id. A pending exception is left for callReal to handle; the value returned
// then has no meaning.
JavaValue callByKind(JNIEnv* env, jclass c, jmethodID id, JavaType ret, const jvalue* args) {
  switch (ret) {
    case JavaType::Void: env->CallStaticVoidMethodA(c, id, args); return JavaValue();
    case JavaType::Bool: return JavaValue(env->CallStaticBooleanMethodA(c, id, args) == JNI_TRUE);
    case JavaType::Int: return JavaValue(static_cast<int32_t>(env->CallStaticIntMethodA(c, id, args)));
    case JavaType::Long: return JavaValue(static_cast<int64_t>(env->CallStaticLongMethodA(c, id, args)));
    case JavaType::Float: return JavaValue(static_cast<float>(env->CallStaticFloatMethodA(c, id, args)));
    case JavaType::Double: return JavaValue(static_cast<double>(env->CallStaticDoubleMethodA(c, id, args)));
    case JavaType::String: {
      auto s = static_cast<jstring>(env->CallStaticObjectMethodA(c, id, args));
      JavaValue v{std::string()};
      // The string may be read only if the call did not throw. A Java null comes back as an empty
      // String value, so callers cannot tell the two apart.
      if (s && !env->ExceptionCheck()) v.s = JavaBridge::fromJString(env, s);
      if (s) env->DeleteLocalRef(s);
      return v;
    }
  }
  return JavaValue();
}

bool callReal(JNIEnv* env, const std::string& cls, const std::string& name, const std::string& sig,
              const Signature& parsed, const std::vector<JavaValue>& args, JavaValue* result) {
  jclass c = nullptr;
  jmethodID id = nullptr;
  if (!findMethod(env, cls, name, sig, &c, &id)) {
    logMissing(cls, name, sig);
    return false;
  }
  std::vector<jobject> locals;
  std::vector<jvalue> jargs;
  // All arguments are converted before the call, and locals keeps the string references alive
  // until it returns.
  for (const JavaValue& a : args) jargs.push_back(toJValue(env, a, &locals));
  JavaValue ret = callByKind(env, c, id, parsed.ret, jargs.empty() ? nullptr : jargs.data());
  // Comes before the cleanup and the result, so that no exception stays pending when control
  // returns to the caller.
  bool threw = clearException(env, true, cls + "." + name);
  // Deleted by hand because a native thread attached to the VM has no Java frame whose return
  // would free them, and they would pile up with each call.
  for (jobject o : locals) {
    if (o) env->DeleteLocalRef(o);
  }
  env->DeleteLocalRef(c);
  if (threw) return false;
  if (result) *result = ret;
  return true;
}

bool callTestHost(const std::string& cls, const std::string& name, const std::string& sig,
                  const Signature& parsed, const std::vector<JavaValue>& args, JavaValue* result) {
  JavaValue ret;
  if (!JavaBridge::testHost().invoke(cls, name, sig, args, &ret)) {
    logMissing(cls, name, sig);
    return false;
  }
  // A real method's return kind is fixed by its signature; a test function can return any kind, so
  // it is checked here.
  if (ret.type != parsed.ret) {
    log("JavaBridge: %s.%s %s returned %s, not %s", cls.c_str(), name.c_str(), sig.c_str(), typeName(ret.type),
        typeName(parsed.ret));
    return false;
  }
  if (result) *result = ret;
  return true;
}

}  // namespace

// ---- JavaValue ---------------------------------------------------------------------------------

std::string JavaValue::toString() const {
  char buf[64];
  switch (type) {
    case JavaType::Void: return "void";
    case JavaType::Bool: return z ? "1" : "0";
    case JavaType::Int: return std::to_string(i);
    case JavaType::Long: return std::to_string(j);
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06 and the text may not
    // convert back to the same value.
    case JavaType::Float: snprintf(buf, sizeof buf, "%g", static_cast<double>(f)); return buf;
    case JavaType::Double: snprintf(buf, sizeof buf, "%g", d); return buf;
    case JavaType::String: return s;
  }
  return "";
}

// Kinds must agree first, so Int 1 differs from Long 1. Floating values use plain ==, so a NaN is
// not equal even to itself.
bool JavaValue::operator==(const JavaValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case JavaType::Void: return true;
    case JavaType::Bool: return z == o.z;
    case JavaType::Int: return i == o.i;
    case JavaType::Long: return j == o.j;
    case JavaType::Float: return f == o.f;
    case JavaType::Double: return d == o.d;
    case JavaType::String: return s == o.s;
  }
  return false;
}

// ---- JavaTestHost ------------------------------------------------------------------------------

void JavaTestHost::define(const std::string& cls, const std::string& name, const std::string& sig, Method fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Entry& e : m_vecMethods) {
    if (e.cls == cls && e.name == name && e.sig == sig) {
      e.fn = std::move(fn);
      return;
    }
  }
  m_vecMethods.push_back(Entry{cls, name, sig, std::move(fn)});
}

void JavaTestHost::undefine(const std::string& cls, const std::string& name, const std::string& sig) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_vecMethods.begin(); it != m_vecMethods.end(); ++it) {
    if (it->cls == cls && it->name == name && it->sig == sig) {
      m_vecMethods.erase(it);
      return;
    }
  }
}

void JavaTestHost::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecMethods.clear();
  m_vecCalls.clear();
}

bool JavaTestHost::has(const std::string& cls, const std::string& name, const std::string& sig) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry& e : m_vecMethods) {
    if (e.cls == cls && e.name == name && e.sig == sig) return true;
  }
  return false;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add calls.
std::vector<JavaTestHost::Call> JavaTestHost::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecCalls;
}

// Matches on the method name alone, adding up calls across classes and signatures.
int JavaTestHost::countCalls(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = 0;
  for (const Call& c : m_vecCalls) n += c.name == name ? 1 : 0;
  return n;
}

bool JavaTestHost::invoke(const std::string& cls, const std::string& name, const std::string& sig,
                          const std::vector<JavaValue>& args, JavaValue* result) {
  // Holds a copy of the function, so it stays usable after the lock is dropped even if undefine or
  // clear removes the entry.
  Method fn;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& e : m_vecMethods) {
      if (e.cls == cls && e.name == name && e.sig == sig) fn = e.fn;
    }
    if (!fn) return false;
    // Recorded before the function runs, so an outer call stands ahead of calls made from inside
    // it. Calls with no function to run are not recorded.
    m_vecCalls.push_back(Call{cls, name, sig, args});
  }
  *result = fn(args);  // outside the lock: the method may call the bridge again
  return true;
}

// ---- JavaBridge --------------------------------------------------------------------------------

void JavaBridge::attachVM(JavaVM* vm) { s_pVM.store(vm); }

// Later calls go to the test host again.
void JavaBridge::detachVM() { s_pVM.store(nullptr); }

JavaVM* JavaBridge::vm() { return s_pVM.load(); }

// Gives the JNIEnv of the current thread, attaching the thread if needed. A JNIEnv is valid only
// on its own thread, so fetch it where it is used and do not store it for another.
JNIEnv* JavaBridge::env() {
  JavaVM* vm = s_pVM.load();
  if (!vm) return nullptr;
  JNIEnv* env = nullptr;
  jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (rc == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
      log("JavaBridge: cannot attach the current thread to the VM");
      return nullptr;
    }
    // Arms the thread-local destructor, since a thread must detach from the VM before it ends.
    t_attachment.vm = vm;
  } else if (rc != JNI_OK) {
    log("JavaBridge: GetEnv failed (%d)", static_cast<int>(rc));
    return nullptr;
  }
  return env;
}

JavaTestHost& JavaBridge::testHost() {
  // Built once on first use. The reset hook empties the host but keeps the object, so references
  // to it stay valid.
  static JavaTestHost* s_pHost = [] {
    auto* h = new JavaTestHost;
    addResetHook([h] { h->clear(); });
    return h;
  }();
  return *s_pHost;
}

// Looks the method up without running it or logging its absence.
bool JavaBridge::hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) {
  if (!s_pVM.load()) return testHost().has(cls, name, sig);
  JNIEnv* e = env();
  jclass c = nullptr;
  jmethodID id = nullptr;
  if (!e || !findMethod(e, cls, name, sig, &c, &id)) return false;
  e->DeleteLocalRef(c);
  return true;
}

bool JavaBridge::callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                            std::initializer_list<JavaArg> args, JavaValue* result) {
  return callStatic(cls, name, sig, std::vector<JavaArg>(args), result);
}

bool JavaBridge::callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                            const std::vector<JavaArg>& args, JavaValue* result) {
  Signature parsed;
  // Runs ahead of the choice of path, so a wrong signature or argument fails in the same way with
  // and without a VM.
  if (!argumentsFit(cls, name, sig, args, &parsed)) return false;
  if (!s_pVM.load()) return callTestHost(cls, name, sig, parsed, args, result);
  JNIEnv* e = env();
  if (!e) {
    logMissing(cls, name, sig);
    return false;
  }
  return callReal(e, cls, name, sig, parsed, args, result);
}

jstring JavaBridge::toJString(JNIEnv* env, const std::string& utf8) {
  if (!env) return nullptr;
  std::u16string u = toUtf16(utf8);
  // jsize is a signed 32-bit count, so a longer string cannot be passed.
  if (u.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  // NewString takes counted UTF-16, whereas NewStringUTF expects modified UTF-8. Embedded NULs and
  // characters above U+FFFF therefore pass through correctly.
  return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

std::string JavaBridge::fromJString(JNIEnv* env, jstring str) {
  if (!env || !str) return "";
  jsize n = env->GetStringLength(str);
  const jchar* chars = env->GetStringChars(str, nullptr);
  if (!chars) return "";
  std::string out = fromUtf16(chars, n);
  // The characters belong to the VM and must be given back, which is possible here because out
  // already holds a converted copy.
  env->ReleaseStringChars(str, chars);
  return out;
}

}  // namespace eng

// The game library's entry point for the Java host: remember the VM that loaded us.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  eng::JavaBridge::attachVM(vm);
  // Tells the VM which JNI version this library needs; env() asks for the same one.
  return JNI_VERSION_1_6;
}
