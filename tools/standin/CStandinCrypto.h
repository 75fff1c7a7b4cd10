#pragma once
// Digests and secrets of the stand-in server: MD5 of resource files, random tokens and salts,
// and the salted, iterated hash under which an account's password digest is kept.
#include <cstddef>
#include <string>

namespace standin {

// 32 lowercase hexadecimal characters.
std::string md5Hex(const std::string& bytes);
// 2 * byteCount lowercase hexadecimal characters from the system's random source; empty on failure.
std::string randomHex(size_t byteCount);
// A text of letters and digits from the system's random source; empty on failure.
std::string randomWord(size_t length);

struct _PasswordHash {
  std::string salt;  // hex
  std::string hash;  // hex
  int iterations = 0;
};

// PBKDF2-HMAC-SHA256 of the secret under a fresh random salt; an empty hash on failure.
_PasswordHash hashSecret(const std::string& secret, int iterations);
// Recomputes the hash under the stored salt and compares in constant time.
bool verifySecret(const std::string& secret, const _PasswordHash& stored);

// 32 lowercase hexadecimal characters, the form in which the client sends password digests.
bool isMd5Hex(const std::string& text);

}  // namespace standin
