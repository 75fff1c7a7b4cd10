#pragma once
// Frames both ways are a varint32 byte length followed by that many bytes. The cutter keeps the
// received bytes that do not yet form a whole frame and cuts every complete frame from the front
// of one buffer, in place. The buffer starts small and grows only as a frame's bytes arrive, up to
// the cap of that frame's type (read from the envelope's first field); a frame over its cap ends
// the stream as soon as its length and type are known, before its body is held.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "eng/Log.h"

class CFrameCutter {
public:
  // Every frame but the update answer; a chat push of a thousand trumpets is about 110 KB.
  static constexpr int MAX_FRAME = 1024 * 1024;
  // The update answer carries the compressed resource index: about 23 bytes a file, so 6 MB holds
  // well over 100,000 files.
  static constexpr int MAX_UPDATE_FRAME = 6 * 1024 * 1024;
  static constexpr int MAX_VARINT32_SIZE = 5;
  // The bytes held at most: the largest frame with its length prefix.
  static constexpr int MAX_PENDING = MAX_UPDATE_FRAME + MAX_VARINT32_SIZE;
  // The buffer kept between frames; it grows past this only for a frame that needs it.
  static constexpr int FIRST_CAPACITY = 64 * 1024;

  // The frame that ended the stream when append last returned false: its type (-1 when the
  // envelope did not start with one), its announced size and the cap it passed (0 when the stream
  // failed for another reason).
  struct Refusal {
    int type = -1;
    uint32_t size = 0;
    int cap = 0;
  };

  CFrameCutter() = default;
  CFrameCutter(const CFrameCutter&) = delete;
  CFrameCutter& operator=(const CFrameCutter&) = delete;

  // Appends a chunk and hands the body of every complete frame to onFrame(body, size), which
  // returns whether the body decoded; a body that does not is dropped and cutting goes on.
  // False when the stream can no longer be framed (a length prefix that is not a varint32, or a
  // frame over its cap): the caller ends the connection. The pending bytes are then empty.
  template <class OnFrame>
  bool append(const unsigned char* data, int length, OnFrame&& onFrame) {
    m_refusal = Refusal();
    if (m_iStart == m_iEnd && length > 0) {
      // Nothing pending: the whole frames at the front are cut from the chunk itself.
      bool ok = true;
      int used = cutSpan(data, length, onFrame, false, &ok);
      if (!ok) return false;
      data += used;
      length -= used;
    }
    while (length > 0) {
      int room = makeRoom(length);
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
      if (m_iStart == m_iEnd) m_iStart = m_iEnd = 0;
    }
    if (m_iStart == m_iEnd) reset();
    return true;
  }

  // Drops the pending bytes and gives back a buffer that a large frame grew.
  void reset();
  // Logs every frame cut ("bufferLen=..., size=..., fullSize=..."); off by default, since one line
  // per frame costs more than cutting and decoding the frame.
  void setTrace(bool trace) { m_bTrace = trace; }  // any thread
  int pendingSize() const { return m_iEnd - m_iStart; }
  // The bytes the buffer holds room for now.
  int capacity() const { return m_iCapacity; }
  const Refusal& refusal() const { return m_refusal; }

  // The cap of a frame by the payload type its envelope names.
  static int capOf(int payloadType);
  // Writes value as a varint32 (1 to 5 bytes) and returns the count written.
  static int encodeVarint32(uint32_t value, unsigned char* out);
  // Reads a varint32 from at most available bytes: the count it takes (1 to 5), 0 when the bytes
  // end inside it, -1 when it is not a varint32 (longer than 5 bytes or above 32 bits).
  static int decodeVarint32(const unsigned char* data, int available, uint32_t* value);
  // The payload type at the front of an envelope (field 1, a varint): the type, -1 when the bytes
  // end inside it, -2 when the envelope does not start with it.
  static int peekPayloadType(const unsigned char* body, int available);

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
      if (size > static_cast<uint32_t>(MAX_FRAME)) {
        const int type = peekPayloadType(front + head, static_cast<int>(std::min<long long>(pending - head, size)));
        if (type == -1) break;  // the type is still on its way
        const int cap = capOf(type);
        if (type < 0 || size > static_cast<uint32_t>(cap)) {
          *ok = refuse(type < 0 ? -1 : type, size, cap);
          return used;
        }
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

  // Makes room for up to wanted more bytes: moves the pending bytes to the front and grows the
  // buffer (at least doubling, at most MAX_PENDING); the free room at the tail.
  int makeRoom(int wanted);
  bool refuse(int type, uint32_t size, int cap);
  bool fail(const char* why);

  std::unique_ptr<unsigned char[]> m_pBuffer;
  int m_iCapacity = 0;
  int m_iStart = 0;
  int m_iEnd = 0;
  Refusal m_refusal;
  std::atomic<bool> m_bTrace{false};
};
