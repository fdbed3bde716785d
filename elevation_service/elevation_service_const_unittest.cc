// The elevation-service configuration: ParseElevatorConfig over a table of
// texts in process, and GetElevatorConfig through stamped copies of the
// host program, which read their own tag the way the launcher does.
#include "elevation_service/elevation_service_const.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "pe_tag_helper/pe_tag_helper.h"
#include "testing/helpers/log_capture.h"
#include "testing/helpers/tag_stamper.h"
#include "testing/helpers/test_util.h"
#include "testing/hosts/elevation_client_host_runner.h"

namespace elevation_service {
namespace {

using elevation_test::HostOutput;
using testing_util::LogFormat;
using testing_util::ScopedLogCapture;
using testing_util::ScopedTempDir;

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return text;
}

const wchar_t kNullGuid[] = L"{00000000-0000-0000-0000-000000000000}";
const wchar_t kDefaultClsid[] = L"{63C34537-A073-440B-A889-8BFDCCE724F3}";
const wchar_t kDefaultIid[] = L"{9610CC02-0135-4554-BBA1-BA39A5673F4D}";
const wchar_t kOtherClsid[] = L"{1B1B5A45-6C4E-4F0B-9D3A-2F4E5D6C7B8A}";

// Whether an empty "iid" also brings the conversion line is the system
// call's answer; the expectations follow it.
std::vector<std::string> WithEmptyIid(std::vector<std::string> lines) {
  IID iid;
  if (FAILED(::IIDFromString(L"", &iid))) {
    lines.push_back(
        "elevation_service_const.cc E: [elevator] convert iid error");
  }
  return lines;
}

std::vector<std::string> WithEmptyClsid(std::vector<std::string> lines) {
  CLSID clsid;
  if (FAILED(::CLSIDFromString(L"", &clsid))) {
    lines.push_back(
        "elevation_service_const.cc E: [elevator] convert cls error");
  }
  return lines;
}

TEST(ElevatorConfigParseTest, TableOfTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool initial_oversea;
    std::wstring cls_id;
    std::wstring iid;
    std::wstring service_name;
    std::wstring clsid;
    std::wstring interface_id;
    bool oversea;
    std::vector<std::string> lines;
  };
  const std::string kMsg = "elevation_service_const.cc E: ";
  // clang-format off
  const Case cases[] = {
      {"Default", kDefaultElevatorConfig, false, kDefaultClsid, kDefaultIid,
       L"LumekoElevationService", kDefaultClsid, kDefaultIid, false, {}},
      {"ClassIdWithoutIid", R"({"cls_id": "{1b1b5a45-6c4e-4f0b-9d3a-2f4e5d6c7b8a}", "oversea": true})",
       false, L"{1b1b5a45-6c4e-4f0b-9d3a-2f4e5d6c7b8a}", L"", L"", kOtherClsid,
       kNullGuid, true,
       WithEmptyIid({kMsg + "[elevator] cant find key=iid",
                     kMsg + "[elevator] cant find key=service_name",
                     kMsg + "[elevator] cant find key=display_name"})},
      {"OverseaAsString",
       R"({"cls_id": "{1B1B5A45-6C4E-4F0B-9D3A-2F4E5D6C7B8A}", "iid": "{9610CC02-0135-4554-BBA1-BA39A5673F4D}",
           "service_name": "s", "display_name": "d", "oversea": "true"})",
       false, kOtherClsid, kDefaultIid, L"s", kOtherClsid, kDefaultIid, false,
       {kMsg + "[shell_config] cant find key=oversea"}},
      {"OverseaAsStringLeavesTrue",
       R"({"cls_id": "{1B1B5A45-6C4E-4F0B-9D3A-2F4E5D6C7B8A}", "iid": "{9610CC02-0135-4554-BBA1-BA39A5673F4D}",
           "service_name": "s", "display_name": "d", "oversea": "false"})",
       true, kOtherClsid, kDefaultIid, L"s", kOtherClsid, kDefaultIid, true,
       {kMsg + "[shell_config] cant find key=oversea"}},
      {"MembersOfOtherTypes",
       R"({"cls_id": 5, "iid": null, "service_name": ["x"], "display_name": {}, "oversea": 1})",
       false, L"", L"", L"", kNullGuid, kNullGuid, false,
       WithEmptyIid(WithEmptyClsid(
           {kMsg + "[elevator] cant find key=cls_id",
            kMsg + "[elevator] cant find key=iid",
            kMsg + "[elevator] cant find key=service_name",
            kMsg + "[elevator] cant find key=display_name",
            kMsg + "[shell_config] cant find key=oversea"}))},
      {"UnconvertibleIds",
       R"({"cls_id": "not-a-guid", "iid": "{9610CC02-0135-4554-BBA1}", "service_name": "s",
           "display_name": "d", "oversea": false})",
       false, L"not-a-guid", L"{9610CC02-0135-4554-BBA1}", L"s", kNullGuid,
       kNullGuid, false,
       {kMsg + "[elevator] convert cls error",
        kMsg + "[elevator] convert iid error"}},
      {"NotJson", "cls_id={63C34537-A073-440B-A889-8BFDCCE724F3}", false, L"",
       L"", L"", kNullGuid, kNullGuid, false,
       {kMsg + "[elevator] error pe info"
               "cls_id={63C34537-A073-440B-A889-8BFDCCE724F3}"}},
      {"TrailingComma",
       R"({"cls_id": "{63C34537-A073-440B-A889-8BFDCCE724F3}",})", true, L"",
       L"", L"", kNullGuid, kNullGuid, true,
       {kMsg + "[elevator] error pe info"
               R"({"cls_id": "{63C34537-A073-440B-A889-8BFDCCE724F3}",})"}},
      {"Utf8Text",
       "{\"cls_id\": \"{63C34537-A073-440B-A889-8BFDCCE724F3}\", \"iid\": "
       "\"{9610CC02-0135-4554-BBA1-BA39A5673F4D}\", \"service_name\": "
       "\"\xC3\xA9l\\u00e9v\", \"display_name\": \"d\", \"oversea\": true}",
       false, kDefaultClsid, kDefaultIid, L"\x00E9l\x00E9v", kDefaultClsid,
       kDefaultIid, true, {}},
      // The JSON reader refuses invalid UTF-8 outright.
      {"InvalidUtf8", "{\"cls_id\": \"\xFF\"}", false, L"", L"", L"",
       kNullGuid, kNullGuid, false,
       {kMsg + "[elevator] error pe info{\"cls_id\": \"\xFF\"}"}},
      {"RootIsNoObject", R"(["{63C34537-A073-440B-A889-8BFDCCE724F3}"])",
       false, L"", L"", L"", kNullGuid, kNullGuid, false,
       {kMsg + "[elevator] error pe info"
               R"(["{63C34537-A073-440B-A889-8BFDCCE724F3}"])"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElevatorConfig config;
    config.oversea = c.initial_oversea;
    ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
    ParseElevatorConfig(c.text, &config);
    EXPECT_EQ(config.cls_id, c.cls_id);
    EXPECT_EQ(config.iid, c.iid);
    EXPECT_EQ(config.service_name, c.service_name);
    EXPECT_EQ(config.reg_key, L"");
    EXPECT_EQ(GuidText(config.clsid), c.clsid);
    EXPECT_EQ(GuidText(config.interface_id), c.interface_id);
    EXPECT_EQ(config.oversea, c.oversea);
    EXPECT_EQ(capture.lines(), c.lines);
  }
}

// The lines that one read of file's tag logs, for comparing with the host
// where the file's last bytes are not the test's own.
std::vector<std::string> OneTagRead(const base::FilePath& file) {
  ScopedLogCapture capture(LogFormat::kFileSeverityAndMessage);
  std::string tag;
  pe_tag_helper::PeTagHelper(pe_tag_helper::kPeTagPrefix)
      .GetTag(file.value(), &tag);
  std::vector<std::string> messages;
  for (const std::string& line : capture.lines()) {
    messages.push_back(line.substr(line.find(": ") + 2));
  }
  return messages;
}

base::FilePath HostCopy(const ScopedTempDir& dir, const char* tag) {
  const base::FilePath built =
      testing_util::BinDir().Append(L"elevation_client_host.exe");
  const base::FilePath copy = dir.path().Append(L"stovrel_launcher.exe");
  EXPECT_TRUE(testing_util::CopyWithTag(built, copy, tag));
  return copy;
}

TEST(ElevatorConfigTagTest, ReadsTheOwnTagOnceOrFallsBackToDefault) {
  struct Case {
    const char* name;
    const char* tag;  // null: the file is not stamped
    std::string clsid;
    std::string service_name;
    std::string oversea;
    std::vector<std::string> lines;
    // The tag reader's lines, logged once: the getters read the file for
    // their first call only. A tag's whole length is the 17 bytes of
    // "Korvander-PE-Tag=", the text, one NUL and the 4-byte length field.
    std::vector<std::string> tag_lines;
  };
  // clang-format off
  const Case cases[] = {
      {"NoTag", nullptr, "{63C34537-A073-440B-A889-8BFDCCE724F3}",
       "LumekoElevationService", "0", {}, {}},
      {"EmptyTagText", "", "{63C34537-A073-440B-A889-8BFDCCE724F3}",
       "LumekoElevationService", "0", {}, {"pe tag whole length is22"}},
      {"ClassIdAndStringOversea",
       R"({"cls_id":"{1B1B5A45-6C4E-4F0B-9D3A-2F4E5D6C7B8A}","oversea":"false","service_name":"S"})",
       "{1B1B5A45-6C4E-4F0B-9D3A-2F4E5D6C7B8A}", "S", "0",
       [] {
         std::vector<std::string> lines = {
             "[elevator] cant find key=iid",
             "[elevator] cant find key=display_name",
             "[shell_config] cant find key=oversea"};
         IID iid;
         if (FAILED(::IIDFromString(L"", &iid))) {
           lines.push_back("[elevator] convert iid error");
         }
         return lines;
       }(),
       {"pe tag whole length is110"}},
      {"LaunchConstantsOnly", R"({"app_id": 3, "oversea": true})",
       "{00000000-0000-0000-0000-000000000000}", "", "1",
       [] {
         std::vector<std::string> lines = {
             "[elevator] cant find key=cls_id", "[elevator] cant find key=iid",
             "[elevator] cant find key=service_name",
             "[elevator] cant find key=display_name"};
         CLSID id;
         if (FAILED(::CLSIDFromString(L"", &id))) {
           lines.push_back("[elevator] convert cls error");
         }
         if (FAILED(::IIDFromString(L"", &id))) {
           lines.push_back("[elevator] convert iid error");
         }
         return lines;
       }(),
       {"pe tag whole length is52"}},
      {"NotJson", "app_id=3", "{00000000-0000-0000-0000-000000000000}", "",
       "0", {"[elevator] error pe infoapp_id=3"}, {"pe tag whole length is30"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const base::FilePath host = HostCopy(dir, c.tag);
    const HostOutput out =
        elevation_test::RunHost(host, L"config", dir.path(), true);
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(out.exit_code, 0u);
    EXPECT_EQ(out.Get("clsid"), c.clsid);
    EXPECT_EQ(out.Get("service_name"), c.service_name);
    EXPECT_EQ(out.Get("oversea"), c.oversea);
    EXPECT_EQ(out.Get("reg_key"), "");
    EXPECT_EQ(out.Get("same_record"), "1");
    EXPECT_EQ(out.LogOf("elevation_service_const.cc"), c.lines);
    // Two calls of each getter, and the file was read for the first only.
    if (c.tag) {
      EXPECT_EQ(out.LogOf("pe_tag_helper.cc"), c.tag_lines);
    } else {
      // An unstamped program ends in whatever bytes the linker wrote: the
      // host logs what one read of this very file logs here.
      const std::vector<std::string> one_read = OneTagRead(host);
      ASSERT_FALSE(one_read.empty());
      EXPECT_EQ(out.LogOf("pe_tag_helper.cc"), one_read);
    }
  }
}

}  // namespace
}  // namespace elevation_service
