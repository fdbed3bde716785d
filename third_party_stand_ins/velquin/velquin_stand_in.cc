// Stand-in for velquin.dll: it uploads nothing. It writes down every call
// it gets, so tests can see what dump_courier handed over, and answers the
// upload the way the environment asks:
//   VELQUIN_STAND_IN_RECORD    file that each call appends one line to
//   VELQUIN_STAND_IN_FAIL      "wrapper", "global_env" or "env": that create
//                              returns null
//   VELQUIN_STAND_IN_CALLBACK  "thread" (default): from a new thread after
//                              VELQUIN_STAND_IN_DELAY_MS (default 100) ms;
//                              "sync": before UploadJankFile returns;
//                              "none": never
//   VELQUIN_STAND_IN_RESULT    the callback's result byte (default 1)
#define VELQUIN_IMPLEMENTATION
#include "third_party_stand_ins/velquin/velquin.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strings/string_number_conversions.h"
#include "base/win/scoped_handle.h"

namespace velquin {

// Holds copies of what the global setters were given, a null text kept as "(null)", so that
// InitGlobalEnv can report them on one record line.
struct GlobalEnvFields {
  uint64_t app_id = 0;
  std::string did;
  std::string uid;
  std::string app_version;
  std::string host;
};

// The instance counterpart: the name comes from the constructor, the process name from
// SetProcessName, and InitInstanceEnv reports both.
struct EnvFields {
  uint64_t app_id = 0;
  std::string name;
  std::string process_name;
};

namespace {

// A process-wide value because SetIsDebug is static: any later InitGlobalEnv, on any builder,
// reports the last value set.
bool g_is_debug = false;

std::string GetEnv(const char* name) {
  char buffer[1024];
  // GetEnvironmentVariableA returns 0 for a missing variable and the needed size, at least the
  // buffer's, for one that does not fit; both give an empty string. So a 1100-character record
  // path counts as unset and disables recording.
  const DWORD len = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return len && len < sizeof(buffer) ? std::string(buffer, len) : std::string();
}

// One line per call, appended in a single write so that lines from the
// callback thread never interleave with the main thread's.
void Record(const std::string& line) {
  // Read again on every call, so a test may change the variables between calls.
  const std::string path = GetEnv("VELQUIN_STAND_IN_RECORD");
  if (path.empty()) return;
  // FILE_APPEND_DATA puts each write at the end and OPEN_ALWAYS creates the file on first use; the
  // sharing flags let the test read it, and another thread append to it, while it is open.
  const base::win::ScopedHandle file(::CreateFileA(
      path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file.is_valid()) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// A std::string cannot be built from a null pointer, so null is written as "(null)".
std::string Text(const char* text) { return text ? text : "(null)"; }

bool ShouldFail(const char* which) {
  // The whole value must match; unset gives an empty string, which matches none of the three
  // names.
  return GetEnv("VELQUIN_STAND_IN_FAIL") == which;
}

// Heap block handed to the callback thread, which owns it and deletes it after answering.
struct PendingCallback {
  JankUploadCallback callback;
  void* context;
  uint8_t result;
  DWORD delay_ms;
};

void Answer(JankUploadCallback callback, void* context, uint8_t result,
            const char* thread) {
  // Recorded before the call, so the result line comes before anything the callback itself does; a
  // null callback is recorded but not called.
  Record("Callback result=" + std::to_string(result) + " thread=" + thread);
  if (callback) callback(context, result);
}

DWORD WINAPI CallbackThread(void* param) {
  PendingCallback* pending = static_cast<PendingCallback*>(param);
  ::Sleep(pending->delay_ms);
  Answer(pending->callback, pending->context, pending->result, "other");
  delete pending;
  return 0;
}

}  // namespace

// The builder owns fields_ alone: copying is deleted and the destructor frees it.
VelquinGlobalEnvBuilderBase::VelquinGlobalEnvBuilderBase(uint64_t app_id)
    : fields_(new GlobalEnvFields) {
  fields_->app_id = app_id;
}

VelquinGlobalEnvBuilderBase::~VelquinGlobalEnvBuilderBase() { delete fields_; }

void VelquinGlobalEnvBuilderBase::SetIsDebug(bool is_debug) {
  Record(std::string("SetIsDebug ") + (is_debug ? "1" : "0"));
  g_is_debug = is_debug;
}

VelquinGlobalEnvBuilderBase& VelquinGlobalEnvBuilderBase::SetDid(
    const char* did) {
  Record("SetDid " + Text(did));
  fields_->did = Text(did);
  return *this;
}

VelquinGlobalEnvBuilderBase& VelquinGlobalEnvBuilderBase::SetUid(
    const char* uid) {
  Record("SetUid " + Text(uid));
  fields_->uid = Text(uid);
  return *this;
}

VelquinGlobalEnvBuilderBase& VelquinGlobalEnvBuilderBase::SetAppVersion(
    const char* app_version) {
  Record("SetAppVersion " + Text(app_version));
  fields_->app_version = Text(app_version);
  return *this;
}

VelquinGlobalEnvBuilderBase& VelquinGlobalEnvBuilderBase::SetHost(
    const char* host) {
  Record("SetHost " + Text(host));
  fields_->host = Text(host);
  return *this;
}

VelquinEnvBuilderBase::VelquinEnvBuilderBase(uint64_t app_id, const char* name)
    : fields_(new EnvFields) {
  fields_->app_id = app_id;
  // Not recorded here; CreateVelquinEnvBuilder records the app id and name.
  fields_->name = Text(name);
}

VelquinEnvBuilderBase::~VelquinEnvBuilderBase() { delete fields_; }

VelquinEnvBuilderBase& VelquinEnvBuilderBase::SetProcessName(
    const char* process_name) {
  Record("SetProcessName " + Text(process_name));
  fields_->process_name = Text(process_name);
  return *this;
}

VelquinWrapperBase::VelquinWrapperBase() : uploads_(0) {}

VelquinWrapperBase::~VelquinWrapperBase() = default;

void VelquinWrapperBase::InitGlobalEnv(VelquinGlobalEnvBuilderBase& builder) {
  // Reports a snapshot: setters called after this are not reflected in the line.
  const GlobalEnvFields& f = *builder.fields_;
  Record("InitGlobalEnv app_id=" + std::to_string(f.app_id) +
         " debug=" + (g_is_debug ? "1" : "0") + " did=" + f.did +
         " uid=" + f.uid + " app_version=" + f.app_version + " host=" + f.host);
}

void VelquinWrapperBase::InitInstanceEnv(VelquinEnvBuilderBase& builder) {
  const EnvFields& f = *builder.fields_;
  Record("InitInstanceEnv app_id=" + std::to_string(f.app_id) +
         " name=" + f.name + " process_name=" + f.process_name);
}

void VelquinWrapperBase::UploadJankFile(JankUploadRequest request) {
  ++uploads_;
  // The raw bytes, so that tests check the layout independently of this
  // header's field names.
  Record("UploadJankFile");
  // The whole 104-byte struct, written as 208 lowercase hex characters.
  Record("request.bytes " + base::HexEncodeLower(&request, sizeof(request)));
  Record("request.size " + std::to_string(request.size));
  Record("request.file_path " + Text(request.file_path));
  Record("request.thread_id " + std::to_string(request.thread_id));
  Record("request.process_name " + Text(request.process_name));
  Record("request.task_name " + Text(request.task_name));

  const std::string mode = GetEnv("VELQUIN_STAND_IN_CALLBACK");
  const std::string result_text = GetEnv("VELQUIN_STAND_IN_RESULT");
  // strtoul then narrowing to 8 bits: "257" gives 1, and text with no leading digits gives 0.
  const uint8_t result = result_text.empty()
                             ? 1
                             : static_cast<uint8_t>(std::strtoul(
                                   result_text.c_str(), nullptr, 10));
  if (mode == "sync") {
    // The context handed to the callback is this wrapper, not anything from the request; in this
    // mode the callback line precedes "UploadJankFile returns".
    Answer(request.callback, this, result, "same");
  } else if (mode != "none") {
    // Unset gives 100 ms; "0" makes the thread answer at once, so its line may then land before
    // "UploadJankFile returns".
    const std::string delay_text = GetEnv("VELQUIN_STAND_IN_DELAY_MS");
    PendingCallback* pending = new PendingCallback{
        request.callback, this, result,
        delay_text.empty() ? 100
                           : static_cast<DWORD>(std::strtoul(delay_text.c_str(),
                                                             nullptr, 10))};
    // The thread runs on by itself; its handle is not needed.
    const base::win::ScopedHandle thread(
        ::CreateThread(nullptr, 0, &CallbackThread, pending, 0, nullptr));
    // The ScopedHandle only closes the handle, which does not stop the thread; if the thread could
    // not be made, no callback ever comes, as in "none" mode.
    if (!thread.is_valid()) delete pending;
  }
  Record("UploadJankFile returns");
}

}  // namespace velquin

extern "C" {

velquin::VelquinWrapperBase* CreateVelquinWrapper() {
  // A failed create is recorded too, so tests can tell an attempt from no call.
  if (velquin::ShouldFail("wrapper")) {
    velquin::Record("CreateVelquinWrapper failed");
    return nullptr;
  }
  velquin::Record("CreateVelquinWrapper");
  return new velquin::VelquinWrapperBase();
}

void DestroyVelquinWrapper(velquin::VelquinWrapperBase** wrapper) {
  velquin::Record("DestroyVelquinWrapper");
  // The call is recorded even when the address is null.
  if (!wrapper) return;
  // Setting the caller's pointer to null makes a second destroy through the same address delete a
  // null pointer, which does nothing.
  delete *wrapper;
  *wrapper = nullptr;
}

velquin::VelquinGlobalEnvBuilderBase* CreateVelquinGlobalEnvBuilder(
    uint64_t app_id) {
  if (velquin::ShouldFail("global_env")) {
    velquin::Record("CreateVelquinGlobalEnvBuilder failed");
    return nullptr;
  }
  velquin::Record("CreateVelquinGlobalEnvBuilder app_id=" +
                  std::to_string(app_id));
  return new velquin::VelquinGlobalEnvBuilderBase(app_id);
}

void DestroyVelquinGlobalEnvBuilder(
    velquin::VelquinGlobalEnvBuilderBase** builder) {
  velquin::Record("DestroyVelquinGlobalEnvBuilder");
  if (!builder) return;
  delete *builder;
  *builder = nullptr;
}

velquin::VelquinEnvBuilderBase* CreateVelquinEnvBuilder(uint64_t app_id,
                                                        const char* name) {
  // Each create checks its own name, so only one of the three can fail in a given run.
  if (velquin::ShouldFail("env")) {
    velquin::Record("CreateVelquinEnvBuilder failed");
    return nullptr;
  }
  velquin::Record("CreateVelquinEnvBuilder app_id=" + std::to_string(app_id) +
                  " name=" + velquin::Text(name));
  return new velquin::VelquinEnvBuilderBase(app_id, name);
}

void DestroyVelquinEnvBuilder(velquin::VelquinEnvBuilderBase** builder) {
  velquin::Record("DestroyVelquinEnvBuilder");
  if (!builder) return;
  delete *builder;
  *builder = nullptr;
}

}  // extern "C"
