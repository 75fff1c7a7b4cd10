/*
 * Calls static methods of one Java host class by name and JNI signature. Each call first asks
 * whether the host has the method, so a host without it is passed over: calls that fetch a value
 * return false, calls that send text simply return. Fetched values reach CConstants only after a
 * successful call.
 */
#include "CConstants.h"
#include "CBaseTools.h"
#include "eng/JavaBridge.h"
#include "eng/Log.h"

namespace {

// The signature is part of the method lookup, so it must match the Java declaration exactly: here
// no arguments and a String result.
constexpr const char* kSigString = "()Ljava/lang/String;";
constexpr const char* kSigBool = "()Z";
constexpr const char* kSigTakeString = "(Ljava/lang/String;)V";

void callWithText(const char* method, const char* text) {
  if (text == nullptr) return;
  if (!eng::JavaBridge::hasStaticMethod(CConstants::JNI_CLASSNAME, method, kSigTakeString)) return;
  eng::JavaBridge::callStatic(CConstants::JNI_CLASSNAME, method, kSigTakeString, {eng::JavaArg(text)});
}

}  // namespace

bool CBaseTools::callJavaString(const char* method, std::string* out) {
  if (!eng::JavaBridge::hasStaticMethod(CConstants::JNI_CLASSNAME, method, kSigString)) return false;
  eng::JavaValue result;
  if (!eng::JavaBridge::callStatic(CConstants::JNI_CLASSNAME, method, kSigString, {}, &result)) return false;
  // The type is checked before the matching field is read, and out is written last, so a failure
  // leaves the caller's value as it was.
  if (result.type != eng::JavaType::String) return false;
  *out = result.s;
  return true;
}

bool CBaseTools::callJavaBool(const char* method, bool* out) {
  if (!eng::JavaBridge::hasStaticMethod(CConstants::JNI_CLASSNAME, method, kSigBool)) return false;
  eng::JavaValue result;
  if (!eng::JavaBridge::callStatic(CConstants::JNI_CLASSNAME, method, kSigBool, {}, &result)) return false;
  if (result.type != eng::JavaType::Bool) return false;
  *out = result.z;
  return true;
}

void CBaseTools::getMacAddress() {
  std::string mac;
  if (callJavaString("getMacAddress", &mac)) CConstants::MAC = mac;
}

void CBaseTools::getAppVersion() {
  std::string version;
  if (callJavaString("getAppVersion", &version)) CConstants::VERSION = version;
}

void CBaseTools::download(const char* url) {
  // A null address is refused here too, because isWebAddress returns false for it.
  if (!isWebAddress(url)) {
    eng::log("CTools::download  refused an address that is not http or https");
    return;
  }
  callWithText("download", url);
}

void CBaseTools::shareToSns(const char* text) { callWithText("shareToSns", text); }

void CBaseTools::umengEvent(const char* eventId) { callWithText("umengEvent", eventId); }
