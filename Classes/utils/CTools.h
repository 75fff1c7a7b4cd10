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
#include "eng/Geometry.h"

#include "CConstants.h"

namespace eng {
class Menu;
class MenuItem;
class Node;
class SpriteNode;
}  // namespace eng

struct _SpriteInfo;
struct _PlayerInfo;
struct _PlayerEquipment;
struct _EquipmentDataCfg;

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

  // ---- newbie-guide progress (main thread), kept under CRunTimeData::RT_UNDONE_GUIDES ----
  // Replaces the list with the ids of a comma-separated text; an empty text gives an empty list.
  static void setUndoGuides(const char* text);
  static bool checkGuideUnFinish(int guideId);
  // Marks the first entry of that id finished (-1); nothing else changes.
  static void finishGuide(int guideId);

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
  // The same with the string-table text of the key (main thread).
  template <class... Args>
  static std::string formatString(const std::string& key, Args... args) {
    return textformat::format(key, tableText(key), args...);
  }
  static std::string tableText(const std::string& key);

  // ==== stat formulas, levels, effect preloading and id kinds (main thread) ====
  // Creature attributes shown for one of the player's creatures (not null).
  static int getPetBlood(_SpriteInfo* sprite);
  static int getPetMana(_SpriteInfo* sprite);
  static int getPetAttack(_SpriteInfo* sprite);
  static int getPetDefense(_SpriteInfo* sprite);
  static int getPetAgile(_SpriteInfo* sprite);

  // Player attributes from level, worn equipment and the server's bonuses; 0 for a null player.
  static int getPlayerBlood(_PlayerInfo* player);
  static int getPlayerMana(_PlayerInfo* player);
  static int getPlayerAttack(_PlayerInfo* player);
  static int getPlayerDefence(_PlayerInfo* player);
  static int getPlayerAgile(_PlayerInfo* player);

  // Attribute texts of equipment: of a piece at its strengthen level (empty for null), of an id at
  // a strengthen level, and the base values of a row, one per line or on one line.
  static std::string getEquipAttr(_PlayerEquipment* piece);
  static std::string getEquipAttr(int equipId, int strengthenLevel);
  static std::string getEquipAttr(const _EquipmentDataCfg* row, bool oneLine);
  // Equipment suits: the suit row that lists a piece (or null), its skill texts, its first skill
  // id (or 0), its size, and how many of its pieces the player wears.
  static const _EquipmentDataCfg* getEquipSuitData(int equipId);
  static std::string getEquipSuitAttr(const _EquipmentDataCfg* suit);
  static int getEquipSuitSkillId(const _EquipmentDataCfg* suit);
  static int getEquipSuitNeed(const _EquipmentDataCfg* suit);
  static int getEquipSuitHave(_PlayerInfo* player, const _EquipmentDataCfg* suit);
  // The first worn piece in a body slot (0-based: 0 head ... 5 card), or null.
  static _PlayerEquipment* getPlayerEquipByType(_PlayerInfo* player, int slotIndex);

  // Levels from total experience. calc* store the level and report whether it rose; get*DisplayExp
  // give the experience within the current level.
  static bool calcPlayerLevel();
  static int getPlayerDisplayExp();
  static bool calcPetLevel(_SpriteInfo* sprite);
  static int getPetDisplayExp(_SpriteInfo* sprite);

  // Battle effects: loads every animation and sound the held battle's skills play, and releases
  // them again; the two further functions drop whole interface sheets.
  static void preLoadSkillEffect();
  static void preLoadSpecialSkillEffect(int index, const std::string& name);
  static void releaseSkillEffect();
  static void releaseUnusedImg(const char* sheetName);
  // The sheet names to keep, ended by a null pointer.
  static void releaseUnusedImgExcept(const char* keep, ...);
  static void releaseUnusedImgExcept(const std::vector<std::string>& keep);

  // A resource name taken from a table: false (with a log line naming the caller) when it holds
  // "\\" or "..", starts with "/", or, for a bare name, holds "/" at all.
  static bool checkResName(const std::string& value, bool bareName, const char* caller);

  // Which table an item id or a quest id belongs to.
  static CConstants::ITEM_TYPE getItemType(int itemId);
  static CConstants::QUEST_TYPE getQuestType(int questId);
};
