#pragma once
// What the stand-in server says, read from its data file (standin_data.json): the game servers
// of the server list, the resource files of the update, the starting player built from the shipped
// tables, its mail and challenge records, the gifts of the guides, and a few settings.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commons.pb.h"
#include "server.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

struct _ServerEntry {
  std::string name;
  bool playable = true;  // the stand-in's own game server; otherwise only listed
  pb::PBServerState status = pb::FLUENT;
  bool isNew = false;
  bool isRecommended = false;
  int port = 0;  // listed port of a server that is not playable
};

struct _ResourceFile {
  std::string path;    // relative resource path as the client stores it
  std::string source;  // the file served, relative to the data file's folder
};

class CStandinData {
public:
  // Reads and checks the file; false with a reason in *error.
  bool load(const std::string& file, std::string* error);

  std::string m_strFolder;  // the data file's folder
  int m_iGamePort = 0;
  int m_iHttpPort = 0;
  std::vector<_ServerEntry> m_vecServers;
  std::string m_strNotification;
  int m_iResourceVersion = 1;
  std::vector<_ResourceFile> m_vecResources;
  std::string m_strGeneratedNamePrefix = "guest";
  int m_iHashIterations = 20000;
  bool m_bNewRoleNeeded = false;
  std::string m_strNewRoleUndoGuides;  // the guides a role made on this server has still to do
  pb::PBPlayerInfo m_player;
  pb::PBEggLuckyDraw m_roleLuckyDraw;
  std::vector<pb::PBMail> m_vecMails;
  std::vector<pb::PBChanllengeRecord> m_vecChallengeRecords;
  std::map<int, pb::PBGuideStartResponse> m_mapGuideGifts;  // by guide id
  // Coupon codes and the coupon gift bag (224-226) each gives, once per account.
  std::map<std::string, int> m_mapCoupons;
  uint64_t m_uSeed = 1;                                     // of the seeded random source

  // Resource paths: relative, no "..", letters, digits and "._-/" only.
  static bool safeResourcePath(const std::string& path);

private:
  bool read(const std::string& file, std::string* error);
};

}  // namespace standin
