#pragma once
// MD5 digests (RFC 1321) and their text form: 32 lowercase hexadecimal characters.
#include <cstdint>
#include <string>

class MD5_CTX {
public:
  static constexpr int DIGEST_TEXT_SIZE = 33;  // 32 characters and the terminating zero

  MD5_CTX();
  virtual ~MD5_CTX();

  void MD5Init();
  void MD5Update(const unsigned char* input, unsigned int inputLen);
  // Writes the 16 digest bytes, then starts a fresh digest.
  void MD5Final(unsigned char digest[16]);

  // Digest of the bytes as text into dest (33 bytes); false, dest untouched, for null arguments.
  bool GetBufferMd5(char* dest, const unsigned char* bytes, int length);
  // Digest of a whole file as text into dest; false, dest untouched, when it cannot be read.
  bool GetFileMd5(char* dest, const char* path);

  // The text form of a buffer's digest ("" for a null buffer).
  static std::string md5Text(const void* bytes, size_t length);

  uint32_t state[4];
  uint32_t count[2];
  unsigned char buffer[64];
  unsigned char padding[64];

private:
  static void MD5Transform(uint32_t state[4], const unsigned char* blocks, size_t blockCount);
  static void Encode(unsigned char* output, const uint32_t* input, unsigned int len);
  static void Decode(uint32_t* output, const unsigned char* input, unsigned int len);
  static void MD5_memcpy(unsigned char* output, const unsigned char* input, unsigned int len);
  static void MD5_memset(unsigned char* output, int value, unsigned int len);
  static void toText(const unsigned char digest[16], char* dest);
  void updateBytes(const unsigned char* input, size_t len);
};
