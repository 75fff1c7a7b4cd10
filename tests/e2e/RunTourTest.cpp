// The tour (tools/scripts/tour.txt) as ./run --tour plays it (tools/standin/play --tour) against a
// fresh stand-in: every road that is built, one after the other, each back to the home screen (the
// battle road through a battle the stand-in computes), one line per road and a summary. Beside it a
// second player (tools/scripts/second_player.txt, a writable folder and so an account of its own)
// is on the home when a third player, the herald (tools/scripts/herald.txt), sends a trumpet to
// every player, and its marquee shows it; then it
// chats with the tour's player: the tour's world message with an item link reaches its window and
// ticker, it whispers back, and its own world message stays away from the tour's player, who has
// muted the world channel. The accounts come in a fixed order (the second player, the herald, the
// tour), so the second player knows the tour's player by name, and the tour's player the second
// player: it mails it two attachments and coins, which the second player picks. Last the tour's
// trumpet shows in the second player's marquee. Played alone, the tour skips the two roads that
// need the second player, each with one line, and plays the others to the end.
#include <gtest/gtest.h>

#include <set>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The texts the dumps of a runner's output show, in order.
std::vector<std::string> dumpTexts(const std::string& out) {
  std::vector<std::string> texts;
  const std::string mark = "text=\"";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    const size_t from = at + mark.size();
    texts.push_back(out.substr(from, out.find('"', from) - from));
  }
  return texts;
}

// The blocks between "dump begin" and "dump end" of a runner's output that hold the part, in order.
std::vector<std::string> dumpsWith(const std::string& out, const std::string& part) {
  std::vector<std::string> blocks;
  const std::string begin = "dump begin\n", end = "dump end";
  for (size_t at = out.find(begin); at != std::string::npos; at = out.find(begin, at + 1)) {
    const size_t from = at + begin.size(), to = out.find(end, from);
    if (to == std::string::npos) break;
    const std::string block = out.substr(from, to - from);
    if (block.find(part) != std::string::npos) blocks.push_back(block);
  }
  return blocks;
}

// The saved game of one account of the stand-in, null when there is none.
Json::Value savedGameOf(const std::string& gamesFolder, const std::string& userId) {
  Json::Value game;
  std::istringstream in(readFile(gamesFolder + "/" + userId + ".json"));
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr)) return Json::Value();
  return game;
}

// How many of a saved list's entries have that item id (and, with a count, that count).
int entriesOf(const Json::Value& list, int itemId, int count = -1) {
  int n = 0;
  for (const Json::Value& entry : list)
    n += entry["itemId"].asInt() == itemId && (count < 0 || entry["itemCount"].asInt() == count);
  return n;
}

// The player of every saved game of the stand-in.
std::vector<Json::Value> savedPlayers(const std::string& gamesFolder) {
  std::vector<Json::Value> out;
  for (const auto& file : fs::directory_iterator(gamesFolder)) {
    Json::Value game;
    std::istringstream in(readFile(file.path().string()));
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr)) out.push_back(game["player"]);
  }
  return out;
}

// A saved player's first three creature positions (the starting battle team and its first resting
// creature; the quest road hands a later one in), in list order, and the rest pen's places.
struct SavedTeam {
  std::vector<int> positions;
  int penPlaces;
  bool operator==(const SavedTeam& other) const {
    return positions == other.positions && penPlaces == other.penPlaces;
  }
};

std::vector<SavedTeam> teamsOf(const std::string& gamesFolder) {
  std::vector<SavedTeam> out;
  for (const Json::Value& player : savedPlayers(gamesFolder)) {
    SavedTeam team{{}, player["restSpriteCapacity"].asInt()};
    for (const Json::Value& creature : player["sprites"])
      if (team.positions.size() < 3) team.positions.push_back(creature["position"].asInt());
    out.push_back(team);
  }
  return out;
}

// What the runner printed while a road of the tour played: from the end of the road before to the
// road's own end line.
std::string roadOutput(const std::string& out, const std::string& road) {
  const size_t end = out.find("\nroad " + road + ".txt ");
  if (end == std::string::npos || end == 0) return "";
  const size_t before = out.rfind("\nroad ", end - 1);
  const size_t from = before == std::string::npos ? 0 : before;
  return out.substr(from, end - from);
}

// The number a dump shows after the prefix ("金币: 2605" -> 2605), -1 without one.
long numberAfter(const std::string& dump, const std::string& prefix) {
  const size_t at = dump.find(prefix);
  return at == std::string::npos ? -1 : std::strtol(dump.c_str() + at + prefix.size(), nullptr, 10);
}

// A creature cell of a strip: its species and its level.
using Cell = std::pair<int, int>;

// The cells of a dumped creature strip, in order: each picture of a species and the level under it.
std::vector<Cell> cellsOf(const std::string& dump) {
  std::vector<Cell> cells;
  const std::string picture = "file=sprite/pet_", level = "BitmapLabel ", text = "text=\"";
  for (size_t at = dump.find(picture); at != std::string::npos; at = dump.find(picture, at + 1)) {
    const size_t label = dump.find(level, at), shown = label == std::string::npos ? label : dump.find(text, label);
    if (shown == std::string::npos) break;
    cells.emplace_back(std::atoi(dump.c_str() + at + picture.size()), std::atoi(dump.c_str() + shown + text.size()));
  }
  return cells;
}

// The roads of the tour, in its order, by their file names without ".txt".
std::vector<std::string> tourRoads() {
  std::vector<std::string> roads;
  std::istringstream lines(readFile(roadScript("tour.txt")));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("include ", 0) == 0) roads.push_back(line.substr(8, line.size() - 8 - 4));
  return roads;
}

// ./run --tour without the build: tools/standin/play on this build's runner and stand-in, with
// everything in dir; its output and exit status.
GameRun playTour(const TempDir& dir, const std::vector<std::string>& more = {}) {
  GameRun run;
  std::vector<std::string> argv = {"/bin/bash", std::string(testpaths::sourceDir()) + "/tools/standin/play",
                                   "--build", testpaths::binaryDir(), "--work", dir.path()};
  argv.insert(argv.end(), more.begin(), more.end());
  Child play;
  if (!play.start(argv, dir / "play.out")) return run;
  run.status = play.wait(1400);  // below the test's own time-out
  if (run.status < 0) play.stop();
  run.output = readFile(dir / "play.out");
  return run;
}

// The lines of a text that start with the prefix.
std::vector<std::string> linesFrom(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

TEST(RunTour, EveryRoadPlaysBesideASecondPlayerWhoIsPushedTo) {
  TempDir dir;
  const GameRun tour = playTour(dir, {"--tour"});
  const std::string secondOut = readFile(dir / "second/runner.log");
  const std::string tourOut = readFile(dir / "runner.log");
  const std::string log = readFile(dir / "standin.log");
  const std::string games = dir / "standin-state/games";
  const std::string entered = "ENTER_GAME_REQUEST -> ENTER_GAME_RESPONSE OK";

  // One line per road as it ends, in the tour's order, each passed; then the summary.
  EXPECT_EQ(tour.status, 0) << tour.output;
  const std::vector<std::string> roads = tourRoads();
  const std::vector<std::string> roadLines = linesFrom(tour.output, "road ");
  ASSERT_EQ(roadLines.size(), roads.size()) << tour.output;
  const std::string of = "/" + std::to_string(roads.size()) + " ";
  for (size_t i = 0; i < roads.size(); ++i) {
    const std::string head = "road " + std::to_string(i + 1) + of + roads[i] + " ok ";
    EXPECT_EQ(roadLines[i].compare(0, head.size(), head), 0) << roadLines[i];
    EXPECT_EQ(roadLines[i].compare(roadLines[i].size() - 2, 2, " s"), 0) << roadLines[i];
  }
  const std::vector<std::string> summary = linesFrom(tour.output, "tour: ");
  ASSERT_EQ(summary.size(), 1u) << tour.output;
  const std::vector<std::string> seen = screens(tourOut);
  const std::string count = std::to_string(roads.size());
  const std::string passed = "tour: " + count + "/" + count + " roads passed, " +
                             std::to_string(std::set<std::string>(seen.begin(), seen.end()).size()) + " screens seen, ";
  EXPECT_EQ(summary[0].compare(0, passed.size(), passed), 0) << summary[0];
  EXPECT_NE(summary[0].find(" s wall time, runner peak memory "), std::string::npos) << summary[0];
  EXPECT_EQ(summary[0].compare(summary[0].size() - 3, 3, " MB"), 0) << summary[0];
  EXPECT_EQ(tour.output.find("FAILED"), std::string::npos) << tour.output;
  EXPECT_EQ(tour.output.find("skipped"), std::string::npos) << tour.output;
  EXPECT_NE(tour.output.find("play: stand-in server stopped"), std::string::npos) << tour.output;
  EXPECT_EQ(tourOut.find("error "), std::string::npos) << tourOut;
  // The main road, then the settings road on the home, the battle replay and the battle road
  // through the adventure chooser, each from the home and back, then the logout road back to the
  // home.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CLoadingLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer",
                                         "CBattleLayer", "CHomeLayer", "CBattleLayer", "CHomeLayer", "CLoginScene",
                                         "CServerChooseLayer", "CHomeLayer"}))
      << tourOut;
  // exploring, the replay, capture, an arena fight, fury, the quick battle's, a friend fight, an NPC
  // challenged from its list
  EXPECT_EQ(countOf(log, "BATTLE_REQUEST -> BATTLE_RESPONSE OK"), 8u) << log;
  EXPECT_NE(tourOut.find("member=m_pTtfRewardExp"), std::string::npos) << tourOut;  // the result of a battle
  // The quest road claims a main quest's reward, then hands a creature in for the next quest (the
  // late answers road claims a daily quest's, below).
  EXPECT_TRUE(inOrder(screens(tourOut), {"CHomeLayer", "CQuestsLayer", "CHomeLayer"})) << tourOut;
  EXPECT_EQ(countOf(log, "RECEIVE_QUEST_REWARD_REQUEST -> RECEIVE_QUEST_REWARD_RESPONSE OK"), 3u) << log;
  EXPECT_NE(tourOut.find("宠物符合任务要求"), std::string::npos) << tourOut;
  // The battle road's creature team: one creature dragged from slot 2 onto slot 3, then sent from
  // there to the rest pen; the rest pen road sends the first resting creature into the first free
  // slot (the second) and enlarges the pen once, the capture road (below) once more. The tour
  // player's saved game keeps the moves and the places bought, the others' are as they began.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CBattleLayer", "CHomeLayer", "CSpriteLayer", "CHomeLayer", "CSpriteLayer",
                                         "CHomeLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_MANAGEMENT_REQUEST -> SPRITE_BATTLE_POSITION_RESPONSE OK"), 4u) << log;
  EXPECT_EQ(countOf(log, "EXPAND_REQUEST -> EXPAND_SPRITE_REST_RESPONSE OK"), 2u) << log;
  const std::vector<SavedTeam> teams = teamsOf(games);
  EXPECT_EQ(std::count(teams.begin(), teams.end(), SavedTeam{{1, 2, 0}, 8}), 1) << log;
  EXPECT_EQ(std::count(teams.begin(), teams.end(), SavedTeam{{1, 2, 0}, 6}), 2) << log;
  // The capture road: a capture battle won, the missing silver cage bought through the capture
  // screen's price dialog and spent on the creature, which the stand-in catches; the ring traced,
  // the result shows it caught. The rest pen then sends it into the third battle slot and the pen
  // grows once more; the saved game keeps it there, last of the list once the late answers road
  // (below) has fused the coin egg's fox away and released the level-5 fox.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CMapOneLayer", "CBattleLayer", "CShopLayer",
                                         "CBattleLayer", "CMapOneLayer", "CHomeLayer", "CSpriteLayer", "CHomeLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "CAPTURE_REQUEST -> CAPTURE_RESPONSE OK"), 1u) << log;
  const size_t lost = tourOut.find("member=m_pTtfLost");
  ASSERT_NE(lost, std::string::npos) << tourOut;
  const size_t lineStart = tourOut.rfind('\n', lost) + 1;  // the lost note's line of the dump: hidden
  EXPECT_NE(tourOut.substr(lineStart, tourOut.find('\n', lost) - lineStart).find(" hidden"), std::string::npos) << tourOut;
  const std::vector<Json::Value> players = savedPlayers(games);
  EXPECT_EQ(std::count_if(players.begin(), players.end(),
                          [](const Json::Value& p) {
                            const Json::Value& sprites = p["sprites"];
                            return sprites.size() == 4 && sprites[3]["position"].asInt() == 3 &&
                                   sprites[3]["creatureId"].asInt() == 11;
                          }),
            1)
      << log;
  // The sheet road puts a piece on from the character sheet and takes it off again.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CQuestsLayer", "CHomeLayer", "CPersonalInfoLayer", "CHomeLayer"})) << tourOut;
  EXPECT_GE(countOf(log, "EQUIPT_MANAGEMENT_REQUEST -> EQUIPT_EQUIP_RESPONSE OK"), 2u) << log;  // the bag's and the sheet's
  EXPECT_GE(countOf(log, "EQUIPT_MANAGEMENT_REQUEST -> EQUIPT_UNEQUIP_RESPONSE OK"), 2u) << log;
  // The growth road: a skill learned, upgraded and equipped from the sheet's skill list (kept in the
  // saved game), a trumpet the second player's marquee shows, an achievement's reward claimed.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CPersonalSkillLayer", "CPersonalInfoLayer", "CHomeLayer",
                                         "CAchievementLayer", "CHomeLayer"}))
      << tourOut;
  // (the rage road below learns and equips a rage skill as well)
  const std::pair<const char*, size_t> skillAnswers[] = {
      {"PLAYER_SKILL_LEARN_RESPONSE", 2}, {"PLAYER_SKILL_UPGRADE_RESPONSE", 1}, {"PLAYER_SKILL_EQUIP_RESPONSE", 2}};
  for (const auto& [answer, times] : skillAnswers)
    EXPECT_EQ(countOf(log, std::string("PLAYER_SKILL_MANAGEMENT_REQUEST -> ") + answer + " OK"), times) << answer << log;
  EXPECT_EQ(countOf(log, "RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST -> RECEIVE_ACHIEVEMENT_REWARD_MAIL_RESPONSE OK"), 1u)
      << log;
  int equipped = 0;
  for (const Json::Value& player : savedPlayers(games))
    for (const Json::Value& skill : player["playerSkills"])
      if (skill["skillId"].asInt() == 7 && skill["active"].asBool() && skill["level"].asInt() == 2) ++equipped;
  EXPECT_EQ(equipped, 1) << log;
  // The strengthening road: runes and lucky runes bought from the tab's shop button, the leather
  // armour raised from +0 to +3 (the tour player's saved game keeps it), each success dialog closed.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CResearchLayer", "CHomeLayer", "CSmithyLayer", "CShopLayer", "CSmithyLayer",
                                         "CHomeLayer", "CPersonalInfoLayer", "CPersonalSkillLayer"}))
      << tourOut;
  // Then the strengthening failure road: one more attempt on the armour, made to fail by the
  // tour's stand-in, its failure dialog dumped; the armour stays at +3.
  EXPECT_EQ(countOf(log, "EQUIPT_MANAGEMENT_REQUEST -> EQUIPT_ENFORCE_RESPONSE OK"), 4u) << log;
  EXPECT_EQ(countOf(log, "a strengthening of piece 900003 to +4 made to fail"), 1u) << log;
  EXPECT_NE(tourOut.find("text=\"+3 皮甲\""), std::string::npos) << tourOut;
  int raised = 0;
  for (const Json::Value& player : savedPlayers(games))
    for (const Json::Value& piece : player["playerEquipments"])
      if (piece["equiptId"].asString() == "900003" && piece["reinforementLevel"].asInt() == 3) ++raised;
  EXPECT_EQ(raised, 1) << log;
  // The smithy road forges a helmet from the starting materials, then finds the sword's missing.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CSmithyLayer", "CHomeLayer"})) << tourOut;
  EXPECT_EQ(countOf(log, "EQUIPT_MANAGEMENT_REQUEST -> EQUIPT_FORGE_RESPONSE OK"), 1u) << log;
  // The pop-ups that show only on a road's way: each dumped while it is up. The chat road's second
  // world message meets the cool-down, the gifts road's fox the handbook's notice, the failure road
  // the failure dialog, and the smithy road lays the progress layer no screen lays.
  for (const char* popup : {"CChatCoolDownLayer", "CIllustratedNotifyLayer", "CFSFailDialogLayer", "CFSLoadingLayer"})
    EXPECT_NE(tourOut.find("dump begin\n" + std::string(popup) + " "), std::string::npos) << popup << "\n" << tourOut;
  EXPECT_NE(tourOut.find("CForgeRequireLayer"), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("member=m_pLbTtfBattleDialog"), std::string::npos) << tourOut;
  // The research road: the water bubble's water strike learnt and equipped from the team (the tour
  // player's saved game keeps it, the others' not), then the five rankings, each asked for once.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CSpriteLayer", "CSkillLayer", "CSpriteLayer", "CHomeLayer", "CRankLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_SKILL_MANAGEMENT_REQUEST -> SPRITE_SKILL_LEARN_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "SPRITE_SKILL_MANAGEMENT_REQUEST -> SPRITE_SKILL_EQUIP_RESPONSE OK"), 1u) << log;
  size_t learnt = 0;
  for (const Json::Value& player : savedPlayers(games))
    for (const Json::Value& skill : player["sprites"][1]["skills"])
      if (skill["skillId"].asInt() == 326 && skill["level"].asInt() == 1 && skill["active"].asBool()) ++learnt;
  EXPECT_EQ(learnt, 1u) << log;
  // The five rankings, each asked for once.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CRankLayer", "CHomeLayer"})) << tourOut;
  for (const char* ranking : {"ARENA", "LEVEL", "FURTUNE", "KNOWLEDGE", "ILLUSTRATION"})
    EXPECT_EQ(countOf(log, std::string("RANKING_REQUEST -> RANKINGS_") + ranking + "_RESPONSE OK"), 1u) << ranking;
  // The arena road: the arena from the home's button, its record and rivals, a fight through the battle scene and back with the day's count shown, the
  // ranking tab built from the ranking held, the versus card; the saved game keeps the fight.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CRankLayer", "CHomeLayer", "CArenaBgLayer", "CBattleLayer", "CArenaBgLayer",
                                         "CHomeLayer", "CBattleLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "ARENA_REQUEST -> ARENA_INFO_RESPONSE OK"), 1u) << log;
  EXPECT_NE(tourOut.find("member=m_pTtfMyBattleAmount text=\"1\""), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("CArenaRankLayer @"), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("CArenaVsLayer #133"), std::string::npos) << tourOut;
  size_t arenaFights = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(games)) {
    Json::Value game;
    std::istringstream in(readFile(file.path().string()));
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr) && game["arena"]["todayFights"].asInt() == 1)
      ++arenaFights;
  }
  EXPECT_EQ(arenaFights, 1u) << log;
  // The fury road: the castle guard's battle stops at the fury skill, the traced gesture's cast is
  // answered with the rest of the battle, replayed to its result, and the home comes back.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CRankLayer", "CHomeLayer", "CBattleLayer", "CHomeLayer", "CLoginScene"}))
      << tourOut;
  EXPECT_NE(tourOut.find("CFurySkillLayer::sendResult  skill 736 castOK 1"), std::string::npos) << tourOut;
  EXPECT_EQ(countOf(log, "CAST_SKILL_REQUEST -> BATTLE_RESPONSE OK"), 1u) << log;
  // The research road starts a training from the chooser, buys a time crystal through the quick
  // training's buy dialog and finishes the training with it.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CResearchLayer", "CShopLayer",
                                         "CResearchLayer", "CHomeLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_TRAINING_REQUEST -> SPRITE_TRAINING_BASIC_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "SPRITE_TRAINING_REQUEST -> SPRITE_TRAINING_QUICK_RESPONSE OK"), 1u) << log;
  EXPECT_NE(log.find("UPDATE_PROFILE_REQUEST -> UPDATE_AUTO_ACCOUNT_RESPONSE OK"), std::string::npos) << log;
  EXPECT_NE(log.find("QUIT_GAME_REQUEST (no answer)"), std::string::npos) << log;
  // The slow answer road: the first coupon answer held past the spinner's time-out, the code tried
  // again; the late answer is the first try's, given up, and reaches no screen; the second try's
  // refusal shows once.
  EXPECT_EQ(countOf(log, "the answer to ITEM_MANAGEMENT_REQUEST is held for 47 s"), 1u) << log;
  EXPECT_EQ(countOf(log, "RECEIVE_COUPON_GIFTBAG_RESPONSE BAD_REQUEST_BAD_COUPON"), 2u) << log;
  EXPECT_EQ(countOf(tourOut, "RECEIVE_COUPON_GIFTBAG_RESPONSE answers ticket"), 1u) << tourOut;
  EXPECT_EQ(countOf(tourOut, "text=\"兑换码无效。\""), 1u) << tourOut;
  // The reopen road: the tour's first purchase held past the spinner's time-out, the shop left and
  // opened again, and the second purchase sent while the first answer is still held; that late
  // answer comes first and opens nothing (the road expects the second one's toast).
  EXPECT_EQ(countOf(log, "the answer to ITEM_MANAGEMENT_REQUEST is held for 50 s"), 1u) << log;
  EXPECT_TRUE(inOrder(screens(tourOut), {"CServerChooseLayer", "CHomeLayer", "CShopLayer", "CHomeLayer", "CShopLayer",
                                         "CHomeLayer", "CStorageLayer", "CHomeLayer", "CShopLayer"}))
      << tourOut;
  const std::string lateBuy = "COMMODITY_BUY_RESPONSE answers ticket", buySent = "operation: BUY_COMMODITY";
  EXPECT_EQ(countOf(tourOut, lateBuy), 1u) << tourOut;
  const size_t firstBuy = tourOut.find(buySent);
  ASSERT_NE(firstBuy, std::string::npos) << tourOut;
  EXPECT_LT(tourOut.find(buySent, firstBuy + 1), tourOut.find(lateBuy)) << tourOut;
  // After the four logouts (the gifts road's, the late answers road's, the agree road's and the
  // logout road's), with the new password.
  EXPECT_EQ(countOf(log, "LOGIN_REQUEST -> LOGIN_RESPONSE OK"), 4u) << log;
  EXPECT_EQ(countOf(log, entered), 7u) << log;  // the tour five times, the second player and the herald
  // The gifts road: the gift bag, a coupon redeemed and refused, a fox hatched into the handbook,
  // a recharge handed to the host, and the egg draw the gift bag brought, played out.
  EXPECT_EQ(countOf(log, "ITEM_MANAGEMENT_REQUEST -> RECEIVE_NEWBIE_GIFTBAG_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "ITEM_MANAGEMENT_REQUEST -> RECEIVE_COUPON_GIFTBAG_RESPONSE OK"), 2u) << log;  // and the agree road's
  EXPECT_EQ(countOf(log, "RECEIVE_COUPON_GIFTBAG_RESPONSE BAD_REQUEST_GIFTBAG_RECEIVED"), 1u) << log;
  EXPECT_EQ(countOf(log, "RECEIVE_EGG_LUCKY_REQUEST -> RECEIVE_EGG_LUCKY_RESPONSE OK"), 1u) << log;
  EXPECT_NE(tourOut.find("text=\"图鉴新增【火狐】！\""), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("host buy "), std::string::npos) << tourOut;
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CShopLayer", "CHomeLayer", "CIllustratedLayer",
                                         "CHomeLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer", "CStorageLayer",
                                         "CHomeLayer", "CLoginScene"}))
      << tourOut;
  EXPECT_NE(tourOut.find("member=m_pTtfPropCount0 text="), std::string::npos) << tourOut;
  // The fusion road: the gifts road's fox fused into the level-20 green vine (the fox of the coin
  // egg bought before takes its place at the end of the list), the result pop-up shown; the evolution road: the vine's silhouette of its next species drawn by a
  // program of its own, the missing stone bought through the evolve button's dialog, and the vine
  // evolved (the tour player's saved game keeps the new species, third of the list once the late
  // answers road has released the fox before it).
  EXPECT_TRUE(inOrder(screens(tourOut), {"CBattleLayer", "CHomeLayer", "CShopLayer", "CHomeLayer", "CResearchLayer",
                                         "CHomeLayer", "CResearchLayer", "CShopLayer", "CResearchLayer", "CHomeLayer",
                                         "CLoginScene"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_MANAGEMENT_REQUEST -> SPRITE_FUSE_RESPONSE OK"), 2u) << log;  // and the late one
  EXPECT_NE(tourOut.find("member=m_pFuseContent text="), std::string::npos) << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_MANAGEMENT_REQUEST -> SPRITE_EVOLVE_RESPONSE OK"), 1u) << log;
  const size_t silhouette = tourOut.find("CShaderSprite @");
  ASSERT_NE(silhouette, std::string::npos) << tourOut;
  const std::string silhouetteLine = tourOut.substr(silhouette, tourOut.find('\n', silhouette) - silhouette);
  EXPECT_NE(silhouetteLine.find("file=sprite/pet_22.png"), std::string::npos) << silhouetteLine;
  EXPECT_NE(silhouetteLine.find(" shader"), std::string::npos) << silhouetteLine;
  EXPECT_EQ(std::count_if(players.begin(), players.end(),
                          [](const Json::Value& p) { return p["sprites"][2]["creatureId"].asInt() == 22; }),
            1)
      << log;

  EXPECT_TRUE(inOrder(screens(secondOut), {"CLoadingLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer"}))
      << secondOut;
  EXPECT_NE(secondOut.find("Hear ye, travellers"), std::string::npos) << secondOut;
  // The tour's world message with its link, in the second player's ticker and window.
  const std::string link = "text=\"[初级经验药水]\"";
  EXPECT_GE(countOf(secondOut, "text=\"Behold\""), 2u) << secondOut;
  EXPECT_GE(countOf(secondOut, link), 2u) << secondOut;
  // The whisper back reaches the tour's player; the world message sent while its channel was
  // muted does not (it went out: the second player's window shows its own line).
  EXPECT_NE(tourOut.find("text=\"Welcome\""), std::string::npos) << tourOut;
  EXPECT_EQ(tourOut.find("text=\"Hello\""), std::string::npos) << tourOut;
  EXPECT_NE(secondOut.find("text=\"Hello\""), std::string::npos) << secondOut;
  // trumpet, world, world, whisper, and the growth road's trumpet
  EXPECT_EQ(countOf(log, "CHAT_REQUEST -> CHAT_SEND_RESPONSE OK"), 5u) << log;
  EXPECT_EQ(countOf(log, "CHAT_REQUEST -> CHAT_SWITCH_RESPONSE OK"), 2u) << log;  // muted, then on again
  // The mail road: the tour picks its welcome letter and clears the system category, then mails
  // two attachments and coins to the second player, who picks them and clears its player category
  // (two clears, one for messages and one for trade mails).
  EXPECT_EQ(countOf(log, "MAIL_REQUEST -> MAIL_SEND_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "MAIL_REQUEST -> MAIL_PICK_ATTACHMENT_RESPONSE OK"), 2u) << log;
  EXPECT_EQ(countOf(log, "MAIL_REQUEST -> MAIL_BOX_CLEAR_RESPONSE OK"), 3u) << log;
  EXPECT_NE(secondOut.find("text=\"Supplies\""), std::string::npos) << secondOut;
  EXPECT_NE(secondOut.find("text=\"Wa10003：Hearken\""), std::string::npos) << secondOut;
  // The friends road: the second player's application from its search tab, approved by the tour's
  // player; both lists show the other online; a friend fight, then the friend deleted.
  EXPECT_EQ(countOf(log, "FRIEND_REQUEST -> HANDLE_FRIEND_APPLICATION_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "FRIEND_REQUEST -> DELETE_FRIEND_RESPONSE OK"), 1u) << log;
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CBattleLayer", "CHomeLayer"})) << tourOut;
  EXPECT_TRUE(inOrder(dumpTexts(tourOut), {"1/1", "Wa10001", "0/0"})) << tourOut;
  EXPECT_TRUE(inOrder(dumpTexts(secondOut), {"1/1", "Wa10003"})) << secondOut;
  // The cards road: the second player's card from the sender of its whisper, then the herald
  // found by nickname and asked for friendship (its saved game keeps the application).
  EXPECT_NE(tourOut.find("CChatPlayerInfoLayer"), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("CSimplePlayerInfoLayer"), std::string::npos) << tourOut;
  EXPECT_TRUE(inOrder(dumpTexts(tourOut), {"Wa10001", "Wa10001", "Wa10002"})) << tourOut;
  // The cards road's player record, the own record the gifts road's and the agree road's recharges
  // ask for once paid, the one the agree road's gift bag asks for with its extra piece, and the
  // one each egg bought (the fusion road's and the gifts road's) asks for with its hatchling, the
  // one the reopen road's late purchase asks for, and the two the late answers road's late fusion
  // and late claim ask for.
  EXPECT_EQ(countOf(log, "PLAYER_INFO_REQUEST -> PLAYER_INFO_RESPONSE OK"), 9u) << log;
  EXPECT_EQ(countOf(log, "FRIEND_REQUEST -> ADD_FRIEND_RESPONSE OK"), 2u) << log;  // the cards road's and the second player's
  size_t heraldApplications = 0;
  for (const auto& file : fs::directory_iterator(games)) {
    Json::Value game;
    std::istringstream in(readFile(file.path().string()));
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr)) continue;
    if (game["userId"].asString() != "10002") continue;
    for (const Json::Value& applier : game["friendApplications"]) heraldApplications += applier.asString() == "10003";
  }
  EXPECT_EQ(heraldApplications, 1u) << log;
  // The NPC road: the castle's NPC list from the map's chooser, the squire challenged from it, the
  // list again after the battle with the squire's stars, and back to the map and the home.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CMapOneLayer", "CChooseNpcLayer", "CBattleLayer", "CChooseNpcLayer",
                                         "CMapOneLayer", "CHomeLayer", "CLoginScene"}))
      << tourOut;
  EXPECT_NE(tourOut.find("text=\"见习骑士·莉莉\""), std::string::npos) << tourOut;
  EXPECT_GE(countOf(tourOut, "frame=battle_star_win.png"), 4u) << tourOut;  // the guard's three, the squire's
  // The rage road: the sheet's rage-skill panel, the first rage skill learnt for 10 ingots after
  // the price dialog and equipped; the tour player's saved game keeps it, the others' not.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CChooseNpcLayer", "CHomeLayer", "CPersonalInfoLayer", "CHomeLayer",
                                         "CLoginScene"}))
      << tourOut;
  EXPECT_NE(tourOut.find("text=\"学习怒气技狂暴冰封需要100元宝，确定学习吗？\""), std::string::npos) << tourOut;
  EXPECT_NE(tourOut.find("member=m_lRageSkillLabel text=\"狂暴冰封\""), std::string::npos) << tourOut;
  int rageEquipped = 0;
  for (const Json::Value& player : savedPlayers(games))
    for (const Json::Value& skill : player["playerSkills"])
      if (skill["skillId"].asInt() == 740 && skill["active"].asBool() && skill["level"].asInt() == 1) ++rageEquipped;
  EXPECT_EQ(rageEquipped, 1) << log;
  // The agree road: a purse off the VIP shelf, a pack recharged over the shop (credited by the
  // payment back-end), the SILV5 coupon redeemed and the new player's gift bag opened; the shop's
  // balances, the bag's capacity and its cells are the same before the logout and after the login
  // again, and the same as the tour player's saved game holds.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CShopLayer", "CHomeLayer", "CStorageLayer",
                                         "CHomeLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer", "CShopLayer",
                                         "CHomeLayer", "CStorageLayer", "CHomeLayer", "CLoginScene"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "ITEM_MANAGEMENT_REQUEST -> USE_NEWBIE_GIFTBAG_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "credits 60 ingots to user 10003"), 2u) << log;  // the gifts road's pack and this one
  EXPECT_NE(tourOut.find("text=\"兑换成功，获得银色兑换礼包！\""), std::string::npos) << tourOut;
  const Json::Value agreed = savedGameOf(games, "10003");
  const Json::Value& me = agreed["player"];
  ASSERT_TRUE(me.isObject()) << log;
  EXPECT_EQ(agreed["paidOrders"].size(), 2u) << agreed;
  EXPECT_EQ(entriesOf(me["playerCommodities"], 15, 1), 1) << me;  // the purse
  EXPECT_EQ(entriesOf(me["playerGiftBags"], 225, 1), 1) << me;    // the silver coupon bag
  EXPECT_EQ(entriesOf(me["playerGiftBags"], 194), 0) << me;       // the new player's, opened
  int extraPieces = 0;  // the gift bag's extra piece, in the bag
  for (const Json::Value& piece : me["playerEquipments"])
    extraPieces +=
        piece["itemId"].asInt() == 131 && piece["equiptId"].asString() == "900006" && !piece["equipt"].asBool();
  EXPECT_EQ(extraPieces, 1) << me;
  const std::vector<std::string> ingots = dumpsWith(tourOut, "member=m_pTtfIngot"),
                                 coins = dumpsWith(tourOut, "member=m_pTtfCoin"),
                                 capacities = dumpsWith(tourOut, "member=m_lCapacity"),
                                 bags = dumpsWith(tourOut, "CMyItemButtonLayer #");
  ASSERT_GE(ingots.size(), 2u) << tourOut;
  ASSERT_GE(coins.size(), 2u) << tourOut;
  ASSERT_GE(capacities.size(), 2u) << tourOut;
  ASSERT_GE(bags.size(), 2u) << tourOut;
  EXPECT_EQ(bags[bags.size() - 2], bags.back());
  // "容量: N/M": N the cells the bag shows, M the saved game's capacity.
  const std::string capacityText = "text=\"容量: " + std::to_string(countOf(bags.back(), "CMyItemButtonLayer #")) + "/" +
                                   me["bagCapacity"].asString() + "\"";
  const std::string ingotText = "text=\"元宝:" + me["ingots"].asString() + "\"";
  const std::string coinText = "text=\"金币:" + me["gold"].asString() + "\"";
  for (size_t back = 1; back <= 2; ++back) {  // before the logout and after the login
    EXPECT_NE(ingots[ingots.size() - back].find(ingotText), std::string::npos) << ingots[ingots.size() - back] << me;
    EXPECT_NE(coins[coins.size() - back].find(coinText), std::string::npos) << coins[coins.size() - back] << me;
    EXPECT_NE(capacities[capacities.size() - back].find(capacityText), std::string::npos)
        << capacities[capacities.size() - back] << bags.back();
  }
  EXPECT_EQ(countOf(log, "generated for a device"), 3u) << log;  // three accounts
  // The strengthening road: a rune bought, the first creature's attack raised a level on the
  // research hub's strengthening tab (kept in the tour player's saved game, with the coins paid);
  // the quick battle road: a battle ended at once for one of the free quick battles.
  EXPECT_TRUE(inOrder(screens(tourOut), {"CPersonalInfoLayer", "CHomeLayer", "CShopLayer", "CHomeLayer", "CResearchLayer",
                                         "CHomeLayer", "CBattleLayer", "CHomeLayer"}))
      << tourOut;
  EXPECT_EQ(countOf(log, "SPRITE_MANAGEMENT_REQUEST -> SPRITE_ENFORCE_RESPONSE OK"), 1u) << log;
  EXPECT_EQ(countOf(log, "QUICK_BATTLE_REQUEST -> BAD_REQUEST_RESPONSE OK"), 1u) << log;
  int strengthened = 0, quick = 0;
  for (const Json::Value& player : savedPlayers(games)) {
    if (player["sprites"][0]["enforceLevelAtk"].asInt() == 1 && player["sprites"][0]["enforceLevelHp"].asInt() == 0)
      ++strengthened;
    if (player["remainFreeQuickBattleCount"].asInt() == 2) ++quick;
  }
  EXPECT_EQ(strengthened, 1) << log;
  EXPECT_EQ(quick, 1) << log;
  // The late answers road: the run's second fusion and third quest claim held past the spinner's
  // time-out; each late answer, given up, opens nothing and brings the record asked again. The
  // claim tried again is refused, its quest paid by then.
  EXPECT_EQ(countOf(log, "the answer to SPRITE_MANAGEMENT_REQUEST is held for 50 s"), 1u) << log;
  EXPECT_EQ(countOf(log, "the answer to RECEIVE_QUEST_REWARD_REQUEST is held for 47 s"), 1u) << log;
  EXPECT_EQ(countOf(log, "RECEIVE_QUEST_REWARD_RESPONSE BAD_REQUEST_STATE"), 1u) << log;
  for (const char* late : {"SPRITE_FUSE_RESPONSE answers ticket", "RECEIVE_QUEST_REWARD_RESPONSE answers ticket"})
    EXPECT_EQ(countOf(tourOut, late), 1u) << late << "\n" << tourOut;
  const std::string late = roadOutput(tourOut, "late_answers_road");
  ASSERT_FALSE(late.empty()) << tourOut;
  EXPECT_TRUE(inOrder(screens(late), {"CResearchLayer", "CHomeLayer", "CSpriteLayer", "CHomeLayer", "CQuestsLayer",
                                      "CHomeLayer", "CLoginScene", "CServerChooseLayer", "CHomeLayer", "CSpriteLayer"}))
      << late;
  // The hub's strip after the late fusion answer: the saved game's creatures, with the level-5
  // fox the rest pen released after it at its place (the third), and without the assist, the last
  // cell before.
  const std::vector<std::string> strips = dumpsWith(late, "CFuseLayer @");
  ASSERT_EQ(strips.size(), 2u) << late;
  const std::vector<Cell> before = cellsOf(strips[0]), after = cellsOf(strips[1]);
  std::vector<Cell> saved;
  for (const Json::Value& creature : me["sprites"])
    saved.emplace_back(creature["creatureId"].asInt(), creature["level"].asInt());
  ASSERT_EQ(saved.size(), 4u) << me;
  saved.insert(saved.begin() + 2, Cell{41, 5});
  EXPECT_EQ(after, saved) << strips[1];
  ASSERT_EQ(before.size(), after.size() + 1) << strips[0];
  EXPECT_EQ(before.back().first, 41) << strips[0];  // the coin egg's fox
  EXPECT_EQ(before[2], Cell(41, 5)) << strips[0];
  EXPECT_NE(late.find("text=\"精灵已放生。\""), std::string::npos) << late;
  EXPECT_NE(late.find("text=\"领取任务奖励失败。\""), std::string::npos) << late;
  // The home's coins: the fusion's 2,000 paid, as the saved game holds them (no road after it
  // pays or earns coins); the ingots: the daily quest's 20 paid; both the same after the login.
  const std::vector<std::string> lateCoins = dumpsWith(late, "member=m_lCoin"),
                                 lateIngots = dumpsWith(late, "member=m_lVcoin");
  ASSERT_EQ(lateCoins.size(), 4u) << late;
  ASSERT_EQ(lateIngots.size(), 3u) << late;
  EXPECT_NE(late.find("text=\"融合需要花费2000金币，确定融合吗？\""), std::string::npos) << late;
  EXPECT_EQ(numberAfter(lateCoins[0], "金币: ") - 2000, numberAfter(lateCoins[1], "金币: ")) << late;
  for (size_t i = 1; i < lateCoins.size(); ++i)
    EXPECT_EQ(numberAfter(lateCoins[i], "金币: "), me["gold"].asInt64()) << lateCoins[i] << me["gold"];
  EXPECT_EQ(numberAfter(lateIngots[0], "元宝: ") + 20, numberAfter(lateIngots[1], "元宝: ")) << late;
  EXPECT_EQ(lateIngots[1], lateIngots[2]);
  // The rest pen after the release and after the login: the saved game's resting creature, one, of
  // its places.
  const std::string penText = "text=\"休息栏位: 1 / " + me["restSpriteCapacity"].asString() + "\"";
  const std::vector<std::string> pens = dumpsWith(late, "member=m_lRestColumnNum");
  ASSERT_EQ(pens.size(), 3u) << late;
  EXPECT_NE(pens[1].find(penText), std::string::npos) << pens[1];
  EXPECT_NE(pens[2].find(penText), std::string::npos) << pens[2];
  int resting = 0, paidDaily = 0;
  for (const Json::Value& creature : me["sprites"]) resting += creature["position"].asInt() == 0;
  for (const Json::Value& quest : me["playerQuests"])
    paidDaily += quest["questId"].asInt() == 102 && quest["status"].asString() == "REWARDED";
  EXPECT_EQ(resting, 1) << me;
  EXPECT_EQ(paidDaily, 1) << me;
}

// ./run --script tools/scripts/tour.txt alone: no second player stands beside it and its stand-in
// holds no answer back and fails no strengthening, so the slow answer road, the reopen road, the
// strengthening failure road, the friends road, the late answers road and the cards road (the end
// of the growth road) are skipped with their reason, and every other road plays to the end.
TEST(RunTour, AloneTheRoadsThatNeedTheSecondPlayerAreSkippedAndTheRestPass) {
  TempDir dir;
  const GameRun tour = playTour(dir, {"--free-ports", "--script", roadScript("tour.txt")});
  EXPECT_EQ(tour.status, 0) << tour.output;
  const std::string why = ": needs second-player, which is not beside this game (the runner's --with second-player)";
  const std::string held = ": needs held-answers, which is not beside this game (the runner's --with held-answers)";
  const std::string failing = "skipped strengthen_fail_road.txt: needs failing-strengthening, which is not beside "
                              "this game (the runner's --with failing-strengthening)";
  EXPECT_EQ(linesFrom(tour.output, "skipped "),
            (std::vector<std::string>{"skipped slow_answer_road.txt" + held, "skipped reopen_road.txt" + held,
                                      "skipped cards_road.txt" + why, failing, "skipped friends_road.txt" + why,
                                      "skipped late_answers_road.txt" + held}))
      << tour.output;
  EXPECT_EQ(tour.output.find("error "), std::string::npos) << tour.output;
  EXPECT_EQ(tour.output.find("timeout "), std::string::npos) << tour.output;
  EXPECT_NE(tour.output.find("play: the game ran its script; last screen CHomeLayer"), std::string::npos) << tour.output;
  const std::string log = readFile(dir / "standin.log");
  EXPECT_EQ(countOf(log, "FRIEND_REQUEST -> HANDLE_FRIEND_APPLICATION_RESPONSE"), 0u) << log;
  EXPECT_EQ(countOf(log, "ENTER_GAME_REQUEST -> ENTER_GAME_RESPONSE OK"), 4u) << log;  // the tour four times
}

}  // namespace
