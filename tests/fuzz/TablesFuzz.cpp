// A game table as a download could deliver it, read by every table loader, the string table and
// the server address list, each into a store of its own.
#include "CConfig.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const std::string path = fuzzsupport::writeFile("table.csv", data, size);
  CConfig config;
  for (const CConfig::TableFile& table : CConfig::tableFiles()) (config.*table.load)(path.c_str());
  config.loadStringCfg(path.c_str(), size % 2 == 0 ? 0 : 1);
  config.loadServAddr(path.c_str());
  (void)config.getString("guideWelcome");
  (void)config.getServAddr(0);
  return 0;
}
