#pragma once
// The local save: remembered accounts (and an account change sent but not answered), per-player
// NPC results, the last arena battle time and the downloaded-resource folder; and, for this run
// only, each player's arena cool-down. One file, "gd" in the writable path: a JSON object whose
// bytes are XORed with one key byte.
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "eng/Geometry.h"

struct _UserInfo {
  std::string userName;
  std::string userPwd;  // MD5 digest of the password, 32 lowercase hexadecimal characters
};

// A name or password change of a remembered account that went out and was not answered: the
// server may have taken it. What the account was called, and the name and digest it asked for.
struct _AccountChange {
  std::string account;
  std::string userName;
  std::string userPwd;
};


class CGameData {
public:
  static constexpr const char* FILE_NAME = "gd";
  static constexpr const char* RES_FOLDER = "brisvale/yom/";
  static constexpr const char* DATAROOT_FOLDER = "/data";
  static constexpr const char* KEY_RESPATH = "respath";
  static constexpr const char* KEY_DATAROOTPATH = "datarootpath";
  static constexpr const char* KEY_USERINFO = "ui";
  static constexpr const char* KEY_USERINFO_USERNAME = "uin";
  static constexpr const char* KEY_USERINFO_USERPWD = "uip";
  static constexpr const char* KEY_NPCBATTLERECORD = "nbr";
  static constexpr const char* KEY_LASTTIME_SEC = "lbtsec";
  static constexpr const char* KEY_LASTTIME_USEC = "lbtusec";
  static constexpr const char* KEY_PLAYERID = "pid";
  static constexpr const char* KEY_PENDING_CHANGE = "pc";
  static constexpr const char* KEY_PENDING_ACCOUNT = "acc";
  static constexpr unsigned char XOR_KEY = 0xA7;
  static constexpr int MAX_USER_INFO = 5;
  static constexpr long MAX_FILE_SIZE = 1024L * 1024L;

  // The one instance; the first call creates it and loads the file.
  static CGameData* sharedGameData();
  // Drops the instance (tests and the engine reset); the next sharedGameData loads again.
  static void purgeSharedGameData();

  virtual ~CGameData();

  void load();
  // Writes the file when something changed; true when the file is current afterwards.
  bool save();
  bool isDirty() const { return dirty; }

  // Accounts, most recent first.
  _UserInfo* getUserInfo(int index);
  int getUserInfoSize() const { return static_cast<int>(userInfoList.size()); }
  void setUserInfo(const char* name, const char* pwdDigest);
  bool modifyUserAccount(int index, const char* name);
  bool modifyUserPass(int index, const char* pwdDigest);
  // The index of the remembered account of that name, -1 for none.
  int getUserInfoIndex(const std::string& name) const;
  // The remembered account of that name takes the other name (false: none has the first).
  bool renameUserInfo(const std::string& from, const std::string& to);

  // The change of the account remembered last that waits for its answer; none when it asks for
  // what the account has already (a phone number only) or no account is remembered.
  void setPendingChange(const std::string& name, const std::string& pwdDigest);
  const _AccountChange* getPendingChange() const { return pendingChange ? &*pendingChange : nullptr; }
  void clearPendingChange();

  // Folders; the getters may be called from any thread.
  std::string getResPath() const;
  std::string getDataRootPath() const;
  void setResPath(const char* path);

  void setLastArenaBattleTime(const eng::TimeVal* time);
  const eng::TimeVal* getLastArenaBattleTime() const { return &lastArenaBattleTime; }

  // The arena cool-down of each player in this run: the monotonic time (eng::monotonicMicros) of
  // the player's last arena fight, or nothing. Not saved: a monotonic time means nothing to the
  // next run, whose fights the server's own cool-down still refuses.
  void setLastArenaFight(int64_t playerId, int64_t monotonicMicros) { lastArenaFights[playerId] = monotonicMicros; }
  std::optional<int64_t> getLastArenaFight(int64_t playerId) const {
    auto it = lastArenaFights.find(playerId);
    return it == lastArenaFights.end() ? std::nullopt : std::optional<int64_t>(it->second);
  }

  int getNpcBattleRecordSize() const { return static_cast<int>(npcBattleRecords.size()); }
  int getNpcBattleRecord(int npcId) const;
  void setNpcBattleRecord(int npcId, int grade);
  void clearNpcBattleRecord() { npcBattleRecords.clear(); }

  int64_t getPlayerId() const { return playerId; }
  void setPlayerId(int64_t id) { playerId = id; }

private:
  CGameData();
  std::string filePath() const;
  bool readSaveText(std::string* text) const;
  void applyMembers(const std::string& text);
  void keepOrRebuildResourceFolder();
  // The storage card's folder when the host reports a usable one, else the writable folder's;
  // with RES_FOLDER appended.
  std::string derivedResourceFolder(std::string* dataRoot) const;
  std::string buildSaveText() const;

  bool dirty = false;
  std::string resPath;
  std::string dataRootPath = DATAROOT_FOLDER;
  std::list<_UserInfo*> userInfoList;
  eng::TimeVal lastArenaBattleTime;
  std::map<int64_t, int64_t> lastArenaFights;
  std::map<int, int> npcBattleRecords;
  int64_t playerId = -1;
  std::optional<_AccountChange> pendingChange;

  mutable std::mutex m_mutexPaths;  // guards resPath and dataRootPath
  static CGameData* s_pInstance;
};
