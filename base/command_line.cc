#include "base/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace base {
namespace {

CommandLine* g_current_process = nullptr;

constexpr const wchar_t* kSwitchPrefixes[] = {L"--", L"-", L"/"};
constexpr wchar_t kSwitchTerminator[] = L"--";
constexpr wchar_t kSwitchValueSeparator = L'=';

// The length of arg's switch prefix, or 0 when arg is no switch: a switch
// is a known prefix followed by at least one more character.
size_t SwitchPrefixLength(const std::wstring& arg) {
  for (const wchar_t* prefix : kSwitchPrefixes) {
    const size_t len = wcslen(prefix);
    if (arg.compare(0, len, prefix) != 0) continue;
    return arg.size() > len ? len : 0;
  }
  return 0;
}

// True when arg is a switch. Splits it into the lower-cased name and the
// value after the first '='.
bool IsSwitch(const std::wstring& arg, std::string* name, std::wstring* value) {
  const size_t prefix = SwitchPrefixLength(arg);
  if (prefix == 0) return false;
  const std::wstring rest = arg.substr(prefix);
  const size_t eq = rest.find(kSwitchValueSeparator);
  *name = ToLowerASCII(WideToUTF8(rest.substr(0, eq)));
  *value = eq == std::wstring::npos ? std::wstring() : rest.substr(eq + 1);
  return true;
}

// What makes CommandLineToArgvW split an element or read a quote as syntax.
constexpr std::wstring_view kWhitespace = L" \t\n\v";
constexpr std::wstring_view kNeedQuotes = L" \t\n\v\"";

bool HoldsAnyOf(std::wstring_view text, std::wstring_view chars) {
  return text.find_first_of(chars) != std::wstring_view::npos;
}

// CommandLineToArgvW reads the program up to the first blank or tab, or
// from an opening quote to the next quote, without escapes. So it is quoted
// only where it holds white space (or is empty), and never escaped.
std::wstring ProgramForCommandLine(const std::wstring& program) {
  if (!program.empty() && !HoldsAnyOf(program, kWhitespace)) return program;
  return L"\"" + program + L"\"";
}

// A switch is written with its prefix and name bare and only its value
// quoted where needed (--name="a b"), which is how peers expect it; a name
// that itself needs quoting, and every other element, is quoted whole.
std::wstring ElementForCommandLine(const std::wstring& arg,
                                   bool parse_switches) {
  if (parse_switches && SwitchPrefixLength(arg) != 0) {
    const size_t eq = arg.find(kSwitchValueSeparator);
    if (!HoldsAnyOf(std::wstring_view(arg).substr(0, eq), kNeedQuotes)) {
      if (eq == std::wstring::npos) return arg;
      const std::wstring value = arg.substr(eq + 1);
      return arg.substr(0, eq + 1) +
             (value.empty() ? value : QuoteForCommandLineArg(value));
    }
  }
  return QuoteForCommandLineArg(arg);
}

}  // namespace

CommandLine::CommandLine(NoProgram) : argv_(1), begin_args_(1) {}

CommandLine::CommandLine(const FilePath& program) : argv_(1), begin_args_(1) {
  SetProgram(program);
}

bool CommandLine::Init(int, const char* const*) {
  if (g_current_process) return false;
  g_current_process = new CommandLine(NO_PROGRAM);
  *g_current_process = FromString(::GetCommandLineW());
  return true;
}

CommandLine* CommandLine::ForCurrentProcess() { return g_current_process; }

CommandLine CommandLine::FromString(const StringType& command_line) {
  CommandLine cmd(NO_PROGRAM);
  const std::wstring text = TrimWhitespace(command_line);
  if (text.empty()) return cmd;
  int num_args = 0;
  const win::ScopedLocalAlloc<wchar_t**> args(
      win::LoadSystemLibrary(L"shell32.dll")
          ? ::CommandLineToArgvW(text.c_str(), &num_args)
          : nullptr);
  if (!args.is_valid()) return cmd;  // an empty command line rather than none
  cmd.InitFromArgv(StringVector(args.get(), args.get() + num_args));
  return cmd;
}

void CommandLine::InitFromArgv(const StringVector& argv) {
  argv_ = StringVector(1);
  begin_args_ = 1;
  switches_.clear();
  if (argv.empty()) return;
  SetProgram(FilePath(argv[0]));
  bool parse_switches = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::wstring arg = TrimWhitespace(argv[i]);
    if (arg == kSwitchTerminator) parse_switches = false;
    std::string name;
    std::wstring value;
    if (parse_switches && IsSwitch(arg, &name, &value)) {
      AppendSwitchNative(name, value);
    } else {
      AppendArgNative(arg);
    }
  }
}

void CommandLine::SetProgram(const FilePath& program) {
  argv_[0] = TrimWhitespace(program.value());
}

bool CommandLine::HasSwitch(std::string_view switch_string) const {
  return switches_.find(switch_string) != switches_.end();
}

std::string CommandLine::GetSwitchValueASCII(
    std::string_view switch_string) const {
  const StringType value = GetSwitchValueNative(switch_string);
  if (!IsStringASCII(value)) return std::string();
  return WideToUTF8(value);
}

CommandLine::StringType CommandLine::GetSwitchValueNative(
    std::string_view switch_string) const {
  auto it = switches_.find(switch_string);
  return it == switches_.end() ? StringType() : it->second;
}

void CommandLine::AppendSwitch(std::string_view switch_string) {
  AppendSwitchNative(switch_string, StringType());
}

void CommandLine::AppendSwitchNative(std::string_view switch_string,
                                     const StringType& value) {
  const std::string name = ToLowerASCII(switch_string);
  switches_[name] = value;
  StringType element = L"--" + UTF8ToWide(name);
  // A reader trims each element and takes a lone "--" as the end of the
  // switches, so a name that is empty or ends in white space keeps its '='
  // even without a value: "--=" and "-- =" read back as the same switch.
  if (!value.empty() || name.empty() || TrimWhitespace(element) != element)
    element += kSwitchValueSeparator + value;
  argv_.insert(argv_.begin() + static_cast<ptrdiff_t>(begin_args_++), element);
}

void CommandLine::AppendArg(std::string_view value) {
  AppendArgNative(UTF8ToWide(value));
}

void CommandLine::AppendArgNative(const StringType& value) {
  argv_.push_back(value);
}

void CommandLine::AppendArguments(const CommandLine& other,
                                  bool include_program) {
  if (include_program) SetProgram(other.GetProgram());
  for (size_t i = 1; i < other.begin_args_; ++i) {
    std::string name;
    std::wstring value;
    if (IsSwitch(other.argv_[i], &name, &value))
      AppendSwitchNative(name, value);
  }
  for (size_t i = other.begin_args_; i < other.argv_.size(); ++i)
    AppendArgNative(other.argv_[i]);
}

CommandLine::StringVector CommandLine::GetArgs() const {
  return StringVector(argv_.begin() + static_cast<ptrdiff_t>(begin_args_),
                      argv_.end());
}

CommandLine::StringType CommandLine::GetCommandLineString() const {
  StringType out = ProgramForCommandLine(argv_[0]);
  const StringType args = GetArgumentsString();
  if (!args.empty()) out += L" " + args;
  return out;
}

CommandLine::StringType CommandLine::GetArgumentsString() const {
  StringType out;
  // As when parsing, a lone "--" ends the switches.
  bool parse_switches = true;
  for (size_t i = 1; i < argv_.size(); ++i) {
    if (i > 1) out += L' ';
    if (argv_[i] == kSwitchTerminator) parse_switches = false;
    out += ElementForCommandLine(argv_[i], parse_switches);
  }
  return out;
}

std::wstring QuoteForCommandLineArg(const std::wstring& arg) {
  if (!arg.empty() && !HoldsAnyOf(arg, kNeedQuotes)) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless they precede a quote.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');  // they precede the closing quote
  out.push_back(L'"');
  return out;
}

}  // namespace base
