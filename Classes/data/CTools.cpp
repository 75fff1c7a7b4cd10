/*
 * Fills the special-skill index once and passes text lookups on to the shared CConfig.
 */
#include "CTools.h"

#include "CConfig.h"

std::map<std::string, int> CTools::s_mapSpecialSkill;

void CTools::init() {
  if (!s_mapSpecialSkill.empty()) return;
  static const char* const kSpecialSkills[] = {
      "bingtian", "ci",       "duzhen", "guangyu",  "huange",    "jian",      "liequan",  "longyan",
      "shan",     "shanbeng", "shuishen", "sishen", "kuangbao2", "kuangbao3", "kuangbao4"};
  int index = 0;
  // The index is the name's place in the list, from bingtian 0 to kuangbao4 14, so reordering
  // changes it.
  for (const char* name : kSpecialSkills) s_mapSpecialSkill[name] = index++;
}

std::string CTools::tableText(const std::string& key) { return CConfig::sharedConfig()->getString(key); }
