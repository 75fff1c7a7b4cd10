#include "CFrameCutter.h"

int CFrameCutter::encodeVarint32(uint32_t value, unsigned char* out) {
  int count = 0;
  while (value >= 0x80) {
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
    if (i == MAX_VARINT32_SIZE - 1 && byte > 0x0F) return -1;  // beyond 32 bits, or a sixth byte
    result |= (byte & 0x7F) << (7 * i);
    if (!(byte & 0x80)) {
      *value = result;
      return i + 1;
    }
  }
  return -1;
}

int CFrameCutter::makeRoom() {
  if (m_iStart > 0 && m_iEnd == MAX_PENDING) {
    memmove(m_pBuffer.get(), m_pBuffer.get() + m_iStart, static_cast<size_t>(m_iEnd - m_iStart));
    m_iEnd -= m_iStart;
    m_iStart = 0;
  }
  return MAX_PENDING - m_iEnd;
}

bool CFrameCutter::fail(const char* why) {
  eng::log("%s, %d pending bytes dropped", why, pendingSize());
  reset();
  return false;
}
