// Chat: a world message to every player who has the world channel on, a whisper to one player by
// nickname, a trumpet (one trumpet item) to everyone, and the channel switches. The sender's
// answer comes after the message went out.
#include "Handlers.h"

namespace standin {
namespace {

constexpr size_t kMaxMessageBytes = 200;
constexpr int kMaxItemLinks = 2;
constexpr int kTrumpetItem = 1;
// 300000 ms is five minutes: a message 299999 ms after the last one is refused, one at exactly
// 300000 goes out.
constexpr int64_t kWorldChatCooldownMs = 300000;

// The sender's name and id come from the stored player, not from the request, so whatever the
// client claims about itself has no effect.
pb::PBServerPacket chatPacket(const pb::PBChatRequest& request, const pb::PBPlayerInfo& sender) {
  pb::PBChatNotification notification;
  pb::PBChatMessage* message = notification.add_message();
  message->set_messagetype(request.messagetype());
  message->set_message(request.message());
  message->set_sender(sender.nickname());
  message->set_senderid(sender.playerid());
  for (const pb::PBItemInfo& item : request.item()) *message->add_item() = item;
  return makePacket(pb::CHAT_NOTIFICATION, pb::OK, &notification);
}

// The players who play now and have the channel on (the trumpet reaches everyone), but the sender.
void pushToListeners(CRequest& r, const pb::PBChatRequest& request, const pb::PBServerPacket& packet) {
  for (int64_t userId : r.server().hub.onlineUsers()) {
    if (userId == r.session().playingUser) continue;
    const PBGameRecord* listener = r.server().games.find(userId);
    // A user can be online without a game: enterGame puts the session into play even while the
    // role has still to be created.
    if (!listener) continue;
    if (request.messagetype() == pb::WORLD && !listener->player().worldchatswitch()) continue;
    r.pushTo(userId, packet);
  }
}

void world(CRequest& r, const pb::PBChatRequest& request) {
  PBGameRecord* game = r.game();
  int64_t now = wallClockMs();
  // The presence check lets a player's first world message through, as there is no earlier time to
  // measure from.
  if (game->has_lastworldchatat() && now - game->lastworldchatat() < kWorldChatCooldownMs) {
    return r.reply(pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_TRIES_LIMIT);
  }
  // The time lives in the game record, so the wait outlasts the session; enterGame works out the
  // client's cooldown time from it.
  game->set_lastworldchatat(now);
  pushToListeners(r, request, chatPacket(request, game->player()));
  r.reply(pb::CHAT_SEND_RESPONSE, pb::OK);
}

void trumpet(CRequest& r, const pb::PBChatRequest& request) {
  // The item is taken before anything is pushed, so a player without a trumpet gets the refusal
  // code and nobody hears the message.
  pb::PBResponseCode code = r.rules().takeItems(r.player(), kTrumpetItem, 1);
  if (code != pb::OK) return r.reply(pb::CHAT_SEND_RESPONSE, code);
  pushToListeners(r, request, chatPacket(request, r.game()->player()));
  r.reply(pb::CHAT_SEND_RESPONSE, pb::OK);
}

void whisper(CRequest& r, const pb::PBChatRequest& request) {
  const _Account* receiver = r.server().accounts.findByNickName(request.receiver());
  if (!receiver || receiver->userId == r.session().playingUser) {
    return r.reply(pb::CHAT_SEND_RESPONSE, pb::BAD_PARAMETER_USER_NICKNAME);
  }
  const PBGameRecord* listener = r.server().games.find(receiver->userId);
  // Both are needed: the hub tells whether the receiver is there, and the game record holds the
  // switch read below.
  if (!r.server().hub.isOnline(receiver->userId) || !listener) {
    return r.reply(pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_OFFLINE);
  }
  // A receiver with whispers switched off gets nothing, yet the sender is still answered OK.
  if (listener->player().privatechatswitch()) r.pushTo(receiver->userId, chatPacket(request, r.game()->player()));
  r.reply(pb::CHAT_SEND_RESPONSE, pb::OK);
}

void send(CRequest& r, const pb::PBChatRequest& request) {
  // The limit counts bytes, not characters: 200 bytes hold 66 characters of three bytes each. An
  // empty text passes when an item link comes with it. These checks run before the handlers below,
  // so a malformed message costs neither a trumpet nor the world cooldown.
  if (request.message().size() > kMaxMessageBytes || !validUtf8(request.message()) ||
      request.item_size() > kMaxItemLinks ||
      (request.message().empty() && request.item_size() == 0)) {
    return r.reply(pb::CHAT_SEND_RESPONSE, pb::BAD_PARAMETER);
  }
  switch (request.messagetype()) {
    case pb::WORLD: return world(r, request);
    case pb::TRUMPET: return trumpet(r, request);
    case pb::WHISPER: return whisper(r, request);
  }
}

void channelSwitch(CRequest& r, const pb::PBChatRequest& request) {
  // An absent switch would read as false and turn the channel off, so it must be present. The
  // trumpet has no switch because it reaches everyone.
  if (!request.has_messageswitch() || request.messagetype() == pb::TRUMPET) {
    return r.reply(pb::CHAT_SWITCH_RESPONSE, pb::BAD_PARAMETER);
  }
  pb::PBPlayerInfo* player = r.player();
  if (request.messagetype() == pb::WORLD) player->set_worldchatswitch(request.messageswitch());
  if (request.messagetype() == pb::WHISPER) player->set_privatechatswitch(request.messageswitch());
  r.reply(pb::CHAT_SWITCH_RESPONSE, pb::OK);
}

void chat(CRequest& r, const pb::PBChatRequest& request) {
  if (request.operation() == pb::MESSAGE_SWITCH) return channelSwitch(r, request);
  send(r, request);
}

}  // namespace

void addChatHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBChatRequest>(pb::CHAT_REQUEST, pb::CHAT_SEND_RESPONSE, CHandlerRegistry::GAME, &chat);
}

}  // namespace standin
