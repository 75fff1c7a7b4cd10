/*
 * Provides the buffer handling, varint coding and failure paths behind append and cutSpan. Bytes
 * that cannot be cut straight from a chunk are copied in after makeRoom has found space. A length
 * prefix is then read with decodeVarint32 and, for a frame above MAX_FRAME, the type with
 * peekPayloadType, which selects the cap through capOf. The pending bytes lie between m_iStart and
 * m_iEnd, and fail empties them when the stream cannot go on.
 */
#include "CFrameCutter.h"

#include <string>

#include "server.pb.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;

struct TypeCap {
  int type;
  int cap;
};

// The types allowed past MAX_FRAME.
const TypeCap kLargeFrames[] = {
    {pb::UPDATE_RESPONSE, CFrameCutter::MAX_UPDATE_FRAME},
};

std::string typeName(int type) {
  if (type < 0) return "unknown";
  return pb::PBPayloadType_IsValid(type) ? pb::PBPayloadType_Name(static_cast<pb::PBPayloadType>(type))
                                         : std::to_string(type);
}

}  // namespace

int CFrameCutter::capOf(int payloadType) {
  for (const TypeCap& entry : kLargeFrames) {
    if (entry.type == payloadType) return entry.cap;
  }
  return MAX_FRAME;
}

int CFrameCutter::encodeVarint32(uint32_t value, unsigned char* out) {
  int count = 0;
  while (value >= 0x80) {
    // Keeps the low seven bits and sets the top bit to say that more follows: 300 is written as
    // 0xAC 0x02.
    out[count++] = static_cast<unsigned char>(value | 0x80);
    value >>= 7;
  }
  out[count++] = static_cast<unsigned char>(value);
  return count;
}

int CFrameCutter::decodeVarint32(const unsigned char* data, int available, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < MAX_VARINT32_SIZE; ++i) {
    if (i >= available) return 0;
    uint32_t byte = data[i];
    // Four bytes give 28 bits, so the fifth has room for four more.
    if (i == MAX_VARINT32_SIZE - 1 && byte > 0x0F) return -1;  // beyond 32 bits, or a sixth byte
    result |= (byte & 0x7F) << (7 * i);
    if (!(byte & 0x80)) {
      *value = result;
      return i + 1;
    }
  }
  return -1;
}

int CFrameCutter::peekPayloadType(const unsigned char* body, int available) {
  if (available < 1) return -1;
  if (body[0] != 0x08) return -2;  // field 1 as a varint
  uint32_t type = 0;
  const int used = decodeVarint32(body + 1, available - 1, &type);
  if (used == 0) return -1;
  if (used < 0 || type > 0x7FFFFFFF) return -2;
  return static_cast<int>(type);
}

int CFrameCutter::makeRoom(int wanted) {
  const int pending = m_iEnd - m_iStart;
  if (m_iStart > 0 && m_iCapacity - m_iEnd < wanted) {
    // The old and new places can overlap, which memcpy does not allow.
    memmove(m_pBuffer.get(), m_pBuffer.get() + m_iStart, static_cast<size_t>(pending));
    m_iEnd = pending;
    m_iStart = 0;
  }
  if (m_iCapacity - m_iEnd < wanted && m_iCapacity < MAX_PENDING) {
    const long long needed = static_cast<long long>(pending) + wanted;
    const long long doubled = std::max<long long>(FIRST_CAPACITY, 2LL * m_iCapacity);
    // With 65536 bytes pending in a full buffer of that size and 100 wanted, needed is 65636 and
    // doubled 131072, so the buffer becomes 131072.
    const int grown = static_cast<int>(std::min<long long>(MAX_PENDING, std::max(needed, doubled)));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<size_t>(grown)]);
    if (pending > 0) memcpy(buffer.get(), m_pBuffer.get() + m_iStart, static_cast<size_t>(pending));
    m_pBuffer = std::move(buffer);
    m_iCapacity = grown;
    m_iStart = 0;
    m_iEnd = pending;
  }
  return m_iCapacity - m_iEnd;
}

void CFrameCutter::reset() {
  m_iStart = m_iEnd = 0;
  // A buffer of at most FIRST_CAPACITY is kept for the next frames.
  if (m_iCapacity > FIRST_CAPACITY) {
    m_pBuffer.reset();
    m_iCapacity = 0;
  }
}

bool CFrameCutter::refuse(int type, uint32_t size, int cap) {
  eng::log("CFrameCutter::cut  frame larger than its cap: type %s, %u bytes, cap %d bytes", typeName(type).c_str(),
           size, cap);
  const bool failed = fail("CFrameCutter::cut  stream ended");
  // Lasts until the next append, which clears it at its start.
  m_refusal = Refusal{type, size, cap};
  return failed;
}

bool CFrameCutter::fail(const char* why) {
  // The count is logged before reset sets it to zero.
  eng::log("%s, %d pending bytes dropped", why, pendingSize());
  reset();
  return false;
}
