// Test double of the crash reporter. Records, in "<own path>.record"
// (key=value lines), its command line, the crash_report_* variables and what
// it reads of the crashing process through the handles it inherited; then
// it signals the event and exits. "<own path>.behaviour" holding
// "no_signal=1" makes it exit without signalling.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

#include "base/files/scoped_file.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "testing/doubles/double_record.h"

namespace {

// The variables as the environment block holds them, so that an empty value
// and a missing one can be told apart.
std::map<std::wstring, std::wstring> ReadEnvironment() {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  // The block is a run of NUL-ended entries closed by an empty one; stepping past each entry's NUL
  // reaches the next.
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text(entry);
    // Searching from index 1 keeps a leading "=" in the name of entries whose name starts with
    // one; an entry with no other "=" is skipped.
    const size_t equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  ::FreeEnvironmentStringsW(block);
  return variables;
}

template <typename T>
bool ReadRemote(HANDLE process, ULONG_PTR address, T* out) {
  SIZE_T read = 0;
  // Succeeds only when all sizeof(T) bytes were read; a partial read counts as failure.
  return ::ReadProcessMemory(process, reinterpret_cast<const void*>(address),
                             out, sizeof(T), &read) &&
         read == sizeof(T);
}

std::wstring ReadRemoteText(HANDLE process, ULONG_PTR address) {
  std::wstring text;
  // Reads one wchar_t at a time until a NUL, an unreadable address or 4096 characters; an
  // unreadable start gives an empty text.
  for (wchar_t c = 0; text.size() < 4096; address += sizeof(wchar_t)) {
    if (!ReadRemote(process, address, &c) || c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::string Hex(unsigned long long value) {
  char text[32];
  // Lower-case hex with a 0x prefix: 255 becomes "0xff".
  std::snprintf(text, sizeof(text), "0x%llx", value);
  return text;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring own = double_record::OwnPath();
  std::string record;
  // Each add appends one key=value line; the whole record is built in memory and written in one go
  // at the end.
  auto add = [&record](const std::string& key, const std::string& value) {
    record += key + "=" + value + "\n";
  };

  const std::wstring command_line = ::GetCommandLineW();
  add("command_line", base::WideToUTF8(command_line));

  const auto variables = ReadEnvironment();
  for (const wchar_t* name :
       {L"crash_report_app_id", L"crash_report_app_name",
        L"crash_report_app_version", L"crash_report_device_id",
        L"crash_report_user_id"}) {
    const auto it = variables.find(name);
    // A variable missing from the environment is recorded as "<unset>", while an empty one records
    // nothing after "=".
    add(base::WideToUTF8(name),
        it == variables.end() ? "<unset>" : base::WideToUTF8(it->second));
  }

  unsigned long pid = 0, tid = 0;
  unsigned long long process_value = 0, event_value = 0, pointers_value = 0;
  // The command line is matched against "/crash:pid:tid:process:event:pointers", with pid and tid
  // in decimal and the two handles and the EXCEPTION_POINTERS address in hex; only when all five
  // parse are they used.
  const bool parsed =
      swscanf(command_line.c_str(), L"/crash:%lu:%lu:%llX:%llX:%llX", &pid,
              &tid, &process_value, &event_value, &pointers_value) == 5;
  add("parsed", parsed ? "1" : "0");
  HANDLE process = reinterpret_cast<HANDLE>(process_value);
  HANDLE event = reinterpret_cast<HANDLE>(event_value);
  if (parsed) {
    // Checks that the inherited handle value really names the process with the given pid.
    add("handle_is_process", ::GetProcessId(process) == pid ? "1" : "0");
    // A zero-timeout wait times out only while the process has not ended.
    add("process_running",
        ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT ? "1" : "0");
    const base::win::ScopedHandle thread(
        ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, tid));
    add("thread_in_process",
        thread.is_valid() && ::GetProcessIdOfThread(thread.get()) == pid ? "1"
                                                                         : "0");

    EXCEPTION_POINTERS pointers = {};
    EXCEPTION_RECORD exception = {};
    CONTEXT context = {};
    // The EXCEPTION_POINTERS are read from the other process, then the EXCEPTION_RECORD they point
    // at; both reads must succeed in full before any field is recorded.
    if (ReadRemote(process, pointers_value, &pointers) &&
        ReadRemote(process,
                   reinterpret_cast<ULONG_PTR>(pointers.ExceptionRecord),
                   &exception)) {
      add("code", Hex(exception.ExceptionCode));
      add("flags", Hex(exception.ExceptionFlags));
      add("address",
          Hex(reinterpret_cast<ULONG_PTR>(exception.ExceptionAddress)));
      add("nested",
          Hex(reinterpret_cast<ULONG_PTR>(exception.ExceptionRecord)));
      add("parameters", std::to_string(exception.NumberParameters));
      // At most four parameters are recorded, whatever NumberParameters says.
      for (DWORD i = 0; i < exception.NumberParameters && i < 4; ++i)
        add("parameter" + std::to_string(i),
            Hex(exception.ExceptionInformation[i]));
      // Only exceptions with this code and exactly four parameters get their texts read.
      if (exception.ExceptionCode == 0xC000000D &&
          exception.NumberParameters == 4) {
        // Each of the first three parameters points at a pointer to a text.
        for (int i = 0; i < 3; ++i) {
          ULONG_PTR text_address = 0;
          std::string text = "<unreadable>";
          if (ReadRemote(process, exception.ExceptionInformation[i],
                         &text_address)) {
            // A readable but zero pointer records "<null>", and an unreadable one keeps
            // "<unreadable>".
            text = text_address
                       ? base::WideToUTF8(ReadRemoteText(process, text_address))
                       : "<null>";
          }
          add("text" + std::to_string(i), text);
        }
      }
    }
    // pointers stays zeroed when its read failed, so ContextRecord is null then and no context
    // read is tried.
    if (pointers.ContextRecord &&
        ReadRemote(process, reinterpret_cast<ULONG_PTR>(pointers.ContextRecord),
                   &context)) {
      add("context_rip", Hex(context.Rip));
    }
  }

  const bool no_signal =
      double_record::ValueOf(double_record::ReadWholeFile(own + L".behaviour"),
                             "no_signal") == "1";

  // Written whole before the event is set: the crashing process ends on it.
  const std::wstring path = own + L".record";
  // Writing a .part file and renaming it means a reader never sees a half-written record;
  // MOVEFILE_REPLACE_EXISTING lets a later run replace an earlier record.
  const std::wstring partial = path + L".part";
  base::ScopedFILE out(_wfopen(partial.c_str(), L"wb"));
  // If the .part file cannot be opened, no record is written, but the event is still set.
  if (out.is_valid()) {
    std::fwrite(record.data(), 1, record.size(), out.get());
    out.reset();  // closed before it takes the record's name
    ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  // Without a parsed command line the event value is 0 and nothing is set; "no_signal=1" also
  // leaves the event unset.
  if (!no_signal && parsed) ::SetEvent(event);
  return 0;
}
