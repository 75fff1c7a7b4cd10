/*
 * Counts the held bytes under one mutex and makes transfers wait while the count is at or above
 * the bound, until release lowers it, open lifts the limit or the run is abandoned.
 */
#include "CDownloadBudget.h"

#include <algorithm>
#include <chrono>

void CDownloadBudget::awaitRoom(const std::atomic<bool>& abandoned) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The abandoned flag has no way to wake the wait: it is looked at every few milliseconds.
  while (!m_bOpen && m_uHeld >= m_uBound && !abandoned.load()) m_cond.wait_for(lock, std::chrono::milliseconds(20));
}

void CDownloadBudget::received(size_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_uHeld += bytes;
  m_uPeak = std::max(m_uPeak, m_uHeld);
}

void CDownloadBudget::release(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stops at zero, since size_t would wrap: releasing 15 with 10 held leaves 0.
    m_uHeld -= std::min(bytes, m_uHeld);
  }
  m_cond.notify_all();
}

void CDownloadBudget::open() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
  }
  m_cond.notify_all();
}

size_t CDownloadBudget::held() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_uHeld;
}

size_t CDownloadBudget::peak() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_uPeak;
}
