// The removal log. Records are formatted as wide text and converted once per record, so a
// character the code page cannot show costs that record a '?', never the rest of the log.
#include "log/logger.h"

#include "fs/volume_facts.h"
#include "sys/codepage.h"
#include "sys/last_error.h"
#include "sys/mapped_names.h"
#include "sys/path_rules.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

void AppendPadded(std::wstring* text, int number, std::size_t width) {
  const std::wstring digits = std::to_wstring(number);
  if (digits.size() < width) text->append(width - digits.size(), L'0');
  text->append(digits);
}

std::wstring JoinFolder(const std::wstring& folder, const wchar_t* name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

}  // namespace

ZLogger::~ZLogger() { static_cast<void>(Close()); }

void ZLogger::Open(const std::wstring& path) {
  static_cast<void>(Close());
  path_ = path;
  pending_.clear();
  suppress_stamp_ = false;
  // The path must fit the 260-character buffer other parts of the program keep it in.
  if (path.size() >= kMaxPath) return;

  constexpr std::uint32_t kShare = sys::kShareRead | sys::kShareWrite;
  file_ = sys::File::Open(path, sys::FileAccess::kWrite, kShare, sys::FileDisposition::kOpenAlways);
  // A log with another name (a hard link planted in its folder) would carry the records, or
  // its truncation, into a file elsewhere; it is not used, as a log that is a link is not.
  if (file_.HasOtherNames()) file_.Close();
  std::uint64_t size = 0;
  if (file_.IsOpen() && Succeeded(file_.Size(&size)) && size >= kLogTruncateSize) {
    file_.Close();
    file_ = sys::File::Open(path, sys::FileAccess::kWrite, kShare, sys::FileDisposition::kCreateAlways);
  }
}

void ZLogger::OpenInFolder(const std::wstring& folder) {
  if (!folder.empty()) Open(JoinFolder(folder, kLogFileName));
  // A folder the log cannot be written in (a read-only medium, a "Cleaner.log" that is a
  // link or has another name) must not leave removals unlogged: the user's own data folder
  // takes the log then.
  if (std::wstring data_folder; !IsOpen() && Succeeded(sys::GetLocalDataFolder(&data_folder))) {
    Open(JoinFolder(data_folder, kLogFileName));
  }
}

Status ZLogger::Close() {
  Status written = kOk;
  if (file_.IsOpen()) {
    written = WritePending();
    file_.Close();
  }
  pending_.clear();
  return written;
}

bool ZLogger::BeginInsertion() {
  const bool stamp = !suppress_stamp_;
  suppress_stamp_ = false;
  if (!file_.IsOpen()) return false;
  sys::LocalTime now;
  if (stamp && Succeeded(date_source_(&now))) {
    pending_ += std::to_wstring(now.year);
    AppendPadded(&pending_, now.month, 2);
    AppendPadded(&pending_, now.day, 2);
  }
  return true;
}

// Text-mode output: every line feed goes out as CR LF. Other writers may append to the
// shared file too, so each record goes to its current end.
Status ZLogger::WritePending() {
  if (pending_.empty()) return kOk;
  std::wstring text;
  text.reserve(pending_.size() + 2);
  for (wchar_t c : pending_) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  pending_.clear();
  const std::string bytes = sys::WideToAnsi(text);
  if (const Status sought = file_.SeekToEnd(); Failed(sought)) return sought;
  return file_.Write(bytes.data(), bytes.size());
}

Status ZLogger::EndRecord() {
  suppress_stamp_ = false;
  if (!file_.IsOpen()) return kFalse;
  pending_ += L'\n';
  return WritePending();
}

ZLogger& ZLogger::Control(int code) {
  switch (code) {
    case kLogNoStamp:
      suppress_stamp_ = true;
      break;
    case kLogLastError:
      if (file_.IsOpen()) pending_ += L'[' + std::to_wstring(sys::LastError()) + L']';
      break;
    case kLogEndRecord:
      static_cast<void>(EndRecord());
      break;
    default:
      break;
  }
  return *this;
}

ZLogger& ZLogger::operator<<(std::int32_t number) {
  if (BeginInsertion()) pending_ += std::to_wstring(number);
  return *this;
}

ZLogger& ZLogger::operator<<(std::uint32_t number) {
  if (BeginInsertion()) pending_ += std::to_wstring(number);
  return *this;
}

ZLogger& ZLogger::operator<<(wchar_t c) {
  if (BeginInsertion()) pending_ += c;
  return *this;
}

ZLogger& ZLogger::operator<<(const std::wstring& text) {
  if (BeginInsertion()) pending_ += text;
  return *this;
}

ZLogger& ZLogger::operator<<(const wchar_t* text) {
  if (BeginInsertion() && text != nullptr) pending_ += text;
  return *this;
}

Status ZLogger::LogRemoval(const wchar_t* md5, std::uint32_t crc, const wchar_t* path, const wchar_t* status,
                           std::uint32_t kind) {
  if (md5 == nullptr || *md5 == 0 || path == nullptr || *path == 0) return kFail;
  if (!file_.IsOpen()) return kFalse;
  *this << L",,";
  // A name Windows forbids shows as found on the drive, not in the form the program carries it.
  Control(kLogNoStamp) << ReadablePath(path);
  Control(kLogNoStamp) << L",,";
  Control(kLogNoStamp) << status;
  Control(kLogNoStamp) << L",,";
  Control(kLogNoStamp) << kind;
  Control(kLogNoStamp) << L",,";
  Control(kLogNoStamp) << md5;
  Control(kLogNoStamp) << L",,";
  Control(kLogNoStamp) << crc;
  return EndRecord();
}

bool ZLogger::HasContent() const { return !path_.empty() && IsNonEmptyFile(path_); }

Status ZLogger::OpenViewer() const {
  if (!HasContent()) return kFalse;
  return sys::OpenInTextViewer(path_);
}

}  // namespace nox
