/*
 * Runs the role creation as three steps held in m_nStep, each drawn anew by updateStep whenever
 * the step changes. The name panel and a touch on a starter move it forward, and the confirmation
 * panel can move it back. Requests of both panels go through send, which keeps them by ticket.
 * Replies are queued by update and matched to their request in onReply. A refusal leads back to
 * the nickname, while a successful creation leaves the scene.
 */
#include "CGuideLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CGuidePromptLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// The answer each kind of request waits for, in the order of CGuideLayer::Ask::Kind.
const int kAnswers[] = {pb::NICKNAME_CHECK_RESPONSE, pb::INIT_PLAYER_RESPONSE};
// Indexed by m_nPetIndex, the place of the touched starter from 0 to 2.
const char* const kConfirmKeys[] = {"guideConfirmChoosePet1", "guideConfirmChoosePet2", "guideConfirmChoosePet3"};

// The loader is passed as a member pointer, so one helper resolves the path for both tables.
void loadTable(void (CConfig::*load)(const char*), const char* file) {
  const std::string path = eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + file);
  (CConfig::sharedConfig()->*load)(path.c_str());
}

void showAll(std::initializer_list<eng::Node*> nodes, bool visible) {
  for (eng::Node* node : nodes)
    if (node) node->setVisible(visible);
}

// Elements count from 1, so element 1 reads entry 0 of the text keys. A number outside the range
// gives an empty string instead of reading past the table.
std::string elementName(int element) {
  if (element < 1 || element > CConstants::PET_ELEMENT_COUNT) return std::string();
  return CConfig::sharedConfig()->getString(CConstants::PET_ELEMENTS_TEXT[element - 1]);
}
}  // namespace

// The result tells whether the creature is known, not whether a picture was set: a row whose image
// name fails the check still gives true and leaves the node's picture as it was.
bool showPetBody(eng::SpriteNode* node, int creatureId) {
  if (creatureId <= 0) return false;
  const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(creatureId));
  if (!row || !node) return false;
  if (CTools::checkResName(row->bodyImage, false, "showPetBody"))
    CGuidePromptLayer::showPicture(node, std::string(CConfig::FOLDER_PET) + row->bodyImage + CConstants::EXT_PNG);
  return true;
}

// ---- steps ----

void CGuideLayer::prevStep() {
  // At the first step the number stays 0, but the step is still drawn again.
  if (m_nStep > 0) --m_nStep;
  updateStep();
}

void CGuideLayer::nextStep() {
  ++m_nStep;
  updateStep();
}

// A step number outside the three named ones leaves the screen unchanged.
void CGuideLayer::updateStep() {
  if (m_nStep == STEP_NICKNAME) showNicknameStep();
  if (m_nStep == STEP_CHOOSE_PET) showChooseStep();
  if (m_nStep == STEP_CONFIRM) showConfirmStep();
}

void CGuideLayer::showStarters(bool visible) {
  showAll({m_pPet1, m_pPet2, m_pPet3, m_pPet1Halo, m_pPet2Halo, m_pPet3Halo}, visible);
}

// The check result text is not touched here, so a refusal reported just before this redraw stays
// readable.
void CGuideLayer::showNicknameStep() {
  showStarters(false);
  if (m_pBuildRoleLayer) {
    m_pBuildRoleLayer->setVisible(true);
    m_pBuildRoleLayer->genEditBoxNickname();
  }
  if (m_pPetChooseLayer) m_pPetChooseLayer->setVisible(false);
  if (m_pContent) m_pContent->setString(CConfig::sharedConfig()->getString("guideWelcome"));
  CGuidePromptLayer::showNpc(m_pGuideNpc, m_pTtfNpcName);
}

// Each starter's creature id is the tag of its node. One that showPetBody does not know is hidden
// together with its halo, which also keeps ccTouchBegan from choosing it.
void CGuideLayer::showChooseStep() {
  eng::SpriteNode* pets[] = {m_pPet1, m_pPet2, m_pPet3};
  eng::SpriteNode* halos[] = {m_pPet1Halo, m_pPet2Halo, m_pPet3Halo};
  for (int i = 0; i < 3; ++i) {
    const bool shown = pets[i] && showPetBody(pets[i], pets[i]->getTag());
    showAll({pets[i], halos[i]}, shown);
  }
  if (m_pBuildRoleLayer) {
    m_pBuildRoleLayer->setVisible(false);
    m_pBuildRoleLayer->removeEditBoxNickname();
  }
  if (m_pPetChooseLayer) m_pPetChooseLayer->setVisible(false);
  if (m_pContent)
    m_pContent->setString(CUiTools::cutUtf8(CTools::formatString("guideChoosePet", m_strNickname.c_str()), CONTENT_MAX));
}

// Relies on m_nPetId and m_nPetIndex, which the starter touch sets before it advances the step.
void CGuideLayer::showConfirmStep() {
  showStarters(false);
  if (m_pBuildRoleLayer) m_pBuildRoleLayer->setVisible(false);
  if (m_pPetChooseLayer) {
    m_pPetChooseLayer->setVisible(true);
    // This also puts the preview back to the first form, whatever was shown on an earlier visit.
    m_pPetChooseLayer->setPetId(m_nPetId);
  }
  const _PetDataCfg* row = m_nPetId > 0 ? CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(m_nPetId)) : nullptr;
  // Without a row or a valid index the panel is already up, and only the speech keeps its former
  // text.
  if (!row || !m_pContent || m_nPetIndex < 0 || m_nPetIndex > 2) return;
  const std::string element = elementName(row->element);
  const char* name = row->name.c_str();
  // All three texts get the same arguments in the same order: name, element, name, name. Their
  // placeholders have to fit that.
  m_pContent->setString(
      CUiTools::cutUtf8(CTools::formatString(kConfirmKeys[m_nPetIndex], name, element.c_str(), name, name), CONTENT_MAX));
}

// ---- the starter touch ----

bool CGuideLayer::ccTouchBegan(eng::Touch* touch) {
  // Returning false leaves the touch unclaimed in the other steps.
  if (m_nStep != STEP_CHOOSE_PET || !touch) return false;
  eng::SpriteNode* pets[] = {m_pPet1, m_pPet2, m_pPet3};
  eng::SpriteNode* halos[] = {m_pPet1Halo, m_pPet2Halo, m_pPet3Halo};
  for (int i = 0; i < 3; ++i) {
    eng::SpriteNode* pet = pets[i];
    // A starter the creature table does not know stays hidden and cannot be chosen.
    if (!pet || !pet->isVisible() || !pet->getParent()) continue;
    // The touch is converted to the space of the starter's parent, the one in which the starter's
    // own position is given.
    if (!CTools::isTouchedSprite(pet, pet->getParent()->convertToNodeSpace(touch->getLocation()))) continue;
    eng::FrameCache* frames = eng::FrameCache::get();
    // All three halos are set again, which clears a choice made before the player came back.
    // Touching the second starter (i = 1) marks halo 1 and resets halos 0 and 2.
    for (int j = 0; j < 3; ++j)
      if (halos[j])
        if (eng::PictureFrame* frame = frames->frame(j == i ? HALO_SELECTED : HALO)) halos[j]->setDisplayFrame(frame);
    // Both values must be in place before nextStep, because it draws the confirmation from them at
    // once.
    m_nPetId = pet->getTag();
    m_nPetIndex = i;
    nextStep();
    return true;
  }
  return false;
}

// ---- requests and replies ----

bool CGuideLayer::askNicknameCheck(const std::string& nickName) {
  Ask ask;
  ask.kind = Ask::CHECK;
  ask.nickName = nickName;
  return send(ask);
}

// Uses the name okCallback handed over after its acceptance, not the current text of the edit box.
bool CGuideLayer::askRoleCreation(int creatureId) {
  Ask ask;
  ask.kind = Ask::CREATE;
  ask.nickName = m_strNickname;
  ask.creatureId = creatureId;
  return send(ask);
}

// Room is checked before the client is called, so a request that could not be kept is not sent.
// The ticket is then stored with what was asked, and a false result tells the panel to show no
// spinner.
bool CGuideLayer::send(const Ask& ask) {
  if (!CRequestTickets<Ask>::roomFor("CGuideLayer")) return false;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  const CRequestLedger::Ticket ticket = ask.kind == Ask::CHECK
                                            ? client->checkNickname(ask.nickName.c_str())
                                            : client->initPlayer(ask.nickName.c_str(), ask.creatureId);
  return m_pending.keep(ticket, ask);
}

CSpinnerDialog* CGuideLayer::popupsOf(Ask::Kind kind) const {
  if (kind == Ask::CHECK) return m_pBuildRoleLayer ? &m_pBuildRoleLayer->popups() : nullptr;
  return m_pPetChooseLayer ? &m_pPetChooseLayer->popups() : nullptr;
}

// The reply is only queued here. Its handling can pop this scene, so it runs from the scheduler
// and not inside the observer call.
void CGuideLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CGuideLayer::cfUpdate), 0);
}

// A request sent on a connection that ended is never answered.
void CGuideLayer::notify(int code) { m_pending.onConnectionEvent(code); }

// Works through everything queued so far, so one run may handle several replies.
void CGuideLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CGuideLayer::onReply(const CReplyInbox::Reply& reply) {
  // A plain refusal does not say by its type which request it answers; the ticket alone decides
  // that. Any other reply must also have the type kAnswers lists for the kind asked.
  const bool plainRefusal = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  // Only the answer to a request the guide still waits for (its ticket) acts, on what it named.
  const std::optional<Ask> asked = m_pending.take(reply.ticket);
  if (!asked || (!plainRefusal && reply.payloadType != kAnswers[asked->kind])) {
    eng::log("CGuideLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  // The spinner goes before the verdict is handled, for success and refusal alike, since both
  // panels ignore presses while theirs is shown.
  if (CSpinnerDialog* popups = popupsOf(asked->kind)) popups->removeSpinner();
  // A plain refusal with code 0 is passed on as BAD_REQUEST, while a nonzero code is passed on
  // unchanged.
  if (plainRefusal || reply.code != 0) return refused(*asked, reply.code != 0 ? reply.code : pb::BAD_REQUEST);
  if (asked->kind == Ask::CHECK) {
    if (m_pBuildRoleLayer) m_pBuildRoleLayer->checkNicknameResult(asked->nickName, true);
    return;
  }
  // The stored enter-game answer is erased before the pop, so the scene underneath no longer finds
  // it on its return.
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_ENTER_GAME_RESPONSE);
  eng::Director::get()->popScene();
}

// A refused check or creation: the name panel says why, and the guide is back at the nickname.
void CGuideLayer::refused(const Ask& ask, int code) {
  // For a refused creation this also withdraws the name's earlier acceptance, so the player cannot
  // return to the starters without a new check.
  if (m_pBuildRoleLayer) m_pBuildRoleLayer->checkNicknameResult(ask.nickName, false, code);
  m_nStep = STEP_NICKNAME;
  updateStep();
}

// ---- scene-file hooks ----

void CGuideLayer::onEnter() {
  setTouchEnabled(true);
  eng::Layer::onEnter();
  // onNodeLoaded registers the guide once; doing it here as well covers each later entry.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
}

void CGuideLayer::onExit() {
  setTouchEnabled(false);
  eng::Layer::onExit();
}

void CGuideLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pPet1", m_pPet1, __LINE__);
  binder.bind("m_pPet2", m_pPet2, __LINE__);
  binder.bind("m_pPet3", m_pPet3, __LINE__);
  binder.bind("m_pPet1Halo", m_pPet1Halo, __LINE__);
  binder.bind("m_pPet2Halo", m_pPet2Halo, __LINE__);
  binder.bind("m_pPet3Halo", m_pPet3Halo, __LINE__);
  binder.bind("m_pTtfNpcName", m_pTtfNpcName, __LINE__);
  binder.bind("m_pContent", m_pContent, __LINE__);
  binder.bind("m_pGuideNpc", m_pGuideNpc, __LINE__);
  binder.bind("m_pBuildRoleLayer", m_pBuildRoleLayer, __LINE__);
  binder.bind("m_pPetChooseLayer", m_pPetChooseLayer, __LINE__);
}

void CGuideLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The tables are loaded before updateStep below, and later steps take the starters' pictures,
  // names and elements from the creature table.
  loadTable(&CConfig::loadNpcDataCfg, "NpcData.csv");
  loadTable(&CConfig::loadPetDataCfg, "PetData.csv");
  // A panel's spinner timing out gives up what it waited for: its late answer changes nothing.
  if (m_pBuildRoleLayer)
    m_pBuildRoleLayer->popups().setOnTimeOut([this] {
      // Only name checks are given up; a creation still waiting keeps its ticket.
      m_pending.giveUpWhere([](const Ask& ask) { return ask.kind == Ask::CHECK; });
    });
  if (m_pPetChooseLayer)
    m_pPetChooseLayer->popups().setOnTimeOut([this] {
      m_pending.giveUpWhere([](const Ask& ask) { return ask.kind == Ask::CREATE; });
    });
  // The first step is drawn last, when the tables are loaded and the panels' time-outs are set.
  m_nStep = STEP_NICKNAME;
  updateStep();
}
