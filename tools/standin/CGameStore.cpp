/*
 * Loads accounts' games from JSON files and writes them back, with two maps between the callers
 * and the disk: the games known so far and the accounts found to have none. open must come first,
 * since it sets the folder and empties both maps. find answers from the maps and turns to read for
 * an account in neither, and read checks the whole game before it is let in. save applies the same
 * list bounds before it writes and updates the maps last.
 */
#include "CGameStore.h"

#include <google/protobuf/util/json_util.h>

#include "StateFiles.h"
#include "eng/Log.h"

namespace standin {
namespace {

// One row of the table in withinBounds: the name for the message, the entries present and the most
// allowed.
struct ListBound {
  const char* name;
  int size;
  int limit;
};

}  // namespace

bool CGameStore::open(const std::string& stateFolder) {
  m_strFolder = stateFolder + "/games";
  m_mapGames.clear();
  m_mapAbsent.clear();
  if (makeFolder(m_strFolder)) return true;
  eng::log("CGameStore::open  cannot use the folder %s", m_strFolder.c_str());
  return false;
}

std::string CGameStore::fileOf(int64_t userId) const {
  return m_strFolder + "/" + std::to_string(static_cast<long long>(userId)) + ".json";
}

bool CGameStore::withinBounds(const PBGameRecord& game, std::string* why) {
  const pb::PBPlayerInfo& p = game.player();
  // A list is checked only if it has a row here. One exactly at its limit passes: 200 mails are
  // accepted, 201 are not. why is written only on failure, which save relies on.
  const ListBound bounds[] = {
      {"sprites", p.sprites_size(), MAX_CREATURES},
      {"playerCommodities", p.playercommodities_size(), MAX_ITEM_STACKS},
      {"playerMaterials", p.playermaterials_size(), MAX_ITEM_STACKS},
      {"playerQuestItems", p.playerquestitems_size(), MAX_ITEM_STACKS},
      {"playerGiftBags", p.playergiftbags_size(), MAX_ITEM_STACKS},
      {"playerEquipments", p.playerequipments_size(), MAX_EQUIPMENT},
      {"playerQuests", p.playerquests_size(), MAX_LIST},
      {"playerSkills", p.playerskills_size(), MAX_LIST},
      {"playerAchievements", p.playerachievements_size(), MAX_LIST},
      {"illustrations", p.illustrations_size(), MAX_LIST},
      {"mails", game.mails_size(), MAX_MAILS},
      {"challengeRecords", game.challengerecords_size(), MAX_LIST},
      {"friends", game.friends_size(), MAX_FRIENDS},
      {"friendApplications", game.friendapplications_size(), MAX_FRIENDS},
      {"startedGuides", game.startedguides_size(), MAX_LIST},
      {"furyBattle.fighters", game.furybattle().fighters_size(), MAX_LIST},
      {"arena.rivals", game.arena().rivals_size(), MAX_LIST},
      {"redeemedCoupons", game.redeemedcoupons_size(), MAX_LIST},
      {"paidOrders", game.paidorders_size(), MAX_LIST},
      {"pendingLuckyDraw.eggPrizes", game.pendingluckydraw().eggprizes_size(), MAX_LIST},
      {"pendingLuckyDraw.pickedEgg", game.pendingluckydraw().pickedegg_size(), MAX_LIST},
  };
  for (const ListBound& b : bounds) {
    if (b.size > b.limit) {
      *why = std::string(b.name) + " holds " + std::to_string(b.size) + " entries (at most " +
             std::to_string(b.limit) + ")";
      return false;
    }
  }
  if (game.format() != 1) {
    *why = "format " + std::to_string(game.format()) + " is not 1";
    return false;
  }
  return true;
}

bool CGameStore::read(int64_t userId, PBGameRecord* game) {
  const std::string file = fileOf(userId);
  std::string text;
  ReadResult result = readBounded(file, MAX_FILE_BYTES, &text);
  // No file is the normal state of a new account, so this returns before anything is moved or
  // logged.
  if (result == ReadResult::MISSING) return false;
  // These texts serve the results other than OK; after a successful read, whichever check fails
  // below puts its own reason in their place.
  std::string why = result == ReadResult::TOO_LARGE ? "larger than 1 MiB" : "unreadable";
  if (result == ReadResult::OK) {
    google::protobuf::util::JsonParseOptions options;
    // An unknown field makes the file count as damaged; if it were skipped, the next save would
    // drop it for good.
    options.ignore_unknown_fields = false;
    auto status = google::protobuf::util::JsonStringToMessage(text, game, options);
    if (!status.ok()) {
      why = "not a game: " + std::string(status.message()).substr(0, 200);
    } else if (!game->IsInitialized()) {
      why = "missing " + game->InitializationErrorString();
    } else if (game->userid() != userId) {
      // Catches a file that lies under another account's name, as the id inside must match the one
      // in the file name.
      why = "the game of user " + std::to_string(static_cast<long long>(game->userid()));
    } else if (withinBounds(*game, &why)) {
      return true;
    }
  }
  moveAside(file, why);
  return false;
}

void CGameStore::moveAside(const std::string& file, const std::string& why) {
  // The qualifier picks the free function, which the method of the same name would otherwise hide.
  std::string aside = standin::moveAside(file, "damaged");
  eng::log("CGameStore  %s is damaged (%s); kept as %s, the account starts a new game", file.c_str(), why.c_str(),
           aside.empty() ? "(the rename failed)" : aside.c_str());
}

const PBGameRecord* CGameStore::find(int64_t userId) {
  auto it = m_mapGames.find(userId);
  if (it != m_mapGames.end()) return &it->second;
  if (m_mapAbsent.count(userId)) return nullptr;
  PBGameRecord game;
  if (!read(userId, &game)) {
    // Spares later calls the trip to the disk; save removes the mark once the account has a game.
    m_mapAbsent[userId] = true;
    return nullptr;
  }
  // A map's entries do not move when others are added, so the pointer holds until open clears the
  // map. A later save for the same user changes the game behind it.
  return &m_mapGames.emplace(userId, std::move(game)).first->second;
}

bool CGameStore::save(const std::vector<const PBGameRecord*>& games) {
  google::protobuf::util::JsonPrintOptions options;
  options.add_whitespace = true;
  options.preserve_proto_field_names = true;
  std::vector<_FileWrite> files;
  // All games are checked and turned into text before a file is touched, so one bad game stops the
  // whole batch.
  for (const PBGameRecord* game : games) {
    std::string why;
    // If a required field is missing, withinBounds is not called and why stays empty, which tells
    // the log line below to name the missing field.
    if (!game->IsInitialized() || !withinBounds(*game, &why)) {
      eng::log("CGameStore::save  the game of user %lld is not kept: %s", static_cast<long long>(game->userid()),
               why.empty() ? game->InitializationErrorString().c_str() : why.c_str());
      return false;
    }
    std::string text;
    if (!google::protobuf::util::MessageToJsonString(*game, &text, options).ok()) return false;
    files.push_back(_FileWrite{fileOf(game->userid()), text});
  }
  if (!writeFiles(files)) return false;
  // Memory follows only after the writes succeeded, so after a failed save find still returns the
  // old games.
  for (const PBGameRecord* game : games) {
    m_mapGames[game->userid()] = *game;
    m_mapAbsent.erase(game->userid());
  }
  return true;
}

}  // namespace standin
