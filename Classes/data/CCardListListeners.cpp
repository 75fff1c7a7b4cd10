/*
 * Keeps the listeners of replaced card lists, unowned and without duplicates, and calls them in
 * the order they registered.
 */
#include "CCardListListeners.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<ICardListListener*>& listeners() {
  static std::vector<ICardListListener*> held;
  return held;
}
bool listening(ICardListListener* listener) {
  return std::find(listeners().begin(), listeners().end(), listener) != listeners().end();
}
}  // namespace

namespace cardlists {

void listen(ICardListListener* listener) {
  if (listener && !listening(listener)) listeners().push_back(listener);
}

void unlisten(ICardListListener* listener) {
  auto& held = listeners();
  held.erase(std::remove(held.begin(), held.end(), listener), held.end());
}

void tellReplaced(int slot) {
  // Walks a copy, as a listener may change the real list while being told; the check below skips
  // one removed meanwhile, which may already be freed.
  const std::vector<ICardListListener*> told = listeners();
  for (ICardListListener* listener : told)
    if (listening(listener)) listener->onCardListReplaced(slot);
}

}  // namespace cardlists
