#include "elevation_service/elevation_service_const.h"

#include <objbase.h>

#include <memory>

#include "base/json/json_reader.h"
#include "base/json/json_string_value_serializer.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "base/win/system_library.h"
#include "pe_tag_helper/executable_tag.h"
#include "pe_tag_helper/tag_keys.h"

namespace elevation_service {

const char kDefaultElevatorConfig[] =
    "{\"cls_id\":\"{63C34537-A073-440B-A889-8BFDCCE724F3}\","
    "\"iid\":\"{9610CC02-0135-4554-BBA1-BA39A5673F4D}\","
    "\"service_name\":\"LumekoElevationService\","
    "\"display_name\":\"Stovrel Elevation Service\","
    "\"reg_key\":\"SOFTWARE\\\\Korvander\\\\Stovrel\", \"oversea\": false}";

namespace {

// Made on first use and never freed: it lives as long as the process.
ElevatorConfig* g_elevator_config = nullptr;

}  // namespace

const CLSID& GetElevatorClsid() { return GetElevatorConfig().clsid; }

const ElevatorConfig& GetElevatorConfig() {
  if (g_elevator_config) return *g_elevator_config;
  // Stored before it is filled, so a failed parse is not retried either.
  g_elevator_config = new ElevatorConfig();
  std::string tag;
  const bool has_tag = ReadElevatorTag(&tag) && !tag.empty();
  ParseElevatorConfig(has_tag ? tag : std::string(kDefaultElevatorConfig),
                      g_elevator_config);
  return *g_elevator_config;
}

bool ReadElevatorTag(std::string* tag) {
  return pe_tag_helper::ReadExecutableTag(tag);
}

void ParseElevatorConfig(const std::string& text, ElevatorConfig* config) {
  base::JSONStringValueDeserializer deserializer(
      text, base::JSON_PARSE_CHROMIUM_EXTENSIONS);
  std::unique_ptr<base::Value> root =
      deserializer.Deserialize(nullptr, nullptr);
  // A root that is no object has none of the members; treat it like text
  // that does not parse rather than log every member as missing.
  if (!root || !root->is_dict()) {
    LOG(ERROR) << "[elevator] error pe info" << text;
    return;
  }
  config->cls_id = base::UTF8ToWide(ReadElevatorStringKey(*root, "cls_id"));
  config->iid = base::UTF8ToWide(ReadElevatorStringKey(*root, "iid"));
  config->service_name =
      base::UTF8ToWide(ReadElevatorStringKey(*root, "service_name"));
  config->display_name =
      base::UTF8ToWide(ReadElevatorStringKey(*root, "display_name"));
  ReadShellConfigBoolKey(*root, "oversea", &config->oversea);

  // Without ole32 neither text converts.
  const bool have_com = base::win::LoadSystemLibrary(L"ole32.dll") != nullptr;
  if (!have_com ||
      FAILED(::CLSIDFromString(config->cls_id.c_str(), &config->clsid))) {
    LOG(ERROR) << "[elevator] convert cls error";
    config->clsid = CLSID();
  }
  if (!have_com ||
      FAILED(::IIDFromString(config->iid.c_str(), &config->interface_id))) {
    LOG(ERROR) << "[elevator] convert iid error";
    config->interface_id = IID();
  }
}

std::string ReadElevatorStringKey(const base::Value& root,
                                  const std::string& key) {
  std::string value;
  if (!pe_tag_helper::ReadTagKey(root, key, &value))
    LOG(ERROR) << "[elevator] cant find key=" << key;
  return value;
}

void ReadShellConfigBoolKey(const base::Value& root, const std::string& key,
                            bool* value) {
  if (!pe_tag_helper::ReadTagKey(root, key, value))
    LOG(ERROR) << "[shell_config] cant find key=" << key;
}

}  // namespace elevation_service
