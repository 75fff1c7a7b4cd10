#pragma once
// The resource index ("Ver:<n>" then one "path,md5" line per file) and the update run that brings
// the downloaded-resource folder in line with the server's index.
//
// A run: doResUpdate inflates the index; a checking thread compares every listed file with the
// local copy by MD5, a batch of entries at a time; each batch's differing files are requested over
// HTTP (main thread) while the next batch is checked; each received
// body is checked and written by one of the writing threads (a large one then waits for the disk
// on one of the syncing threads); the bytes received and not yet written are bounded, the
// downloads waiting for the writers beyond it; when every file arrived and was saved, the
// server's index is stored as the downloaded "res_serv". Progress reaches the observer the screen handed in as the
// events -4 (the run moved on) and -5 (a file could not be saved), always delivered on the main
// thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "eng/Ref.h"

class CDownloadBudget;
class IObserver;

namespace eng {
class HttpClient;
class HttpResponse;
}  // namespace eng

// One index line in memory: the digest as written (at most 64 characters).
struct _ResCfg {
  char md5[65] = {};
};

class CResUpdate : public eng::Ref {
public:
  static constexpr const char* FILE_NAME_RES = "res_serv";
  static constexpr const char* DELIMIT_LF = "\n";
  static constexpr const char* DELIMIT_COMMA = ",";
  // The inflated index is refused beyond this size.
  static constexpr long MAX_INDEX_SIZE = 16L * 1024L * 1024L;
  // An index of more entries than this is refused whole (each entry held costs about 150 bytes).
  static constexpr size_t MAX_INDEX_ENTRIES = 200000;
  // Writing threads: checking a body's digest and writing it take longer than its download over a
  // fast link, so twice as many files are checked and written at once as the HTTP client
  // downloads.
  static constexpr int SAVE_THREADS = 8;
  // A file of at least this many bytes reaches the disk on its own (Flush::FILE), a smaller one
  // with the run's other small files at the end (Flush::BATCH).
  static constexpr size_t FLUSH_ON_WRITER_BYTES = 64 * 1024;
  // Large files written and waiting for the disk before they take their names: a writing thread
  // only starts a file's write-back and hands it to a syncing thread, so that the writers keep up
  // with the downloads while the disk works; beyond this many open files a writer waits.
  static constexpr size_t MAX_FILES_AWAITING_DISK = 64;
  // Syncing threads: each waits for one file's flush at a time. A flush costs the disk about the
  // same however many run beside it (they are merged), so with many in flight the disk's speed is
  // the limit rather than one flush's wait.
  static constexpr int SYNC_THREADS = 16;
  // Threads that flush the small files and the folders at the end, each waiting for one flush at
  // a time: the file system merges the flushes that wait together, so the more wait at once, the
  // fewer waits for the disk in all.
  static constexpr int END_FLUSH_THREADS = 64;
  // Bytes received and not yet written beyond which no download starts until the writers catch
  // up (a file larger than this still passes, alone).
  static constexpr size_t MAX_UNWRITTEN_BYTES = 32u * 1024u * 1024u;
  // Index entries checked before their differing files are requested, while the next are checked.
  static constexpr size_t CHECK_BATCH = 256;

  // Free bytes of the file system holding a path, or -1 when unknown.
  static int64_t freeSpaceOf(const std::string& path);

  // The local resource version at start-up (-1 when no index exists). Deletes the downloaded
  // folder when the packaged index is newer, and then switches the downloaded-first lookup off.
  static int getResVersion();
  // The version in the first line of an index text; 0 when it is not "Ver:<number>".
  static int getResVersion(const char* text, size_t length);
  // True for a relative index path that stays inside the resource folder.
  static bool isSafeResPath(const std::string& path);

  // The entries whose local copy differs from the index, by MD5 (the downloaded copy, else the
  // packaged one); paths that are not safe are refused without touching any file, listed in
  // refused and returned among the differing ones.
  static std::map<std::string, _ResCfg*> findDiffering(const std::map<std::string, _ResCfg*>& entries,
                                                       const std::string& resPath,
                                                       std::vector<std::string>* refused,
                                                       const std::atomic<bool>* cancel = nullptr);

  static CResUpdate* s_pThis;
  // The live updater when it still runs the given run, else null (main thread).
  static CResUpdate* liveRun(uint64_t runId);

  CResUpdate();
  ~CResUpdate() override;

  // The screen the events go to (main thread; null drops them). The screen that starts the run
  // hands itself in and outlives the updater; an event still on its way when the updater is gone
  // is dropped.
  void setObserver(IObserver* observer) { m_pObserver = observer; }
  IObserver* getObserver() const { return m_pObserver; }

  // Starts the run with the compressed index and the base URL (null, 0, null: nothing to do).
  void doResUpdate(const unsigned char* bytes, int length, const char* baseUrl);
  void parseServerResCfg(const std::string& text);

  bool checkFinished() const;
  // The files found to differ so far: it grows while the check goes on.
  int getNeedUpdateResCount() const;
  int getCurrentUpdateIndex() const;
  int getDownloadFailedCount() const;
  // A file or the index the run had could not be written: the disk, not the network, failed it.
  bool storageFailed() const;
  std::vector<std::string> getFailedResList() const;

  // Completion of one download (main thread); ignored once the updater is gone.
  void httpResponseCallback(eng::HttpClient* client, eng::HttpResponse* response);

  // ---- the test seam: for tests only; the game never calls these ----
  struct TestSeam {
    // Answers freeSpaceOf in place of the file system (null: the file system again).
    using FreeSpaceQuery = std::function<int64_t(const std::string& path)>;
    static void setFreeSpaceQuery(FreeSpaceQuery query);
    // The entries parseServerResCfg read, by path.
    static const std::map<std::string, _ResCfg*>& serverEntries(const CResUpdate& update) { return update.serverResList; }
    // The inflation doResUpdate applies to the update answer's index (zlib or gzip, capped).
    static bool inflateIndex(const unsigned char* bytes, size_t length, std::string* text);
    // The bound on the bytes received and not yet written for the updaters made afterwards
    // (0: MAX_UNWRITTEN_BYTES again).
    static void setUnwrittenBound(size_t bytes);
    // The most bytes the run held received and not yet written at once, and what it holds now.
    static size_t peakUnwritten(const CResUpdate& update);
    static size_t unwritten(const CResUpdate& update);
  };

private:
  struct SaveJob {
    std::string tag;
    std::string expectedMd5;
    std::vector<char> body;
    size_t held = 0;  // the bytes of the body counted in the run's budget
  };

  // A large file written under its temporary name, waiting for the disk before it takes its own.
  struct SyncJob {
    std::string tag;
    std::string temp;
    int fd = -1;
  };

  void checkResThread();
  void save2FileThread();
  void syncThread();
  bool lazyInitThreadSemphore();
  // Checks one batch of entries and posts the requests for those that differ; false when the
  // run was stopped or has ended.
  bool checkBatch(const std::map<std::string, _ResCfg*>& batch);
  void sendRequests(const std::vector<std::string>& paths);
  void handleSaveJob(SaveJob& job);
  // Frees the body and gives its bytes back to the budget (once).
  void dropBody(SaveJob& job);
  // Accounts for a received file once it was saved (or not): the progress, a failure, the end rule.
  void fileHandled(const std::string& tag, bool saveFailed, bool badBody);
  enum class WriteResult { WRITTEN, NOT_OPENED, NOT_WRITTEN };
  // When a written file reaches the disk. FILE: its bytes as soon as the disk takes them, waited
  // for on a syncing thread while the other downloads go on, before it takes its name (its
  // folder's entry with the run's folders before the index is stored). BATCH: its write-back
  // starts at once and the run waits for it before the index is stored, file by file, many side
  // by side (small files, where one wait each on the writers would cost more than their bytes).
  // NOW: the index itself, with its folder.
  enum class Flush { FILE, BATCH, NOW };
  // Writes a file below the resource folder (creating its folders) through a temporary file (a
  // small new one through an unnamed file, when the system has them);
  // NOT_OPENED when it cannot be created there, NOT_WRITTEN when the disk did not take it.
  WriteResult writeResFile(const std::string& relative, const char* data, size_t size, Flush flush);
  // A small new file written without a temporary name (false: not written that way).
  bool writeUnnamed(const std::string& relative, const char* data, size_t size);
  // Whether the folder held the name, or its temporary name, when the run first wrote into it: one
  // listing a folder instead of lookups a file (each lookup of a new name queues for the folder's
  // lock behind the writers that add names). A name made since is found by the naming itself,
  // which refuses it.
  bool nameListed(const std::string& folder, const std::string& name);
  // The first half of writeResFile: the bytes under the temporary name, its descriptor still open.
  WriteResult writeTemp(const std::string& relative, const char* data, size_t size, SyncJob* out);
  // The second half: waits for the disk when asked, closes and gives the file its name.
  WriteResult commitTemp(SyncJob& job, bool waitForDisk);
  // Hands a written large file to the syncing threads (waits while too many are open); drops it
  // when the run is being stopped.
  void queueForDisk(SyncJob job);
  void recordFailureLocked(const std::string& tag, bool fromWriter);
  // What the end rule leaves to do: nothing yet, raising the end, or storing the index first.
  enum class EndStep { NOT_YET, COMPLETED, STORE_INDEX };
  EndStep applyEndRuleLocked();
  // Carries out the end rule's step, outside the lock: storing the index may wait for the disk.
  void finishRun(EndStep step);
  void storeIndex();
  bool flushRunFiles();
  // Notes the folders from a written file's up to the resource folder's parent (under the lock).
  void noteFoldersLocked(const std::string& relative);
  void raise(int code);

  std::map<std::string, _ResCfg*> serverResList;  // owns the records
  std::map<std::string, _ResCfg*> updateResList;  // points into serverResList
  std::string resIndexText;
  bool m_bIndexRefused = false;  // parseServerResCfg found more than MAX_INDEX_ENTRIES entries
  std::string resBaseUrl;
  bool finished = false;
  int currentUpdateIndex = 0;
  std::list<std::string> failedResList;
  std::set<std::string> m_setWrittenFolders;  // whose entries reach the disk before the index
  std::vector<std::string> m_vecBatchedFiles;  // written with Flush::BATCH: flushed before the index
  std::map<std::string, std::set<std::string>> m_mapFolderNames;  // the listings of nameListed
  std::mutex m_namesMutex;  // guards m_mapFolderNames (the writers ask it outside m_mutex)

  // The folders of the run, fixed when it starts.
  std::string m_strResPath;
  std::string m_strDataRootPath;
  uint64_t m_uRunId;
  int m_iOuterFailures = 0;  // failures not handled by the writing threads
  bool m_bSaveFailed = false;
  bool m_bIndexNotStored = false;  // the run's files were in, but the index could not be written
  bool m_bStoringIndex = false;  // the run is complete and one thread stores the index
  bool m_bChecked = false;  // every entry of the index was checked: the list to download is whole
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bNoUnnamed{false};  // unnamed files cannot be named here: temporary names only
  mutable std::mutex m_mutex;  // guards the run's state above, the queue and the stop flag

  std::deque<SaveJob> m_saveQueue;
  std::condition_variable m_saveCond;
  bool m_bSaveThreadStop = false;
  bool m_bMachinery = false;
  std::vector<std::thread> m_vecSaveThreads;
  std::deque<SyncJob> m_syncQueue;
  std::condition_variable m_syncCond;  // a file was queued for the disk
  std::condition_variable m_syncRoomCond;  // a file left the queue for the disk
  std::vector<std::thread> m_vecSyncThreads;
  std::thread m_checkThread;
  std::shared_ptr<CDownloadBudget> m_pBudget;  // the bytes received and not yet written
  eng::Ref* m_pReceiver = nullptr;  // receives the HTTP completions on the updater's behalf
  IObserver* m_pObserver = nullptr;  // main thread only
};
