/*
 * Turns a backup's record into JSON text and back. Writing appends the members one after another
 * to a string. Reading runs the other way: the file's bytes are loaded up to a fixed limit, a
 * small reader walks them once from front to back, and each value is converted to its field's type
 * and range. The parser handles one flat object and gives up at the first thing it does not
 * expect. The caller's record is assigned only after every check has passed, so a failed read
 * leaves it as it was.
 */
#include "removal/backup_record.h"

#include <optional>
#include <variant>

#include "log/json_text.h"
#include "sys/codepage.h"
#include "sys/files.h"

namespace nox {
namespace {

// A record is a few hundred bytes; anything much larger is not one of ours.
constexpr std::size_t kRecordLimit = 64 * 1024;

// A member's value: text, a whole number, or a literal (true, false, null) that no member
// of a record takes.
struct Literal {};
using Value = std::variant<std::string, std::uint64_t, Literal>;

// A forward-only cursor over `text_`, which it views without owning, so the text must outlive the
// reader. `pos_` never passes the end of the text; the subtraction in Hex4 and the substr calls
// rely on that. After a failed read the cursor may stand in the middle of a token, so the caller
// must give up, not try another kind of value.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  // On a mismatch the white space stays skipped but the character is not consumed, so a caller can
  // test for one character and then another, as ParseBackupRecord does with ',' and '}'.
  bool Take(char c) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }

  // A string after its opening quote, as UTF-8 (escapes undone; a lone surrogate escape
  // becomes U+FFFD).
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      // Unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative and
      // fail the control character test below.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      switch (text_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<std::uint32_t> unit = Hex4();
          if (!unit) return std::nullopt;
          // The escaped UTF-16 units: a pair stays a pair, which the conversion makes one
          // character; anything else that is a surrogate becomes U+FFFD.
          std::wstring units(1, static_cast<wchar_t>(*unit));
          if (*unit >= 0xD800 && *unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            const std::optional<std::uint32_t> low = Hex4();
            if (!low) return std::nullopt;
            if (*low >= 0xDC00 && *low <= 0xDFFF) {
              units += static_cast<wchar_t>(*low);
            } else {
              units = L"\xFFFD";
            }
          } else if (*unit >= 0xD800 && *unit <= 0xDFFF) {
            units = L"\xFFFD";
          }
          out += sys::WideToUtf8(units);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<Value> ReadValue() {
    SkipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    const char c = text_[pos_];
    if (c == '"') {
      std::optional<std::string> s = String();
      if (!s) return std::nullopt;
      return Value(std::move(*s));
    }
    if (c >= '0' && c <= '9') return Number();
    // Only the word's own length is compared. For "trueish" the cursor stops before "ish", which
    // the caller then refuses because neither ',' nor '}' follows.
    for (std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (text_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        return Value(Literal{});
      }
    }
    // Negative numbers, fractions, arrays and nested objects: no record holds them.
    return std::nullopt;
  }

 private:
  std::optional<std::uint32_t> Hex4() {
    // Exactly four digits must remain; each shifts the earlier ones up by four bits, so "00e9"
    // gives 0xE9.
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      value <<= 4;
      if (h >= '0' && h <= '9') value |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') value |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') value |= static_cast<std::uint32_t>(h - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  std::optional<Value> Number() {
    std::uint64_t value = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tests for overflow before multiplying. With value 1844674407370955161, a digit 5 gives
      // exactly UINT64_MAX and passes; for a digit 6 the bound drops to 1844674407370955160 and
      // the number is refused.
      if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
      ++pos_;
    }
    // JSON allows no leading zeros: "0" passes, "07" does not.
    if (pos_ - start > 1 && text_[start] == '0') return std::nullopt;
    if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) return std::nullopt;
    return Value(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool TakeText(const Value& value, std::wstring* out) {
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return false;
  *out = sys::Utf8ToWide(*text);
  return true;
}

// `Number` must be unsigned, since -1 cast to it serves as its largest value. For a 32-bit field
// 4294967295 is taken and 4294967296 is refused, not cut down to 0.
template <typename Number>
bool TakeNumber(const Value& value, Number* out) {
  const auto* number = std::get_if<std::uint64_t>(&value);
  if (number == nullptr || *number > static_cast<std::uint64_t>(static_cast<Number>(-1))) return false;
  *out = static_cast<Number>(*number);
  return true;
}

// Upper-case digits are refused too; restoring compares this text with the computed digest
// character by character.
bool IsMd5Text(const std::wstring& text) {
  if (text.size() != 32) return false;
  for (wchar_t c : text) {
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return true;
}

// Expects `out` to start as "{" alone: a length above 1 means a member is already there and a
// comma is due. `name` is written without escaping, so it must hold nothing JSON would escape.
void AppendMember(std::string& out, const char* name, const std::wstring& text) {
  out += out.size() > 1 ? ", \"" : "\"";
  out += name;
  out += "\": ";
  AppendJsonString(out, text);
}

void AppendMember(std::string& out, const char* name, std::uint64_t number) {
  out += out.size() > 1 ? ", \"" : "\"";
  out += name;
  out += "\": " + std::to_string(number);
}

}  // namespace

std::string FormatBackupRecord(const BackupRecord& record) {
  std::string out = "{";
  AppendMember(out, "path", record.path);
  AppendMember(out, "serial", record.serial);
  AppendMember(out, "label", record.label);
  AppendMember(out, "attributes", record.attributes);
  AppendMember(out, "modified", record.modified);
  AppendMember(out, "size", record.size);
  AppendMember(out, "md5", record.md5);
  AppendMember(out, "crc32", record.crc32);
  AppendMember(out, "kind", record.kind);
  AppendMember(out, "removed", record.removed);
  AppendMember(out, "build", record.build);
  out += "}\n";
  return out;
}

// Members may come in any order, and of a repeated name the last value counts. Everything is
// collected in a local record first.
bool ParseBackupRecord(std::string_view text, BackupRecord* record) {
  JsonReader reader(text);
  if (!reader.Take('{')) return false;
  BackupRecord read;
  bool has_serial = false;
  // An empty object skips the loop, and is then refused below for its missing path.
  if (!reader.Take('}')) {
    // After each comma another name must follow, so a trailing comma before '}' fails.
    do {
      const std::optional<std::string> name = reader.String();
      if (!name || !reader.Take(':')) return false;
      const std::optional<Value> value = reader.ReadValue();
      if (!value) return false;
      bool usable = true;
      // A serial of 0 is a valid value, so its presence needs a flag of its own; an absent path or
      // MD5 shows as empty text. A name that matches nothing leaves `usable` true, though its
      // value must still be one ReadValue accepts.
      if (*name == "path") usable = TakeText(*value, &read.path);
      else if (*name == "serial") usable = has_serial = TakeNumber(*value, &read.serial);
      else if (*name == "label") usable = TakeText(*value, &read.label);
      else if (*name == "attributes") usable = TakeNumber(*value, &read.attributes);
      else if (*name == "modified") usable = TakeNumber(*value, &read.modified);
      else if (*name == "size") usable = TakeNumber(*value, &read.size);
      else if (*name == "md5") usable = TakeText(*value, &read.md5);
      else if (*name == "crc32") usable = TakeNumber(*value, &read.crc32);
      else if (*name == "kind") usable = TakeNumber(*value, &read.kind);
      else if (*name == "removed") usable = TakeText(*value, &read.removed);
      else if (*name == "build") usable = TakeText(*value, &read.build);
      if (!usable) return false;
    } while (reader.Take(','));
    if (!reader.Take('}')) return false;
  }
  // AtEnd lets the newline FormatBackupRecord adds pass, but refuses anything else after the
  // object.
  if (!reader.AtEnd() || read.path.empty() || !has_serial || !IsMd5Text(read.md5)) return false;
  *record = std::move(read);
  return true;
}

Status ReadBackupRecord(const std::wstring& path, BackupRecord* record) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead, sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFail;
  // One byte more than the limit, so that a file of exactly 65536 bytes can be told from a longer
  // one without asking for its size.
  std::string text(kRecordLimit + 1, '\0');
  std::size_t total = 0;
  // A read may return fewer bytes than asked for, so reading goes on until the buffer is full or a
  // read yields nothing.
  while (total < text.size()) {
    std::size_t got = 0;
    if (const Status read = file.Read(text.data() + total, text.size() - total, &got); Failed(read)) return read;
    if (got == 0) break;
    total += got;
  }
  const Status unusable = StatusFromWin32(win32_error::kInvalidDatatype);
  if (total > kRecordLimit) return unusable;
  // Drops the unused zero bytes, which are not white space to the reader and would make AtEnd
  // fail.
  text.resize(total);
  return ParseBackupRecord(text, record) ? kOk : unusable;
}

}  // namespace nox
