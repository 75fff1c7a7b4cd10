#pragma once
// The leaf helpers of every layer: text, files and folders, the XOR scrambling, input checks,
// screen layout, the Java host's static methods and texts used as formats. They read no game
// table and no game state; CTools (data) adds the game rules on top and is what screens call.
//
// The text and directory helpers keep no state and may run on any thread; everything else here
// belongs to the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "CTextFormat.h"
#include "eng/Geometry.h"

#include "CConstants.h"

namespace eng {
class Menu;
class MenuItem;
class Node;
class SpriteNode;
}  // namespace eng

class CBaseTools {
public:
  CBaseTools() = delete;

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
  // True when every folder of the relative path that already exists below root is a real
  // directory, not a symbolic link or a file: what is written there stays below root.
  static bool foldersStayBelow(const std::string& root, const std::string& relative);
  // Flushes the folder that holds the path to the disk, so that a rename in it survives a crash.
  static bool syncFolderOf(const std::string& path);
  // Flushes a file's bytes (and what reading them back needs) to the disk.
  static bool syncFileData(const std::string& path);
  // Flushes everything written so far to the file system that holds the folder, other programs'
  // writes too: one wait for the disk for any number of files, as long as the slowest writer's.
  static bool syncFileSystemOf(const std::string& folder);
  // XORs the first length bytes with the key, in place; returns the buffer.
  static char* xorBytes(char* buffer, int length, unsigned char key);

  // ---- input checks: 0 valid, 1 bad length, 2 bad character, 3 empty, 4 not an e-mail ----
  static int checkAccount(const char* text);
  static int checkPassword(const char* text);
  static int checkNickName(const char* text);
  static int checkCouponCode(const char* text);
  static int checkPhoneNumber(const char* text);
  static int checkEmail(const char* text);

  // ---- screen layout and input (main thread) ----
  // Scales a screen's pictures and buttons once by the director's relative scale factor.
  static void scaleChild(eng::Node* node);
  // Every item of the menu gets the state, the given item the opposite one.
  static void enableMenuItemExcept(eng::Menu* menu, eng::MenuItem* item, bool enabled);
  // Switches the menus and the touch handling of the layers below a node.
  static void enableNode(eng::Node* node, bool enabled);
  // Whether the point (in the parent's space) lies in the node's box, its scale included.
  static bool isTouchedSprite(eng::SpriteNode* sprite, const eng::Point& p);
  static float distance(float x1, float y1, float x2, float y2);
  // Direction from the first point to the second, -pi..pi; 0 for equal points.
  static float getRadian(float x1, float y1, float x2, float y2);
  // p rotated about the centre by the angle of sine s and cosine c, truncated to whole numbers.
  static eng::Point rotateAngle(const eng::Point& p, const eng::Point& centre, float s, float c);

  // ---- the Java host (main thread): static methods of CConstants::JNI_CLASSNAME ----
  // CConstants::MAC and CConstants::VERSION from the host; kept when the host lacks the method.
  static void getMacAddress();
  static void getAppVersion();
  // Hands a new client's address to the host; only an http or https address goes.
  static void download(const char* url);
  // An http:// or https:// address (scheme in any case) with a host and no blank or control byte.
  static bool isWebAddress(const char* url);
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

  // A resource name taken from a table: false (with a log line naming the caller) when it holds
  // "\\" or "..", starts with "/", or, for a bare name, holds "/" at all.
  static bool checkResName(const std::string& value, bool bareName, const char* caller);
};
