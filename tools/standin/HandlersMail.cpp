// The mailbox: the list, opening, taking the attachments (paying an asking price), deleting one
// mail or a kind, and sending a mail to another player, whose session is told at once.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr size_t kMaxTitleBytes = 64;
constexpr size_t kMaxContentBytes = 400;
constexpr int kMaxAttachments = 2;
const char* const kPaymentSender = "Stand-in";

pb::PBMail* mailOf(PBGameRecord* game, int64_t id) {
  for (pb::PBMail& mail : *game->mutable_mails()) {
    if (mail.id() == id) return &mail;
  }
  return nullptr;
}

void list(CRequest& r, const pb::PBMailRequest&) {
  pb::PBMailGetResponse answer;
  for (const pb::PBMail& mail : r.game()->mails()) *answer.add_mail() = mail;
  r.reply(pb::MAIL_GET_RESPONSE, pb::OK, &answer);
}

void open(CRequest& r, const pb::PBMailRequest& request) {
  pb::PBMail* mail = mailOf(r.game(), request.mailid());
  if (!mail) return r.reply(pb::MAIL_OPEN_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  mail->set_opened(true);
  r.reply(pb::MAIL_OPEN_RESPONSE, pb::OK);
}

// The asking price paid for a mail reaches its seller as a system mail carrying the coins, which
// they take like any other (and their client counts them then): the seller's gold on the server
// and in their client stay the same meanwhile.
void paySeller(CRequest& r, int64_t sellerId, PBGameRecord* seller, const pb::PBMail& sold) {
  pb::PBMail payment;
  payment.set_id(CRequest::nextMailId(seller));
  payment.set_type(pb::SYSTEM);
  payment.set_sendernickname(kPaymentSender);
  payment.set_title("Payment");
  payment.set_content(r.player()->nickname() + " paid " + std::to_string(sold.offer()) + " coins for your mail \"" +
                      sold.title() + "\".");
  payment.set_sendcoin(sold.offer());
  payment.set_status(pb::UNPICK);
  payment.set_opened(false);
  *seller->add_mails() = payment;
  pb::PBMailNotification arrival;
  *arrival.add_mail() = payment;
  r.pushTo(sellerId, makePacket(pb::MAIL_NOTIFICATION, pb::OK, &arrival));
}

// The attachments into the bag and the coins sent to the gold; an asking price is paid to the
// sender (when the sender's account still has a game), whose mailbox must take the payment.
void pick(CRequest& r, const pb::PBMailRequest& request) {
  pb::PBMail* mail = mailOf(r.game(), request.mailid());
  if (!mail) return r.reply(pb::MAIL_PICK_ATTACHMENT_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  if (mail->status() != pb::UNPICK) return r.reply(pb::MAIL_PICK_ATTACHMENT_RESPONSE, pb::BAD_REQUEST_MAIL_INVALIDATED);
  const _Account* sender = r.server().accounts.findByNickName(mail->sendernickname());
  const int64_t sellerId = sender && mail->offer() > 0 ? sender->userId : 0;
  PBGameRecord* seller = sellerId ? r.gameOf(sellerId) : nullptr;
  if (seller && seller->mails_size() >= CGameStore::MAX_MAILS) {
    return r.reply(pb::MAIL_PICK_ATTACHMENT_RESPONSE, pb::BAD_REQUEST_STATE);
  }
  pb::PBPlayerInfo* player = r.player();
  pb::PBResponseCode code = CGameRules::spendGold(player, mail->offer());
  for (int i = 0; code == pb::OK && i < mail->attachment_size(); ++i) {
    code = r.rules().addItems(player, mail->attachment(i).itemid(), mail->attachment(i).itemcount());
  }
  if (code != pb::OK) return r.reply(pb::MAIL_PICK_ATTACHMENT_RESPONSE, code);
  CGameRules::addGold(player, mail->sendcoin());
  if (seller) paySeller(r, sellerId, seller, *mail);
  mail->set_status(pb::PICKED);
  mail->set_opened(true);
  r.reply(pb::MAIL_PICK_ATTACHMENT_RESPONSE, pb::OK);
}

void remove(CRequest& r, const pb::PBMailRequest& request) {
  auto* mails = r.game()->mutable_mails();
  auto it = std::find_if(mails->begin(), mails->end(), [&](const pb::PBMail& m) { return m.id() == request.mailid(); });
  if (it == mails->end()) return r.reply(pb::MAIL_DELETE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  mails->erase(it);
  r.reply(pb::MAIL_DELETE_RESPONSE, pb::OK);
}

void clear(CRequest& r, const pb::PBMailRequest& request) {
  if (!request.has_mailtype()) return r.reply(pb::MAIL_BOX_CLEAR_RESPONSE, pb::BAD_PARAMETER_MISSING_PARAMETER);
  auto* mails = r.game()->mutable_mails();
  mails->erase(std::remove_if(mails->begin(), mails->end(),
                              [&](const pb::PBMail& m) { return m.type() == request.mailtype(); }),
               mails->end());
  r.reply(pb::MAIL_BOX_CLEAR_RESPONSE, pb::OK);
}

// The sender pays the attachments and the coins sent at once; the receiver finds a trade mail
// (with attachments, coins or an asking price) or a message.
void send(CRequest& r, const pb::PBMailRequest& request) {
  const _Account* receiver = r.server().accounts.findByNickName(request.receiver());
  PBGameRecord* to = receiver && receiver->userId != r.session().playingUser ? r.gameOf(receiver->userId) : nullptr;
  if (!to) return r.reply(pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_NOTEXIST);
  if (request.title().size() > kMaxTitleBytes || request.content().size() > kMaxContentBytes ||
      !validUtf8(request.title()) || !validUtf8(request.content()) ||
      request.attachment_size() > kMaxAttachments || request.offer() < 0 || request.sendcoin() < 0) {
    return r.reply(pb::MAIL_SEND_RESPONSE, pb::BAD_PARAMETER);
  }
  if (to->mails_size() >= CGameStore::MAX_MAILS) return r.reply(pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_STATE);
  pb::PBPlayerInfo* player = r.player();
  pb::PBResponseCode code = CGameRules::spendGold(player, request.sendcoin());
  for (int i = 0; code == pb::OK && i < request.attachment_size(); ++i) {
    code = r.rules().takeItems(player, request.attachment(i).itemid(), request.attachment(i).itemcount());
  }
  if (code != pb::OK) return r.reply(pb::MAIL_SEND_RESPONSE, code);
  pb::PBMail* mail = to->add_mails();
  mail->set_id(CRequest::nextMailId(to));
  bool trade = request.attachment_size() > 0 || request.offer() > 0 || request.sendcoin() > 0;
  mail->set_type(trade ? pb::TRADE : pb::MESSAGE);
  mail->set_sendernickname(player->nickname());
  mail->set_title(request.title());
  mail->set_content(request.content());
  for (const pb::PBItemInfo& item : request.attachment()) *mail->add_attachment() = item;
  if (request.offer() > 0) mail->set_offer(request.offer());
  if (request.sendcoin() > 0) mail->set_sendcoin(request.sendcoin());
  mail->set_status(trade ? pb::UNPICK : pb::PICKED);
  mail->set_opened(false);
  pb::PBMailNotification arrival;
  *arrival.add_mail() = *mail;
  r.pushTo(receiver->userId, makePacket(pb::MAIL_NOTIFICATION, pb::OK, &arrival));
  r.reply(pb::MAIL_SEND_RESPONSE, pb::OK);
}

void mail(CRequest& r, const pb::PBMailRequest& request) {
  static const std::map<int, OperationHandler<pb::PBMailRequest>> kOperations = {
      {pb::SEND_MAIL, send},  {pb::PICK_MAIL_ATTACHMENT, pick}, {pb::DELETE_MAIL, remove},
      {pb::OPEN_MAIL, open},  {pb::GET_MAIL_LIST, list},         {pb::CLEAR_MAIL_BOX, clear},
  };
  answerOperation(r, request, request.operation(), kOperations);
}

}  // namespace

void addMailHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBMailRequest>(pb::MAIL_REQUEST, pb::BAD_REQUEST_RESPONSE, CHandlerRegistry::GAME, &mail);
}

}  // namespace standin
