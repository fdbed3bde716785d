// Test program: runs the elevation-service client in its own process, the
// way the launcher does, and writes what came out to a file (UTF-8 lines
// "key=value", then "log=<file>: <message>" for every line logged).
//   config <out>                     GetElevatorConfig and GetElevatorClsid,
//                                    each twice
//   run <out> [--preset] <program> [args...]
//                                    RunElevatedCommandLine with COM
//                                    initialised; --preset first puts a
//                                    handle of this process into the process
//                                    out, to see whether it is replaced
//   child <record> <exit code> [...] appends its command line, working
//                                    directory and elevation to record and
//                                    exits with the code
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/process/process.h"
#include "base/process/process_info.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_com.h"
#include "elevation_service/elevation_service_client.h"
#include "elevation_service/elevation_service_const.h"

namespace {

std::string g_log;

// Installed as the log message handler for the whole run; returning true tells the logging library
// the message is handled. Only the base name of the source path is kept: "a/b\\c.cc" gives "c.cc",
// and a path with no separator gives npos + 1 = 0, so the whole path is kept. Trailing newlines
// are cut so each message stays one line.
bool CaptureLine(logging::LogSeverity, const char* file, int,
                 size_t message_start, const std::string& str) {
  const std::string path = file;
  std::string message = str.substr(message_start);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  g_log += "log=" + path.substr(path.find_last_of("/\\") + 1) + ": " + message +
           "\n";
  return true;
}

// Formats the GUID in its braced text form, 38 characters plus the terminator, which fits the
// 40-character buffer.
std::string GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return base::WideToUTF8(text);
}

// Binary append mode keeps the bytes as given and keeps earlier records in the file. The result is
// true only when the open, the full write and the flush all succeed.
bool AppendToFile(const wchar_t* path, const std::string& text) {
  const base::ScopedFILE out(_wfopen(path, L"ab"));
  return out.is_valid() &&
         fwrite(text.data(), 1, text.size(), out.get()) == text.size() &&
         fflush(out.get()) == 0;
}

// Calls each getter twice, interleaved. same_record is 1 only when both config calls return the
// same object and the CLSID reference points into that object, which shows whether the getters
// hand out one shared record. The result is 3 when the file cannot be written.
int Config(const wchar_t* out) {
  const elevation_service::ElevatorConfig& first =
      elevation_service::GetElevatorConfig();
  const CLSID& clsid = elevation_service::GetElevatorClsid();
  const elevation_service::ElevatorConfig& second =
      elevation_service::GetElevatorConfig();
  const CLSID& clsid_again = elevation_service::GetElevatorClsid();
  std::string text;
  text += "cls_id=" + base::WideToUTF8(first.cls_id) + "\n";
  text += "iid=" + base::WideToUTF8(first.iid) + "\n";
  text += "service_name=" + base::WideToUTF8(first.service_name) + "\n";
  text += "display_name=" + base::WideToUTF8(first.display_name) + "\n";
  text += "reg_key=" + base::WideToUTF8(first.reg_key) + "\n";
  text += "clsid=" + GuidText(clsid) + "\n";
  text += "interface_id=" + GuidText(first.interface_id) + "\n";
  text += std::string("oversea=") + (first.oversea ? "1" : "0") + "\n";
  text += std::string("same_record=") +
          (&first == &second && &clsid == &clsid_again && &clsid == &first.clsid
               ? "1"
               : "0") +
          "\n";
  return AppendToFile(out, text + g_log) ? 0 : 3;
}

// args is taken by value so a leading --preset can be removed. The result is 2 when no program
// remains after that.
int Run(const wchar_t* out, std::vector<std::wstring> args) {
  bool preset = false;
  if (!args.empty() && args.front() == L"--preset") {
    preset = true;
    args.erase(args.begin());
  }
  if (args.empty()) return 2;
  // With NO_PROGRAM, InitFromArgv takes the first remaining argument as the program to run.
  base::CommandLine command_line(base::CommandLine::NO_PROGRAM);
  command_line.InitFromArgv(args);

  base::Process process;
  HANDLE preset_handle = nullptr;
  // Duplicating the current-process pseudo handle yields a real handle to this process. After the
  // call, preset_kept tells whether RunElevatedCommandLine replaced it.
  if (preset) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(),
                      ::GetCurrentProcess(), &preset_handle, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    process = base::Process(preset_handle);
  }
  // The optional lets COM be torn down explicitly after the wait and before the file is written.
  std::optional<base::win::ScopedCOMInitializer> com(std::in_place);
  const HRESULT hr =
      elevation_service::RunElevatedCommandLine(command_line, &process);

  std::string text;
  text += std::string("elevated=") +
          (base::IsCurrentProcessElevated() ? "1" : "0") + "\n";
  text += "pid=" + std::to_string(::GetCurrentProcessId()) + "\n";
  text += "cmd=" + base::WideToUTF8(command_line.GetCommandLineString()) + "\n";
  // "0x%08lX" gives ten characters plus the terminator. For example, S_OK prints as 0x00000000.
  char hr_text[16];
  std::snprintf(hr_text, sizeof(hr_text), "0x%08lX",
                static_cast<unsigned long>(hr));
  text += std::string("hr=") + hr_text + "\n";
  text += std::string("valid=") + (process.IsValid() ? "1" : "0") + "\n";
  if (preset) {
    text += std::string("preset_kept=") +
            (process.Handle() == preset_handle ? "1" : "0") + "\n";
  }
  // Only a process handed back by the call is waited on. Waiting on the preset handle would wait
  // for this process itself to exit.
  if (process.IsValid() && process.Handle() != preset_handle) {
    int exit_code = 0;
    const bool waited = process.WaitForExit(&exit_code);
    text += "exit=" + (waited ? std::to_string(exit_code) : "none") + "\n";
  }
  com.reset();
  return AppendToFile(out, text + g_log) ? 0 : 3;
}

// Records what the elevated launch produced, then exits with the given code. wcstol parses it in
// base 10, so non-numeric text gives 0. A failed append does not change the exit code.
int Child(const wchar_t* record, const wchar_t* exit_code) {
  wchar_t cwd[MAX_PATH * 4] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  std::string text;
  text += "child_cmd=" + base::WideToUTF8(::GetCommandLineW()) + "\n";
  text += "child_cwd=" + base::WideToUTF8(cwd) + "\n";
  text += std::string("child_elevated=") +
          (base::IsCurrentProcessElevated() ? "1" : "0") + "\n";
  AppendToFile(record, text);
  return static_cast<int>(std::wcstol(exit_code, nullptr, 10));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Every mode needs the mode word and at least one path.
  if (argc < 3) return 2;
  // Installed before any mode runs, so everything the client logs is captured.
  logging::SetLogMessageHandler(&CaptureLine);
  const std::wstring mode = argv[1];
  if (mode == L"config") return Config(argv[2]);
  if (mode == L"run") {
    return Run(argv[2], std::vector<std::wstring>(argv + 3, argv + argc));
  }
  // As a started child it gets switches ahead of its words (the base
  // library's command line puts them first); they are only recorded.
  std::vector<std::wstring> words;
  // Drops every argument that starts with "--", wherever it appears. For example, "host --x child
  // rec 5" gives the words child, rec and 5.
  for (int i = 1; i < argc; ++i) {
    if (std::wcsncmp(argv[i], L"--", 2) != 0) words.push_back(argv[i]);
  }
  if (words.size() >= 3 && words[0] == L"child") {
    return Child(words[1].c_str(), words[2].c_str());
  }
  return 2;
}
