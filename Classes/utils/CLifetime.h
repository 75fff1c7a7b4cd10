#pragma once
// The lifetime of the game's singletons. Each one registers its purge under its place in one fixed
// teardown order when it is first created; shutdown() purges them in that order, whatever order
// they were created in, and then the engine. The engine's reset (eng::resetEngine, which the test
// harness runs around every test) takes the same path: the game goes first, while the engine it
// uses is still whole. Main thread.
class CLifetime {
public:
  CLifetime() = delete;

  // The teardown order, first to last: the connection before the transport under it, the models
  // the connection fills, the caches of engine objects, the tables everything reads.
  enum Slot {
    PROTOCOL_CLIENT,
    NETWORK,
    LOGIN_MODEL,
    PB_MODEL,
    RUN_TIME_DATA,
    GAME_DATA,
    ANIMATIONS,
    MUSIC,
    TABLES,
    SLOT_COUNT
  };
  typedef void (*Purge)();

  // Registers the purge of the slot's singleton (the same one again changes nothing).
  static void registerPurge(Slot slot, Purge purge);
  // Purges every registered singleton in slot order; each is created again on its next use.
  static void purgeGame();
  // The game's one shutdown path: purgeGame(), then every engine singleton.
  static void shutdown();
};
