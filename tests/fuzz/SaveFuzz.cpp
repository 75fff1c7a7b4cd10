// The local save as the file holds it (the harness scrambles the input with the save's key, so
// the seeds stay readable JSON). Beyond not crashing, a save and a reload must give back every
// account, record and folder exactly as they were read.
#include <cstdlib>
#include <string>
#include <vector>

#include "CBaseTools.h"
#include "CGameData.h"
#include "FuzzSupport.h"
#include "eng/FileUtils.h"

namespace {

struct Snapshot {
  std::vector<std::string> accounts;
  std::string resPath;
  int records = 0;
  int64_t playerId = 0;
  bool operator==(const Snapshot& o) const {
    return accounts == o.accounts && resPath == o.resPath && records == o.records && playerId == o.playerId;
  }
};

Snapshot snapshot(CGameData* save) {
  Snapshot s;
  for (int i = 0; i < save->getUserInfoSize(); ++i) {
    s.accounts.push_back(save->getUserInfo(i)->userName + '\n' + save->getUserInfo(i)->userPwd);
  }
  s.resPath = save->getResPath();
  s.records = save->getNpcBattleRecordSize();
  s.playerId = save->getPlayerId();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const std::string writable = fuzzsupport::folder() + "writable/";
  eng::FileUtils::get()->setWritablePath(writable);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CBaseTools::xorBytes(bytes.empty() ? nullptr : &bytes[0], static_cast<int>(bytes.size()), CGameData::XOR_KEY);
  fuzzsupport::writeFile("writable/" + std::string(CGameData::FILE_NAME),
                         reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CGameData::purgeSharedGameData();
  CGameData* save = CGameData::sharedGameData();
  const Snapshot read = snapshot(save);
  eng::TimeVal time = *save->getLastArenaBattleTime();
  save->setLastArenaBattleTime(&time);  // marks the save changed, so that it is written
  if (!save->save()) return 0;
  CGameData::purgeSharedGameData();
  if (!(snapshot(CGameData::sharedGameData()) == read)) std::abort();
  CGameData::purgeSharedGameData();
  return 0;
}
