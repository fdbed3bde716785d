#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/system_library.h"
#include "dump_courier/dump_uploader.h"
#include "dump_courier/dump_writer.h"
#include "process_support/command_line_init.h"
#include "process_support/debug_log.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmd_line, int) {
  // First: only velquin.dll, of the import table, comes from the program's
  // folder; every later load comes from the system folder.
  base::win::RestrictDllSearchToSystemFolder();
  // Without imm32 there is no input method to turn off.
  if (base::win::LoadSystemLibrary(L"imm32.dll")) {
    ::ImmDisableIME(0);  // 0: the calling thread
  }
  process_support::InitCommandLine();
  process_support::DebugLog(
      "[dump_uploader] %s",
      base::WideToUTF8(cmd_line ? cmd_line : L"").c_str());

  // Without a process command line every switch reads as empty.
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  auto read = [command_line](const char* name) {
    return command_line ? command_line->GetSwitchValueASCII(name)
                        : std::string();
  };
  const std::string app_id_text = read("appid");
  const std::string device_id = read("deviceid");
  const std::string user_id = read("userid");
  const std::string app_version = read("app-version");
  const std::string host = read("velquin-host");
  const std::string pid_text = read("pid");
  const std::string tid_text = read("tid");
  for (const std::string* value : {&app_id_text, &device_id, &user_id,
                                   &app_version, &host, &pid_text, &tid_text}) {
    if (value->empty()) {
      process_support::DebugLog("[dump_uploader] argv err");
      return -1;
    }
  }

  uint64_t app_id = 0;
  uint64_t pid = 0;
  uint64_t tid = 0;
  if (!base::StringToUint64(app_id_text, &app_id) ||
      !base::StringToUint64(pid_text, &pid) ||
      !base::StringToUint64(tid_text, &tid)) {
    process_support::DebugLog("[dump_uploader] err");
    return -1;
  }

  // Process ids are 32 bits; the switch's higher bits are not part of it.
  const base::FilePath path =
      dump_courier::WriteProcessDump(static_cast<uint32_t>(pid));
  if (path.empty()) {
    process_support::DebugLog("[dump_uploader]create dump failed");
    return -1;
  }
  process_support::DebugLog("[dump_uploader]create dump %s",
                            path.AsUTF8Unsafe().c_str());

  const bool ok = dump_courier::UploadDump(app_id, device_id, user_id,
                                           app_version, host, tid, path);
  process_support::DebugLog("[dump_uploader]upload dump %d", ok ? 1 : 0);
  // The dump exists: the upload's outcome does not change the exit code.
  return 0;
}
