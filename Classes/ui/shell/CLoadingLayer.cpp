/*
 * Takes the player from program start to the login scene: connect to the entry server, ask what
 * needs updating, fetch the resources, reload the texts and move on. Connection and download
 * events come in through notify and replies through update; both only schedule a callback, and
 * cfNotify and cfUpdate do the work. cfNotify reads the current state to find the next step, so
 * the same method serves connecting, asking and downloading. Failures end in a dialog that quits
 * the game.
 */
#include "CLoadingLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CLoginFlow.h"
#include "CLoginModel.h"
#include "CLoginScene.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CResUpdate.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace {
// Time for one way across the track, so a full swing there and back takes 6 seconds.
const float kCursorSeconds = 3.0f;

using uikit::text;
std::string fullPath(const std::string& path) { return eng::FileUtils::get()->fullPath(path); }
}  // namespace

CLoadingLayer::~CLoadingLayer() {
  eng::log("CLoadingLayer::~CLoadingLayer()");
  // The updater is held by a plain pointer from new, so this layer must release it by hand.
  if (m_pResUpdate) m_pResUpdate->release();
  if (m_pCursor) m_pCursor->stopAllActions();
}

void CLoadingLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pLbTtfProcTips", m_pLbTtfProcTips, __LINE__);
  binder.bind("m_pCursorBg", m_pCursorBg, __LINE__);
  binder.bind("m_pCursor", m_pCursor, __LINE__);
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
}

void CLoadingLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The first screen: from here on the connection's dialogs and toasts reach the shared widgets.
  CDialogLayer::installConnectionUi();
  setProgressText(text("connecting"));
  if (m_pTtfVersion) m_pTtfVersion->setString("Ver: " + CConstants::VERSION);
  // The list must be loaded before getServAddr can return its first entry.
  CConfig::sharedConfig()->loadServAddr(fullPath("serv_addr").c_str());
  // Set before connecting, so that this layer is already listening when the outcome arrives.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  const _ServAddr* addr = CConfig::sharedConfig()->getServAddr(0);
  if (addr) {
    eng::log("loading servAddr=%s,%d", addr->host.c_str(), addr->port);
    CProtocolClient::sharedProtocolClient()->connectServerByIP(addr->host.c_str(), addr->port);
  } else {
    eng::log("CLoadingLayer::onNodeLoaded  serv_addr has no entry server");
    setProgressText(text("cannotConnectServer"));
    // No connection is attempted on this path, so no event would follow; the dialog is what lets
    // the player leave.
    showExitDialog(text("cannotConnectServer"));
  }
  CMusicManage::preLoadMusic();
  CMusicManage::playMusic(0);
}

void CLoadingLayer::onEnter() {
  eng::Layer::onEnter();
  if (m_pCursor && m_pCursorBg) {
    // The cursor travels the track's width less its own, so it stops at the edge: a track of 400
    // and a cursor of 40 at factor 0.5 give 180.
    const float distance = (m_pCursorBg->getContentSize().width - m_pCursor->getContentSize().width) *
                           eng::Director::get()->relativeScaleFactor();
    eng::MoveBy* forth = eng::MoveBy::create(kCursorSeconds, eng::Point(distance, 0));
    // Entering again would otherwise add a second motion on top of the first.
    m_pCursor->stopAllActions();
    m_pCursor->runAction(eng::RepeatForever::create(eng::Sequence::create(forth, forth->reverse(), nullptr)));
  }
  CTools::scaleChild(this);
}

// The reply is queued before the callback is scheduled, so cfUpdate finds it; several replies may
// be handled in one run.
void CLoadingLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CLoadingLayer::cfUpdate), 0);
}

void CLoadingLayer::notify(int event) {
  // Only a storage failure is told apart by its event number; for the others cfNotify works out
  // from the state what happened.
  if (event == NOTIFY_RES_FAILED)
    scheduleOnce(ENG_SEL(CLoadingLayer::cfDiskNoSpace), 0);
  else
    scheduleOnce(ENG_SEL(CLoadingLayer::cfNotify), 0);
}

// The checks go in order of progress: connection, update answer, then download. Each returns
// early, so a later stage is looked at only when the earlier ones are done.
void CLoadingLayer::cfNotify(float) {
  if (!CPbModel::sharedPbModel()->isConnect()) {
    if (m_pDialog) return;  // the failure that ended the connection is shown already
    setProgressText(text("cannotConnectServer"));
    showExitDialog(text("cannotConnectServer"));
    return;
  }
  if (!CRunTimeData::sharedRunTimeData()->getDataBool(CRunTimeData::RT_UPDATE_RECEIVED)) {
    // The ticket of the request is kept so that onReply can recognise its answer.
    m_updates.keep(CLoginFlow::askUpdate(false));
    return;
  }
  // The answer may be in while no updater exists yet, for instance while the player is still
  // deciding about a new client.
  if (!m_pResUpdate) return;
  if (!m_pResUpdate->checkFinished()) {
    setProgressText(CTools::formatText("updatingResource", text("updatingResource"),
                                       m_pResUpdate->getCurrentUpdateIndex(),
                                       m_pResUpdate->getNeedUpdateResCount()));
  } else if (m_pResUpdate->storageFailed()) {
    // Tested before the failure count, so a full disk is reported as such and not as a number of
    // failed files.
    showExitDialog(text("diskNoEnoughSpace"));
  } else if (m_pResUpdate->getDownloadFailedCount() > 0) {
    showExitDialog(CTools::formatText("downloadFailedRes", text("downloadFailedRes"),
                                      m_pResUpdate->getDownloadFailedCount()));
  } else {
    finishResUpdate();
  }
}

void CLoadingLayer::finishResUpdate() {
  setProgressText(text("successUpdateResource"));
  eng::FileUtils::get()->setNotifyMissingFiles(true);
  CConfig* config = CConfig::sharedConfig();
  // The old texts go first, so that the strings in use are those of the file as it stands after
  // the update.
  config->removeStringCfg();
  config->loadStringCfg(fullPath(std::string(CConfig::FOLDER_CONFIG) + "string.csv").c_str(), CConstants::CUR_LANG);
  config->loadRechargeCfg(fullPath(std::string(CConfig::FOLDER_CONFIG) + "recharge.csv").c_str());
  // This layer is about to be replaced, so it stops listening before the scene changes.
  CProtocolClient::sharedProtocolClient()->setObserver(nullptr);
  eng::Director::get()->replaceScene(CLoginScene::scene());
}

void CLoadingLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CLoadingLayer::onReply(const CReplyInbox::Reply& reply) {
  // A reply whose ticket was not kept by cfNotify is logged and dropped, whatever its code.
  if (!m_updates.take(reply.ticket)) {
    eng::log("CLoadingLayer  reply %d (code %d) answers no update request", reply.payloadType, reply.code);
    return;
  }
  const int code = reply.code;
  // Any code but 0 ends the start-up. A client version that is too old gets its own message; the
  // other codes share one.
  if (code != 0) {
    if (code == com::brisvale::vesko::zav::protocol::BAD_REQUEST_CLIENT_VERSION_LIMITED) {
      showExitDialog(text("clientVersionLimited"));
    } else {
      setProgressText(text("failCheckResource"));
      showExitDialog(text("failCheckResource"));
    }
    return;
  }
  const auto* answer = CLoginModel::sharedLoginModel()->m_pUpdateResponse;
  if (!answer) return;
  if (answer->has_clienturl()) {
    // The address is copied because the dialog answers later, in cbUpdateClient. The resource
    // update waits for that choice too.
    m_clientUrl = answer->clienturl();
    showDialog(text("newVersion"), eng::MenuHandler::bind(this, ENG_SEL(CLoadingLayer::cbUpdateCancel)),
               eng::MenuHandler::bind(this, ENG_SEL(CLoadingLayer::cbUpdateClient)));
  } else {
    startResUpdate();
  }
}

void CLoadingLayer::startResUpdate() {
  setProgressText(text("checkResource"));
  // Drops the updater of an earlier run before its pointer is overwritten.
  if (m_pResUpdate) m_pResUpdate->release();
  m_pResUpdate = new CResUpdate();
  m_pResUpdate->setObserver(this);
  CLoginModel* store = CLoginModel::sharedLoginModel();
  const auto* answer = store->m_pUpdateResponse;
  // Both the index and the download address are needed; with either one missing the updater is
  // started with no list at all.
  if (answer && answer->has_resoruces() && answer->has_resourceurl()) {
    const std::string& index = answer->resoruces();
    m_pResUpdate->doResUpdate(reinterpret_cast<const unsigned char*>(index.data()), static_cast<int>(index.size()),
                              answer->resourceurl().c_str());
  } else {
    m_pResUpdate->doResUpdate(nullptr, 0, nullptr);
  }
  // The index and the address passed above belong to this response, so it is cleared only after
  // doResUpdate has returned.
  store->setUpdateResponse(nullptr);
}

void CLoadingLayer::cfDiskNoSpace(float) { showExitDialog(text("diskNoEnoughSpace")); }

void CLoadingLayer::cbUpdateClient(eng::Ref* sender) {
  removeDialog();
  // The game quits right after starting the download, since the new client replaces this one.
  CTools::download(m_clientUrl.c_str());
  cbExit(sender);
}

void CLoadingLayer::cbUpdateCancel(eng::Ref* sender) {
  // The dialog must go first: while one is up showDialog ignores new messages, and a later
  // download failure would not be shown.
  removeDialog();
  const auto* answer = CLoginModel::sharedLoginModel()->m_pUpdateResponse;
  // Declining a forced update quits; otherwise the player keeps this client and goes on to the
  // resources. The response is still stored here because only startResUpdate clears it.
  if (answer && answer->has_forceupdate() && answer->forceupdate())
    cbExit(sender);
  else
    startResUpdate();
}

void CLoadingLayer::cbExit(eng::Ref*) { eng::Director::get()->end(); }

void CLoadingLayer::setProgressText(const std::string& value) {
  if (m_pLbTtfProcTips) m_pLbTtfProcTips->setString(value);
}

void CLoadingLayer::showDialog(const std::string& value, const eng::MenuHandler& onClose,
                               const eng::MenuHandler& onOk) {
  // One dialog at a time: the first failure is the one the player reads.
  if (m_pDialog) return;
  CDialogLayer* dialog = CDialogLayer::open(this, value, onClose, onOk);
  // If the dialog does not open the field stays empty, so a later message can still be shown.
  if (dialog) m_pDialog = dialog;
}

void CLoadingLayer::showExitDialog(const std::string& value) {
  // Both buttons get the same handler: whichever the player taps, the game ends.
  eng::MenuHandler exit = eng::MenuHandler::bind(this, ENG_SEL(CLoadingLayer::cbExit));
  showDialog(value, exit, exit);
}

void CLoadingLayer::removeDialog() {
  if (!m_pDialog) return;
  m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
}
