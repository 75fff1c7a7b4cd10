// The native methods of com.brisvale.ShopHandler and com.brisvale.Utils. The host may call them
// on any thread: each converts its arguments at once and runs the work on the main thread.
#include "JniBridge.h"

#include <jni.h>

#include <functional>

#include "CConstants.h"
#include "CGameData.h"
#include "CRechargeLayer.h"
#include "eng/Director.h"
#include "eng/JavaBridge.h"
#include "eng/Log.h"
#include "eng/Scene.h"

namespace {

// The work of a native on the main thread. The purchase natives always post it, whichever thread
// calls them: the host may confirm in the middle of the screen's own work (a payment sheet that
// closes inside "buy"), which must end before the screen changes under it.
enum class Run { AT_ONCE_ON_MAIN, POSTED };

void onMainThread(const char* what, std::function<void()> work, Run run = Run::AT_ONCE_ON_MAIN) {
  eng::Director* director = eng::Director::existing();
  if (director == nullptr) {
    eng::log("JniBridge  %s before the engine runs, ignored", what);
    return;
  }
  if (run == Run::AT_ONCE_ON_MAIN && director->isMainThread()) {
    work();
  } else {
    director->runOnMainThread(std::move(work));
  }
}

}  // namespace

namespace jnibridge {

CRechargeLayer* shownRechargeLayer() {
  eng::Director* director = eng::Director::existing();
  eng::Scene* scene = director ? director->runningScene() : nullptr;
  if (scene == nullptr) return nullptr;
  return dynamic_cast<CRechargeLayer*>(scene->getChildByTag(CRechargeLayer::TAG));
}

void showWaitingLayer() {
  if (CRechargeLayer* layer = shownRechargeLayer()) layer->showWaitingLayer();
}

void hideWaitingLayer() {
  if (CRechargeLayer* layer = shownRechargeLayer()) layer->hideWaitingLayer();
}

void buySuccess(int orderNumber) {
  if (CRechargeLayer* layer = shownRechargeLayer()) layer->buySuccess(orderNumber);
}

void saveDataAndExit() {
  CGameData::sharedGameData()->save();
  eng::Director::get()->end();
}

void setJniClassName(const std::string& className) {
  if (className.empty()) return;
  CConstants::JNI_CLASSNAME = className;
}

}  // namespace jnibridge

extern "C" {

JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeShowWaitingLayer(JNIEnv*, jclass) {
  onMainThread("nativeShowWaitingLayer", jnibridge::showWaitingLayer, Run::POSTED);
}

JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(JNIEnv*, jclass) {
  onMainThread("nativeHideWaitingLayer", jnibridge::hideWaitingLayer, Run::POSTED);
}

JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeBuySuccess(JNIEnv*, jclass, jint orderNumber) {
  const int number = static_cast<int>(orderNumber);
  onMainThread("nativeBuySuccess", [number] { jnibridge::buySuccess(number); }, Run::POSTED);
}

JNIEXPORT void JNICALL Java_com_brisvale_Utils_nativeSaveDataAndExit(JNIEnv*, jclass) {
  onMainThread("nativeSaveDataAndExit", jnibridge::saveDataAndExit);
}

JNIEXPORT void JNICALL Java_com_brisvale_Utils_nativeSetJniClassName(JNIEnv* env, jclass, jstring className) {
  if (env == nullptr || className == nullptr) return;
  const std::string name = eng::JavaBridge::fromJString(env, className);
  if (eng::Director::existing() == nullptr) {
    jnibridge::setJniClassName(name);  // before the engine starts: nothing reads it yet
    return;
  }
  onMainThread("nativeSetJniClassName", [name] { jnibridge::setJniClassName(name); });
}

}  // extern "C"
