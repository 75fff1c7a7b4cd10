// What the home screen and its panels ask: the challenge records, the start of a guide with its
// gifts, and the profile editor's account change.
#include <algorithm>
#include <sstream>

#include "Handlers.h"
#include "eng/Log.h"

namespace standin {
namespace {

// guideStart accepts both ends of this range, so ids 2 and 12 pass while 1 and 13 are answered
// with BAD_PARAMETER before the player's record is looked at.
constexpr int kFirstGuide = 2;
constexpr int kLastGuide = 12;

void challengeRecords(CRequest& r) {
  pb::PBChanllengeRecordsResponse answer;
  // The records go out in their stored order. A game without any still gets an OK answer, with an
  // empty list.
  for (const pb::PBChanllengeRecord& record : r.game()->challengerecords()) *answer.add_records() = record;
  r.reply(pb::CHANLLENGE_RECORDS_RESPONSE, pb::OK, &answer);
}

// The guide ids of the player's "undoGuides" text (decimal ids separated by commas).
bool guideUnfinished(const pb::PBPlayerInfo& player, int guideId) {
  std::stringstream parts(player.undoguides());
  std::string part;
  // Whole parts are compared, not substrings: in "2,12" the ids 2 and 12 are found but 1 is not.
  // An empty text yields no part at all, so every guide then counts as finished.
  while (std::getline(parts, part, ',')) {
    if (part == std::to_string(guideId)) return true;
  }
  return false;
}

// Grants the guide's gifts of the data file; the answer lists exactly what was granted.
pb::PBResponseCode grantGuideGifts(CRequest& r, const pb::PBGuideStartResponse& gift, pb::PBGuideStartResponse* given) {
  PBGameRecord* game = r.game();
  pb::PBPlayerInfo* player = game->mutable_player();
  // An item enters the answer only after addItems took it. The first failure ends the grant,
  // before any equipment, coins or ingots are given.
  for (const pb::PBItemInfo& item : gift.itempacket()) {
    pb::PBResponseCode code = r.rules().addItems(player, item.itemid(), item.itemcount());
    if (code != pb::OK) return code;
    *given->add_itempacket() = item;
  }
  // The piece needs a fresh id from the game record. The answer copies the last entry of the
  // player's list rather than the data file's piece, so that it carries that id; this relies on
  // addEquipment appending at the end.
  for (const pb::PBPlayerEquipment& piece : gift.playerequipment()) {
    pb::PBResponseCode code = r.rules().addEquipment(player, piece.itemid(), CRequest::nextEquipmentId(game));
    if (code != pb::OK) return code;
    *given->add_playerequipment() = player->playerequipments(player->playerequipments_size() - 1);
  }
  // The presence checks leave gold and ingots unset in the answer when the data file names none.
  if (gift.has_gold()) {
    CGameRules::addGold(player, gift.gold());
    given->set_gold(gift.gold());
  }
  if (gift.has_ingots()) {
    CGameRules::addIngots(player, gift.ingots());
    given->set_ingots(gift.ingots());
  }
  return pb::OK;
}

void guideStart(CRequest& r, const pb::PBGuideStartRequest& request) {
  const int id = request.guideid();
  if (id < kFirstGuide || id > kLastGuide) return r.reply(pb::GUIDE_START_RESPONSE, pb::BAD_PARAMETER);
  PBGameRecord* game = r.game();
  if (!guideUnfinished(game->player(), id)) return r.reply(pb::GUIDE_START_RESPONSE, pb::BAD_REQUEST_STATE);
  pb::PBGuideStartResponse given;
  const auto& started = game->startedguides();
  // A guide that was started but is still unfinished may be started again: it is answered OK with
  // an empty gift, so the gifts are granted once per guide.
  if (std::find(started.begin(), started.end(), id) == started.end()) {
    auto gift = r.server().data.m_mapGuideGifts.find(id);
    if (gift != r.server().data.m_mapGuideGifts.end()) {
      pb::PBResponseCode code = grantGuideGifts(r, gift->second, &given);
      if (code != pb::OK) return r.reply(pb::GUIDE_START_RESPONSE, code);
    }
    // Noted only after the grant succeeded, so a refused grant does not use up the gifts. A guide
    // without gifts in the data file is noted too.
    game->add_startedguides(id);
  }
  r.reply(pb::GUIDE_START_RESPONSE, pb::OK, &given);
}

void updateAccount(CRequest& r, const pb::PBUpdateProfileRequest& request) {
  if (!request.has_username() || !request.has_hashedpassword()) {
    return r.reply(pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_MISSING_PARAMETER);
  }
  const _Account* account = r.account();
  // changeLogin takes the phone along with the name and password, so a request without one passes
  // on the stored phone to keep it.
  std::string phone = request.has_phonenumber() ? request.phonenumber() : account->phone;
  CAccountStore::Result result =
      r.server().accounts.changeLogin(account->userId, request.username(), request.hashedpassword(), phone);
  if (result == CAccountStore::Result::OK) {
    eng::log("standin: user %lld changed the account's name, password or phone", static_cast<long long>(account->userId));
  }
  r.reply(pb::UPDATE_AUTO_ACCOUNT_RESPONSE, accountCode(result));
}

void updateNickname(CRequest& r, const pb::PBUpdateProfileRequest& request) {
  const std::string& name = request.nickname();
  // The size counts bytes, not characters: 24 bytes hold 24 ASCII letters but only 8 characters of
  // three bytes each. A request without a nickname reads as the empty string and is refused here.
  bool free = !name.empty() && name.size() <= 24 && validUtf8(name) && !r.server().accounts.nickNameTaken(name) &&
              name.find(',') == std::string::npos;
  if (!free) return r.reply(pb::UPDATE_NICKNAME_RESPONSE, pb::BAD_PARAMETER_USER_NICKNAME);
  // The change is made on a copy and handed to the account store first. The name in the game
  // record follows only when the store accepted it, so the two do not drift apart.
  _Account changed = *r.account();
  changed.nickName = name;
  if (!r.server().accounts.update(changed)) return r.reply(pb::UPDATE_NICKNAME_RESPONSE, pb::SERVER_ERROR);
  r.player()->set_nickname(name);
  r.reply(pb::UPDATE_NICKNAME_RESPONSE, pb::OK);
}

void updateProfile(CRequest& r, const pb::PBUpdateProfileRequest& request) {
  // Any operation other than the nickname change is treated as an account change, which then
  // insists on a user name and password. Each of the two answers with its own response id.
  if (request.operation() == pb::UPDATE_NICKNAME) return updateNickname(r, request);
  updateAccount(r, request);
}

}  // namespace

void addHomeHandlers(CHandlerRegistry& registry) {
  using R = CHandlerRegistry;
  // All three handlers are registered as GAME, and each of them works on the game record or the
  // account of the request.
  registry.add(pb::CHALLENGE_RECORDS_REQUEST, pb::CHANLLENGE_RECORDS_RESPONSE, R::GAME, &challengeRecords);
  registry.add<pb::PBGuideStartRequest>(pb::GUIDE_START_REQUEST, pb::GUIDE_START_RESPONSE, R::GAME, &guideStart);
  registry.add<pb::PBUpdateProfileRequest>(pb::UPDATE_PROFILE_REQUEST, pb::UPDATE_AUTO_ACCOUNT_RESPONSE, R::GAME,
                                           &updateProfile);
}

}  // namespace standin
