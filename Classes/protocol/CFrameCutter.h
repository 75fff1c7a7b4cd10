#pragma once
// Frames both ways are a varint32 byte length followed by that many bytes. The cutter keeps the
// received bytes that do not yet form a whole frame (at most MAX_PENDING of them) and cuts every
// complete frame from the front of one buffer, in place.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "eng/Log.h"

class CFrameCutter {
public:
  static constexpr int MAX_PENDING = 204800;
  static constexpr int MAX_VARINT32_SIZE = 5;

  CFrameCutter() : m_pBuffer(new unsigned char[MAX_PENDING]), m_iStart(0), m_iEnd(0) {}
  CFrameCutter(const CFrameCutter&) = delete;
  CFrameCutter& operator=(const CFrameCutter&) = delete;

  // Appends a chunk and hands the body of every complete frame to onFrame(body, size), which
  // returns whether the body decoded; a body that does not is dropped and cutting goes on.
  // False when the stream can no longer be framed (a length prefix that is not a varint32, or a
  // frame that could never fit): the caller ends the connection. The pending bytes are then empty.
  template <class OnFrame>
  bool append(const unsigned char* data, int length, OnFrame&& onFrame) {
    if (m_iStart == m_iEnd && length > 0) {
      // Nothing pending: the whole frames at the front are cut from the chunk itself.
      bool ok = true;
      int used = cutSpan(data, length, onFrame, false, &ok);
      if (!ok) return false;
      data += used;
      length -= used;
    }
    while (length > 0) {
      int room = makeRoom();
      if (room == 0) return fail("CFrameCutter::append  pending bytes full");
      int take = std::min(room, length);
      memcpy(m_pBuffer.get() + m_iEnd, data, static_cast<size_t>(take));
      m_iEnd += take;
      data += take;
      length -= take;
      bool ok = true;
      int used = cutSpan(m_pBuffer.get() + m_iStart, m_iEnd - m_iStart, onFrame, true, &ok);
      if (!ok) return false;
      m_iStart += used;
      if (m_iStart == m_iEnd) reset();
    }
    return true;
  }

  void reset() { m_iStart = m_iEnd = 0; }
  // Logs every frame cut ("bufferLen=..., size=..., fullSize=..."); off by default, since one line
  // per frame costs more than cutting and decoding the frame.
  void setTrace(bool trace) { m_bTrace = trace; }  // any thread
  int pendingSize() const { return m_iEnd - m_iStart; }

  // Writes value as a varint32 (1 to 5 bytes) and returns the count written.
  static int encodeVarint32(uint32_t value, unsigned char* out);
  // Reads a varint32 from at most available bytes: the count it takes (1 to 5), 0 when the bytes
  // end inside it, -1 when it is not a varint32 (longer than 5 bytes or above 32 bits).
  static int decodeVarint32(const unsigned char* data, int available, uint32_t* value);

private:
  // Cuts the whole frames at the front of the bytes and returns how many bytes they took. A frame
  // that is not complete yet is logged as waiting when logWaiting is set. *ok turns false when the
  // stream cannot be framed.
  template <class OnFrame>
  int cutSpan(const unsigned char* data, int available, OnFrame& onFrame, bool logWaiting, bool* ok) {
    int used = 0;
    while (used < available) {
      const unsigned char* front = data + used;
      int pending = available - used;
      uint32_t size = 0;
      int head = decodeVarint32(front, pending, &size);
      if (head == 0) break;
      if (head < 0) {
        *ok = fail("CFrameCutter::cut  length prefix is not a varint32");
        return used;
      }
      long long full = static_cast<long long>(head) + size;
      if (m_bTrace && (logWaiting || pending >= full)) eng::log("bufferLen=%d, size=%u, fullSize=%lld", pending, size, full);
      if (full > MAX_PENDING) {
        *ok = fail("CFrameCutter::cut  frame larger than the pending bytes");
        return used;
      }
      if (pending < full) {
        if (logWaiting) eng::log("ParseFromCodedStream error 111");
        break;
      }
      used += static_cast<int>(full);
      if (!onFrame(front + head, static_cast<int>(size))) {
        eng::log("ParseFromCodedStream error 111");
        eng::log("ParseFromCodedStream error 222");
      }
    }
    return used;
  }

  // Moves the pending bytes to the front when the tail is short; the free room at the tail.
  int makeRoom();
  bool fail(const char* why);

  std::unique_ptr<unsigned char[]> m_pBuffer;
  int m_iStart;
  int m_iEnd;
  std::atomic<bool> m_bTrace{false};
};
