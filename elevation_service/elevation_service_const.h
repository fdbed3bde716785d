#ifndef ELEVATION_SERVICE_ELEVATION_SERVICE_CONST_H_
#define ELEVATION_SERVICE_ELEVATION_SERVICE_CONST_H_

#include <windows.h>

#include <string>

namespace base {
class Value;
}

namespace elevation_service {

// The elevation service's settings, read from the launcher's tag (or the
// built-in text) once per process. Only clsid is used for the activation;
// the rest is kept as read.
struct ElevatorConfig {
  std::wstring cls_id;
  std::wstring iid;
  std::wstring service_name;
  std::wstring display_name;
  // Never filled: the tag's "reg_key" is not read.
  std::wstring reg_key;
  CLSID clsid = {};
  IID interface_id = {};
  bool oversea = false;
};

// Used when the launcher's file carries no tag text.
extern const char kDefaultElevatorConfig[];

// The configured class id; makes the configuration on first use.
const CLSID& GetElevatorClsid();

// The process's configuration, made on the first call (the executable is read
// at most once) and kept, unchanged, until the process ends. Main thread only.
const ElevatorConfig& GetElevatorConfig();

// The tag text of the running executable; false when it has no tag.
bool ReadElevatorTag(std::string* tag);

// Fills config from JSON text. Text that does not parse to an object is
// logged and leaves config as it was.
void ParseElevatorConfig(const std::string& text, ElevatorConfig* config);

// The member's text, or "" after logging the miss (also for another type).
std::string ReadElevatorStringKey(const base::Value& root,
                                  const std::string& key);

// Sets *value from a JSON boolean member; otherwise logs and leaves it.
void ReadShellConfigBoolKey(const base::Value& root, const std::string& key,
                            bool* value);

}  // namespace elevation_service

#endif  // ELEVATION_SERVICE_ELEVATION_SERVICE_CONST_H_
