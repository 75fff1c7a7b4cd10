// The headless runner: plays the phone's glue for the game on this machine. A terminating signal
// takes the path of the Java host's save-and-exit; at the end the game shuts down on its one
// path (its singletons in their fixed order, then the engine) before the process exits.
#include "CGameApp.h"
#include "CLifetime.h"
#include "JniBridge.h"
#include "Runner.h"

int main(int argc, char** argv) {
  CGameApp app;
  const int status = eng::runner::main(argc, argv, app, &jnibridge::saveDataAndExit);
  CLifetime::shutdown();
  return status;
}
