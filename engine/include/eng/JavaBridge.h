#pragma once
// The bridge to the Java host: static methods found by class, name and signature and called with
// the proper conversions. With no JavaVM attached, calls go to an in-process test host instead,
// where a method that the test does not define is missing, exactly as in a VM that lacks it.
#include <jni.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

// The value kinds the bridge converts: the signature letters V Z I J F D and java.lang.String.
enum class JavaType { Void, Bool, Int, Long, Float, Double, String };

struct JavaValue {
  JavaType type = JavaType::Void;
  bool z = false;
  int32_t i = 0;
  int64_t j = 0;
  float f = 0.0f;
  double d = 0.0;
  std::string s;

  JavaValue() = default;
  JavaValue(bool v) : type(JavaType::Bool), z(v) {}
  JavaValue(int32_t v) : type(JavaType::Int), i(v) {}
  JavaValue(int64_t v) : type(JavaType::Long), j(v) {}
  JavaValue(float v) : type(JavaType::Float), f(v) {}
  JavaValue(double v) : type(JavaType::Double), d(v) {}
  JavaValue(const char* v) : type(JavaType::String), s(v ? v : "") {}
  JavaValue(std::string v) : type(JavaType::String), s(std::move(v)) {}

  // The value as text, for records and log lines: 1/0, numbers, or the string itself.
  std::string toString() const;
  bool operator==(const JavaValue& o) const;
};
using JavaArg = JavaValue;

// The in-process stand-in for the Java host, used while no VM is attached.
class JavaTestHost {
public:
  using Method = std::function<JavaValue(const std::vector<JavaValue>& args)>;
  struct Call {
    std::string cls, name, sig;
    std::vector<JavaValue> args;
  };

  void define(const std::string& cls, const std::string& name, const std::string& sig, Method fn);
  void undefine(const std::string& cls, const std::string& name, const std::string& sig);
  // Forgets the methods and the recorded calls.
  void clear();

  bool has(const std::string& cls, const std::string& name, const std::string& sig) const;
  // Every call that found a method, in order.
  std::vector<Call> calls() const;
  int countCalls(const std::string& name) const;

  // Runs the method; false when it is not defined.
  bool invoke(const std::string& cls, const std::string& name, const std::string& sig,
              const std::vector<JavaValue>& args, JavaValue* result);

private:
  struct Entry {
    std::string cls, name, sig;
    Method fn;
  };
  mutable std::mutex m_mutex;
  std::vector<Entry> m_vecMethods;
  std::vector<Call> m_vecCalls;
};

class JavaBridge {
public:
  // The library's JNI_OnLoad attaches the VM that loads it; tests that create a VM call this.
  static void attachVM(JavaVM* vm);
  static void detachVM();
  static JavaVM* vm();

  // cls with slashes, such as "org/example/Host".
  static bool hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig);

  // Finds the static method and calls it. False, with a log line, when the class or method is
  // missing, the arguments do not fit the signature, or the Java method throws.
  static bool callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                         std::initializer_list<JavaArg> args, JavaValue* result = nullptr);
  static bool callStatic(const std::string& cls, const std::string& name, const std::string& sig,
                         const std::vector<JavaArg>& args, JavaValue* result = nullptr);

  // UTF-8 to a new local Java string (malformed bytes become U+FFFD), and back.
  static jstring toJString(JNIEnv* env, const std::string& utf8);
  static std::string fromJString(JNIEnv* env, jstring str);

  // The JNIEnv of the calling thread, attaching it when needed; null without a VM.
  static JNIEnv* env();

  static JavaTestHost& testHost();
};

}  // namespace eng
