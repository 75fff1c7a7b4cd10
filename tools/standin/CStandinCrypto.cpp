/*
 * Wraps OpenSSL's digest, random and key derivation calls and passes binary values on as lowercase
 * hex text. hashSecret() and verifySecret() form a pair: both run derive(), and the second needs
 * the salt and iteration count that the first stored beside the hash. Failures come back as empty
 * text or false, so callers must check for them before using a result.
 */
#include "CStandinCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace standin {
namespace {

constexpr int kHashBytes = 32;
// verifySecret() accepts stored counts from this minimum to the maximum below. hashSecret() does
// not check its argument, so a count outside the range gives a record that never verifies.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

std::string toHex(const unsigned char* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0f]);
  }
  return out;
}

// Accepts just what toHex() writes: upper case digits and an odd length are refused. On false, out
// may hold the bytes decoded so far.
bool fromHex(const std::string& text, std::vector<unsigned char>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = text[i + k];
      unsigned nibble;
      if (c >= '0' && c <= '9') nibble = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') nibble = static_cast<unsigned>(c - 'a' + 10);
      else return false;
      // "7f" gives 7 * 16 + 15 = 127.
      value = value * 16 + nibble;
    }
    out->push_back(static_cast<unsigned char>(value));
  }
  return true;
}

bool derive(const std::string& secret, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes, out) == 1;
}

}  // namespace

std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
  return toHex(digest, length);
}

std::string randomHex(size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  // Zero bytes asked for gives the same empty text as a failure.
  if (byteCount == 0 || RAND_bytes(bytes.data(), static_cast<int>(byteCount)) != 1) return std::string();
  return toHex(bytes.data(), bytes.size());
}

std::string randomWord(size_t length) {
  static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";  // 32 letters, no look-alikes
  std::vector<unsigned char> bytes(length);
  if (length == 0 || RAND_bytes(bytes.data(), static_cast<int>(length)) != 1) return std::string();
  std::string out;
  // 256 is a multiple of 32, so each letter comes from exactly 8 byte values and none is favoured.
  // An alphabet of another length would need more than a changed modulus.
  for (unsigned char b : bytes) out.push_back(kAlphabet[b % 32]);
  return out;
}

_PasswordHash hashSecret(const std::string& secret, int iterations) {
  _PasswordHash result;
  // A new salt for each call makes equal secrets give different hashes.
  std::vector<unsigned char> salt(16);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return result;
  unsigned char hash[kHashBytes];
  if (!derive(secret, salt, iterations, hash)) return result;
  result.salt = toHex(salt.data(), salt.size());
  result.hash = toHex(hash, sizeof hash);
  result.iterations = iterations;
  return result;
}

bool verifySecret(const std::string& secret, const _PasswordHash& stored) {
  std::vector<unsigned char> salt, expected;
  // The count sets how long the derivation runs, so it is checked before any work is done.
  if (stored.iterations < kMinIterations || stored.iterations > kMaxIterations) return false;
  if (!fromHex(stored.salt, &salt) || salt.empty()) return false;
  // The comparison below reads kHashBytes bytes from expected, so a shorter hash must stop here.
  if (!fromHex(stored.hash, &expected) || expected.size() != kHashBytes) return false;
  unsigned char hash[kHashBytes];
  if (!derive(secret, salt, stored.iterations, hash)) return false;
  return CRYPTO_memcmp(hash, expected.data(), kHashBytes) == 0;
}

bool isMd5Hex(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace standin
