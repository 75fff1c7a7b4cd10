// Names of pictures, sheets and sounds taken from the game tables, which can arrive by download:
// they must stay inside the resource folders.
#include "CBaseTools.h"
#include "eng/Log.h"

bool CBaseTools::checkResName(const std::string& value, bool bareName, const char* caller) {
  const bool refused = value.find('\\') != std::string::npos || value.find("..") != std::string::npos ||
                       (!value.empty() && value[0] == '/') || (bareName && value.find('/') != std::string::npos);
  if (refused) eng::log("%s  refused resource name %s", caller ? caller : "CBaseTools::checkResName", value.c_str());
  return !refused;
}
