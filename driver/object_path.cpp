// Building and checking the object path of a listed file.
#include "driver/object_path.h"

#include "driver/wide_text.h"

namespace nox::driver {
namespace {

// Turns a listed path into an object path and refuses it unless it has an accepted root followed
// by plain names. Build first completes the text in the output's own buffer and then checks that
// copy, so what was checked is what gets opened. After a failure the output may be partly filled
// and must not be used.
constexpr char16_t kDosDevices[] = u"\\??\\";
constexpr char16_t kGlobalDosDevices[] = u"\\GLOBAL??\\";
constexpr char16_t kSystemRoot[] = u"\\SystemRoot";

bool IsPlainName(const char16_t* name, std::size_t length) {
  if (length == 0) return false;
  // Refuses exactly "." and ".."; names such as ".a" or "..." pass.
  if (name[0] == u'.' && (length == 1 || (length == 2 && name[1] == u'.'))) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // Build splits at backslashes only, so a slash could hide a further component inside a name.
    if (name[i] == u'/') return false;
  }
  return true;
}

}  // namespace

NtStatus ObjectPath::Build(const char16_t* listed, ObjectPath* out) {
  *out = ObjectPath();
  const std::size_t listed_length = TextLength(listed);
  const bool is_object_path = StartsWithNoCase(listed, kDosDevices) || StartsWithNoCase(listed, kGlobalDosDevices) ||
                              StartsWithNoCase(listed, kSystemRoot);
  const std::size_t prefix = is_object_path ? 0 : TextLength(kDosDevices);
  // Leaves room for the terminating zero: with the 4-character prefix, a listed path may have up
  // to 507 characters.
  if (prefix + listed_length >= kCapacity) return kStatusObjectNameInvalid;
  for (std::size_t i = 0; i < prefix; ++i) out->text_[i] = kDosDevices[i];
  for (std::size_t i = 0; i < listed_length; ++i) out->text_[prefix + i] = listed[i];
  out->length_ = prefix + listed_length;
  const char16_t* text = out->text_;

  std::size_t rest = 0;
  if (StartsWithNoCase(text, kSystemRoot)) {
    rest = TextLength(kSystemRoot);
    // Without this test a name such as \SystemRootOld would pass for the Windows folder.
    if (text[rest] != u'\\') return kStatusObjectNameInvalid;
    out->root_ = Root::kSystemRoot;
  } else {
    rest = StartsWithNoCase(text, kDosDevices) ? TextLength(kDosDevices) : TextLength(kGlobalDosDevices);
    const char16_t letter = UpperAscii(text[rest]);
    // The comparisons run left to right and stop at the first mismatch, so a text that ends early
    // is not read past its zero.
    if (letter < u'A' || letter > u'Z' || text[rest + 1] != u':' || text[rest + 2] != u'\\') {
      return kStatusObjectNameInvalid;
    }
    out->drive_ = letter;
    rest += 2;
  }
  out->root_length_ = rest + 1;
  // Every component after the root, up to the end: a plain name.
  std::size_t start = out->root_length_;
  // Runs one past the last character so that the final component is checked too. A bare root or a
  // trailing backslash leaves an empty component and is refused.
  for (std::size_t i = start; i <= out->length_; ++i) {
    if (i < out->length_ && text[i] != u'\\') continue;
    if (!IsPlainName(text + start, i - start)) return kStatusObjectNameInvalid;
    start = i + 1;
  }
  return kStatusSuccess;
}

}  // namespace nox::driver
