/*
 * Carries the steps that screens share: reading scene files, reporting wrong members, making a
 * layer modal, paging strips and sending the requests around login. The functions work on the
 * nodes passed in or on the shared configuration, protocol, run-time and game-state objects, while
 * CReplyInbox holds its own replies between push and take. The check and refusal functions return
 * string-table keys, which uikit::text and uikit::tips turn into words.
 */
#include "CUiTools.h"

#include <algorithm>
#include <cstdio>

#include "CConfig.h"
#include "CPbModel.h"
#include "CConstants.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "server.pb.h"

void CReplyInbox::push(int payloadType, int code) {
  // With 64 replies held, the next one pushes out the oldest, so an unread inbox stops growing.
  if (m_replies.size() >= MAX_HELD) m_replies.erase(m_replies.begin());
  CRequestLedger* ledger = CProtocolClient::existingLedger();
  // The ticket is read at the push, while the ledger still names the request being answered; at
  // take() it may name another. Without a ledger it is 0.
  m_replies.push_back({payloadType, code, ledger ? ledger->answering().ticket : 0});
}

eng::Node* CUiTools::readNode(const std::string& path, LoaderList loaders, eng::Ref* owner,
                              eng::TimelineManager** timelines) {
  eng::NodeLoaderLibrary* library = eng::NodeLoaderLibrary::create();
  for (const auto& entry : loaders) library->registerLoader(entry.first, entry.second);
  eng::SceneReader* reader = new eng::SceneReader(library);
  eng::Node* node = reader->read(path, owner);
  // Written on failure too, as null, so the caller's pointer does not keep an old value.
  if (timelines) *timelines = node ? reader->timelineManager() : nullptr;
  reader->autorelease();
  if (!node) eng::log("CUiTools::readNode  cannot read %s", path.c_str());
  return node;
}

void CUiTools::logWrongMember(const std::string& screen, const eng::MemberBinder& binder, const eng::Node* node) {
  eng::log("%s::onAssignCCBMemberVariable  %s is not of its kind (%s line %d), the screen does not open",
           screen.c_str(), binder.name().c_str(), node ? node->className().c_str() : "null", binder.line());
}

eng::Node* CUiTools::pushScreen(const std::string& path, LoaderList loaders) {
  eng::Scene* scene = eng::Scene::create();
  eng::Node* layer = readNode(path, loaders, scene);
  if (layer) scene->addChild(layer);
  eng::Director::get()->pushScene(scene);
  return layer;
}

bool CUiTools::finishBinding(const eng::MemberBinder& binder, const char* source, const char* hook) {
  if (binder.wrongKind()) {
    char text[ASSERT_TEXT_MAX + 1];
    std::snprintf(text, sizeof(text), "%s function:%s line:%d", source, hook, binder.line());
    eng::messageBox(cutUtf8(text, ASSERT_TEXT_MAX), "Assert error");
  }
  return binder.matched();
}

namespace {
// Every menu of the node, however deep, served at the modal priority.
void servedModally(eng::Node* node) {
  // Goes through the nodes present now; a menu added to the layer later keeps its own priority.
  for (eng::Node* child : node->getChildren()) {
    if (auto* menu = dynamic_cast<eng::Menu*>(child)) menu->setTouchPriority(eng::kModalTouchPriority);
    servedModally(child);
  }
}
}  // namespace

void CUiTools::makeModal(eng::Node* layer, int coverZ, int coverTag) {
  // The tag marks the cover, so a repeated call adds no second one but still raises menus added
  // since. No other child may use coverTag.
  if (!layer->getChildByTag(coverTag)) layer->addChild(eng::ModalLayer::create(), coverZ, coverTag);
  servedModally(layer);
}

void CUiTools::showSelected(eng::MenuItem* item, bool selected) {
  if (!item) return;
  if (selected)
    item->selected();
  else
    item->unselected();
}

std::string CUiTools::cutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The byte at end is the first one left out, and it exists because the text is longer than
  // maxBytes. With maxBytes 4 and "abcé" of 5 bytes, byte 4 is a continuation byte, so end drops
  // to 3 and "abc" remains.
  size_t end = maxBytes;
  // Step back over continuation bytes so that the cut lands before a character's first byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

namespace {
// Check result -> string-table key; result 0 passes.
const char* const kAccountCheckKeys[] = {nullptr, "accountSizeError", "accountMatchError", "accountEmptyError"};
const char* const kPasswordCheckKeys[] = {nullptr, "passwordSizeError", "passwordMatchError", "passwordEmptyError"};

// The range test keeps an unexpected result from indexing past the four entries and answers it
// with null, just like 0. Result 2 gives the match error.
const char* checkKey(const char* const* keys, int result) { return result >= 1 && result <= 3 ? keys[result] : nullptr; }
}  // namespace

const char* CUiTools::accountCheckKey(const std::string& account) {
  return checkKey(kAccountCheckKeys, CTools::checkAccount(account.c_str()));
}

const char* CUiTools::passwordCheckKey(const std::string& password) {
  return checkKey(kPasswordCheckKeys, CTools::checkPassword(password.c_str()));
}

namespace {
namespace pb = com::brisvale::vesko::zav::protocol;
// Refusal code -> the string-table key that says why.
const std::pair<int, const char*> kRefusalKeys[] = {
    {pb::BAD_REQUEST_NOT_ENOUGH_MONEY, "ccoinlack"},
    {pb::BAD_REQUEST_NOT_ENOUGH_INGOTS, "vcoinlack"},
    {pb::BAD_REQUEST_NO_BAG_SPACE, "storgeFullaClean"},
    {pb::BAD_REQUEST_PETHOUSE_FULL, "petHouseFull"},
    {pb::BAD_REQUEST_PLAYER_DISABLE_FRIEND_ADD, "refuseToBeFriend"},
    {pb::BAD_REQUEST_APPLICATION_SENT, "applyHasSent"},
};
}  // namespace

const char* CUiTools::refusalKey(int code) {
  for (const auto& [refusal, key] : kRefusalKeys)
    if (refusal == code) return key;
  // A code without a row ends here, so a new refusal shows this general text until it gets one.
  return "badRequest";
}

void CUiTools::sendUpdateRequest(bool onlyConnect) {
  const eng::Size size = eng::Director::get()->winSize();
  CProtocolClient::sharedProtocolClient()->update(CConstants::VERSION.c_str(), CConstants::RES_VER,
                                                   CConstants::PLATFORM, CConstants::CUR_LANG,
                                                   static_cast<int>(size.width),
                                                   static_cast<int>(size.height), onlyConnect);
}

void CUiTools::requestServerList() {
  CProtocolClient::sharedProtocolClient()->getServList(
      CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), CConstants::SWID,
      CConstants::VERSION.c_str(), CConstants::PLATFORM);
}

namespace {
// The run-time values and game-state slots forgotten on the way back to login.
const CPbModel::Model_Data_Type kForgottenSlots[] = {
    CPbModel::MODEL_FRIEND_COUNT, CPbModel::MODEL_FRIEND_LIST, CPbModel::MODEL_FRIEND_APPLICATION_LIST,
    CPbModel::MODEL_MAIL_LIST,    CPbModel::MODEL_CHAT_HISTORY, CPbModel::MODEL_ARENA_INFO,
    CPbModel::MODEL_ARENA_RIVAL_LIST, CPbModel::MODEL_PLAYER_INFO,
    // The rankings another account or server must not see.
    CPbModel::MODEL_RANK_ARENA, CPbModel::MODEL_RANK_LEVEL, CPbModel::MODEL_RANK_WEALTH,
    CPbModel::MODEL_RANK_EXPERIENCE, CPbModel::MODEL_RANK_ILLUSTRATED};
}  // namespace

void CUiTools::forgetLogin() {
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt64(CRunTimeData::RT_USER_ID, -1);
  rt->eraseString(CRunTimeData::RT_LOGIN_TOKEN);
  rt->eraseBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED);
  rt->eraseString(CRunTimeData::RT_PHONE_NUMBER);
  rt->erasePoint(CRunTimeData::RT_UNDONE_GUIDES);
  rt->eraseInt(CRunTimeData::RT_GUIDE_ID);
  rt->eraseInt(CRunTimeData::RT_GUIDE_STEP);
  // Slots outside kForgottenSlots are left as they are, so new game state tied to an account needs
  // an entry there.
  for (CPbModel::Model_Data_Type slot : kForgottenSlots) CPbModel::sharedPbModel()->erase(slot);
}

bool CUiTools::connectEntryServer() { return CProtocolClient::sharedProtocolClient()->connectEntryServer(); }

namespace {
void enableArrow(eng::MenuItem* arrow, bool enabled) {
  if (arrow) arrow->setEnabled(enabled);
}
void moveStrip(eng::ScrollView* view, float x) {
  // Offsets run from 0 at the first cells down into negative values; the cap at 0 prevents a gap
  // before the first cell.
  if (view) view->setContentOffset(eng::Point(std::min(0.0f, x), 0), true);
}
}  // namespace

void CStripPaging::pageLeft(eng::ScrollView* view, eng::MenuItem* left, eng::MenuItem* right, int count) const {
  const float x = view ? view->getContentOffset().x : 0;
  // The lowest offset, counted in cells, is shown - count: 4 shown of 6 gives -2. With cells 100
  // wide, settled presses from 0 go to -100 and -200 with both arrows on; the next finds -2 not
  // above -2, stays at -200 and turns left off. With 2 cells the limit is +2, so moveStrip caps
  // the move at 0 and both arrows go off.
  if (x / cellWidth > static_cast<float>(shown - count)) {
    moveStrip(view, x - cellWidth);
    enableArrow(left, true);
    enableArrow(right, true);
  } else {
    moveStrip(view, cellWidth * static_cast<float>(shown - count));
    enableArrow(right, count > shown);
    enableArrow(left, false);
  }
}

void CStripPaging::pageRight(eng::ScrollView* view, eng::MenuItem* left, eng::MenuItem* right, int count) const {
  const float x = view ? view->getContentOffset().x : 0;
  // From a dragged offset of -50 with cells 100 wide, the target of 50 is capped at 0 and both
  // arrows stay on; the press after that turns right off.
  if (x < 0) {
    moveStrip(view, x + cellWidth);
    enableArrow(left, true);
    enableArrow(right, true);
  } else {
    moveStrip(view, 0);
    enableArrow(left, count > shown);
    enableArrow(right, false);
  }
}

std::string uikit::text(const char* key) { return CConfig::sharedConfig()->getString(key); }

void uikit::tips(const std::string& message) { CNotifyLayer::tips(message.c_str()); }

// A string literal picks this overload and is looked up as a key, while a std::string picks the
// one above and is shown as it stands.
void uikit::tips(const char* key) { CNotifyLayer::tips(text(key).c_str()); }
