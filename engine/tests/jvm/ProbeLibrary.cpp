// The shared library the engine's Java test host loads: the engine's Java bridge (whose
// JNI_OnLoad attaches the loading VM) and nothing of any game.
#include "eng/JavaBridge.h"

extern "C" __attribute__((visibility("default"))) bool engJvmProbeAttached() {
  return eng::JavaBridge::vm() != nullptr;
}
