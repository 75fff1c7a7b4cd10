#pragma once
// The stand-in's source for what a real game server keeps secret (battle turns, captures, draws):
// numbers from the server's seed, the account and the account's draw count only, so that a run
// with the same seed and the same requests replays exactly, whatever other players do meanwhile.
// Tokens, salts and generated passwords never come from here (they use the system's source).
#include <cstdint>

namespace standin {

class CSeededRandom {
public:
  // The stream of one draw of one account.
  CSeededRandom(uint64_t seed, int64_t userId, uint64_t draw);

  uint64_t next();
  // 0 .. bound-1 (0 when bound is 0).
  uint32_t below(uint32_t bound);
  // low .. high, both included (low when high < low).
  int between(int low, int high);
  // True with the given chance in percent.
  bool chance(int percent);

private:
  uint64_t m_uState;
};

}  // namespace standin
