/*
 * Keeps the ids of unfinished guides as an integer list in the shared run-time data, filled from
 * comma-separated text and then searched or updated in place. While no list is held, no guide
 * counts as unfinished.
 */
#include <algorithm>
#include <cstdlib>

#include "CRunTimeData.h"
#include "CTools.h"

namespace {

CRunTimeData::IntList* undoneGuides() {
  return static_cast<CRunTimeData::IntList*>(
      CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_UNDONE_GUIDES));
}

}  // namespace

void CTools::setUndoGuides(const char* text) {
  if (text == nullptr) return;
  auto* list = new CRunTimeData::IntList();
  if (*text != '\0') {
    for (const std::string& piece : split(std::string(text), ",")) list->push_back(atoi(piece.c_str()));
  }
  CRunTimeData::sharedRunTimeData()->setDataPoint(CRunTimeData::RT_UNDONE_GUIDES, list);
}

bool CTools::checkGuideUnFinish(int guideId) {
  const CRunTimeData::IntList* list = undoneGuides();
  return list != nullptr && std::find(list->begin(), list->end(), guideId) != list->end();
}

void CTools::finishGuide(int guideId) {
  CRunTimeData::IntList* list = undoneGuides();
  if (list == nullptr) return;
  auto it = std::find(list->begin(), list->end(), guideId);
  // Overwriting with -1 keeps the list's length and the positions of the other ids.
  if (it != list->end()) *it = -1;
}
