/*
 * Mixes seed, account and draw count into one 64-bit state, from which next() takes each number.
 * The helpers all draw through next(), so adding, dropping or reordering a call changes every
 * later result of that stream.
 */
#include "CSeededRandom.h"

namespace standin {
namespace {

// One step of the SplitMix64 sequence.
uint64_t mix(uint64_t* state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

CSeededRandom::CSeededRandom(uint64_t seed, int64_t userId, uint64_t draw) : m_uState(seed) {
  uint64_t s = seed;
  m_uState = mix(&s) ^ static_cast<uint64_t>(userId);
  m_uState = mix(&m_uState) ^ draw;
  mix(&m_uState);
}

uint64_t CSeededRandom::next() { return mix(&m_uState); }

uint32_t CSeededRandom::below(uint32_t bound) {
  // Scales the upper 32 bits to the bound without a division: 0x80000000 with bound 6 gives 3.
  return static_cast<uint32_t>(((next() >> 32) * static_cast<uint64_t>(bound)) >> 32);
}

int CSeededRandom::between(int low, int high) {
  // This case uses up no number of the stream.
  if (high <= low) return low;
  int64_t span = static_cast<int64_t>(high) - low + 1;
  // The full int range has 2^32 values, which the cast to uint32_t would turn into 0.
  if (span > 0xffffffffLL) span = 0xffffffffLL;
  return static_cast<int>(low + static_cast<int64_t>(below(static_cast<uint32_t>(span))));
}

bool CSeededRandom::chance(int percent) { return static_cast<int>(below(100)) < percent; }

}  // namespace standin
