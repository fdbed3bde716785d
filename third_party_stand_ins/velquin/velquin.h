#ifndef THIRD_PARTY_STAND_INS_VELQUIN_VELQUIN_H_
#define THIRD_PARTY_STAND_INS_VELQUIN_VELQUIN_H_

// The interface of velquin.dll that dump_courier links against, as the
// stand-in in this folder provides it.

#include <cstddef>
#include <cstdint>

#if defined(VELQUIN_IMPLEMENTATION)
#define VELQUIN_API __declspec(dllexport)
#else
#define VELQUIN_API __declspec(dllimport)
#endif

namespace velquin {

// Called once when an upload has ended, from a thread of the library's
// choice; result is non-zero on success. context belongs to the library.
typedef void (*JankUploadCallback)(void* context, uint8_t result);

// Handed to UploadJankFile by value; the texts need to stay valid only
// until the caller stops waiting for the callback.
struct JankUploadRequest {
  uint32_t size;
  JankUploadCallback callback;
  const char* file_path;
  uint64_t thread_id;
  uint64_t reserved1;
  int64_t reserved2;
  uint64_t reserved3;
  const char* process_name;
  uint64_t reserved4;
  uint64_t reserved5;
  uint64_t reserved6;
  uint64_t reserved7;
  const char* task_name;
};

// The layout is part of the library's binary interface (64-bit Windows).
static_assert(sizeof(JankUploadRequest) == 104, "JankUploadRequest size");
static_assert(offsetof(JankUploadRequest, size) == 0, "size");
static_assert(offsetof(JankUploadRequest, callback) == 8, "callback");
static_assert(offsetof(JankUploadRequest, file_path) == 16, "file_path");
static_assert(offsetof(JankUploadRequest, thread_id) == 24, "thread_id");
static_assert(offsetof(JankUploadRequest, reserved1) == 32, "reserved1");
static_assert(offsetof(JankUploadRequest, reserved2) == 40, "reserved2");
static_assert(offsetof(JankUploadRequest, reserved3) == 48, "reserved3");
static_assert(offsetof(JankUploadRequest, process_name) == 56, "process_name");
static_assert(offsetof(JankUploadRequest, reserved4) == 64, "reserved4");
static_assert(offsetof(JankUploadRequest, reserved7) == 88, "reserved7");
static_assert(offsetof(JankUploadRequest, task_name) == 96, "task_name");

struct GlobalEnvFields;
struct EnvFields;
class VelquinWrapperBase;

// The process-global environment: identity and where reports go.
class VELQUIN_API VelquinGlobalEnvBuilderBase {
 public:
  explicit VelquinGlobalEnvBuilderBase(uint64_t app_id);
  ~VelquinGlobalEnvBuilderBase();
  VelquinGlobalEnvBuilderBase(const VelquinGlobalEnvBuilderBase&) = delete;
  VelquinGlobalEnvBuilderBase& operator=(const VelquinGlobalEnvBuilderBase&) =
      delete;

  static void SetIsDebug(bool is_debug);
  VelquinGlobalEnvBuilderBase& SetDid(const char* did);
  VelquinGlobalEnvBuilderBase& SetUid(const char* uid);
  VelquinGlobalEnvBuilderBase& SetAppVersion(const char* app_version);
  VelquinGlobalEnvBuilderBase& SetHost(const char* host);

 private:
  friend class VelquinWrapperBase;
  GlobalEnvFields* fields_;
};

// One instance environment, named at creation.
class VELQUIN_API VelquinEnvBuilderBase {
 public:
  VelquinEnvBuilderBase(uint64_t app_id, const char* name);
  ~VelquinEnvBuilderBase();
  VelquinEnvBuilderBase(const VelquinEnvBuilderBase&) = delete;
  VelquinEnvBuilderBase& operator=(const VelquinEnvBuilderBase&) = delete;

  VelquinEnvBuilderBase& SetProcessName(const char* process_name);

 private:
  friend class VelquinWrapperBase;
  EnvFields* fields_;
};

// The client object: takes the environments, then uploads files.
class VELQUIN_API VelquinWrapperBase {
 public:
  VelquinWrapperBase();
  ~VelquinWrapperBase();
  VelquinWrapperBase(const VelquinWrapperBase&) = delete;
  VelquinWrapperBase& operator=(const VelquinWrapperBase&) = delete;

  void InitGlobalEnv(VelquinGlobalEnvBuilderBase& builder);
  void InitInstanceEnv(VelquinEnvBuilderBase& builder);
  // Returns without waiting for the upload; the outcome comes through
  // request.callback.
  void UploadJankFile(JankUploadRequest request);

 private:
  uint64_t uploads_;
};

}  // namespace velquin

extern "C" {

// Each create returns null on failure; each destroy releases the object
// whose pointer's address it gets.
VELQUIN_API velquin::VelquinWrapperBase* CreateVelquinWrapper();
VELQUIN_API void DestroyVelquinWrapper(velquin::VelquinWrapperBase** wrapper);
VELQUIN_API velquin::VelquinGlobalEnvBuilderBase* CreateVelquinGlobalEnvBuilder(
    uint64_t app_id);
VELQUIN_API void DestroyVelquinGlobalEnvBuilder(
    velquin::VelquinGlobalEnvBuilderBase** builder);
VELQUIN_API velquin::VelquinEnvBuilderBase* CreateVelquinEnvBuilder(
    uint64_t app_id, const char* name);
VELQUIN_API void DestroyVelquinEnvBuilder(
    velquin::VelquinEnvBuilderBase** builder);

}  // extern "C"

#endif  // THIRD_PARTY_STAND_INS_VELQUIN_VELQUIN_H_
