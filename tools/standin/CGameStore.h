#pragma once
// The accounts' games: one file per account ("games/<user id>.json" in the state folder), read
// on first use and kept in memory. Every save writes temporary files and renames them over the
// old ones, so a file is always either the old game or the new one. A file that cannot be read
// as a game (too large, not JSON, a missing field, a wrong user id, a list beyond its bound) is
// moved aside under a new name with a log line and never overwritten; the account starts anew.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "standin_game.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

class CGameStore {
public:
  static constexpr size_t MAX_FILE_BYTES = 1u << 20;
  // Bounds of the lists of one game.
  static constexpr int MAX_CREATURES = 200;
  static constexpr int MAX_ITEM_STACKS = 500;
  static constexpr int MAX_EQUIPMENT = 500;
  static constexpr int MAX_MAILS = 200;
  static constexpr int MAX_FRIENDS = 200;
  static constexpr int MAX_LIST = 1000;  // quests, skills, achievements, handbook, records, guides

  // The folder is created when missing; false when it cannot be used.
  bool open(const std::string& stateFolder);
  const std::string& folder() const { return m_strFolder; }

  // The account's game, read from its file on first use; null when it has none (or it was
  // moved aside as damaged).
  const PBGameRecord* find(int64_t userId);
  // Writes the games, all or none: false when one could not be written, and then nothing changed.
  bool save(const std::vector<const PBGameRecord*>& games);

  // A game within the bounds above, for its own user id.
  static bool withinBounds(const PBGameRecord& game, std::string* why);

private:
  std::string fileOf(int64_t userId) const;
  bool read(int64_t userId, PBGameRecord* game);
  void moveAside(const std::string& file, const std::string& why);

  std::string m_strFolder;
  std::map<int64_t, PBGameRecord> m_mapGames;
  std::map<int64_t, bool> m_mapAbsent;  // accounts found to have no readable file
};

}  // namespace standin
