#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <map>
#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace base {

// A program, its switches and its plain arguments. Switch names are stored
// with ASCII letters lower-cased; lookups take lower-case names.
class CommandLine {
 public:
  using StringType = std::wstring;
  using StringVector = std::vector<StringType>;
  using SwitchMap = std::map<std::string, StringType, std::less<>>;

  enum NoProgram { NO_PROGRAM };
  explicit CommandLine(NoProgram);
  explicit CommandLine(const FilePath& program);

  // Builds the process-wide command line from GetCommandLineW(); argc and
  // argv are not read on Windows. False when it exists already.
  static bool Init(int argc, const char* const* argv);
  // Null until Init().
  static CommandLine* ForCurrentProcess();

  // Parses a whole Windows command line: trimmed, split the way
  // CommandLineToArgvW splits it, the first element being the program.
  static CommandLine FromString(const StringType& command_line);
  // Parses already split elements; argv[0] is the program.
  void InitFromArgv(const StringVector& argv);

  FilePath GetProgram() const {
    return FilePath(argv_.empty() ? L"" : argv_[0]);
  }
  void SetProgram(const FilePath& program);

  bool HasSwitch(std::string_view switch_string) const;
  // Empty when absent or when the value holds a character outside ASCII.
  std::string GetSwitchValueASCII(std::string_view switch_string) const;
  StringType GetSwitchValueNative(std::string_view switch_string) const;
  const SwitchMap& GetSwitches() const { return switches_; }

  // Written as "--name" or "--name=value"; switches stay ahead of arguments.
  void AppendSwitch(std::string_view switch_string);
  void AppendSwitchNative(std::string_view switch_string,
                          const StringType& value);
  void AppendArg(std::string_view value);
  void AppendArgNative(const StringType& value);
  // Copies other's switches and arguments (and its program when
  // include_program is true).
  void AppendArguments(const CommandLine& other, bool include_program);

  // The plain arguments, in order.
  StringVector GetArgs() const;
  const StringVector& argv() const { return argv_; }

  // The program, then every switch and argument, each quoted only where
  // CommandLineToArgvW needs it to give back the same element: the program
  // when it holds white space, a switch's value (--name="a b") rather than
  // the whole switch. A program holding a double quote cannot be written so
  // that it reads back; LaunchProcess refuses to start one.
  StringType GetCommandLineString() const;
  // The same without the program.
  StringType GetArgumentsString() const;

 private:
  // argv_[0] is the program, then the switches, then from begin_args_ on
  // the arguments.
  StringVector argv_;
  size_t begin_args_;
  SwitchMap switches_;
};

// One element for a Windows command line (CommandLineToArgvW rules): as it
// is when it is not empty and holds no blank, tab, newline, vertical tab or
// double quote; otherwise quoted, with each double quote and the
// backslashes right before it (or before the closing quote) escaped.
std::wstring QuoteForCommandLineArg(const std::wstring& arg);

}  // namespace base

#endif  // BASE_COMMAND_LINE_H_
