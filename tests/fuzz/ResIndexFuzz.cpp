// The resource index a server hands out ("Ver:<n>" then "path,md5" lines): its version, its
// entries, and the check of each entry against the downloaded and packaged folders (a few files
// of their own), where an unsafe path must be refused without touching any file. The input is
// read as the index itself and, as the update answer carries it, as a compressed index that is
// inflated first (zlib or gzip).
#include <cstdlib>
#include <string>
#include <vector>

#include "CResUpdate.h"
#include "FuzzSupport.h"
#include "eng/FileUtils.h"

namespace {

void checkIndex(const std::string& text, const std::string& downloaded) {
  (void)CResUpdate::getResVersion(text.data(), text.size());
  CResUpdate* update = new CResUpdate();
  update->parseServerResCfg(text);
  std::vector<std::string> refused;
  auto differing = CResUpdate::findDiffering(CResUpdate::TestSeam::serverEntries(*update), downloaded, &refused);
  for (const std::string& path : refused) {
    if (CResUpdate::isSafeResPath(path) || !differing.count(path)) std::abort();
  }
  update->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  // A downloaded folder and a packaged root with one file each.
  fuzzsupport::writeFileOnce("index/downloaded/a.png", "png");
  fuzzsupport::writeFileOnce("index/packaged/config/b.csv", "1,2\n");
  const std::string downloaded = fuzzsupport::folder() + "index/downloaded/";
  eng::FileUtils* files = eng::FileUtils::get();
  files->setPackagedRoot(fuzzsupport::folder() + "index/packaged/");
  files->setDownloadPath(downloaded);
  checkIndex(std::string(reinterpret_cast<const char*>(data), size), downloaded);
  std::string inflated;
  if (CResUpdate::TestSeam::inflateIndex(data, size, &inflated)) checkIndex(inflated, downloaded);
  files->setDownloadPath("");
  return 0;
}
