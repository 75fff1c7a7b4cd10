#pragma once
// Process-wide constants of the client, and the few values settled at load or start-up.
#include <string>

class CConstants {
public:
  // Fonts.
  static constexpr float FONT_SIZE_LIST_NPC_NAME = 12.0f;
  static constexpr float FONT_SIZE_HELP = 12.0f;
  static constexpr const char* DEF_FONT_TYPE = "DroidSans";

  // Identifiers sent to the servers.
  static constexpr const char* SWID = "yom";
  static constexpr const char* PLATFORM = "android";
  static constexpr const char* LANG_ZH = "zh";
  static constexpr const char* LANG_EN = "en";

  // File extensions.
  static constexpr const char* EXT_PNG = ".png";
  static constexpr const char* EXT_JPG = ".jpg";
  static constexpr const char* EXT_PLIST = ".plist";
  static constexpr const char* EXT_TXT = ".txt";

  // Creature elements 1..7: entry element - 1 is the picture frame and the string-table key.
  static constexpr int PET_ELEMENT_COUNT = 7;
  static constexpr const char* PET_ELEMENTS[PET_ELEMENT_COUNT] = {
      "nature_gold.png", "nature_wood.png",  "nature_water.png", "nature_fire.png",
      "nature_soil.png", "nature_light.png", "nature_dark.png"};
  static constexpr const char* PET_ELEMENTS_TEXT[PET_ELEMENT_COUNT] = {
      "NATURE_GOLD", "NATURE_WOOD", "NATURE_WATER", "NATURE_FIRE",
      "NATURE_SOIL", "NATURE_LIGHT", "NATURE_DARK"};

  // Shop badge tags of a goods row.
  static constexpr int SHOP_ITEM_STATE_COUNT = 5;
  static constexpr const char* SHOP_ITEM_STATE[SHOP_ITEM_STATE_COUNT] = {"sczt1", "sczt2", "sczt3",
                                                                         "sczt4", "sczt5"};

  // Analytics event ids, handed to the Java host.
  static constexpr const char* COUNT_EQUIP_STRENGTHEN = "EquipStrengthenCount";
  static constexpr const char* COUNT_EQUIP_FORGE = "EquipForgeCount";
  static constexpr const char* COUNT_PET_CAPTURE = "PetCaptureCount";
  static constexpr const char* COUNT_ARENA_CHALLENGE = "ArenaChallengeCount";
  static constexpr const char* COUNT_PET_ATTR_STRENGTHEN = "PetAttrStrengthenCount";
  static constexpr const char* COUNT_TRADE_MAIL = "TradeMailCount";
  static constexpr const char* COUNT_PET_FUSE = "PetFuseCount";
  static constexpr const char* COUNT_PET_EVOLUTION = "PetEvolutionCount";

  // Set when the library loads or during start-up; main thread only afterwards.
  static std::string JNI_CLASSNAME;  // class of every static Java call, slashes as separators
  static std::string VERSION;        // client version, replaced by the Java host's app version
  static std::string MAC;            // device MAC address, replaced by the Java host's answer
  static int RES_VER;                // local resource version, -1 when no index exists
  static int CUR_LANG;               // language index: string-table column and update language

  enum ITEM_TYPE {
    ITEM_TYPE_QUEST = 0,
    ITEM_TYPE_GOODS = 1,
    ITEM_TYPE_EQUIP = 2,
    ITEM_TYPE_MATERIAL = 3,
    ITEM_TYPE_GIFT = 4,
    ITEM_TYPE_NONE = 5
  };
  enum QUEST_TYPE { QUEST_TYPE_NORMAL = 0, QUEST_TYPE_DAILY = 1, QUEST_TYPE_OTHER = 2 };
  enum STRENGTHEN_TYPE {
    STRENGTHEN_HP = 0,
    STRENGTHEN_MP = 1,
    STRENGTHEN_ATK = 2,
    STRENGTHEN_DEF = 3,
    STRENGTHEN_AG = 4
  };
  enum EQUIP_OPERATE { EQUIP_PUT_ON = 0, EQUIP_TAKE_OFF = 1 };
  enum FaceDir { FACE_NORMAL = 0, FACE_MIRRORED = 1 };

  CConstants() = delete;
};
