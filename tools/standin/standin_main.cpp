// The stand-in server: an entry server, a game server and an HTTP resource server on 127.0.0.1,
// so that the game can be run on a machine without the real ones. See --help.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "CAccountStore.h"
#include "CGameRules.h"
#include "CGameStore.h"
#include "CHeldAnswers.h"
#include "CNetLoop.h"
#include "CResourceIndex.h"
#include "CStandinData.h"
#include "CStandinService.h"
#include "eng/Log.h"

namespace {

// The one thing the handler touches: a flag of this type may be written from a signal handler, and
// volatile makes the loop read it anew.
volatile std::sig_atomic_t s_stop = 0;
void onSignal(int) { s_stop = 1; }

const char* kUsage =
    "usage: standin_server [options]\n"
    "  --data FILE        the data file (default: tools/standin/standin_data.json of the source tree)\n"
    "  --state DIR        where the accounts and their games are kept (default: ./standin-state)\n"
    "  --resources DIR    the packaged resources, for serv_addr and res_serv (default: Resources/ of the source tree)\n"
    "  --entry-port N     the entry server's port (default: the port on line 0 of serv_addr; 0: a free port)\n"
    "  --game-port N      the game server's port (default: the data file's; 0: a free port)\n"
    "  --http-port N      the resource server's port (default: the data file's; 0: a free port)\n"
    "  --fixed-ports      fail instead of taking a free port when a port is in use\n"
    "  --seed N           the seed of battles, captures and draws (default: the data file's, else 1)\n"
    "  --login-idle S     seconds a game connection may stay silent before it logs in (default 200)\n"
    "  --max-connections N\n"
    "                     connections open at once (default 1024)\n"
    "  --max-per-peer N   connections open at once from one address (default 512)\n"
    "  --fail-strengthening N\n"
    "                     the next N strengthening attempts that could fail (below 100 %) fail\n"
    "  --ready-file FILE  written with the ports (\"entry N\", \"game N\", \"http N\") once listening\n"
    "  --exit-with-parent stop when the process that started the server ends\n"
    "  --hold-answers TYPE[/OPERATION]=SECONDS[,COUNT[,FROM]]\n"
    "                     hold the answers to that request type (with that operation) back so long, every\n"
    "                     one or the first COUNT (from the FROMth such request of the run on: the ones\n"
    "                     before it pass by); later answers on the connection wait behind them. Given\n"
    "                     again (at most 16), each hold keeps its own delay and count, and a request takes\n"
    "                     the first one that names it and still holds answers\n";

struct Options {
  std::string data = STANDIN_DATA_FILE;
  std::string state = "standin-state";
  std::string resources = STANDIN_RESOURCES_DIR;
  std::string readyFile;
  // -1 means not given, so that main can tell it from 0, which asks for a free port. The seed uses
  // -1 in the same way.
  int entryPort = -1, gamePort = -1, httpPort = -1;
  long long seed = -1;
  // The default is taken from the limits themselves, so the two cannot drift apart.
  int loginIdle = standin::_Limits().unauthenticatedIdleSeconds;
  long long maxConnections = 1024, maxPerPeer = 512, failStrengthening = 0;
  bool fixedPorts = false, exitWithParent = false;
  standin::CHeldAnswers hold;
};

// Writes the port only on success. Empty text, trailing characters and anything outside 0 to 65535
// are refused; a number too long for long is returned as its limit and fails the range check.
bool parsePort(const char* text, int* port) {
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (!*text || *end || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

bool parseWhole(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  // Cleared first because strtoll leaves errno alone on success. The check is needed for --seed:
  // its upper bound is LLONG_MAX, the very value returned on overflow, so the range alone would
  // let an overflow pass.
  errno = 0;
  long long parsed = strtoll(text, &end, 10);
  if (!*text || *end || errno != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Options are looked up in tables by the kind of value they take. A new text, port or bounded
// number needs only a row in its table; the others have branches of their own. An option given
// twice keeps the last value, except --hold-answers, which hands each value to the same object.
bool parseOptions(int argc, char** argv, Options* o) {
  std::map<std::string, std::string*> texts = {
      {"--data", &o->data}, {"--state", &o->state}, {"--resources", &o->resources}, {"--ready-file", &o->readyFile}};
  std::map<std::string, int*> ports = {
      {"--entry-port", &o->entryPort}, {"--game-port", &o->gamePort}, {"--http-port", &o->httpPort}};
  const std::map<std::string, std::tuple<long long*, long long, long long>> wholes = {
      {"--max-connections", {&o->maxConnections, 1, 100000}},
      {"--max-per-peer", {&o->maxPerPeer, 1, 100000}},
      {"--fail-strengthening", {&o->failStrengthening, 0, 1000000}}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--fixed-ports") {
      o->fixedPorts = true;
    } else if (arg == "--exit-with-parent") {
      // Only noted here; main makes the system call once all options have proved valid.
      o->exitWithParent = true;
    } else if (texts.count(arg) && i + 1 < argc) {
      *texts[arg] = argv[++i];
    } else if (ports.count(arg) && i + 1 < argc) {
      if (!parsePort(argv[++i], ports[arg])) return false;
    } else if (arg == "--seed" && i + 1 < argc) {
      if (!parseWhole(argv[++i], 0, LLONG_MAX, &o->seed)) return false;
    } else if (arg == "--hold-answers" && i + 1 < argc) {
      std::string error;
      if (!o->hold.parse(argv[++i], &error)) {
        fprintf(stderr, "standin: %s\n", error.c_str());
        return false;
      }
    } else if (wholes.count(arg) && i + 1 < argc) {
      // The bounds are inclusive and stand beside the target: --max-per-peer accepts 1 to 100000,
      // while --fail-strengthening also accepts 0, its default.
      const auto& [value, low, high] = wholes.at(arg);
      if (!parseWhole(argv[++i], low, high, value)) return false;
    } else if (arg == "--login-idle" && i + 1 < argc) {
      long long seconds = 0;
      if (!parseWhole(argv[++i], 1, 86400, &seconds)) return false;
      o->loginIdle = static_cast<int>(seconds);
    } else {
      return false;
    }
  }
  // The game's table loaders take a relative name as one under their own resource folder: the
  // folder given is named from the working folder, whole.
  std::error_code failed;
  // If the working folder cannot be determined, the name stays as given. Normalizing keeps a
  // closing slash, which the loop below removes, since main appends "/serv_addr", "/res_serv" and
  // "/config" itself.
  const std::filesystem::path whole = std::filesystem::absolute(o->resources, failed);
  if (!failed) o->resources = whole.lexically_normal().string();
  while (o->resources.size() > 1 && o->resources.back() == '/') o->resources.pop_back();
  return true;
}

// The port on line 0 of serv_addr ("host,port"), or -1.
int entryPortOf(const std::string& resources) {
  std::ifstream in(resources + "/serv_addr");
  std::string line;
  if (!in || !std::getline(in, line)) return -1;
  size_t comma = line.find(',');
  int port = -1;
  if (comma == std::string::npos) return -1;
  std::string text = line.substr(comma + 1);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Port 0 is refused here although parsePort accepts it: in the file it names no port, while on
  // the command line it asks for a free one. "host,9000" followed by a carriage return gives 9000.
  return parsePort(text.c_str(), &port) && port > 0 ? port : -1;
}

// Writes beside the file and renames, so that a program waiting for the file to appear finds all
// three lines in it. The inner block closes the stream before the rename.
bool writeReadyFile(const std::string& file, int entry, int game, int http) {
  std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "entry " << entry << "\ngame " << game << "\nhttp " << http << "\n";
    if (!out.flush()) return false;
  }
  return rename(temp.c_str(), file.c_str()) == 0;
}

// Room for every connection and a few more files: the soft limit of open files is raised as far
// as the hard one allows, and the bound of connections lowered to what fits beyond that.
void fitToFileLimit(standin::_Limits* limits) {
  constexpr rlim_t kSpare = 64;  // listeners, state files, the log
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  // With 1024 connections 1088 files are wanted. If the hard limit is 512, the soft one is raised
  // to 512 and 512 - 64 = 448 connections remain.
  const rlim_t wanted = static_cast<rlim_t>(limits->maxConnections) + kSpare;
  if (files.rlim_cur < wanted) {
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  // If raising failed, files still holds the old soft limit, and the bound is worked out from
  // that.
  if (files.rlim_cur >= wanted) return;
  // The comparison keeps the unsigned subtraction from wrapping when the limit is 64 or lower; one
  // connection is then still allowed.
  const size_t fits = files.rlim_cur > kSpare ? static_cast<size_t>(files.rlim_cur - kSpare) : 1;
  eng::log("standin: at most %llu open files: %zu connections instead of %zu",
           static_cast<unsigned long long>(files.rlim_cur), fits, limits->maxConnections);
  limits->maxConnections = fits;
  // The bound for one address must not exceed the total, so it is lowered along with it.
  limits->maxConnectionsPerPeer = std::min(limits->maxConnectionsPerPeer, fits);
}

}  // namespace

// Starts in stages, each needing the one before: options, signals, data and stores, limits,
// listeners, the ready file, and then the loop. Bad options end with status 2, a failed start with
// 1, and a stop by signal with 0. Locals are destroyed in reverse order, so the stores and rules
// outlive the service and the loop built on them.
int main(int argc, char** argv) {
  using namespace standin;
  Options o;
  if (!parseOptions(argc, argv, &o)) {
    fputs(kUsage, stderr);
    return 2;
  }
  // The kernel sends SIGTERM when the parent ends, so this stop takes the same way through
  // onSignal as one by hand.
  if (o.exitWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  // Writing to a connection the client has closed would otherwise end the whole process; ignored,
  // the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  CStandinData data;
  std::string error;
  // Loaded before the rest because the resource index, the account store's hash iterations, the
  // default ports and the default seed come from it.
  if (!data.load(o.data, &error)) {
    eng::log("standin: bad data file: %s", error.c_str());
    return 1;
  }
  CResourceIndex resources;
  if (!resources.build(data, o.resources + "/res_serv", &error)) {
    eng::log("standin: %s", error.c_str());
    return 1;
  }
  CAccountStore accounts;
  if (!accounts.open(o.state, data.m_iHashIterations)) return 1;
  CGameStore games;
  if (!games.open(o.state)) return 1;
  CGameRules rules;
  if (!rules.load(o.resources + "/config", &error)) {
    eng::log("standin: %s", error.c_str());
    return 1;
  }

  // Only a port not given is looked up in serv_addr; an explicit 0 is not negative and stays a
  // request for a free port.
  if (o.entryPort < 0) o.entryPort = entryPortOf(o.resources);
  if (o.entryPort < 0) {
    eng::log("standin: %s/serv_addr names no entry port; give --entry-port", o.resources.c_str());
    return 1;
  }
  CSessionHub hub;
  // The addresses are empty at first: the real ports are known only after listening, and
  // setAddresses supplies them below.
  _Server server{data, resources, rules, accounts, games, hub, _Addresses(),
                 o.seed >= 0 ? static_cast<uint64_t>(o.seed) : data.m_uSeed, static_cast<int>(o.failStrengthening)};
  CStandinService service(server);
  _Limits limits;
  limits.unauthenticatedIdleSeconds = o.loginIdle;
  limits.maxConnections = static_cast<size_t>(o.maxConnections);
  limits.maxConnectionsPerPeer = static_cast<size_t>(o.maxPerPeer);
  // Must run before the loop is built, as the loop is given its limits there.
  fitToFileLimit(&limits);
  CNetLoop loop(service, resources, limits);
  loop.holdAnswers(o.hold);
  if (o.hold.active()) eng::log("standin: answers held back: %s", o.hold.describe().c_str());
  _Addresses addresses;
  // Without --fixed-ports a port in use is replaced by a free one, so the code below uses the
  // ports listenOn returns, not those asked for.
  bool fallback = !o.fixedPorts;
  int entry = loop.listenOn(CNetLoop::Kind::GAME, "entry server", addresses.host, o.entryPort, fallback);
  int game = loop.listenOn(CNetLoop::Kind::GAME, "game server", addresses.host,
                           o.gamePort >= 0 ? o.gamePort : data.m_iGamePort, fallback);
  int http = loop.listenOn(CNetLoop::Kind::HTTP, "resource server", addresses.host,
                           o.httpPort >= 0 ? o.httpPort : data.m_iHttpPort, fallback);
  // Checked after all three attempts; a single listener that failed ends the start.
  if (entry < 0 || game < 0 || http < 0) return 1;
  addresses.gamePort = game;
  addresses.httpPort = http;
  service.setAddresses(addresses);

  eng::log("standin: ready: entry server %s:%d, game server %s:%d, resources http://%s:%d%s (%zu files, version %d)",
           addresses.host.c_str(), entry, addresses.host.c_str(), game, addresses.host.c_str(), http,
           CResourceIndex::URL_PREFIX, resources.fileCount(), resources.version());
  eng::log("standin: %zu accounts in %s, their games in %s; seed %llu", accounts.size(), accounts.filePath().c_str(),
           games.folder().c_str(), static_cast<unsigned long long>(server.seed));
  // Written only once all three ports are listening, since its appearance tells a waiting program
  // that it may connect. If it cannot be written the server ends, as that program would wait in
  // vain.
  if (!o.readyFile.empty() && !writeReadyFile(o.readyFile, entry, game, http)) {
    eng::log("standin: cannot write %s", o.readyFile.c_str());
    return 1;
  }
  // The loop gets the address of the flag that onSignal sets, which is how SIGINT and SIGTERM
  // reach it.
  loop.run(&s_stop);
  eng::log("standin: stopped");
  return 0;
}
