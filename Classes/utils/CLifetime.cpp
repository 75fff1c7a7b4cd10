/*
 * Keeps one purge function pointer per slot and calls those registered in slot order.
 */
#include "CLifetime.h"

#include "eng/Reset.h"

namespace {
CLifetime::Purge* purges() {
  static CLifetime::Purge s_purges[CLifetime::SLOT_COUNT] = {};
  return s_purges;
}
}  // namespace

void CLifetime::registerPurge(Slot slot, Purge purge) {
  if (slot < 0 || slot >= SLOT_COUNT || purge == nullptr) return;
  // The static initialiser runs once, so the engine gets the hook once however many slots
  // register.
  static const bool s_bHooked = (eng::addAppResetHook(&CLifetime::purgeGame), true);
  (void)s_bHooked;
  purges()[slot] = purge;
}

void CLifetime::purgeGame() {
  for (int slot = 0; slot < SLOT_COUNT; ++slot)
    if (Purge purge = purges()[slot]) purge();
}

void CLifetime::shutdown() { eng::resetEngine(); }
