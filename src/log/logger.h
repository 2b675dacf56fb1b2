// The removal log "Cleaner.log": one line per removed or deferred file with its date, path,
// outcome, kind of finding, MD5 and CRC-32, in the ANSI code page with CR LF line ends. The
// program's start owns the log, opens it in the folder it names (OpenInFolder) and hands it to
// whatever writes removals; a run that logs nothing (a dry run) hands one that is not open.
#pragma once

#include <cstdint>
#include <string>

#include "sys/clock.h"
#include "sys/files.h"
#include "sys/status.h"

namespace nox {

inline constexpr wchar_t kLogFileName[] = L"Cleaner.log";
// A log of this size or more at start is replaced by an empty one.
inline constexpr std::uint64_t kLogTruncateSize = 0x10000;

// The outcomes a removal record carries: deleted now, and deleted at the next start.
inline constexpr wchar_t kRemovalDeleted[] = L"\u5220\u9664\u6210\u529F";
inline constexpr wchar_t kRemovalDeferred[] = L"\u91CD\u542F\u5220\u9664";

// Control codes.
inline constexpr int kLogNoStamp = 0;    // the next insertion writes no date stamp
inline constexpr int kLogLastError = 1;  // writes the last platform error as "[n]"
inline constexpr int kLogEndRecord = 2;  // ends the line and writes the record out

// A text log built from insertions. Each insertion starts with the date stamp (yyyymmdd)
// unless kLogNoStamp came just before it. A record's text collects until kLogEndRecord, then
// goes to the file in one write, converted to the code page with '?' for what it cannot show.
// A log that could not be opened, or was closed, silently writes nothing.
class ZLogger {
 public:
  using DateSource = Status (*)(sys::LocalTime* now);

  ZLogger() = default;
  ~ZLogger();
  ZLogger(const ZLogger&) = delete;
  ZLogger& operator=(const ZLogger&) = delete;

  // Opens the log at `path` for appending (shared for reading and writing by others), or
  // empty when it has grown to kLogTruncateSize. A file there with other names (hard links) is
  // not used. Failure disables logging without a report.
  void Open(const std::wstring& path);
  // Opens "Cleaner.log" in `folder` by its full path, or in the user's own data folder when
  // `folder` is empty or cannot take it. The process's current folder stays as it is.
  void OpenInFolder(const std::wstring& folder);
  // Writes what is pending and closes the file; every later insertion writes nothing. The
  // status of that last write (kOk with nothing pending or no file).
  Status Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // The clock of the date stamps (the local time by default).
  void SetDateSource(DateSource source) { date_source_ = source; }

  ZLogger& Control(int code);
  ZLogger& operator<<(std::int32_t number);
  ZLogger& operator<<(std::uint32_t number);
  ZLogger& operator<<(wchar_t c);
  ZLogger& operator<<(const std::wstring& text);
  ZLogger& operator<<(const wchar_t* text);

  // One removal record: stamp,,path,,status,,kind,,md5,,crc. kFail, writing nothing, without
  // an MD5 text or a path; kFalse when the log is not open; the write's failure otherwise.
  Status LogRemoval(const wchar_t* md5, std::uint32_t crc, const wchar_t* path, const wchar_t* status,
                    std::uint32_t kind);

  // The log's path (empty until opened); read for the page's log link and the viewer.
  const std::wstring& path() const { return path_; }
  // True when the log file holds at least one byte.
  bool HasContent() const;
  // Shows the log in the text viewer; kFalse, showing nothing, when the log is missing or empty.
  Status OpenViewer() const;

 private:
  // Starts an insertion: false when nothing may be written, else the stamp is written.
  bool BeginInsertion();
  Status WritePending();
  // Ends the record and writes it out: kFalse when the log is not open.
  Status EndRecord();

  std::wstring path_;
  sys::File file_;
  std::wstring pending_;  // the current record's text, not yet converted
  bool suppress_stamp_ = false;
  DateSource date_source_ = &sys::ReadLocalTime;
};

}  // namespace nox
