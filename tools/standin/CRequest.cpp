/*
 * Carries one request from handler to answer over working copies of the games. Handlers reach the
 * copies through game(), gameOf() and newGame(), and add replies and steps to run later; nothing
 * is written or pushed until finish(). There the replies decide whether the changed copies are
 * saved, and the later steps run after the save.
 */
#include "CRequest.h"

#include <google/protobuf/util/message_differencer.h>

#include <algorithm>

#include "eng/Log.h"

namespace standin {

CRequest::CRequest(_Server& server, _Session& session, const std::string& body)
    : m_server(server), m_session(session), m_strBody(body) {}

void CRequest::reply(pb::PBPayloadType type, pb::PBResponseCode code, const google::protobuf::Message* body) {
  m_vecReplies.push_back(makePacket(type, code, body));
}

void CRequest::refuse(pb::PBResponseCode code) { m_vecReplies.push_back(refusal(code)); }

const _Account* CRequest::account() const {
  return m_session.playingUser < 0 ? nullptr : m_server.accounts.find(m_session.playingUser);
}

// Copies the stored game on first use and returns that same copy afterwards. Map entries do not
// move, so pointers handed out earlier stay valid when more games are loaded.
PBGameRecord* CRequest::gameOf(int64_t userId) {
  auto it = m_mapGames.find(userId);
  if (it != m_mapGames.end()) return &it->second;
  const PBGameRecord* stored = m_server.games.find(userId);
  if (!stored) return nullptr;
  return &m_mapGames.emplace(userId, *stored).first->second;
}

PBGameRecord* CRequest::game() { return m_session.playingUser < 0 ? nullptr : gameOf(m_session.playingUser); }

pb::PBPlayerInfo* CRequest::player() {
  PBGameRecord* own = game();
  return own ? own->mutable_player() : nullptr;
}

PBGameRecord* CRequest::newGame(const PBGameRecord& game) {
  PBGameRecord& copy = m_mapGames[game.userid()];
  copy = game;
  return &copy;
}

// The counter is raised in the working copy, so a refused request does not use up its draw: the
// next one gets the same number again.
CSeededRandom CRequest::random() {
  PBGameRecord* own = game();
  uint64_t draw = 0;
  if (own) {
    draw = own->randomdraws();
    own->set_randomdraws(draw + 1);
  }
  return CSeededRandom(m_server.seed, m_session.playingUser, draw);
}

// Takes the larger of the counter and the highest id in use plus one. With a counter of 5 and
// pieces 3 and 9, it returns 10 and stores 11.
int64_t CRequest::nextEquipmentId(PBGameRecord* game) {
  int64_t id = std::max<int64_t>(1, game->nextequipmentid());
  for (const pb::PBPlayerEquipment& piece : game->player().playerequipments()) id = std::max(id, piece.equiptid() + 1);
  game->set_nextequipmentid(id + 1);
  return id;
}

int64_t CRequest::nextMailId(PBGameRecord* game) {
  int64_t id = std::max<int64_t>(1, game->nextmailid());
  for (const pb::PBMail& mail : game->mails()) id = std::max(id, mail.id() + 1);
  game->set_nextmailid(id + 1);
  return id;
}

void CRequest::pushTo(int64_t userId, const pb::PBServerPacket& packet) {
  afterKept([this, userId, packet] { m_server.hub.pushTo(userId, packet); });
}

void CRequest::pushToOthers(const pb::PBServerPacket& packet) {
  afterKept([this, packet] { m_server.hub.pushAll(packet, m_session.connection); });
}

void CRequest::afterKept(std::function<void()> step) { m_vecAfterKept.push_back(std::move(step)); }

// True without any reply as well, so a request that has no answer keeps its changes.
bool CRequest::answeredOk() const {
  for (const pb::PBServerPacket& reply : m_vecReplies) {
    if (reply.code() != pb::OK) return false;
  }
  return true;
}

std::vector<pb::PBServerPacket> CRequest::finish() {
  if (!answeredOk()) return m_vecReplies;
  std::vector<const PBGameRecord*> changed;
  for (const auto& [userId, game] : m_mapGames) {
    const PBGameRecord* stored = m_server.games.find(userId);
    // Copies that were only read are equal to the stored game and are not written.
    if (!stored || !google::protobuf::util::MessageDifferencer::Equals(*stored, game)) changed.push_back(&game);
  }
  if (!changed.empty() && !m_server.games.save(changed)) {
    eng::log("standin: connection %d: the games could not be kept; the answer is SERVER_ERROR", m_session.connection);
    for (pb::PBServerPacket& reply : m_vecReplies) {
      reply.set_code(pb::SERVER_ERROR);
      reply.clear_payloaddata();
    }
    return m_vecReplies;
  }
  // Run after the save, so no other player hears of a change that was not kept.
  for (const auto& step : m_vecAfterKept) step();
  return m_vecReplies;
}

}  // namespace standin
