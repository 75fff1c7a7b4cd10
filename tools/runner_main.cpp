// The headless runner: plays the phone's glue for the game on this machine.
#include <cstdio>

#include "eng/Log.h"

int main() {
  eng::log("runner: the engine's frame loop is not built yet");
  return 0;
}
