#include "CPlaceNoticeHold.h"

#include "eng/Director.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

const char kSettleName[] = "CPlaceNoticeHold::cfSettled";

// The notices whose bodies name creatures by their index in the player's list.
const int kPlaceNotices[] = {pb::SPRITE_TRAINING_FINISHED_NOTIFICATION};

eng::Scheduler* runningScheduler() {
  eng::Director* director = eng::Director::existing();
  return director ? director->scheduler() : nullptr;
}

}  // namespace

CPlaceNoticeHold::CPlaceNoticeHold(Callback settled) : m_pTimer(new eng::Ref()), m_settled(std::move(settled)) {}

CPlaceNoticeHold::~CPlaceNoticeHold() {
  if (eng::Scheduler* scheduler = runningScheduler()) scheduler->unschedule(kSettleName, m_pTimer);
  m_pTimer->release();
}

bool CPlaceNoticeHold::namesPlaces(int payloadType) {
  for (int type : kPlaceNotices)
    if (type == payloadType) return true;
  return false;
}

void CPlaceNoticeHold::answerHeard() {
  eng::Scheduler* scheduler = runningScheduler();
  if (!scheduler) return;
  // Made again, so that it comes after every continuation scheduled by the answers so far.
  scheduler->unschedule(kSettleName, m_pTimer);
  scheduler->scheduleOnce(eng::TimerHandler::lambda(kSettleName, [this](float dt) { cfSettled(dt); }), m_pTimer,
                          0, false);
}

bool CPlaceNoticeHold::unsettled() const {
  // An engine reset drops the settle call with every other entry: nothing waits for it then.
  eng::Scheduler* scheduler = runningScheduler();
  return scheduler && scheduler->isScheduled(kSettleName, m_pTimer);
}

bool CPlaceNoticeHold::holds(int payloadType) const { return namesPlaces(payloadType) && unsettled(); }

void CPlaceNoticeHold::cfSettled(float) {
  if (m_settled) m_settled();
}
