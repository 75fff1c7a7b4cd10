#pragma once
// Small values that live only while the client runs and that the connection code and the screens
// hand to each other, in four typed maps keyed by RT_Data_Type. Main thread only; nothing is saved.
//
// A missing int reads as the smallest 32-bit integer (-2147483648), a missing bool as false, a
// missing string as empty and a missing pointer as null. Ids of the wire (RT_USER_ID,
// RT_FRIEND_ADD_PLAYER_ID) are 64-bit values: read and write them with the Int64 pair; the int map
// holds 64 bits for every key.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRunTimeData {
public:
  enum RT_Data_Type {
    RT_USER_ID = 0,                   // int64: account user id, 0 or more once logged in
    RT_LOGIN_TOKEN = 1,               // string: token sent with enter-game
    RT_ACCOUNT_AUTO_GENERATED = 2,    // bool: the account is a generated quick-login account
    RT_PHONE_NUMBER = 3,              // string: phone number of the account
    RT_SERVER_HOST = 4,               // string: the chosen game server
    RT_SERVER_PORT = 5,               // int: its port
    RT_BATTLE_SCENE_ID = 6,           // int: scene of the battle being started
    RT_BATTLE_TYPE = 7,               // int: PBBattleType of the battle being started
    RT_SKILL_EFFECT_ANIMATIONS = 8,   // pointer, owned StringList
    RT_SKILL_EFFECT_SOUNDS = 9,       // pointer, owned StringList
    RT_BATTLE_RIVAL = 10,             // pointer, not owned: a _BriefPlayerInfo of a held list
    RT_ACCOUNT_NAME = 11,             // string: account of the login in progress
    RT_PASSWORD_MD5 = 12,             // string: MD5 digest of that account's password
    RT_LOGGED_IN = 13,                // bool: a login succeeded on the current connection
    RT_RECONNECT_DONE = 14,           // bool: the one automatic reconnect in the game was used
    RT_UPDATE_RECEIVED = 15,          // bool: an update reply arrived
    RT_FUSE_SPRITE_NAME = 16,         // string: name of the fused creature
    RT_UNDONE_GUIDES = 17,            // pointer, owned IntList: unfinished guide ids
    RT_GUIDE_ID = 18,                 // int: current newbie guide
    RT_GUIDE_STEP = 19,               // int: step within it
    RT_GUIDE_SPRITE_NAME = 20,        // string: creature named in a guide prompt
    RT_BATTLE_NPC_ID = 21,            // int: NPC of the challenge battle
    RT_RAGE_SKILL_FOR_SPRITE = 22,    // bool: the rage-skill screen serves a creature
    RT_RAGE_SKILL_SPRITE_INDEX = 23,  // int: that creature's index
    RT_FRIEND_ADD_PLAYER_ID = 24,     // int64: player id of the last add-friend request
    RT_PENDING_LOGIN_TRIED = 25       // bool: the login in progress tries the save's pending change
  };
  typedef std::vector<std::string> StringList;
  typedef std::vector<int> IntList;

  static constexpr int32_t MISSING_INT = INT32_MIN;

  static CRunTimeData* sharedRunTimeData();
  // Frees the store and everything it owns (process end, tests).
  static void purgeSharedRunTimeData();

  virtual ~CRunTimeData();

  void setDataInt(RT_Data_Type key, int value);
  void setDataInt64(RT_Data_Type key, int64_t value);
  void setDataBool(RT_Data_Type key, bool value);
  void setDataString(RT_Data_Type key, const std::string& value);
  // A null pointer is ignored; otherwise the key's pointer is erased first (freeing an owned list).
  void setDataPoint(RT_Data_Type key, void* value);

  // The stored int (its low 32 bits for a wider value), or MISSING_INT.
  int getDataInt(RT_Data_Type key) const;
  int64_t getDataInt64(RT_Data_Type key) const;
  bool getDataBool(RT_Data_Type key) const;
  std::string getDataString(RT_Data_Type key) const;
  void* getDataPoint(RT_Data_Type key) const;

  void eraseInt(RT_Data_Type key);
  void eraseBool(RT_Data_Type key);
  void eraseString(RT_Data_Type key);
  // Frees the value when the key owns it (keys 8, 9 and 17), then removes the key.
  void erasePoint(RT_Data_Type key);

private:
  CRunTimeData() = default;
  static CRunTimeData* s_pRunTimeData;

  std::map<RT_Data_Type, int64_t> m_mapInt;
  std::map<RT_Data_Type, bool> m_mapBool;
  std::map<RT_Data_Type, std::string> m_mapString;
  std::map<RT_Data_Type, void*> m_mapPoint;
};
