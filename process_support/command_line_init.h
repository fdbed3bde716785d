#ifndef PROCESS_SUPPORT_COMMAND_LINE_INIT_H_
#define PROCESS_SUPPORT_COMMAND_LINE_INIT_H_

namespace process_support {

// Builds the process command line from the Windows command line. When the
// command line cannot be split, "cmd argv init error!" goes to the debugger
// output and base::CommandLine::ForCurrentProcess() stays null.
void InitCommandLine();

}  // namespace process_support

#endif  // PROCESS_SUPPORT_COMMAND_LINE_INIT_H_
