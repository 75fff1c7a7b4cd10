#pragma once
// The bytes a download run received and has not yet written, bounded: a transfer starts only
// while less than the bound is held, so a disk slower than the link holds the downloads back
// instead of the memory filling. A body larger than the bound still passes, alone: once it is
// held, nothing more starts until it is written. The transfers under way when the bound is
// reached finish, so at most the bound plus the HTTP client's workers' bodies are held.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "eng/HttpClient.h"

class CDownloadBudget : public eng::HttpTransferGate {
public:
  explicit CDownloadBudget(size_t bound) : m_uBound(bound) {}

  // Worker threads of the HTTP client.
  void awaitRoom(const std::atomic<bool>& abandoned) override;
  void received(size_t bytes) override;

  // A received body was written (or dropped): its bytes no longer count (any thread).
  void release(size_t bytes);
  // Holds nothing back any more: the run is going away.
  void open();

  size_t held() const;
  size_t peak() const;  // the most ever held at once
  size_t bound() const { return m_uBound; }

private:
  const size_t m_uBound;
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  size_t m_uHeld = 0;
  size_t m_uPeak = 0;
  bool m_bOpen = false;
};
