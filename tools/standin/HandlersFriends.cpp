// Friends: the two switches, searching players by nickname, applying for friendship (the other
// player's session is told), the applications received and their answers (the applicant is told),
// the friend list page by page with who is online, and removing a friend (on both sides).
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kPageSize = 10;
constexpr size_t kMaxKeywordBytes = 32;

bool holds(const google::protobuf::RepeatedField<int64_t>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Removes each occurrence and keeps the order of the rest; an id that is not in the list changes
// nothing.
void drop(google::protobuf::RepeatedField<int64_t>* ids, int64_t id) {
  ids->erase(std::remove(ids->begin(), ids->end(), id), ids->end());
}

pb::PBBriefPlayerInfo briefOf(CRequest& r, const PBGameRecord& game) {
  return r.rules().briefOf(game.player(), r.server().hub.isOnline(game.userid()));
}

// The players of the ids, as cards.
void addCards(CRequest& r, const google::protobuf::RepeatedField<int64_t>& ids, int from, int count,
              pb::PBPlayerListResponse* answer) {
  // Ids without a game are passed over but still use up their place, so a page can hold fewer
  // cards than count. With 25 ids, from 20 and count 10, the loop covers places 20 to 24; a start
  // past the end adds nothing.
  for (int i = from; i < ids.size() && i < from + count; ++i) {
    const PBGameRecord* other = r.server().games.find(ids[i]);
    if (other) *answer->add_player() = briefOf(r, *other);
  }
}

void fightSwitch(CRequest& r, const pb::PBFriendRequest& request) {
  r.player()->set_friendfightswitch(request.switchvalue());
  r.reply(pb::FRIEND_FIGHT_SWITCH_RESPONSE, pb::OK);
}

void addSwitch(CRequest& r, const pb::PBFriendRequest& request) {
  r.player()->set_friendaddswitch(request.switchvalue());
  r.reply(pb::FRIEND_ADD_SWITCH_RESPONSE, pb::OK);
}

// Players whose nickname holds the keyword (an empty one: the players online), at most one page.
void search(CRequest& r, const pb::PBFriendRequest& request) {
  if (request.keyword().size() > kMaxKeywordBytes) return r.reply(pb::SEARCH_PLAYER_RESPONSE, pb::BAD_PARAMETER);
  pb::PBPlayerListResponse answer;
  // One more than a page is asked for because the searcher may be among the matches and is left
  // out below: of 11 found, 10 others still fill the page.
  std::vector<int64_t> found = request.keyword().empty()
                                   ? r.server().hub.onlineUsers()
                                   : r.server().accounts.nickNamesHolding(request.keyword(), kPageSize + 1);
  for (int64_t userId : found) {
    const PBGameRecord* other = r.server().games.find(userId);
    // The size check is needed for the empty keyword, where the online list can be longer than a
    // page.
    if (userId == r.session().playingUser || !other || answer.player_size() >= kPageSize) continue;
    *answer.add_player() = briefOf(r, *other);
  }
  r.reply(pb::SEARCH_PLAYER_RESPONSE, pb::OK, &answer);
}

// Each is told that the other approved: both clients add the friend as for an approval.
void tellApproved(CRequest& r, const PBGameRecord& to, const PBGameRecord& by) {
  // The card sent is that of the player who approved, and it goes to the other one; swapping the
  // two arguments would show players their own card.
  pb::PBFriendApplicationResultNotification result;
  *result.mutable_player() = briefOf(r, by);
  result.set_operation(pb::APPROVE);
  r.pushTo(to.userid(), makePacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, pb::OK, &result));
}

// Applying to a player who has applied already answers that application: the two are friends.
void befriendApplicant(CRequest& r, PBGameRecord* own, PBGameRecord* other) {
  // Only the other player's limit is checked here, since apply has already checked the caller's
  // own.
  if (other->friends_size() >= CGameStore::MAX_FRIENDS) return r.reply(pb::ADD_FRIEND_RESPONSE, pb::BAD_REQUEST_STATE);
  drop(own->mutable_friendapplications(), other->userid());
  own->add_friends(other->userid());
  // The caller's list was checked in apply, but the other side may already hold this friend, and a
  // second entry would show the same player twice.
  if (!holds(other->friends(), own->userid())) other->add_friends(own->userid());
  tellApproved(r, *other, *own);
  r.reply(pb::ADD_FRIEND_RESPONSE, pb::OK);
  tellApproved(r, *own, *other);  // behind the answer it follows
}

void apply(CRequest& r, const pb::PBFriendRequest& request) {
  PBGameRecord* own = r.game();
  // Applying to oneself ends as a null pointer too, so it gets the same refusal as an unknown id.
  PBGameRecord* other = request.playerid() != own->userid() ? r.gameOf(request.playerid()) : nullptr;
  if (!other) return r.reply(pb::ADD_FRIEND_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  // The caller needs room for a friend and the other player room for an application. Whether the
  // other's friend list is full is only looked at when the friendship is made, in
  // befriendApplicant or answerApplication.
  if (holds(own->friends(), other->userid()) || own->friends_size() >= CGameStore::MAX_FRIENDS ||
      other->friendapplications_size() >= CGameStore::MAX_FRIENDS) {
    return r.reply(pb::ADD_FRIEND_RESPONSE, pb::BAD_REQUEST_STATE);
  }
  // Tested before the crossed application below, so a player who applied and then switched friend
  // requests off is not befriended this way.
  if (!other->player().friendaddswitch()) return r.reply(pb::ADD_FRIEND_RESPONSE, pb::BAD_REQUEST_PLAYER_DISABLE_FRIEND_ADD);
  if (holds(other->friendapplications(), own->userid())) {
    return r.reply(pb::ADD_FRIEND_RESPONSE, pb::BAD_REQUEST_APPLICATION_SENT);
  }
  // Must come before the application is added, or both players would be left with an application
  // from the other.
  if (holds(own->friendapplications(), other->userid())) return befriendApplicant(r, own, other);
  other->add_friendapplications(own->userid());
  pb::PBFriendApplicationNotification notification;
  *notification.add_applier() = briefOf(r, *own);
  r.pushTo(other->userid(), makePacket(pb::FRIEND_APPLICATION_NOTIFICATION, pb::OK, &notification));
  r.reply(pb::ADD_FRIEND_RESPONSE, pb::OK);
}

void applications(CRequest& r, const pb::PBFriendRequest&) {
  pb::PBPlayerListResponse answer;
  // MAX_FRIENDS covers the whole list, because apply adds no application once that many are
  // waiting.
  addCards(r, r.game()->friendapplications(), 0, CGameStore::MAX_FRIENDS, &answer);
  // Counts the cards given, not the stored ids, so applicants without a game are not counted;
  // friendList counts the ids instead.
  answer.set_totalcount(answer.player_size());
  r.reply(pb::FRIEND_APPLICATION_LIST_RESPONSE, pb::OK, &answer);
}

// Approving makes both friends; refusing tells the applicant; ignoring only forgets the application.
void answerApplication(CRequest& r, const pb::PBFriendRequest& request) {
  PBGameRecord* own = r.game();
  // The id must be among the applications received, so nobody can approve a player who never
  // applied.
  PBGameRecord* applicant = holds(own->friendapplications(), request.playerid()) ? r.gameOf(request.playerid()) : nullptr;
  if (!applicant || !request.has_applicationoperation()) {
    return r.reply(pb::HANDLE_FRIEND_APPLICATION_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  }
  // The application goes whatever the operation is; for IGNORE this is all that happens.
  drop(own->mutable_friendapplications(), applicant->userid());
  pb::PBFriendApplicationOperation operation = request.applicationoperation();
  if (operation == pb::APPROVE) {
    if (own->friends_size() >= CGameStore::MAX_FRIENDS || applicant->friends_size() >= CGameStore::MAX_FRIENDS) {
      return r.reply(pb::HANDLE_FRIEND_APPLICATION_RESPONSE, pb::BAD_REQUEST_STATE);
    }
    // Each side is checked by itself, so a friendship held on one side only is completed without a
    // double entry.
    if (!holds(own->friends(), applicant->userid())) own->add_friends(applicant->userid());
    if (!holds(applicant->friends(), own->userid())) applicant->add_friends(own->userid());
  }
  // The applicant gets the caller's card with the operation itself, so one notification serves
  // both approval and refusal.
  if (operation != pb::IGNORE) {
    pb::PBFriendApplicationResultNotification result;
    *result.mutable_player() = briefOf(r, *own);
    result.set_operation(operation);
    r.pushTo(applicant->userid(), makePacket(pb::FRIEND_APPLICATION_RESULT_NOTIFICATION, pb::OK, &result));
  }
  r.reply(pb::HANDLE_FRIEND_APPLICATION_RESPONSE, pb::OK);
}

void friendList(CRequest& r, const pb::PBFriendRequest& request) {
  const auto& friends = r.game()->friends();
  // The bound also keeps the multiplication below small. A page within it but past the end of the
  // list gives no cards, only the counts.
  if (request.page() < 0 || request.page() > CGameStore::MAX_FRIENDS / kPageSize) {
    return r.reply(pb::FRIEND_LIST_RESPONSE, pb::BAD_PARAMETER);
  }
  pb::PBPlayerListResponse answer;
  addCards(r, friends, request.page() * kPageSize, kPageSize, &answer);
  // Both counts cover the whole list, not just the page.
  answer.set_totalcount(friends.size());
  answer.set_onlinecount(static_cast<int>(
      std::count_if(friends.begin(), friends.end(), [&](int64_t id) { return r.server().hub.isOnline(id); })));
  r.reply(pb::FRIEND_LIST_RESPONSE, pb::OK, &answer);
}

void unfriend(CRequest& r, const pb::PBFriendRequest& request) {
  PBGameRecord* own = r.game();
  if (!holds(own->friends(), request.playerid())) return r.reply(pb::DELETE_FRIEND_RESPONSE, pb::BAD_REQUEST_NOT_FRIEND);
  drop(own->mutable_friends(), request.playerid());
  // The caller's side is dropped even when the other player's game cannot be had.
  if (PBGameRecord* other = r.gameOf(request.playerid())) drop(other->mutable_friends(), own->userid());
  r.reply(pb::DELETE_FRIEND_RESPONSE, pb::OK);
}

void friends(CRequest& r, const pb::PBFriendRequest& request) {
  // Static, so the table is built once, at the first request. A new operation needs a row here
  // with its handler.
  static const std::map<int, OperationHandler<pb::PBFriendRequest>> kOperations = {
      {pb::FRIEND_FIGHT_SWITCH, fightSwitch},   {pb::FRIEND_ADD_SWITCH, addSwitch},
      {pb::SEARCH_PLAYER, search},              {pb::ADD_FRIEND, apply},
      {pb::FRIEND_LIST, friendList},            {pb::FRIEND_APPLICATION_LIST, applications},
      {pb::HANDLE_FRIEND_APPLY, answerApplication}, {pb::DELETE_FRIEND, unfriend},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

}  // namespace

void addFriendHandlers(CHandlerRegistry& registry) {
  // The operations answer with response types of their own, so the general bad request response is
  // registered here rather than one of theirs.
  registry.add<pb::PBFriendRequest>(pb::FRIEND_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &friends);
}

}  // namespace standin
