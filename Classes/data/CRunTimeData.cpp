/*
 * Keeps one shared store, made on first use, whose values sit in a separate map for numbers,
 * flags, texts and pointers. Both number setters write to the same 64-bit map, so the later one
 * wins for a key. Pointers are released through erasePoint alone, which setDataPoint and the
 * destructor call and which decides by key whether to free.
 */
#include "CRunTimeData.h"

#include "CLifetime.h"

CRunTimeData* CRunTimeData::s_pRunTimeData = nullptr;

CRunTimeData* CRunTimeData::sharedRunTimeData() {
  if (!s_pRunTimeData) {
    CLifetime::registerPurge(CLifetime::RUN_TIME_DATA, &CRunTimeData::purgeSharedRunTimeData);
    s_pRunTimeData = new CRunTimeData();
  }
  return s_pRunTimeData;
}

void CRunTimeData::purgeSharedRunTimeData() {
  CRunTimeData* data = s_pRunTimeData;
  // Cleared before the delete, so the shared pointer never refers to a store being destroyed.
  s_pRunTimeData = nullptr;
  delete data;
}

CRunTimeData::~CRunTimeData() {
  // These are the owned keys; a new one needs a line here and a case in erasePoint.
  erasePoint(RT_SKILL_EFFECT_ANIMATIONS);
  erasePoint(RT_SKILL_EFFECT_SOUNDS);
  erasePoint(RT_UNDONE_GUIDES);
}

void CRunTimeData::setDataInt(RT_Data_Type key, int value) { m_mapInt[key] = value; }

void CRunTimeData::setDataInt64(RT_Data_Type key, int64_t value) { m_mapInt[key] = value; }

void CRunTimeData::setDataBool(RT_Data_Type key, bool value) { m_mapBool[key] = value; }

void CRunTimeData::setDataString(RT_Data_Type key, const std::string& value) { m_mapString[key] = value; }

void CRunTimeData::setDataPoint(RT_Data_Type key, void* value) {
  if (!value) return;
  // Storing the same pointer again must stop here, or erasePoint would free an owned list that is
  // then stored.
  if (getDataPoint(key) == value) return;
  erasePoint(key);
  m_mapPoint[key] = value;
}

int CRunTimeData::getDataInt(RT_Data_Type key) const {
  auto it = m_mapInt.find(key);
  // Only the low 32 bits survive: 4294967297 reads as 1.
  return it == m_mapInt.end() ? MISSING_INT : static_cast<int>(static_cast<uint32_t>(it->second));
}

int64_t CRunTimeData::getDataInt64(RT_Data_Type key) const {
  auto it = m_mapInt.find(key);
  return it == m_mapInt.end() ? MISSING_INT : it->second;
}

bool CRunTimeData::getDataBool(RT_Data_Type key) const {
  auto it = m_mapBool.find(key);
  return it != m_mapBool.end() && it->second;
}

std::string CRunTimeData::getDataString(RT_Data_Type key) const {
  auto it = m_mapString.find(key);
  return it == m_mapString.end() ? std::string() : it->second;
}

void* CRunTimeData::getDataPoint(RT_Data_Type key) const {
  auto it = m_mapPoint.find(key);
  return it == m_mapPoint.end() ? nullptr : it->second;
}

void CRunTimeData::eraseInt(RT_Data_Type key) { m_mapInt.erase(key); }

void CRunTimeData::eraseBool(RT_Data_Type key) { m_mapBool.erase(key); }

void CRunTimeData::eraseString(RT_Data_Type key) { m_mapString.erase(key); }

void CRunTimeData::erasePoint(RT_Data_Type key) {
  auto it = m_mapPoint.find(key);
  if (it == m_mapPoint.end()) return;
  void* value = it->second;
  m_mapPoint.erase(it);
  switch (key) {
    case RT_SKILL_EFFECT_ANIMATIONS:
    case RT_SKILL_EFFECT_SOUNDS:
      // Deleting needs the real type, so these keys must be given a StringList made with new.
      delete static_cast<StringList*>(value);
      break;
    case RT_UNDONE_GUIDES:
      delete static_cast<IntList*>(value);
      break;
    default:
      break;  // not owned
  }
}
