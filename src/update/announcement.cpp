// The announcement's INI text, read from the verified bytes themselves: a copy on disk could
// change between the check and a later read.
#include "update/announcement.h"

#include <optional>
#include <string>
#include <vector>

#include "sys/codepage.h"
#include "sys/signature_check.h"
#include "update/signed_download.h"

namespace nox::update {
namespace {

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<Entry> ParseIni(std::string_view text) {
  std::vector<Entry> entries;
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      section = std::string(Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    entries.push_back({section, std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1)))});
  }
  return entries;
}

// The first value of the key, as the system's own INI reader gives it; empty when absent.
std::string Value(const std::vector<Entry>& entries, std::string_view section, std::string_view key) {
  for (const Entry& entry : entries) {
    if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
  }
  return {};
}

bool ParseDecimal(std::string_view text, std::size_t max_digits, std::uint64_t* number) {
  if (text.empty() || text.size() > max_digits) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *number = value;
  return true;
}

bool ParseDigest(std::string_view text, Sha256Digest* digest) {
  if (text.size() != 2 * digest->size()) return false;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < digest->size(); ++i) {
    const int high = nibble(text[2 * i]);
    const int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*digest)[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ", the one form of time the announcement takes.
std::optional<std::chrono::system_clock::time_point> ParseUtcTime(std::string_view text) {
  std::uint64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z' || !ParseDecimal(text.substr(0, 4), 4, &year) ||
      !ParseDecimal(text.substr(5, 2), 2, &month) || !ParseDecimal(text.substr(8, 2), 2, &day) ||
      !ParseDecimal(text.substr(11, 2), 2, &hour) || !ParseDecimal(text.substr(14, 2), 2, &minute) ||
      !ParseDecimal(text.substr(17, 2), 2, &second) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         std::chrono::seconds{second};
}

AnnouncedFile ReadFile(const std::vector<Entry>& entries, std::string_view section, const std::string& key) {
  AnnouncedFile file;
  const std::string address = Value(entries, section, key);
  file.address = sys::AnsiToWide(address);
  file.complete = !address.empty() && ParseDigest(Value(entries, section, key + "Sha256"), &file.sha256) &&
                  ParseDecimal(Value(entries, section, key + "Size"), 20, &file.size) && file.size > 0 &&
                  file.size <= kMaxProgramFileBytes;
  return file;
}

}  // namespace

bool ParseBuildNumber(std::wstring_view text, std::uint64_t* number) {
  std::string narrow;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    narrow += static_cast<char>(c);
  }
  return ParseDecimal(narrow, 18, number);
}

Status ReadAnnouncement(std::span<const std::uint8_t> text, std::span<const std::uint8_t> signature,
                        std::span<const std::uint8_t> release_key, std::chrono::system_clock::time_point now,
                        Announcement* announcement) {
  if (release_key.empty() || Failed(sys::VerifyRsaSha256Signature(release_key, text, signature))) return kFail;
  const std::vector<Entry> entries = ParseIni({reinterpret_cast<const char*>(text.data()), text.size()});
  const std::optional<std::chrono::system_clock::time_point> expires =
      ParseUtcTime(Value(entries, "Announcement", "Expires"));
  Announcement read;
  read.build = sys::AnsiToWide(Value(entries, "MyUpDate", "Build"));
  if (!expires || now >= *expires || !ParseBuildNumber(read.build, &read.build_number)) return kFail;
  read.expires = *expires;
  read.program = ReadFile(entries, "MyUpDate", "Exe");
  read.window_module = ReadFile(entries, "MyUpDate", "Window");
  const char* const rescue_keys[kRescueFileCount] = {"Exe", "Dll", "Cfg"};
  for (std::size_t i = 0; i < kRescueFileCount; ++i) read.rescue_files[i] = ReadFile(entries, "UpDate", rescue_keys[i]);
  *announcement = std::move(read);
  return kOk;
}

}  // namespace nox::update
