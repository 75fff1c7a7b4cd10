// The headless runner: plays the phone's glue for the game on this machine. A terminating signal
// takes the path of the Java host's save-and-exit.
#include "CGameApp.h"
#include "JniBridge.h"
#include "Runner.h"

int main(int argc, char** argv) {
  CGameApp app;
  return eng::runner::main(argc, argv, app, &jnibridge::saveDataAndExit);
}
