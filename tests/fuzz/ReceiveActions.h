#pragma once
// What the screens do to the game state between the server's packets, and what they read from it,
// for the receive target: an action that frees or moves a record the state points at, followed by
// a read of every slot through its pointers, shows a pointer left dangling under the sanitizers.
#include <cstddef>

namespace receivefuzz {

// One of the screens' changes of the state, chosen by choice; salt picks the record it acts on.
void screenAction(unsigned choice, size_t salt);
// Reads every field of every slot and of the run-time pointers into the state.
void readEverySlot();

}  // namespace receivefuzz
