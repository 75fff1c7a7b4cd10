// Our MD5 against OpenSSL's over the same buffers; the "ratio" counter is our throughput over
// OpenSSL's, measured in the same run (the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <vector>

#include "CMD5.h"

namespace {

std::vector<unsigned char> makeBuffer(size_t size) {
  std::vector<unsigned char> b(size);
  // A fixed pattern, the same in every run, so that the digests being compared work on equal
  // input. Byte 0 is 0; byte 1 is 2654435761 >> 13 = 324027, whose low eight bits are 187.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  return b;
}

void oursOnce(const std::vector<unsigned char>& b, char* out) {
  MD5_CTX ctx;
  // The length goes in as an int, which bounds the buffer size; the largest used here is 1 MiB.
  ctx.GetBufferMd5(out, b.data(), static_cast<int>(b.size()));
}

void opensslOnce(const std::vector<unsigned char>& b, unsigned char* out) {
  unsigned int len = 0;
  EVP_Digest(b.data(), b.size(), out, &len, EVP_md5(), nullptr);
}

void BM_Md5Ours(benchmark::State& state) {
  const auto b = makeBuffer(static_cast<size_t>(state.range(0)));
  char out[MD5_CTX::DIGEST_TEXT_SIZE];
  for (auto _ : state) {
    oursOnce(b, out);
    // Makes the digest count as used, so that the compiler cannot drop the work being timed.
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Md5OpenSSL(benchmark::State& state) {
  const auto b = makeBuffer(static_cast<size_t>(state.range(0)));
  unsigned char out[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    opensslOnce(b, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Both digests in every iteration, interleaved, so that they see the same machine state.
void BM_Md5RatioToOpenSSL(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto b = makeBuffer(static_cast<size_t>(state.range(0)));
  char ours[MD5_CTX::DIGEST_TEXT_SIZE];
  unsigned char theirs[EVP_MAX_MD_SIZE];
  Clock::duration tOurs{}, tTheirs{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    oursOnce(b, ours);
    // One clock reading ends our span and begins OpenSSL's, so nothing falls between the two.
    const auto t1 = Clock::now();
    opensslOnce(b, theirs);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ours);
    benchmark::DoNotOptimize(theirs);
    tOurs += t1 - t0;
    tTheirs += t2 - t1;
  }
  const double bytes = double(state.iterations()) * double(state.range(0));
  const double sOurs = std::chrono::duration<double>(tOurs).count();
  const double sTheirs = std::chrono::duration<double>(tTheirs).count();
  state.counters["ours_MBps"] = sOurs > 0 ? bytes / sOurs / 1e6 : 0;
  state.counters["openssl_MBps"] = sTheirs > 0 ? bytes / sTheirs / 1e6 : 0;
  // Both sides digest the same bytes, so the byte count cancels out and the throughput ratio is
  // the inverse ratio of the times: 2.0 s for ours and 1.8 s for theirs give 0.9. A time of zero
  // gives 0 instead of a division by zero.
  state.counters["ratio"] = sOurs > 0 ? sTheirs / sOurs : 0;
}

}  // namespace

BENCHMARK(BM_Md5Ours)->Arg(16 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Md5OpenSSL)->Arg(16 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_Md5RatioToOpenSSL)->Arg(16 * 1024)->Arg(1024 * 1024);
