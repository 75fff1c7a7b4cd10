// One request function per operation: each fills its request message, leaving out the fields its
// arguments mark as absent (-1, 0 or an empty text, fixed per field), and sends it with its type.
// Requests that carry a password digest, a token or a coupon code are never logged in text form.
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// Null and empty text count alike as absent. The pointer is tested first, so a null is never
// dereferenced.
bool hasText(const char* text) { return text && *text; }

// The word, then the request's text form, each as a log line of its own.
void logRequest(const char* word, const google::protobuf::Message& request) {
  // A null word leaves only the text form, which is how the creature, skill and item functions
  // call it.
  if (word) eng::log("%s", word);
  eng::log("%s", request.DebugString().c_str());
}

// Stores the account that a following register or login request is about. The password goes into
// the store exactly as received, nothing is hashed here. A null username becomes an empty text,
// but a null password is not caught, so callers must rule it out first: regist does so with
// hasText, login with its own null test.
void rememberLoginAccount(const char* username, const char* password) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, username ? username : "");
  runTime->setDataString(CRunTimeData::RT_PASSWORD_MD5, password);
  // No answer to the new credentials has come yet, so the logged-in state of an earlier account
  // must not carry over to them.
  runTime->setDataBool(CRunTimeData::RT_LOGGED_IN, false);
  // The entry is removed rather than set to false, so nothing recorded for the previous account
  // remains under this key.
  runTime->eraseBool(CRunTimeData::RT_PENDING_LOGIN_TRIED);
}

}  // namespace

// Both texts must be non-null even when onlyConnect is true, although platform is not sent in that
// case. A null returns 0 before anything is logged or sent.
CProtocolClient::Ticket CProtocolClient::update(const char* clientVersion, int resourceVersion, const char* platform, int language,
                             int width, int height, bool onlyConnect) {
  if (!clientVersion || !platform) return 0;
  PBUpdateRequest request;
  request.set_clientversion(clientVersion);
  request.set_resourceversion(resourceVersion);
  // Two shapes of one request. The short one carries the two versions and the flag; the full one
  // carries the versions, platform, language and screen size, and leaves the flag unset instead of
  // sending false.
  if (onlyConnect) {
    request.set_onlyconnect(true);
  } else {
    request.set_platform(platform);
    request.set_language(language);
    request.set_width(width);
    request.set_height(height);
  }
  logRequest("update", request);
  return sendRequest(request, UPDATE_REQUEST);
}

// Only mac is required; the other texts are left out when null or empty. With no username,
// password or phone number the request holds mac alone, and the remembered account stays as it was
// because there is no password to store.
CProtocolClient::Ticket CProtocolClient::regist(const char* username, const char* password, const char* phoneNumber, const char* mac) {
  if (hasText(password)) rememberLoginAccount(username, password);
  if (!mac) return 0;
  PBRegistRequest request;
  if (hasText(username)) request.set_username(username);
  if (hasText(password)) request.set_password(password);
  if (hasText(phoneNumber)) request.set_phonenumber(phoneNumber);
  request.set_mac(mac);
  eng::log("regist");
  return sendRequest(request, REGIST_REQUEST);
}

// Only null stops a login: an empty username or password is remembered and sent, unlike in regist,
// which leaves empty texts out. The account is stored before the send, so it stays remembered even
// when the send is refused and the ticket is 0.
CProtocolClient::Ticket CProtocolClient::login(const char* username, const char* password) {
  if (!username || !password) return 0;
  rememberLoginAccount(username, password);
  PBLoginRequest request;
  request.set_username(username);
  request.set_password(password);
  eng::log("login");
  return sendRequest(request, LOGIN_REQUEST);
}

// The user id is set whatever its value, 0 included. Of the texts only null ones are left out; an
// empty one is sent as an empty field.
CProtocolClient::Ticket CProtocolClient::getServList(int64_t userId, const char* gameName, const char* version, const char* platform) {
  PBServerListRequest request;
  request.set_userid(userId);
  if (gameName) request.set_gamename(gameName);
  if (version) request.set_version(version);
  if (platform) request.set_platform(platform);
  return sendRequest(request, SERVER_LIST_REQUEST);
}

// The reenter field is present only when true, so a first entry is told by its absence. A null
// token is left out, while an empty one is sent.
CProtocolClient::Ticket CProtocolClient::enterGame(int64_t userId, const char* token, bool reenter) {
  PBEnterGameRequest request;
  request.set_userid(userId);
  if (token) request.set_token(token);
  if (reenter) request.set_reenter(true);
  eng::log("enterGame");
  return sendRequest(request, ENTER_GAME_REQUEST);
}

// Null gives ticket 0 with no request made. An empty name is not filtered here and goes to the
// server to be judged.
CProtocolClient::Ticket CProtocolClient::checkNickname(const char* nickName) {
  if (!nickName) return 0;
  PBNickNameCheckRequest request;
  request.set_nickname(nickName);
  return sendRequest(request, NICKNAME_CHECK_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::initPlayer(const char* nickName, int creatureId) {
  if (!nickName) return 0;
  PBInitPlayerRequest request;
  request.set_nickname(nickName);
  request.set_creatureid(creatureId);
  return sendRequest(request, INIT_PLAYER_REQUEST);
}

// This request has no fields, so it bypasses sendRequest and hands sendMessage a null body of
// length 0. The type alone says what is asked, and the operation keeps its default of -1.
CProtocolClient::Ticket CProtocolClient::recvEggLucky() { return sendMessage(nullptr, 0, RECEIVE_EGG_LUCKY_REQUEST); }

CProtocolClient::Ticket CProtocolClient::battle(PBBattleType battleType, int sceneId, int npcId, int64_t rivalPlayerId) {
  PBBattleRequest request;
  request.set_battletype(battleType);
  // The battle type decides which one of the three ids is sent; the others are ignored, so callers
  // may pass anything for them. With CHALLENGE, sceneId 3 and npcId 12, the request holds the type
  // and npc 12 only. A type not listed goes out with no id.
  switch (battleType) {
    case EXPLOR:
    case CAPTURE:
      request.set_sceneid(sceneId);
      break;
    case CHALLENGE:
      request.set_npcid(npcId);
      break;
    case FRIEND_FIGHT:
    case ARENA_FIGHT:
      request.set_rivalplayerid(rivalPlayerId);
      break;
    default:
      break;
  }
  logRequest("battle", request);
  return sendRequest(request, BATTLE_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::capture(int itemId) {
  PBCaptureRequest request;
  request.set_itemid(itemId);
  logRequest("capture", request);
  return sendRequest(request, CAPTURE_REQUEST);
}

// A request naming a creature by its place in the list goes out only while the client's list is
// the server's: not while the record asked again after a late answer is still to come. The screens
// wait for that record before they ask (CPlaceWait); this is the last guard.
bool CProtocolClient::placesInStep(const char* what) const {
  // The answer holds only for this moment, since it is read from the resync state and the ledger.
  // Each function that takes a creature's place therefore asks again right before building its
  // request, and a true from an earlier call must not be reused.
  if (!recordBehind()) return true;
  eng::log("CProtocolClient::%s  the record asked again has not come: a creature's place may name another, not sent",
           what);
  return false;
}

CProtocolClient::Ticket CProtocolClient::spriteManage(int spriteIndex, PBSpriteOperation operation, int targetBattleIndex,
                                   int secondSpriteIndex) {
  // Checked before the request is filled or logged, so a refused call leaves just the guard's own
  // log line and returns ticket 0.
  if (!placesInStep("spriteManage")) return 0;
  PBSpriteManagementRequest request;
  request.set_spriteindex(spriteIndex);
  request.set_operation(operation);
  // The two extra indexes belong to one operation each and are dropped for all others. FUSE with
  // spriteIndex 2 and secondSpriteIndex 5 sends both places, and whatever was passed as
  // targetBattleIndex is ignored.
  if (operation == FUSE) request.set_secondspriteindex(secondSpriteIndex);
  if (operation == BATTLE_POSITION) request.set_targetbattleindex(targetBattleIndex);
  logRequest(nullptr, request);
  return sendRequest(request, SPRITE_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::spriteStrengthenManage(int spriteIndex, PBAttributeType attributeType) {
  if (!placesInStep("spriteStrengthenManage")) return 0;
  PBSpriteManagementRequest request;
  request.set_spriteindex(spriteIndex);
  // Shares its message and request type with spriteManage and spriteEvolveManage, so the operation
  // field is what tells the three apart, for the server and for the ledger matching the answer.
  request.set_operation(ENFORCE);
  request.set_attributetype(attributeType);
  return sendRequest(request, SPRITE_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::spriteEvolveManage(int spriteIndex) {
  if (!placesInStep("spriteEvolveManage")) return 0;
  PBSpriteManagementRequest request;
  request.set_spriteindex(spriteIndex);
  request.set_operation(EVOLVE);
  return sendRequest(request, SPRITE_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::spriteSkillManage(int spriteIndex, int skillId, PBSkillOperation operation, int oldSkillId) {
  if (!placesInStep("spriteSkillManage")) return 0;
  PBSpriteSkillManagementRequest request;
  request.set_spriteindex(spriteIndex);
  request.set_skillid(skillId);
  request.set_operation(operation);
  // -1 stands for no old skill and leaves the field out; any other value, 0 included, is sent.
  if (oldSkillId != -1) request.set_oldskillid(oldSkillId);
  logRequest(nullptr, request);
  return sendRequest(request, SPRITE_SKILL_MANAGEMENT_REQUEST);
}

// Names no creature, so unlike spriteSkillManage it needs no check of places and can go out while
// the record is behind.
CProtocolClient::Ticket CProtocolClient::playerSkillManage(int skillId, PBSkillOperation operation, int oldSkillId) {
  PBPlayerSkillManagementRequest request;
  request.set_skillid(skillId);
  request.set_operation(operation);
  if (oldSkillId != -1) request.set_oldskillid(oldSkillId);
  logRequest(nullptr, request);
  return sendRequest(request, PLAYER_SKILL_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::spriteTrainManage(int spriteIndex, PBTrainingOperation operation) {
  // A training request names its creature by place too, so it has to pass the same guard as the
  // other creature requests.
  if (!placesInStep("spriteTrainManage")) return 0;
  PBSpriteTrainingRequest request;
  request.set_spriteindex(spriteIndex);
  request.set_operation(operation);
  return sendRequest(request, SPRITE_TRAINING_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::quickBattle() { return sendMessage(nullptr, 0, QUICK_BATTLE_REQUEST); }

CProtocolClient::Ticket CProtocolClient::propManage(PBItemOperation operation, int itemId) {
  PBItemManagementRequest request;
  request.set_operation(operation);
  // The newbie gift bag is the one operation that names no item here, so itemId is ignored for it.
  // Every other operation sends the id unchecked.
  if (operation != RECEIVE_NEWBIE_GIFTBAG) request.set_itemid(itemId);
  logRequest(nullptr, request);
  return sendRequest(request, ITEM_MANAGEMENT_REQUEST);
}

// The two optional arguments use different marks for absent: itemCount is left out at 0 or below,
// target only at -1. A call with itemCount 0 and target 0 therefore sends target 0 and no count.
CProtocolClient::Ticket CProtocolClient::propManage(PBItemOperation operation, int itemId, int itemCount, int target) {
  PBItemManagementRequest request;
  request.set_operation(operation);
  request.set_itemid(itemId);
  if (itemCount > 0) request.set_itemcount(itemCount);
  if (target != -1) request.set_target(target);
  return sendRequest(request, ITEM_MANAGEMENT_REQUEST);
}

// The coupon form of an item request. A null or empty code gives ticket 0 and sends nothing. A
// literal 0 as second argument would pick the int overload, so an absent code has to be passed as
// a typed pointer or nullptr.
CProtocolClient::Ticket CProtocolClient::propManage(PBItemOperation operation, const char* coupon) {
  if (!hasText(coupon)) return 0;
  PBItemManagementRequest request;
  request.set_operation(operation);
  // The code itself stays out of the log.
  logRequest(nullptr, request);
  // Must stay below the log call: the text form shows the fields set so far, so setting the coupon
  // earlier would print it.
  request.set_coupon(coupon);
  return sendRequest(request, ITEM_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::columnExpand(PBExpandOperation operation) {
  PBExpandRequest request;
  request.set_operation(operation);
  return sendRequest(request, EXPAND_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::castFurySkill(bool castOK) {
  PBCastSkillRequest request;
  // Set for false as well, so a failed cast is reported explicitly and not by a missing field.
  request.set_castok(castOK);
  return sendRequest(request, CAST_SKILL_REQUEST);
}

// Each of the last three arguments is absent at -1, independently of the others. With equiptId 40,
// itemId -1 and luckyCharmCount 0, the request carries id 40 and an explicit count of 0, but no
// item.
CProtocolClient::Ticket CProtocolClient::equipManage(PBEquiptOperation operation, int64_t equiptId, int itemId, int luckyCharmCount) {
  PBEquiptManagementRequest request;
  request.set_operation(operation);
  if (equiptId != -1) request.set_equiptid(equiptId);
  if (itemId != -1) request.set_itemid(itemId);
  if (luckyCharmCount != -1) request.set_luckycharmcount(luckyCharmCount);
  return sendRequest(request, EQUIPT_MANAGEMENT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::questManage(int questId, int spriteIndex) {
  // The guard applies only when the reward names a creature. With spriteIndex -1 the request goes
  // out even while the record is behind; index 0 is a real place and is checked.
  if (spriteIndex != -1 && !placesInStep("questManage")) return 0;
  PBReceiveQuestRewardRequest request;
  request.set_questid(questId);
  if (spriteIndex != -1) request.set_spriteindex(spriteIndex);
  return sendRequest(request, RECEIVE_QUEST_REWARD_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::startGuide(int guideId) {
  PBGuideStartRequest request;
  request.set_guideid(guideId);
  logRequest(nullptr, request);
  return sendRequest(request, GUIDE_START_REQUEST);
}

// Receiver, title and content are set even when empty, unlike the texts of sendChatMessage. The
// item pointers may be null, are only read during the call and stay the caller's.
CProtocolClient::Ticket CProtocolClient::sendEmail(const std::string& receiver, const std::string& title, const std::string& content,
                                const PBItemInfo* first, const PBItemInfo* second, int offer, int sendCoin) {
  PBMailRequest request;
  request.set_operation(SEND_MAIL);
  request.set_receiver(receiver);
  request.set_title(title);
  request.set_content(content);
  // Null slots are skipped without a gap: with first null and second given, the second item
  // becomes attachment 0. Only id and count are copied, no other property of the item.
  for (const PBItemInfo* item : {first, second}) {
    if (!item) continue;
    // The returned pointer belongs to the request, which frees it; it must not be deleted here.
    PBItemInfo* attachment = request.add_attachment();
    attachment->set_itemid(item->itemid());
    attachment->set_itemcount(item->itemcount());
  }
  // Here 0 means absent, for the offer and the coins alike, and not -1 as in the equipment and
  // skill requests.
  if (offer != 0) request.set_offer(offer);
  if (sendCoin != 0) request.set_sendcoin(sendCoin);
  return sendRequest(request, MAIL_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::getEmailList() {
  PBMailRequest request;
  request.set_operation(GET_MAIL_LIST);
  return sendRequest(request, MAIL_REQUEST);
}

// For operations on one mail; the id is always sent. Sending, listing and clearing have functions
// of their own, but all four share MAIL_REQUEST and differ by the operation field.
CProtocolClient::Ticket CProtocolClient::emailManage(PBMailOperation operation, int64_t mailId) {
  PBMailRequest request;
  request.set_operation(operation);
  request.set_mailid(mailId);
  return sendRequest(request, MAIL_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::clearEmail(PBMailType mailType) {
  PBMailRequest request;
  request.set_operation(CLEAR_MAIL_BOX);
  request.set_mailtype(mailType);
  return sendRequest(request, MAIL_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::achievementManage(int achievementId) {
  PBReceiveAchievementRewardMailRequest request;
  request.set_achievementid(achievementId);
  return sendRequest(request, RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST);
}

// Message and receiver are left out when empty, so a chat line may consist of item links alone.
// Null entries in the list are skipped, and the items are copied, so the caller keeps its own.
CProtocolClient::Ticket CProtocolClient::sendChatMessage(PBChatMessageType messageType, const std::string& message,
                                      const std::string& receiver, const std::vector<PBItemInfo*>& items) {
  PBChatRequest request;
  request.set_operation(SEND_MESSAGE);
  request.set_messagetype(messageType);
  if (!message.empty()) request.set_message(message);
  if (!receiver.empty()) request.set_receiver(receiver);
  for (const PBItemInfo* item : items) {
    if (!item) continue;
    PBItemInfo* link = request.add_item();
    link->set_itemid(item->itemid());
    link->set_itemcount(item->itemcount());
    link->set_reinforementlevel(item->reinforementlevel());
    // Set to true whatever the source item's own flag says. The reinforcement level above is
    // copied as well, which mail attachments do not do.
    link->set_binded(true);
  }
  return sendRequest(request, CHAT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::manageChatChannel(PBChatMessageType messageType, bool messageSwitch) {
  PBChatRequest request;
  request.set_operation(MESSAGE_SWITCH);
  request.set_messagetype(messageType);
  // Sent for off as well as on, so the message states the wanted state of the channel and is not a
  // toggle.
  request.set_messageswitch(messageSwitch);
  return sendRequest(request, CHAT_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::friendOpt(PBFriendOperation operation, bool switchValue, const char* keyword,
                                int64_t playerId, PBFriendApplicationOperation applicationOperation, int page) {
  PBFriendRequest request;
  request.set_operation(operation);
  // Only the arguments the operation needs are sent, the rest are ignored. FRIEND_LIST with page 2
  // and playerId 77 sends page 2 alone. An operation not listed goes out with no argument, so a
  // new one that needs a field must get a case here.
  switch (operation) {
    case FRIEND_FIGHT_SWITCH:
    case FRIEND_ADD_SWITCH:
      request.set_switchvalue(switchValue);
      break;
    case SEARCH_PLAYER:
      // A null keyword becomes an empty text, so a search always carries the field.
      request.set_keyword(keyword ? keyword : "");
      break;
    case ADD_FRIEND:
    case DELETE_FRIEND:
      request.set_playerid(playerId);
      break;
    case FRIEND_LIST:
    case FRIEND_APPLICATION_LIST:
      request.set_page(page);
      break;
    case HANDLE_FRIEND_APPLY:
      // Answering an application needs both the decision and the player it concerns, so this case
      // sets two fields.
      request.set_applicationoperation(applicationOperation);
      request.set_playerid(playerId);
      break;
    default:
      break;
  }
  logRequest("friend", request);
  return sendRequest(request, FRIEND_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::arenaOpt(PBArenaOperation operation) {
  PBArenaRequest request;
  request.set_operation(operation);
  return sendRequest(request, ARENA_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::rankOpt(PBRankingOperation operation) {
  PBRankingRequest request;
  request.set_operation(operation);
  logRequest(nullptr, request);
  return sendRequest(request, RANKING_REQUEST);
}

CProtocolClient::Ticket CProtocolClient::challengeRecord() { return sendMessage(nullptr, 0, CHALLENGE_RECORDS_REQUEST); }

CProtocolClient::Ticket CProtocolClient::checkUsername(const char* username) {
  if (!username) return 0;
  PBUsernameCheckRequest request;
  request.set_username(username);
  return sendRequest(request, USERNAME_CHECK_REQUEST);
}

// An id of 0 means not given. The two ids are independent: either, both or neither may be sent,
// and this function does not insist on one. The brief flag is always set.
CProtocolClient::Ticket CProtocolClient::playerManage(bool isBriefInfo, int64_t playerId, int64_t accountId) {
  PBPlayerInfoRequest request;
  request.set_isbriefinfo(isBriefInfo);
  if (playerId != 0) request.set_playerid(playerId);
  if (accountId != 0) request.set_accountid(accountId);
  return sendRequest(request, PLAYER_INFO_REQUEST);
}

// Empty texts are left out, so this function cannot send an empty value to clear a field. The
// password must already be a digest when it arrives, as it is copied unchanged. No check is made
// that the fields given fit the operation.
CProtocolClient::Ticket CProtocolClient::playerInfoManage(PBUpdateProfileOperation operation, const std::string& username,
                                       const std::string& hashedPassword, const std::string& phoneNumber,
                                       const std::string& nickname) {
  PBUpdateProfileRequest request;
  request.set_operation(operation);
  if (!username.empty()) request.set_username(username);
  if (!hashedPassword.empty()) request.set_hashedpassword(hashedPassword);
  if (!phoneNumber.empty()) request.set_phonenumber(phoneNumber);
  if (!nickname.empty()) request.set_nickname(nickname);
  return sendRequest(request, UPDATE_PROFILE_REQUEST);
}

// Sends the type with no body. The connection is not closed here; that is the work of
// disconnectServer.
CProtocolClient::Ticket CProtocolClient::quitGame() { return sendMessage(nullptr, 0, QUIT_GAME_REQUEST); }
