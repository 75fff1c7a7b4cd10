#pragma once
// The stand-in server's accounts: a JSON file in its state folder that keeps, for each account,
// a salted hash of the password digest the client sends (never the digest itself), and the
// login tokens handed out since the server started (in memory only).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CStandinCrypto.h"

namespace standin {

struct _Account {
  int64_t userId = 0;
  std::string username;
  bool generated = false;  // made by a quick registration
  std::string phone;
  _PasswordHash password;
  std::string nickName;      // set when the role is created
  bool roleCreated = false;  // the account has a role on the game server
  int starterCreature = 0;   // the creature picked at role creation, 0 when none
  bool enteredGame = false;  // the account entered the game server at least once
};

class CAccountStore {
public:
  enum class Result { OK, EXISTS, BAD_NAME, FULL, LIMITED, FAILED };
  static constexpr size_t MAX_ACCOUNTS = 10000;
  static constexpr size_t MAX_FILE_BYTES = 16u << 20;
  static constexpr size_t MAX_TOKENS_PER_ACCOUNT = 8;

  // Loads "accounts.json" from the folder (created when missing). An unreadable file is moved
  // aside under a new name, never overwritten. False when the folder cannot be used.
  bool open(const std::string& folder, int hashIterations);
  const std::string& filePath() const { return m_strFile; }

  Result create(const std::string& username, const std::string& passwordDigest, const std::string& phone,
                bool generated, _Account* created);
  // A free name of the form prefix + number.
  std::string freeGeneratedName(const std::string& prefix) const;
  // The account when the name and the password digest match, else null.
  const _Account* login(const std::string& username, const std::string& passwordDigest) const;
  const _Account* find(int64_t userId) const;
  // The account of a login name, or null.
  const _Account* findByUsername(const std::string& username) const;
  bool usernameTaken(const std::string& username) const;
  bool nickNameTaken(const std::string& nickName) const;
  // The user ids of the accounts whose nickname holds the text, at most limit of them.
  std::vector<int64_t> nickNamesHolding(const std::string& text, size_t limit) const;
  // The account of a nickname (none for an empty one).
  const _Account* findByNickName(const std::string& nickName) const;
  // Replaces the stored account of the same user id and saves.
  bool update(const _Account& account);
  // The account's name, password digest and phone number from the profile editor. A name may be
  // chosen once, for an account made by a quick registration (LIMITED otherwise).
  Result changeLogin(int64_t userId, const std::string& username, const std::string& passwordDigest,
                     const std::string& phone);
  size_t size() const { return m_vecAccounts.size(); }
  // Every account's user id, in the order they were made.
  std::vector<int64_t> userIds() const;

  // A fresh login token for the account; the oldest is forgotten beyond MAX_TOKENS_PER_ACCOUNT.
  std::string issueToken(int64_t userId);
  bool checkToken(int64_t userId, const std::string& token) const;

  static bool validUsername(const std::string& username);

private:
  bool load();
  bool save() const;
  _Account* findMutable(int64_t userId);

  std::string m_strFolder;
  std::string m_strFile;
  int m_iHashIterations = 0;
  int64_t m_iNextUserId = 10001;
  std::vector<_Account> m_vecAccounts;
  std::map<int64_t, std::vector<std::string>> m_mapTokens;
};

}  // namespace standin
