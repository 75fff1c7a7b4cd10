#pragma once
// What the Java host's native calls do, as plain functions of the main thread. The exported JNI
// functions convert their arguments and run these on the main thread.
#include <string>

class CRechargeLayer;

namespace jnibridge {

// The recharge screen when it is shown (the running scene's child with its tag), else null.
CRechargeLayer* shownRechargeLayer();

void showWaitingLayer();
void hideWaitingLayer();
void buySuccess(int orderNumber);
// Writes the local save when it changed, then ends the director (and so the application).
void saveDataAndExit();
// Every later static Java call goes to this class (slashes as separators); empty is ignored.
void setJniClassName(const std::string& className);

}  // namespace jnibridge
