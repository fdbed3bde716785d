#include "dump_courier/dump_uploader.h"

#include <atomic>
#include <utility>

#include "base/synchronization/lock.h"
#include "base/win/scoped_handle.h"
#include "process_support/debug_log.h"
#include "third_party_stand_ins/velquin/velquin.h"

namespace dump_courier {

namespace {

constexpr char kProcessName[] = "electron.exe";
constexpr char kInstanceEnvName[] = "zq_crash_reporter";
constexpr char kTaskName[] = "browser_main_task";

// The one upload a process makes: a manual-reset event that the library's
// callback sets, and the result byte it brought (0 until one comes). The
// callback may run on any thread, also after the wait has given up.
base::win::ScopedHandle g_upload_event;
std::atomic<uint8_t> g_upload_result{0};

// Guards g_upload_event between a callback that is about to signal it and
// the main thread closing it, so that a late callback never signals a
// closed (and perhaps reused) handle. Only the main thread writes the
// handle, so its own reads need no lock.
base::Lock g_upload_event_lock;

void CloseUploadEvent() {
  base::AutoLock hold(g_upload_event_lock);
  g_upload_event.reset();
}

}  // namespace

void OnJankUploadResult(void* /*context*/, uint8_t result) {
  process_support::DebugLog("[dump_uploader]result %d",
                            static_cast<int>(result));
  // Stored before the signal, so a main thread woken by it sees the value.
  g_upload_result.store(result);
  base::AutoLock hold(g_upload_event_lock);
  if (g_upload_event.is_valid()) ::SetEvent(g_upload_event.get());
}

HANDLE GetUploadEventForTesting() { return g_upload_event.get(); }

uint8_t GetUploadResultForTesting() { return g_upload_result.load(); }

DumpUploader::DumpUploader() = default;

DumpUploader::~DumpUploader() { Uninit(); }

bool DumpUploader::Init(uint64_t app_id, const char* process_name,
                        const char* device_id, const char* user_id,
                        const char* app_version, const std::string& host) {
  process_name_ = process_name;
  bool ok = false;
  const char* failure = nullptr;
  do {
    base::win::ScopedHandle event(
        ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.is_valid()) break;
    {
      base::AutoLock hold(g_upload_event_lock);
      g_upload_event = std::move(event);
    }

    wrapper_.reset(CreateVelquinWrapper());
    if (!wrapper_) {
      failure = "[dump_uploader] create velquin failed";
      break;
    }

    {
      // Released once the wrapper has taken the environment.
      const ScopedVelquinGlobalEnvBuilder global_env(
          CreateVelquinGlobalEnvBuilder(app_id));
      if (!global_env) {
        failure = "[dump_uploader] create global env failed";
        break;
      }
      velquin::VelquinGlobalEnvBuilderBase::SetIsDebug(true);
      global_env.get()
          ->SetDid(device_id)
          .SetUid(user_id)
          .SetAppVersion(app_version)
          .SetHost(host.c_str());
      wrapper_.get()->InitGlobalEnv(*global_env.get());
    }

    const ScopedVelquinEnvBuilder instance_env(
        CreateVelquinEnvBuilder(app_id, kInstanceEnvName));
    if (!instance_env) {
      // The wrapper already holds the global environment; it goes anyway.
      failure = "[dump_uploader] create env failed";
      break;
    }
    instance_env.get()->SetProcessName(process_name_.c_str());
    wrapper_.get()->InitInstanceEnv(*instance_env.get());
    ok = true;
  } while (false);

  if (!ok) {
    if (failure) process_support::DebugLog("%s", failure);
    Uninit();
  }
  process_support::DebugLog("[dump_uploader]velquin init ret %d", ok ? 1 : 0);
  return ok;
}

bool DumpUploader::Upload(const std::string& dump_path, uint64_t thread_id) {
  if (!wrapper_) return false;
  process_support::DebugLog("[dump_uploader]upload %s", dump_path.c_str());

  velquin::JankUploadRequest request;
  request.size = sizeof(velquin::JankUploadRequest);
  request.callback = &OnJankUploadResult;
  request.file_path = dump_path.c_str();
  request.thread_id = thread_id;
  request.reserved1 = 0;
  request.reserved2 = -1;
  request.reserved3 = 0;
  request.process_name = process_name_.c_str();
  request.reserved4 = 0;
  request.reserved5 = 0;
  request.reserved6 = 0;
  request.reserved7 = 0;
  request.task_name = kTaskName;
  wrapper_.get()->UploadJankFile(request);

  // Signal or time-out alike: the result decides.
  ::WaitForSingleObject(g_upload_event.get(), kUploadWaitMs);
  return g_upload_result.load() != 0;
}

void DumpUploader::Uninit() {
  CloseUploadEvent();
  wrapper_.reset();
}

bool UploadDump(uint64_t app_id, std::string device_id, std::string user_id,
                std::string app_version, std::string host, uint64_t thread_id,
                base::FilePath dump_path) {
  DumpUploader uploader;
  if (!uploader.Init(app_id, kProcessName, device_id.c_str(), user_id.c_str(),
                     app_version.c_str(), host)) {
    return false;  // a failed Init has released everything already
  }
  const bool result = uploader.Upload(dump_path.AsUTF8Unsafe(), thread_id);
  uploader.Uninit();
  return result;
}

}  // namespace dump_courier
