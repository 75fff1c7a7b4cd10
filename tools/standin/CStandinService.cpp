#include "CStandinService.h"

#include "CStandinCrypto.h"
#include "eng/Log.h"

namespace standin {
namespace {

constexpr size_t kMaxNickNameBytes = 24;
constexpr size_t kGeneratedPasswordLength = 10;

template <class T>
bool parseBody(const std::string& body, T* message) {
  return message->ParsePartialFromString(body) && message->IsInitialized();
}

bool plainNickName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNickNameBytes) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == ',') return false;
  }
  return true;
}

}  // namespace

pb::PBServerPacket makePacket(pb::PBPayloadType type, pb::PBResponseCode code, const google::protobuf::Message* body) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  packet.set_code(code);
  if (body) packet.set_payloaddata(body->SerializePartialAsString());
  return packet;
}

CStandinService::CStandinService(const CStandinData& data, const CResourceIndex& resources, CAccountStore& accounts,
                                 const _Addresses& addresses)
    : m_data(data), m_resources(resources), m_accounts(accounts), m_addresses(addresses) {}

pb::PBServerPacket CStandinService::refusal(pb::PBResponseCode code) {
  return makePacket(pb::BAD_REQUEST_RESPONSE, code);
}

const std::map<int, CStandinService::Handler>& CStandinService::handlers() {
  static const std::map<int, Handler> table = {
      {pb::DUMMY_REQUEST, &CStandinService::heartbeat},
      {pb::UPDATE_REQUEST, &CStandinService::update},
      {pb::REGIST_REQUEST, &CStandinService::regist},
      {pb::LOGIN_REQUEST, &CStandinService::login},
      {pb::SERVER_LIST_REQUEST, &CStandinService::serverList},
      {pb::ENTER_GAME_REQUEST, &CStandinService::enterGame},
      {pb::NICKNAME_CHECK_REQUEST, &CStandinService::checkNickname},
      {pb::USERNAME_CHECK_REQUEST, &CStandinService::checkUsername},
      {pb::INIT_PLAYER_REQUEST, &CStandinService::initPlayer},
      {pb::CHALLENGE_RECORDS_REQUEST, &CStandinService::challengeRecords},
      {pb::MAIL_REQUEST, &CStandinService::mail},
      {pb::QUIT_GAME_REQUEST, &CStandinService::quitGame},
  };
  return table;
}

std::vector<pb::PBServerPacket> CStandinService::handle(_Session& session, const pb::PBClientPacket& request) {
  std::string typeName = pb::PBClientRequestType_Name(request.clientrequesttype());
  std::vector<pb::PBServerPacket> replies;
  auto it = handlers().find(request.clientrequesttype());
  pb::PBServerPacket reply;
  if (it == handlers().end()) {
    reply = refusal(pb::BAD_REQUEST);
    replies.push_back(reply);
  } else if ((this->*(it->second))(session, request.requestdata(), &reply)) {
    replies.push_back(reply);
  }
  if (request.clientrequesttype() != pb::DUMMY_REQUEST) {
    for (const pb::PBServerPacket& r : replies) {
      eng::log("standin: connection %d %s -> %s %s", session.connection, typeName.c_str(),
               pb::PBPayloadType_Name(r.payloadtype()).c_str(), pb::PBResponseCode_Name(r.code()).c_str());
    }
    if (replies.empty()) eng::log("standin: connection %d %s (no answer)", session.connection, typeName.c_str());
  }
  return replies;
}

bool CStandinService::heartbeat(_Session&, const std::string&, pb::PBServerPacket* reply) {
  *reply = makePacket(pb::DUMMY_RESPONSE, pb::OK);
  return true;
}

bool CStandinService::update(_Session&, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBUpdateRequest request;
  if (!parseBody(body, &request)) {
    *reply = makePacket(pb::UPDATE_RESPONSE, pb::BAD_PARAMETER_MISSING_PARAMETER);
    return true;
  }
  pb::PBUpdateResponse answer;
  if (!request.onlyconnect()) {
    answer.set_resourceurl("http://" + m_addresses.host + ":" + std::to_string(m_addresses.httpPort) +
                           CResourceIndex::URL_PREFIX);
    answer.set_resoruces(m_resources.compressedIndex());
  }
  *reply = makePacket(pb::UPDATE_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::regist(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBRegistRequest request;
  if (!parseBody(body, &request)) {
    *reply = makePacket(pb::LOGIN_RESPONSE, pb::BAD_PARAMETER_MISSING_PARAMETER);
    return true;
  }
  bool quick = !request.has_username();
  std::string username = request.username();
  std::string password;  // a generated account's plain password, only to hand it to the client once
  std::string digest = request.password();
  if (quick) {
    username = m_accounts.freeGeneratedName(m_data.m_strGeneratedNamePrefix);
    password = randomWord(kGeneratedPasswordLength);
    if (password.empty()) {
      *reply = makePacket(pb::LOGIN_RESPONSE, pb::SERVER_ERROR);
      return true;
    }
    digest = md5Hex(password);
  } else if (!request.has_password()) {
    *reply = makePacket(pb::LOGIN_RESPONSE, pb::BAD_PARAMETER_MISSING_PARAMETER);
    return true;
  }
  _Account account;
  CAccountStore::Result result = m_accounts.create(username, digest, request.phonenumber(), quick, &account);
  static const std::map<CAccountStore::Result, pb::PBResponseCode> kCodes = {
      {CAccountStore::Result::EXISTS, pb::BAD_PARAMETER_USERNAME_EXIST},
      {CAccountStore::Result::BAD_NAME, pb::BAD_PARAMETER_USERNAME},
      {CAccountStore::Result::FULL, pb::SERVER_ERROR},
      {CAccountStore::Result::FAILED, pb::SERVER_ERROR},
  };
  if (result != CAccountStore::Result::OK) {
    *reply = makePacket(pb::LOGIN_RESPONSE, kCodes.at(result));
    return true;
  }
  eng::log("standin: registered account %s (user %lld)%s", account.username.c_str(),
           static_cast<long long>(account.userId), quick ? ", generated for a device" : "");
  if (!loggedIn(session, account, reply)) return true;
  if (quick) {
    pb::PBLoginResponse answer;
    answer.ParsePartialFromString(reply->payloaddata());
    answer.set_generatedusername(account.username);
    answer.set_generatedpassword(password);
    reply->set_payloaddata(answer.SerializePartialAsString());
  }
  return true;
}

bool CStandinService::login(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBLoginRequest request;
  const _Account* account = parseBody(body, &request) ? m_accounts.login(request.username(), request.password())
                                                      : nullptr;
  if (!account) {
    eng::log("standin: connection %d login refused", session.connection);
    *reply = makePacket(pb::LOGIN_RESPONSE, pb::BAD_PARAMETER_LOGIN);
    return true;
  }
  loggedIn(session, *account, reply);
  return true;
}

bool CStandinService::loggedIn(_Session& session, const _Account& account, pb::PBServerPacket* reply) {
  std::string token = m_accounts.issueToken(account.userId);
  if (token.empty()) {
    *reply = makePacket(pb::LOGIN_RESPONSE, pb::SERVER_ERROR);
    return false;
  }
  session.loggedInUser = account.userId;
  pb::PBLoginResponse answer;
  answer.set_token(token);
  answer.set_userid(account.userId);
  if (!account.phone.empty()) answer.set_phonenumber(account.phone);
  answer.set_accountautogenerated(account.generated);
  *reply = makePacket(pb::LOGIN_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::serverList(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBServerListRequest request;
  parseBody(body, &request);
  const _Account* account = m_accounts.find(request.userid());
  if (!account || session.loggedInUser != request.userid()) {
    *reply = makePacket(pb::SERVER_LIST_RESPONSE, pb::BAD_REQUEST_STATE);
    return true;
  }
  pb::PBServerListResponse answer;
  int firstPlayable = -1;
  for (const _ServerEntry& entry : m_data.m_vecServers) {
    pb::PBServer* server = answer.add_serverlist();
    server->set_name(entry.name);
    server->set_host(m_addresses.host);
    server->set_port(entry.playable ? m_addresses.gamePort : entry.port);
    server->set_status(entry.status);
    server->set_isnew(entry.isNew);
    server->set_isrecommended(entry.isRecommended);
    if (entry.playable && firstPlayable < 0) firstPlayable = answer.serverlist_size() - 1;
  }
  answer.set_notification(m_data.m_strNotification);
  if (account->enteredGame && firstPlayable >= 0) answer.set_lastserver(firstPlayable);
  *reply = makePacket(pb::SERVER_LIST_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::enterGame(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBEnterGameRequest request;
  const _Account* account = parseBody(body, &request) ? m_accounts.find(request.userid()) : nullptr;
  if (!account || !m_accounts.checkToken(request.userid(), request.token())) {
    *reply = makePacket(pb::ENTER_GAME_RESPONSE, pb::BAD_PARAMETER_TOKEN);
    return true;
  }
  session.playingUser = account->userId;
  if (!account->enteredGame) {
    _Account changed = *account;
    changed.enteredGame = true;
    m_accounts.update(changed);
  }
  pb::PBEnterGameResponse answer;
  bool roleNeeded = m_data.m_bNewRoleNeeded && !account->roleCreated;
  answer.set_initplayerguideneeded(roleNeeded);
  if (!roleNeeded) *answer.mutable_playerinfo() = playerFor(*account);
  *reply = makePacket(pb::ENTER_GAME_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::checkNickname(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBNickNameCheckRequest request;
  const _Account* account = player(session);
  bool free = account && parseBody(body, &request) && plainNickName(request.nickname()) &&
              (!m_accounts.nickNameTaken(request.nickname()) || account->nickName == request.nickname());
  *reply = makePacket(pb::NICKNAME_CHECK_RESPONSE, free ? pb::OK : pb::BAD_PARAMETER_USER_NICKNAME);
  return true;
}

bool CStandinService::checkUsername(_Session&, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBUsernameCheckRequest request;
  bool valid = parseBody(body, &request) && CAccountStore::validUsername(request.username());
  pb::PBResponseCode code = !valid ? pb::BAD_PARAMETER_USERNAME
                            : m_accounts.usernameTaken(request.username()) ? pb::BAD_PARAMETER_USERNAME_EXIST
                                                                           : pb::OK;
  *reply = makePacket(pb::USERNAME_CHECK_RESPONSE, code);
  return true;
}

bool CStandinService::initPlayer(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBInitPlayerRequest request;
  const _Account* account = player(session);
  if (!account) {
    *reply = makePacket(pb::INIT_PLAYER_RESPONSE, pb::BAD_REQUEST_STATE);
    return true;
  }
  if (!parseBody(body, &request) || !plainNickName(request.nickname()) || request.creatureid() <= 0 ||
      (m_accounts.nickNameTaken(request.nickname()) && account->nickName != request.nickname())) {
    *reply = makePacket(pb::INIT_PLAYER_RESPONSE, pb::BAD_PARAMETER);
    return true;
  }
  _Account changed = *account;
  changed.nickName = request.nickname();
  changed.roleCreated = true;
  changed.starterCreature = request.creatureid();
  if (!m_accounts.update(changed)) {
    *reply = makePacket(pb::INIT_PLAYER_RESPONSE, pb::SERVER_ERROR);
    return true;
  }
  pb::PBInitPlayerResponse answer;
  *answer.mutable_playerinfo() = playerFor(changed);
  *answer.mutable_lucydraw() = m_data.m_roleLuckyDraw;
  *reply = makePacket(pb::INIT_PLAYER_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::challengeRecords(_Session& session, const std::string&, pb::PBServerPacket* reply) {
  if (!player(session)) {
    *reply = makePacket(pb::CHANLLENGE_RECORDS_RESPONSE, pb::BAD_REQUEST_STATE);
    return true;
  }
  pb::PBChanllengeRecordsResponse answer;
  for (const pb::PBChanllengeRecord& record : m_data.m_vecChallengeRecords) *answer.add_records() = record;
  *reply = makePacket(pb::CHANLLENGE_RECORDS_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::mail(_Session& session, const std::string& body, pb::PBServerPacket* reply) {
  pb::PBMailRequest request;
  if (!player(session) || !parseBody(body, &request) || request.operation() != pb::GET_MAIL_LIST) {
    *reply = refusal(pb::BAD_REQUEST);
    return true;
  }
  pb::PBMailGetResponse answer;
  for (const pb::PBMail& m : m_data.m_vecMails) *answer.add_mail() = m;
  *reply = makePacket(pb::MAIL_GET_RESPONSE, pb::OK, &answer);
  return true;
}

bool CStandinService::quitGame(_Session& session, const std::string&, pb::PBServerPacket*) {
  session.playingUser = -1;
  return false;
}

const _Account* CStandinService::player(const _Session& session) const {
  return session.playingUser < 0 ? nullptr : m_accounts.find(session.playingUser);
}

pb::PBPlayerInfo CStandinService::playerFor(const _Account& account) const {
  pb::PBPlayerInfo info = m_data.m_player;
  info.set_playerid(account.userId);
  if (!account.nickName.empty()) info.set_nickname(account.nickName);
  if (account.starterCreature > 0 && info.sprites_size() > 0) {
    pb::PBSpriteInfo* starter = info.mutable_sprites(0);
    starter->set_creatureid(account.starterCreature);
    starter->set_level(1);
    starter->set_exp(0);
    starter->clear_skills();
  }
  return info;
}

}  // namespace standin
