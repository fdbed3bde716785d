// For the demo: runs a command line (the loopback launcher) while the local
// event server listens, then prints every event request it received.
#include <windows.h>

#include <cstdio>
#include <string>

#include "testing/doubles/event_server.h"
#include "testing/helpers/test_util.h"

int wmain() {
  // Everything after this program's own name is the command to run.
  const wchar_t* command = ::GetCommandLineW();
  bool quoted = *command == L'"';
  for (++command; *command && (quoted ? *command != L'"' : *command != L' ');)
    ++command;
  if (*command == L'"') ++command;
  while (*command == L' ') ++command;

  testing_util::EventServer server;
  if (!server.Start()) {
    std::printf("event server did not start: %s\n", server.error().c_str());
    return 1;
  }
  const auto result = testing_util::RunProcess({.command_line = command});
  std::printf("launcher exit code: %lu\n", result.exit_code);
  for (const auto& request : server.Requests()) {
    std::printf("event server received %s %s:\n  %s\n", request.method.c_str(),
                request.path.c_str(), request.body.c_str());
  }
  server.Stop();
  return 0;
}
