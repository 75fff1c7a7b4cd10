// The update run: inflating the index, the checking thread, the downloads and the writing threads.
#include "CResUpdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "CDownloadBudget.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CTools.h"
#include "IObserver.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/HttpClient.h"
#include "eng/Log.h"

CResUpdate* CResUpdate::s_pThis = nullptr;

namespace {

std::atomic<uint64_t> s_uNextRunId{1};
std::atomic<size_t> s_uUnwrittenBound{0};  // the test seam's bound; 0: MAX_UNWRITTEN_BYTES

// Starts the file's write-back without waiting for it, so that the wait for the disk later is
// short and the disk works while the downloads go on.
void startWriteBack(int fd) {
#ifdef __linux__
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

std::mutex& queryMutex() {
  static std::mutex m;
  return m;
}

CResUpdate::TestSeam::FreeSpaceQuery& freeSpaceQuery() {
  static CResUpdate::TestSeam::FreeSpaceQuery q;
  return q;
}

int64_t statvfsFreeSpace(const std::string& path) {
  struct statvfs st;
  if (path.empty() || statvfs(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// The nearest existing folder of a path (the path itself when it exists).
std::string existingAncestor(std::string path) {
  while (!path.empty() && access(path.c_str(), F_OK) != 0) {
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    path = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  }
  return path;
}

// Inflates a zlib or gzip stream; false when it is damaged, empty or larger than the cap.
bool inflateIndex(const unsigned char* in, size_t len, std::string* out) {
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(len);
  out->clear();
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out->append(chunk, sizeof chunk - zs.avail_out);
    if (out->size() > static_cast<size_t>(CResUpdate::MAX_INDEX_SIZE)) {
      rc = Z_MEM_ERROR;
      break;
    }
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) rc = Z_BUF_ERROR;  // truncated input
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || out->empty()) {
    out->clear();
    return false;
  }
  return true;
}

// Receives the HTTP completions for one run, so that a completion arriving after the updater is
// gone finds nothing to call.
class CResUpdateReceiver : public eng::Ref {
public:
  explicit CResUpdateReceiver(uint64_t runId) : m_uRunId(runId) {}
  void onResponse(eng::HttpClient* client, eng::HttpResponse* response);

private:
  uint64_t m_uRunId;
};

}  // namespace

void CResUpdateReceiver::onResponse(eng::HttpClient* client, eng::HttpResponse* response) {
  if (CResUpdate* u = CResUpdate::liveRun(m_uRunId)) u->httpResponseCallback(client, response);
}

CResUpdate* CResUpdate::liveRun(uint64_t runId) {
  return (s_pThis != nullptr && s_pThis->m_uRunId == runId) ? s_pThis : nullptr;
}

bool CResUpdate::TestSeam::inflateIndex(const unsigned char* bytes, size_t length, std::string* text) {
  return ::inflateIndex(bytes, length, text);
}

void CResUpdate::TestSeam::setFreeSpaceQuery(FreeSpaceQuery query) {
  std::lock_guard<std::mutex> lock(queryMutex());
  freeSpaceQuery() = std::move(query);
}

void CResUpdate::TestSeam::setUnwrittenBound(size_t bytes) { s_uUnwrittenBound = bytes; }

size_t CResUpdate::TestSeam::peakUnwritten(const CResUpdate& update) { return update.m_pBudget->peak(); }

size_t CResUpdate::TestSeam::unwritten(const CResUpdate& update) { return update.m_pBudget->held(); }

int64_t CResUpdate::freeSpaceOf(const std::string& path) {
  TestSeam::FreeSpaceQuery q;
  {
    std::lock_guard<std::mutex> lock(queryMutex());
    q = freeSpaceQuery();
  }
  return q ? q(path) : statvfsFreeSpace(path);
}

CResUpdate::CResUpdate() : m_uRunId(s_uNextRunId++) {
  const size_t bound = s_uUnwrittenBound.load();
  m_pBudget = std::make_shared<CDownloadBudget>(bound > 0 ? bound : MAX_UNWRITTEN_BYTES);
  s_pThis = this;
  m_pReceiver = new CResUpdateReceiver(m_uRunId);
}

CResUpdate::~CResUpdate() {
  m_bCancel = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSaveThreadStop = true;
  }
  m_saveCond.notify_all();
  m_syncCond.notify_all();
  m_syncRoomCond.notify_all();
  if (m_checkThread.joinable()) m_checkThread.join();
  for (std::thread& writer : m_vecSaveThreads) writer.join();
  for (std::thread& syncer : m_vecSyncThreads) syncer.join();
  for (SyncJob& job : m_syncQueue) {  // written but not on the disk: never given its name
    close(job.fd);
    unlink(job.temp.c_str());
  }
  eng::HttpClient::get()->cancelAll(m_pReceiver);
  m_pBudget->open();  // a download still waiting for room goes, and finds itself cancelled
  m_pReceiver->release();
  updateResList.clear();
  for (auto& entry : serverResList) delete entry.second;
  serverResList.clear();
  for (const std::string& path : failedResList) eng::log("Download failed  %s", path.c_str());
  if (s_pThis == this) s_pThis = nullptr;
}

void CResUpdate::raise(int code) {
  // Delivered on the main thread, in order, to the observer of the run while the run lives.
  eng::Director* director = eng::Director::existing();
  if (director == nullptr) return;
  const uint64_t runId = m_uRunId;
  director->runOnMainThread([code, runId] {
    CResUpdate* run = liveRun(runId);
    if (IObserver* observer = run ? run->m_pObserver : nullptr) observer->notify(code);
  });
}

void CResUpdate::doResUpdate(const unsigned char* bytes, int length, const char* baseUrl) {
  if (bytes == nullptr || length <= 0 || baseUrl == nullptr || *baseUrl == '\0') {
    eng::log("CResUpdate::doResUpdate  no index or base URL, nothing to update");
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      finished = true;
    }
    raise(NOTIFY_RES_PROGRESS);
    return;
  }
  resBaseUrl = baseUrl;
  const size_t slash = resBaseUrl.find_last_of('/');
  if (slash != std::string::npos && slash != resBaseUrl.size() - 1) resBaseUrl += "/";
  std::string text;
  if (!inflateIndex(bytes, static_cast<size_t>(length), &text)) {
    eng::log("CResUpdate::doResUpdate  the resource index does not inflate");
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      failedResList.push_back(FILE_NAME_RES);
      finished = true;
    }
    raise(NOTIFY_RES_PROGRESS);
    return;
  }
  CGameData* data = CGameData::sharedGameData();
  m_strResPath = data->getResPath();
  m_strDataRootPath = data->getDataRootPath();
  eng::FileUtils::get()->setDownloadPath(m_strResPath);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    resIndexText = std::move(text);
  }
  m_checkThread = std::thread(&CResUpdate::checkResThread, this);
}

void CResUpdate::checkResThread() {
  std::string index;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    index = resIndexText;
  }
  parseServerResCfg(index);
  if (m_bIndexRefused) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      recordFailureLocked(FILE_NAME_RES, false);
      finished = true;
    }
    raise(NOTIFY_RES_PROGRESS);
    return;
  }
  // The entries are checked a batch at a time, and each batch's differing files are requested
  // while the next batch is checked.
  for (auto it = serverResList.begin(); it != serverResList.end();) {
    std::map<std::string, _ResCfg*> batch;
    for (size_t n = 0; n < CHECK_BATCH && it != serverResList.end(); ++n, ++it) batch.insert(*it);
    if (!checkBatch(batch)) return;
  }
  EndStep step = EndStep::NOT_YET;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCancel) return;
    m_bChecked = true;
    step = applyEndRuleLocked();  // every file was handled already, or none differs
  }
  finishRun(step);
}

bool CResUpdate::checkBatch(const std::map<std::string, _ResCfg*>& batch) {
  std::vector<std::string> refused;
  std::map<std::string, _ResCfg*> differing = findDiffering(batch, m_strResPath, &refused, &m_bCancel);
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCancel || finished) return false;  // stopped, or a failed save ended the run
    for (const auto& entry : differing) {
      updateResList.insert(entry);
      if (isSafeResPath(entry.first)) paths.push_back(entry.first);
    }
    for (const std::string& path : refused) recordFailureLocked(path, false);
  }
  eng::Director* director = eng::Director::existing();
  if (paths.empty() || director == nullptr) return true;
  const uint64_t runId = m_uRunId;
  director->runOnMainThread([runId, paths = std::move(paths)] {
    if (CResUpdate* u = liveRun(runId)) u->sendRequests(paths);
  });
  return true;
}

bool CResUpdate::lazyInitThreadSemphore() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bMachinery) return true;
  m_saveQueue.clear();
  m_bSaveThreadStop = false;
  for (int i = 0; i < SAVE_THREADS; ++i) m_vecSaveThreads.emplace_back(&CResUpdate::save2FileThread, this);
  for (int i = 0; i < SYNC_THREADS; ++i) m_vecSyncThreads.emplace_back(&CResUpdate::syncThread, this);
  m_bMachinery = true;
  return true;
}

void CResUpdate::sendRequests(const std::vector<std::string>& paths) {
  if (!lazyInitThreadSemphore() || checkFinished()) return;
  auto* receiver = static_cast<CResUpdateReceiver*>(m_pReceiver);
  for (const std::string& path : paths) {
    auto* request = new eng::HttpRequest();
    request->setUrl(resBaseUrl + path);
    request->setRequestType(eng::HttpRequestType::Get);
    request->setTag(path);
    request->setResponseCallback(receiver, ENG_SEL(CResUpdateReceiver::onResponse));
    request->setTransferGate(m_pBudget);
    eng::HttpClient::get()->send(request);
    request->release();
  }
}

void CResUpdate::httpResponseCallback(eng::HttpClient*, eng::HttpResponse* response) {
  if (response == nullptr) return;
  // The body counts in the budget from its arrival until a writer is done with it (or now, when
  // it is not saved).
  SaveJob job;
  job.body = response->takeResponseData();
  job.held = job.body.size();
  const std::string tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : "";
  std::string expected;
  bool known = false;
  if (!tag.empty()) {
    eng::log("%s completed", tag.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = updateResList.find(tag);
    known = it != updateResList.end();
    if (known) expected = it->second->md5;
  }
  if (!tag.empty() && !known) {
    eng::log("CResUpdate::httpResponseCallback  answer for an unknown path ignored");
    dropBody(job);
    return;
  }
  bool failed = true;
  if (tag.empty()) {
    eng::log("CResUpdate::httpResponseCallback  answer without a tag");
  } else if (response->getResponseCode() != 200) {
    eng::log("response code: %d", static_cast<int>(response->getResponseCode()));
  } else if (!response->isSucceed()) {
    eng::log("response failed");
    eng::log("error buffer: %s", response->getErrorBuffer().c_str());
  } else if (job.body.empty()) {
    eng::log("CResUpdate::httpResponseCallback  empty body for %s", tag.c_str());
  } else {
    failed = false;
  }
  EndStep step = EndStep::NOT_YET;
  if (failed) dropBody(job);
  job.tag = tag;
  job.expectedMd5 = expected;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failed) {
      recordFailureLocked(tag, false);
      step = applyEndRuleLocked();  // a failure was recorded: never an index to store
    } else {
      m_saveQueue.push_back(std::move(job));
    }
  }
  if (!failed) m_saveCond.notify_one();
  finishRun(step);
}

void CResUpdate::save2FileThread() {
  for (;;) {
    SaveJob job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_saveCond.wait(lock, [this] { return m_bSaveThreadStop || !m_saveQueue.empty(); });
      if (m_bSaveThreadStop) break;
      job = std::move(m_saveQueue.front());
      m_saveQueue.pop_front();
    }
    handleSaveJob(job);
    dropBody(job);
  }
}

void CResUpdate::dropBody(SaveJob& job) {
  std::vector<char>().swap(job.body);
  m_pBudget->release(job.held);
  job.held = 0;
}

// Waits for a large file's bytes to reach the disk (its write-back started when it was written),
// then gives it its name; the syncing threads take the files in the order the writers queued them.
void CResUpdate::syncThread() {
  for (;;) {
    SyncJob job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_syncCond.wait(lock, [this] { return m_bSaveThreadStop || !m_syncQueue.empty(); });
      if (m_bSaveThreadStop) break;
      job = std::move(m_syncQueue.front());
      m_syncQueue.pop_front();
    }
    m_syncRoomCond.notify_one();
    const WriteResult written = commitTemp(job, true);
    fileHandled(job.tag, written == WriteResult::NOT_WRITTEN, written == WriteResult::NOT_OPENED);
  }
}

void CResUpdate::queueForDisk(SyncJob job) {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_syncRoomCond.wait(lock, [this] { return m_bSaveThreadStop || m_syncQueue.size() < MAX_FILES_AWAITING_DISK; });
    if (!m_bSaveThreadStop) {
      m_syncQueue.push_back(std::move(job));
      job.fd = -1;
    }
  }
  if (job.fd >= 0) {  // the run is being stopped
    close(job.fd);
    unlink(job.temp.c_str());
    return;
  }
  m_syncCond.notify_one();
}

void CResUpdate::handleSaveJob(SaveJob& job) {
  const size_t n = job.body.size();
  const std::string spaceRoot = existingAncestor(m_strDataRootPath.empty() ? m_strResPath : m_strDataRootPath);
  const int64_t space = freeSpaceOf(spaceRoot);
  bool saveFailed = false;
  bool badBody = false;  // not saved, but the disk is fine: the run goes on
  if (space >= 0 && static_cast<uint64_t>(space) < n) {
    eng::log("CResUpdate::save2FileThread  not enough space for %s (%zu bytes, %lld free)", job.tag.c_str(), n,
             static_cast<long long>(space));
    saveFailed = true;
  } else if (strncasecmp(MD5_CTX::md5Text(job.body.data(), n).c_str(), job.expectedMd5.c_str(), 64) != 0) {
    eng::log("CResUpdate::save2FileThread  digest of %s differs from the index, not saved", job.tag.c_str());
    badBody = true;
  } else {
    const std::string path = m_strResPath + job.tag;
    eng::log("index %d, %s", getCurrentUpdateIndex(), path.c_str());
    eng::log("%s", path.c_str());
    eng::log("file size %zu", n);
    WriteResult written = WriteResult::WRITTEN;
    if (n >= FLUSH_ON_WRITER_BYTES) {
      SyncJob sync;
      written = writeTemp(job.tag, job.body.data(), n, &sync);
      if (written == WriteResult::WRITTEN) {
        startWriteBack(sync.fd);
        dropBody(job);  // what waits for the disk now is in the file system's hands
        queueForDisk(std::move(sync));  // handled by a syncing thread once it is on the disk
        return;
      }
    } else {
      written = writeResFile(job.tag, job.body.data(), n, Flush::BATCH);
      if (written == WriteResult::WRITTEN) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecBatchedFiles.push_back(m_strResPath + job.tag);
      }
    }
    saveFailed = written == WriteResult::NOT_WRITTEN;
    badBody = written == WriteResult::NOT_OPENED;
  }
  fileHandled(job.tag, saveFailed, badBody);
}

void CResUpdate::fileHandled(const std::string& tag, bool saveFailed, bool badBody) {
  EndStep step = EndStep::NOT_YET;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!saveFailed && !badBody) noteFoldersLocked(tag);
    if (saveFailed || badBody) recordFailureLocked(tag, true);
    if (saveFailed) {
      resIndexText.clear();
      m_bSaveFailed = true;
    }
    ++currentUpdateIndex;
    step = applyEndRuleLocked();
  }
  if (saveFailed) raise(NOTIFY_RES_FAILED);
  raise(NOTIFY_RES_PROGRESS);
  finishRun(step);
}

namespace {

bool writeWhole(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t count = write(fd, data + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// A whole file goes through a temporary one in the same folder, so that a failed write never
// leaves a broken file behind. Nothing is written through a symbolic link: neither a folder of
// the path nor the temporary file may be one. A large file's bytes reach the disk before it takes
// its name: its write-back starts as soon as it is written and a syncing thread waits for it while
// the other downloads go on; a small file's write-back starts too, and it is waited for at the end.
// Before the index is stored, what remains reaches the disk: the small files and the folders that
// hold the new names, each once, many side by side. Only what the run wrote is waited for, never
// the rest of the file system. The index is flushed at once, with its folder.
CResUpdate::WriteResult CResUpdate::writeResFile(const std::string& relative, const char* data, size_t size,
                                                 Flush flush) {
  if (flush == Flush::BATCH && !m_bNoUnnamed && writeUnnamed(relative, data, size)) return WriteResult::WRITTEN;
  SyncJob job;
  WriteResult result = writeTemp(relative, data, size, &job);
  if (result == WriteResult::WRITTEN && flush == Flush::BATCH) startWriteBack(job.fd);
  if (result == WriteResult::WRITTEN) result = commitTemp(job, flush != Flush::BATCH);
  if (result == WriteResult::WRITTEN && flush == Flush::NOW && !CTools::syncFolderOf(m_strResPath + relative)) {
    eng::log("CResUpdate::writeResFile  cannot flush the folder of %s", (m_strResPath + relative).c_str());
  }
  return result;
}

// A new file written unnamed in its folder takes its name in one step, so that the folder's lock
// is taken once for it instead of twice (creating the temporary name, renaming it): with many
// writers in one folder, that lock is what they queue for. Only for a name not taken yet, with no
// temporary file of an earlier run beside it; false when anything stands in the way, and the
// temporary file does it.
bool CResUpdate::writeUnnamed(const std::string& relative, const char* data, size_t size) {
#if defined(__linux__) && defined(O_TMPFILE)
  const std::string path = m_strResPath + relative;
  if (!CTools::foldersStayBelow(m_strResPath, relative)) return false;
  CTools::mkMultiDir(path);
  const std::string folder = folderOf(path);
  const std::string name = path.substr(folder.size());
  if (nameListed(folder, name)) return false;
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) m_bNoUnnamed = true;  // not on this system
    return false;
  }
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  bool ok = writeWhole(fd, data, size);
  if (ok) startWriteBack(fd);
  if (ok && linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST) m_bNoUnnamed = true;  // no way to name it here: the temporary files from now on
    ok = false;
  }
  ok = close(fd) == 0 && ok;
  if (ok) eng::FileUtils::get()->noteFilesChanged();
  return ok;
#else
  (void)relative;
  (void)data;
  (void)size;
  return false;
#endif
}

bool CResUpdate::nameListed(const std::string& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(m_namesMutex);
  auto found = m_mapFolderNames.find(folder);
  if (found == m_mapFolderNames.end()) {
    found = m_mapFolderNames.emplace(folder, std::set<std::string>()).first;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) found->second.insert(entry->d_name);
      closedir(dir);
    }
  }
  return found->second.count(name) != 0 || found->second.count(name + ".part") != 0;
}

CResUpdate::WriteResult CResUpdate::writeTemp(const std::string& relative, const char* data, size_t size,
                                              SyncJob* out) {
  const std::string path = m_strResPath + relative;
  if (!CTools::foldersStayBelow(m_strResPath, relative)) {
    eng::log("CResUpdate::writeResFile  a folder of %s is not a real folder, not written", relative.c_str());
    return WriteResult::NOT_OPENED;
  }
  CTools::mkMultiDir(path);
  const std::string temp = path + ".part";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(temp.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0) fd = open(temp.c_str(), flags, 0644);  // an earlier run's
  if (fd < 0) {
    const bool full = errno == ENOSPC || errno == EDQUOT;
    eng::log("CResUpdate::writeResFile  cannot open %s (%s)", temp.c_str(), strerror(errno));
    return full ? WriteResult::NOT_WRITTEN : WriteResult::NOT_OPENED;
  }
  if (!writeWhole(fd, data, size)) {
    eng::log("CResUpdate::writeResFile  cannot write %s", path.c_str());
    close(fd);
    unlink(temp.c_str());
    return WriteResult::NOT_WRITTEN;
  }
  *out = SyncJob{relative, temp, fd};
  return WriteResult::WRITTEN;
}

CResUpdate::WriteResult CResUpdate::commitTemp(SyncJob& job, bool waitForDisk) {
  const std::string path = m_strResPath + job.tag;
  bool ok = !waitForDisk || fdatasync(job.fd) == 0;
  ok = close(job.fd) == 0 && ok;
  job.fd = -1;
  ok = ok && rename(job.temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    eng::log("CResUpdate::writeResFile  cannot write %s", path.c_str());
    unlink(job.temp.c_str());
    return WriteResult::NOT_WRITTEN;
  }
  eng::FileUtils::get()->noteFilesChanged();  // a lookup kept elsewhere may now find this file
  return WriteResult::WRITTEN;
}

void CResUpdate::noteFoldersLocked(const std::string& relative) {
  const std::string stop = folderOf(m_strResPath);
  for (std::string folder = folderOf(m_strResPath + relative); folder.size() >= stop.size() && !folder.empty();
       folder = folderOf(folder)) {
    if (!m_setWrittenFolders.insert(folder).second) break;  // its ancestors are noted already
  }
}

namespace {

// Flushes the files' bytes and the folders' entries, each once, several side by side: every flush
// waits for the disk on its own, the waits overlap, and the file system merges what they wait for.
// False when one fails (named in the log).
bool syncTogether(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  const size_t total = files.size() + folders.size();
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    for (size_t i = next++; i < total && ok; i = next++) {
      const bool isFile = i < files.size();
      const std::string& path = isFile ? files[i] : folders[i - files.size()];
      if (isFile ? CTools::syncFileData(path) : CTools::syncFolderOf(path)) continue;
      eng::log("CResUpdate::storeIndex  cannot flush %s, the index is not stored", path.c_str());
      ok = false;
    }
  };
  std::vector<std::thread> helpers;
  const size_t count = std::min(total, static_cast<size_t>(CResUpdate::END_FLUSH_THREADS));
  for (size_t i = 1; i < count; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  return ok;
}

}  // namespace

// The large files' bytes are on the disk already (each was flushed before it took its name):
// what remains are the small files, whose write-back started as each was written, and the folders
// that hold the new names, once each.
bool CResUpdate::flushRunFiles() {
  const auto start = std::chrono::steady_clock::now();
  std::set<std::string> folders;
  std::vector<std::string> files;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    folders.swap(m_setWrittenFolders);
    files.swap(m_vecBatchedFiles);
  }
  {
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_mapFolderNames.clear();
  }
  if (!syncTogether(files, {folders.begin(), folders.end()})) return false;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  eng::log("CResUpdate::storeIndex  the files are on the disk after %lld ms", static_cast<long long>(ms.count()));
  return true;
}

void CResUpdate::recordFailureLocked(const std::string& tag, bool fromWriter) {
  failedResList.push_back(tag);
  if (!fromWriter) ++m_iOuterFailures;
}

// The run is complete after a failed save, or once every requested file was handled or failed.
// Completing it stores the new index when nothing failed (one thread does, outside the lock), and
// marks the run finished for good.
CResUpdate::EndStep CResUpdate::applyEndRuleLocked() {
  if (finished || m_bStoringIndex) return EndStep::NOT_YET;
  const int accounted = currentUpdateIndex + m_iOuterFailures;
  if (!m_bSaveFailed && (!m_bChecked || accounted < static_cast<int>(updateResList.size()))) return EndStep::NOT_YET;
  if (failedResList.empty() && !resIndexText.empty()) {
    m_bStoringIndex = true;
    return EndStep::STORE_INDEX;
  }
  finished = true;
  return EndStep::COMPLETED;
}

void CResUpdate::finishRun(EndStep step) {
  if (step == EndStep::STORE_INDEX) storeIndex();
  if (step != EndStep::NOT_YET) raise(NOTIFY_RES_PROGRESS);
}

// The index is stored only once every file the run wrote is on the disk, so that a stored index
// never names a file that a power cut could still take away (a file lost before that is found by
// the next start's digests and downloaded again).
void CResUpdate::storeIndex() {
  std::string index;
  bool wroteFiles = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    index = resIndexText;
    wroteFiles = currentUpdateIndex > 0;
  }
  const bool stored = (!wroteFiles || flushRunFiles()) &&
                      writeResFile(FILE_NAME_RES, index.data(), index.size(), Flush::NOW) == WriteResult::WRITTEN;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!stored) failedResList.push_back(FILE_NAME_RES);
  m_bIndexNotStored = !stored;
  finished = true;
}

bool CResUpdate::checkFinished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return finished;
}

int CResUpdate::getNeedUpdateResCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(updateResList.size());
}

int CResUpdate::getCurrentUpdateIndex() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return currentUpdateIndex;
}

int CResUpdate::getDownloadFailedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(failedResList.size());
}

bool CResUpdate::storageFailed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bSaveFailed || m_bIndexNotStored;
}

std::vector<std::string> CResUpdate::getFailedResList() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return {failedResList.begin(), failedResList.end()};
}
