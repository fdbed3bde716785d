#ifndef DUMP_COURIER_DUMP_UPLOADER_H_
#define DUMP_COURIER_DUMP_UPLOADER_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/files/file_path.h"
#include "dump_courier/scoped_velquin.h"

namespace dump_courier {

// How long Upload waits for the library's answer.
constexpr DWORD kUploadWaitMs = 180000;

// The library's completion callback: stores the result, then signals the
// upload's event if it is still open.
void OnJankUploadResult(void* context, uint8_t result);

// For tests: the upload's event while it is open (null otherwise), and the
// result byte the last callback stored (0 until one comes).
HANDLE GetUploadEventForTesting();
uint8_t GetUploadResultForTesting();

// Sets up velquin's global and instance environments and uploads one file
// as a jank report. Init, Upload, Uninit and the destructor run on the main
// thread.
class DumpUploader {
 public:
  DumpUploader();
  ~DumpUploader();
  DumpUploader(const DumpUploader&) = delete;
  DumpUploader& operator=(const DumpUploader&) = delete;

  // True when the event exists and both environments are set up. On
  // failure everything is released again.
  bool Init(uint64_t app_id, const char* process_name, const char* device_id,
            const char* user_id, const char* app_version,
            const std::string& host);
  // True when the library reported success within kUploadWaitMs. False at
  // once, without calling the library, when Init did not succeed.
  bool Upload(const std::string& dump_path, uint64_t thread_id);
  void Uninit();

 private:
  std::string process_name_;
  ScopedVelquinWrapper wrapper_;
};

// Init, Upload and Uninit in one pass, as the process name "electron.exe".
// True only when the upload was reported successful.
bool UploadDump(uint64_t app_id, std::string device_id, std::string user_id,
                std::string app_version, std::string host, uint64_t thread_id,
                base::FilePath dump_path);

}  // namespace dump_courier

#endif  // DUMP_COURIER_DUMP_UPLOADER_H_
