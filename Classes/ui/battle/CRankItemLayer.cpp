/*
 * Builds the rows of the rankings: a bar picture, a medal for the leading rows and text columns at
 * fixed x positions. Each typed layer() goes through make(), which sets the owner and index before
 * initCommon() adds the shared columns, and then appends its own with initScore() or initValue().
 * The labels are kept in the order they are added, so this order of calls is also the order of
 * texts().
 */
#include "CRankItemLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CTools.h"

namespace {
const float kTextY = 9.0f;
const float kRankX = 28.0f;
const float kNameX = 95.0f;
const float kLevelX = 165.0f;
const float kScoreX = 215.0f;
const float kRecordX = 270.0f;
// Falls between the score and record columns, since a row carries either that pair or this single
// value.
const float kValueX = 235.0f;
const eng::Point kMedalCentre(14, 9);
// Indexed by the row's index, so index 0 is gold.
const char* const kMedalFrames[CRankItemLayer::MEDALS] = {"gold_medal.png", "silver_medal.png", "bronze_medal.png"};

std::string number(int value) { return std::to_string(value); }
using uikit::text;
}  // namespace

void CRankItemLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Reads the labels as they stand now: five texts for a row with score and record, four for one
// with a single value.
std::vector<std::string> CRankItemLayer::texts() const {
  std::vector<std::string> out;
  for (const eng::Label* label : m_vecLabels) out.push_back(label->getString());
  return out;
}

void CRankItemLayer::initCommon(int rank, const char* name, int level) {
  // The sheet must be in the cache before the bar and medal are made by frame name.
  eng::FrameCache::get()->addSheet(SHEET);
  m_sBar = eng::SpriteNode::createWithFrameName(BAR_FRAME);
  m_sBar->setAnchorPoint(eng::Point(0, 0));
  m_sBar->setPosition(eng::Point(0, 0));
  addChild(m_sBar);
  setContentSize(m_sBar->getContentSize());
  // The medal follows the row's index and not the rank text: index 2 gets bronze, index 3 nothing,
  // and the unset index -1 nothing either.
  if (m_iIndex >= 0 && m_iIndex < MEDALS) {
    m_sMedal = eng::SpriteNode::createWithFrameName(kMedalFrames[m_iIndex]);
    m_sMedal->setPosition(kMedalCentre);
    addChild(m_sMedal);
  }
  addColumn(number(rank), kRankX);
  // A null name still adds an empty column, so the level stays third in the labels.
  addColumn(name ? name : "", kNameX);
  addColumn(number(level), kLevelX);
}

void CRankItemLayer::addColumn(const std::string& value, float x) {
  eng::Label* label = eng::Label::create(value, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_LIST_NPC_NAME);
  label->setColor(eng::Color3B::BLACK);
  label->setPosition(eng::Point(x, kTextY));
  addChild(label);
  // The list holds plain pointers to labels that are children of the row; a label removed from the
  // row must leave this list too.
  m_vecLabels.push_back(label);
}

void CRankItemLayer::initScore(int score, int wins, int losses) {
  addColumn(number(score), kScoreX);
  // With 12 wins and 3 losses the text is 12, the word for wins, a slash, 3 and the word for
  // losses, all in one column.
  addColumn(number(wins) + text("win") + "/" + number(losses) + text("lost"), kRecordX);
}

void CRankItemLayer::initValue(int value) { addColumn(number(value), kValueX); }

CRankItemArenaLayer* CRankItemArenaLayer::layer(eng::Node* owner, int index, int rank, const char* name, int level,
                                                int score, int wins, int losses) {
  CRankItemArenaLayer* row = make<CRankItemArenaLayer>(owner, index, rank, name, level);
  // The extra columns come after the common ones; a row that could not be made is passed on as
  // null.
  if (row) row->initScore(score, wins, losses);
  return row;
}

CRankItemLevelLayer* CRankItemLevelLayer::layer(eng::Node* owner, int index, int rank, const char* name, int level,
                                                int score, int wins, int losses) {
  CRankItemLevelLayer* row = make<CRankItemLevelLayer>(owner, index, rank, name, level);
  if (row) row->initScore(score, wins, losses);
  return row;
}

CRankItemWealthLayer* CRankItemWealthLayer::layer(eng::Node* owner, int index, int rank, const char* name, int level,
                                                  int value) {
  CRankItemWealthLayer* row = make<CRankItemWealthLayer>(owner, index, rank, name, level);
  if (row) row->initValue(value);
  return row;
}

CRankItemExperienceLayer* CRankItemExperienceLayer::layer(eng::Node* owner, int index, int rank, const char* name,
                                                          int level, int value) {
  CRankItemExperienceLayer* row = make<CRankItemExperienceLayer>(owner, index, rank, name, level);
  if (row) row->initValue(value);
  return row;
}

CRankItemIllustratedLayer* CRankItemIllustratedLayer::layer(eng::Node* owner, int index, int rank, const char* name,
                                                            int level, int value) {
  CRankItemIllustratedLayer* row = make<CRankItemIllustratedLayer>(owner, index, rank, name, level);
  if (row) row->initValue(value);
  return row;
}
