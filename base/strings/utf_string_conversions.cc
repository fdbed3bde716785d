#include "base/strings/utf_string_conversions.h"

#include <cstdint>

#include "base/strings/utf8_internal.h"

namespace base {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

namespace internal {

bool DecodeUTF8(const unsigned char* text, size_t len, size_t* pos,
                uint32_t* code_point) {
  const unsigned char lead = text[(*pos)++];
  if (lead < 0x80) {
    *code_point = lead;
    return true;
  }
  int trail;
  uint32_t cp;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    *code_point = kReplacement;
    return false;
  }
  for (int i = 0; i < trail; ++i) {
    if (*pos >= len || text[*pos] < lower || text[*pos] > upper) {
      *code_point = kReplacement;
      return false;
    }
    cp = (cp << 6) | (text[(*pos)++] & 0x3F);
    lower = 0x80;
    upper = 0xBF;
  }
  *code_point = cp;
  return true;
}

void AppendUTF8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace internal

namespace {

using internal::AppendUTF8;
using internal::DecodeUTF8;

void AppendUTF16(uint32_t cp, std::wstring* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<wchar_t>(cp));
  }
}

}  // namespace

bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output) {
  output->clear();
  output->reserve(src_len);
  const auto* text = reinterpret_cast<const unsigned char*>(src);
  bool valid = true;
  size_t pos = 0;
  while (pos < src_len) {
    uint32_t cp;
    valid &= DecodeUTF8(text, src_len, &pos, &cp);
    AppendUTF16(cp, output);
  }
  return valid;
}

std::wstring UTF8ToWide(std::string_view utf8) {
  std::wstring out;
  UTF8ToWide(utf8.data(), utf8.size(), &out);
  return out;
}

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output) {
  output->clear();
  output->reserve(src_len);
  bool valid = true;
  for (size_t i = 0; i < src_len; ++i) {
    uint32_t cp = static_cast<uint16_t>(src[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < src_len &&
        static_cast<uint16_t>(src[i + 1]) >= 0xDC00 &&
        static_cast<uint16_t>(src[i + 1]) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) +
           (static_cast<uint16_t>(src[++i]) - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
      valid = false;
    }
    AppendUTF8(cp, output);
  }
  return valid;
}

std::string WideToUTF8(std::wstring_view wide) {
  std::string out;
  WideToUTF8(wide.data(), wide.size(), &out);
  return out;
}

std::string SysWideToUTF8(std::wstring_view wide) { return WideToUTF8(wide); }

std::wstring ASCIIToWide(std::string_view ascii) {
  std::wstring out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
  return out;
}

bool IsStringASCII(std::wstring_view text) {
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) > 0x7F) return false;
  }
  return true;
}

bool IsStringUTF8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t cp;
    if (!DecodeUTF8(bytes, text.size(), &pos, &cp)) return false;
  }
  return true;
}

}  // namespace base
