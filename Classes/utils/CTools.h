#pragma once
// Static helpers shared by every screen.
//
// The text and directory helpers keep no state and may run on any thread; everything else here
// belongs to the main thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CTextFormat.h"

class CTools {
public:
  CTools() = delete;

  // ---- start-up ----
  // Fills s_mapSpecialSkill once (special skill-effect name -> effect index).
  static void init();
  static std::map<std::string, int> s_mapSpecialSkill;

  // ---- text (any thread) ----
  // Splits at every delimiter; empty pieces are kept, k delimiters give k + 1 pieces.
  // The list is new and owned by the caller.
  static std::vector<std::string>* splitString(std::string text, std::string delim);
  static std::vector<std::string> split(std::string text, std::string delim);
  // Plain runs and "[...]" tokens, in order.
  static std::vector<std::string> split(const std::string& text);
  // The first n UTF-8 characters and the rest; the text alone when it is shorter; none for n < 1.
  static std::vector<std::string> split(const char* text, int n);
  static std::string splitByStr(const std::string& text, const std::string& separator);
  // The last UTF-8 character of a text of at least two characters, else "".
  static std::string getLastChar(const char* text);
  // Replaces every occurrence, never inside an inserted replacement.
  static void string_replace(std::string& text, const std::string& from, const std::string& to);

  // ---- files and directories (any thread) ----
  // Creates every missing folder of the path up to its last "/".
  static void mkMultiDir(const std::string& path);
  static void mkMultiDir(const char* path);
  // 0 a directory, 1 something else, -1 the path cannot be examined.
  static int is_dir(const std::string& path);
  // Removes a directory tree without following symbolic links (a link is unlinked); 0 or -1.
  static int delete_dir(const std::string& path);
  // XORs the first length bytes with the key, in place; returns the buffer.
  static char* xorBytes(char* buffer, int length, unsigned char key);

  // ---- input checks: 0 valid, 1 bad length, 2 bad character, 3 empty, 4 not an e-mail ----
  static int checkAccount(const char* text);
  static int checkPassword(const char* text);
  static int checkNickName(const char* text);
  static int checkCouponCode(const char* text);
  static int checkPhoneNumber(const char* text);
  static int checkEmail(const char* text);

  // ---- the Java host (main thread): static methods of CConstants::JNI_CLASSNAME ----
  // CConstants::MAC and CConstants::VERSION from the host; kept when the host lacks the method.
  static void getMacAddress();
  static void getAppVersion();
  static void download(const char* url);
  static void shareToSns(const char* text);
  static void umengEvent(const char* eventId);
  // A method without arguments; false when the host lacks it (out untouched).
  static bool callJavaString(const char* method, std::string* out);
  static bool callJavaBool(const char* method, bool* out);

  // ---- texts used as formats ----
  // The text with the values filled in, when its conversions match the values exactly in number
  // and kind; otherwise "#key#". Integers match d i u x X o c, floating values f F e E g G,
  // texts s; "%%" is a literal percent sign; "*", "$", length modifiers and "%n" never match.
  template <class... Args>
  static std::string formatText(const std::string& key, const std::string& text, Args... args) {
    return textformat::format(key, text, args...);
  }
};
