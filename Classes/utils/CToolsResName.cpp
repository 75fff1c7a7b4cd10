// Names of pictures, sheets and sounds taken from the game tables, which can arrive by download:
// they must stay inside the resource folders.
#include "CTools.h"
#include "eng/Log.h"

bool CTools::checkResName(const std::string& value, bool bareName, const char* caller) {
  const bool refused = value.find('\\') != std::string::npos || value.find("..") != std::string::npos ||
                       (!value.empty() && value[0] == '/') || (bareName && value.find('/') != std::string::npos);
  if (refused) eng::log("%s  refused resource name %s", caller ? caller : "CTools::checkResName", value.c_str());
  return !refused;
}
