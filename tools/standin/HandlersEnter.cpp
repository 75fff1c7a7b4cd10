// Entering the game server: the enter-game answer with the account's own game (a new account gets
// the starting player of the data file), the nickname check and role creation, and quitting.
#include <algorithm>

#include "Handlers.h"
#include "eng/Log.h"

namespace standin {
namespace {

// Counted in bytes of UTF-8: 24 bytes are eight characters of three bytes each.
constexpr size_t kMaxNickNameBytes = 24;

bool plainNickName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNickNameBytes || !validUtf8(name)) return false;
  // The unsigned type matters: bytes of multi-byte characters are 0x80 and above, and as a signed
  // char they would be negative and fall under the control character test.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == ',') return false;
  }
  return true;
}

// The account's own name counts as free, so a player may check or choose the name the account
// already has.
bool nickNameFree(CRequest& r, const std::string& name) {
  const _Account* own = r.account();
  return !r.server().accounts.nickNameTaken(name) || (own && own->nickName == name);
}

// The data file's player, mail and challenge records as a new game of the account.
PBGameRecord startingGame(const CStandinData& data, const _Account& account) {
  PBGameRecord game;
  game.set_format(1);
  game.set_userid(account.userId);
  pb::PBPlayerInfo* player = game.mutable_player();
  *player = data.m_player;
  player->set_playerid(account.userId);
  // An account without a name keeps the nickname of the data file's player.
  if (!account.nickName.empty()) player->set_nickname(account.nickName);
  // With a chosen starter, the first creature of the data file's player becomes that species at
  // level 1. Its experience and skills are reset because they belonged to the creature it
  // replaces. Without a choice the creature stays as it is.
  if (account.starterCreature > 0 && player->sprites_size() > 0) {
    pb::PBSpriteInfo* starter = player->mutable_sprites(0);
    starter->set_creatureid(account.starterCreature);
    starter->set_level(1);
    starter->set_exp(0);
    starter->clear_skills();
  }
  for (const pb::PBMail& mail : data.m_vecMails) *game.add_mails() = mail;
  for (const pb::PBChanllengeRecord& record : data.m_vecChallengeRecords) *game.add_challengerecords() = record;
  return game;
}

// An account that plays without choosing a name gets the start of the data file's name with its
// user id, so that players can tell each other apart (whispers and mail go by nickname). It keeps
// to the client's nickname rule of seven characters at most, so that others can type it.
std::string generatedNickName(const std::string& base, int64_t userId) {
  constexpr size_t kMaxChars = 7;
  std::string digits = std::to_string(static_cast<long long>(userId));
  // A long id leaves no room for the base name, so its last seven digits are the whole name:
  // 12345678 gives 2345678.
  if (digits.size() >= kMaxChars) return digits.substr(digits.size() - kMaxChars);
  std::string name;
  size_t chars = 0;
  // Fills the room the digits leave with whole characters of the base. For "Player" and id 42
  // there is room for five, which gives "Playe42". Bytes of the form 10xxxxxx continue a UTF-8
  // character, so the inner loop moves past them and a character is never cut in half.
  for (size_t i = 0; i < base.size() && chars < kMaxChars - digits.size(); ++chars) {
    size_t next = i + 1;
    while (next < base.size() && (static_cast<unsigned char>(base[next]) & 0xC0) == 0x80) ++next;
    name += base.substr(i, next - i);
    i = next;
  }
  return name + digits;
}

void nameTheAccount(CRequest& r, const _Account& account) {
  if (!account.nickName.empty()) return;
  _Account named = account;
  named.nickName = generatedNickName(r.server().data.m_player.nickname(), account.userId);
  // Ids that share their last seven digits, such as 12345678 and 92345678, give the same name. The
  // later account then stays unnamed, and its next entry tries again.
  if (r.server().accounts.nickNameTaken(named.nickName)) return;
  r.server().accounts.update(named);
}

void enterGame(CRequest& r, const pb::PBEnterGameRequest& request) {
  CAccountStore& accounts = r.server().accounts;
  const _Account* account = accounts.find(request.userid());
  if (!account || !accounts.checkToken(request.userid(), request.token())) {
    return r.reply(pb::ENTER_GAME_RESPONSE, pb::BAD_PARAMETER_TOKEN);
  }
  // Copied out because the account is looked up again below and the callback at the end needs the
  // id after this function's locals are gone.
  const int64_t userId = account->userId;
  pb::PBEnterGameResponse answer;
  // While a role is needed, the answer carries only the flag and no game is made; initPlayer makes
  // it later.
  bool roleNeeded = r.server().data.m_bNewRoleNeeded && !account->roleCreated;
  answer.set_initplayerguideneeded(roleNeeded);
  if (!roleNeeded) {
    nameTheAccount(r, *account);
    // The naming works on a copy and stores it through update, so the account is read again to get
    // the new name.
    account = accounts.find(userId);
    PBGameRecord* game = r.gameOf(userId);
    if (!game) game = r.newGame(startingGame(r.server().data, *account));
    game->mutable_player()->set_nickname(account->nickName);
    reachAchievements(game->mutable_player());
    if (game->has_lastworldchatat()) {  // the time since the last world message
      // The maximum keeps the value from going negative when the wall clock was set back since the
      // message.
      game->mutable_player()->set_worldchatcooldowntime(std::max<int64_t>(0, wallClockMs() - game->lastworldchatat()));
    }
    // Must come before the player is copied into the answer, like the other changes above, or the
    // client would start from older values.
    countDownTraining(r, game, wallClockMs());
    *answer.mutable_playerinfo() = game->player();
    // A draw still pending, such as the one initPlayer stores, is sent again on each entry.
    if (game->has_pendingluckydraw()) *answer.mutable_lucydraw() = game->pendingluckydraw();
  }
  r.reply(pb::ENTER_GAME_RESPONSE, pb::OK, &answer);
  // This is reached with or without a role, so the hub can list a user who has no game yet. The id
  // is captured by value and the account looked up afresh, since the pointer above may no longer
  // fit the stored account.
  r.afterKept([&r, userId] {
    r.server().hub.play(r.session(), userId);
    const _Account* entered = r.server().accounts.find(userId);
    if (entered && !entered->enteredGame) {
      _Account changed = *entered;
      changed.enteredGame = true;
      r.server().accounts.update(changed);
    }
  });
}

void checkNickname(CRequest& r, const pb::PBNickNameCheckRequest& request) {
  bool free = plainNickName(request.nickname()) && nickNameFree(r, request.nickname());
  r.reply(pb::NICKNAME_CHECK_RESPONSE, free ? pb::OK : pb::BAD_PARAMETER_USER_NICKNAME);
}

void initPlayer(CRequest& r, const pb::PBInitPlayerRequest& request) {
  const _Account* account = r.account();
  if (r.game()) return r.reply(pb::INIT_PLAYER_RESPONSE, pb::BAD_REQUEST_STATE);  // the role exists
  // The id must be positive before the cast: -1 would turn into 4294967295 as an unsigned value.
  if (!plainNickName(request.nickname()) || request.creatureid() <= 0 ||
      !r.rules().tables().getPetDataCfg(static_cast<unsigned>(request.creatureid())) ||
      !nickNameFree(r, request.nickname())) {
    return r.reply(pb::INIT_PLAYER_RESPONSE, pb::BAD_PARAMETER);
  }
  // The account is stored first, and a failed update returns before a game exists, so the player
  // can try again. The new game is built from the changed copy, which carries the chosen name and
  // creature.
  _Account changed = *account;
  changed.nickName = request.nickname();
  changed.roleCreated = true;
  changed.starterCreature = request.creatureid();
  if (!r.server().accounts.update(changed)) return r.reply(pb::INIT_PLAYER_RESPONSE, pb::SERVER_ERROR);
  PBGameRecord* game = r.newGame(startingGame(r.server().data, changed));
  game->mutable_player()->set_undoguides(r.server().data.m_strNewRoleUndoGuides);  // the guides begin
  // The draw goes into the game as well as into the answer, so enterGame can send it again while
  // it is pending.
  pb::PBInitPlayerResponse answer;
  *answer.mutable_playerinfo() = game->player();
  *game->mutable_pendingluckydraw() = drawEggs(r);
  *answer.mutable_lucydraw() = game->pendingluckydraw();
  r.reply(pb::INIT_PLAYER_RESPONSE, pb::OK, &answer);
}

void quitGame(CRequest& r) { r.server().hub.stopPlaying(r.session()); }

}  // namespace

void addEnterHandlers(CHandlerRegistry& registry) {
  using R = CHandlerRegistry;
  // Entering is open to ANYONE because it checks the token itself and the session plays no user
  // before it. The nickname check and role creation ask for PLAYER, not GAME, since they serve an
  // account that has no game yet.
  registry.add<pb::PBEnterGameRequest>(pb::ENTER_GAME_REQUEST, pb::ENTER_GAME_RESPONSE, R::ANYONE, &enterGame);
  registry.add<pb::PBNickNameCheckRequest>(pb::NICKNAME_CHECK_REQUEST, pb::NICKNAME_CHECK_RESPONSE, R::PLAYER,
                                           &checkNickname);
  registry.add<pb::PBInitPlayerRequest>(pb::INIT_PLAYER_REQUEST, pb::INIT_PLAYER_RESPONSE, R::PLAYER, &initPlayer);
  registry.add(pb::QUIT_GAME_REQUEST, pb::BAD_REQUEST_RESPONSE, R::ANYONE, &quitGame);
}

}  // namespace standin
