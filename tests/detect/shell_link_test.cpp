// The shell-link reader over links built here field by field: a full link (ID list, link
// information with Unicode and code-page paths and a network share, Unicode string data,
// environment blocks) read right; code-page string data; which path is the target; and
// malformed links (every truncation, sizes and counts that run past the data or their
// structure) refused without reading outside the bytes.
#include "detect/shell_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/codepage.h"

namespace nox {
namespace {

using Data = std::vector<std::uint8_t>;

constexpr std::uint32_t kIdList = 0x1, kLinkInfo = 0x2, kName = 0x4, kRelativePath = 0x8, kWorkingDir = 0x10,
                        kArguments = 0x20, kIconLocation = 0x40, kUnicode = 0x80, kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kEnvironmentBlock = 0xA0000001, kIconEnvironmentBlock = 0xA0000007;
constexpr std::size_t kHeader = 76;
constexpr std::size_t kEnvironmentBlockSize = 0x314;

void Put(Data& d, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) d.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void Zeros(Data& d, std::size_t count) { d.resize(d.size() + count); }
void PutAnsi(Data& d, std::string_view text) { d.insert(d.end(), text.begin(), text.end()); }
void PutUtf16(Data& d, std::u16string_view text) {
  for (char16_t c : text) Put(d, c, 2);
}
Data Cat(std::initializer_list<Data> parts) {
  Data d;
  for (const Data& p : parts) d.insert(d.end(), p.begin(), p.end());
  return d;
}

Data Header(std::uint32_t flags) {
  Data d;
  Put(d, kHeader, 4);
  PutAnsi(d, std::string_view("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  Put(d, flags, 4);
  Put(d, 0x20, 4);  // the target's attributes: archive
  d.resize(kHeader - 20);  // three file times, the file size
  Put(d, 0, 4);            // icon index
  Put(d, 1, 4);            // shown normally
  d.resize(kHeader);       // hot key, reserved
  return d;
}

// The list with its size field and terminal item.
Data IdList(std::initializer_list<Data> items) {
  const Data body = Cat(items);
  Data d;
  Put(d, body.size() + 2, 2);
  d.insert(d.end(), body.begin(), body.end());
  Put(d, 0, 2);
  return d;
}
Data MyComputerItem() {
  Data d;
  Put(d, 20, 2);
  Put(d, 0x501F, 2);  // root folder, sort index
  PutAnsi(d, std::string_view("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16));
  return d;
}
Data VolumeItem(std::string_view drive) {
  Data d;
  Put(d, 25, 2);
  d.push_back(0x2F);
  PutAnsi(d, drive);
  d.resize(25);
  return d;
}
// A file entry with its short name and, for versions 3 and later, an extension block with the
// long name, laid out as that version lays it out.
Data FileItem(std::string_view short_name, std::u16string_view long_name, unsigned version) {
  Data d(2);
  Put(d, 0x32, 2);  // a file; the byte after the type is empty
  Zeros(d, 10);    // size, modification time, attributes
  PutAnsi(d, short_name);
  Put(d, 0, 2 - short_name.size() % 2);
  if (version >= 3) {
    const std::size_t block_at = d.size();
    Put(d, 0, 2);
    Put(d, version, 2);
    Put(d, 0xBEEF0004, 4);
    Zeros(d, 10);  // creation and access times, a field of unknown use
    if (version >= 7) Zeros(d, 18);
    Put(d, 0, 2);  // no localised name
    if (version >= 9) Put(d, 0, 4);
    if (version >= 8) Put(d, 0, 4);
    PutUtf16(d, long_name);
    Put(d, 0, 2);
    Put(d, block_at, 2);
    d[block_at] = static_cast<std::uint8_t>(d.size() - block_at);
  }
  d[0] = static_cast<std::uint8_t>(d.size());
  return d;
}

// Link information with its Unicode paths when `unicode_base` is given, and a network share
// when `net_name` is.
Data LinkInfo(std::string_view base, std::u16string_view unicode_base, std::string_view suffix,
              std::string_view net_name) {
  const bool unicode = !unicode_base.empty();
  Data d(unicode ? 0x24 : 0x1C);
  auto field = [&d](std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  field(4, d.size());
  field(8, (base.empty() ? 0 : 1) | (net_name.empty() ? 0 : 2));
  if (!base.empty()) {
    field(0x0C, d.size());
    Put(d, 0x11, 4);  // a volume: size, fixed, serial number, an empty label
    Put(d, 3, 4);
    Put(d, 0x1234, 4);
    Put(d, 0x10, 4);
    Put(d, 0, 1);
    field(0x10, d.size());
    PutAnsi(d, base);
    Put(d, 0, 1);
  }
  if (!net_name.empty()) {
    field(0x14, d.size());
    Put(d, 0x14 + net_name.size() + 1, 4);
    Put(d, 0, 4);
    Put(d, 0x14, 4);  // the name right after the fixed fields: no Unicode offsets
    Put(d, 0, 8);
    PutAnsi(d, net_name);
    Put(d, 0, 1);
  }
  field(0x18, d.size());
  PutAnsi(d, suffix);
  Put(d, 0, 1);
  if (unicode) {
    field(0x1C, d.size());
    PutUtf16(d, unicode_base);
    Put(d, 0, 2);
    field(0x20, d.size());
    PutUtf16(d, std::u16string(suffix.begin(), suffix.end()));
    Put(d, 0, 2);
  }
  field(0, d.size());
  return d;
}

Data Counted(std::u16string_view text, bool unicode) {
  Data d;
  Put(d, text.size(), 2);
  for (char16_t c : text) Put(d, c, unicode ? 2 : 1);
  return d;
}

Data EnvironmentBlock(std::uint32_t signature, std::string_view ansi, std::u16string_view unicode) {
  Data d;
  Put(d, kEnvironmentBlockSize, 4);
  Put(d, signature, 4);
  PutAnsi(d, ansi);
  d.resize(8 + 260);
  PutUtf16(d, unicode);
  d.resize(kEnvironmentBlockSize);
  return d;
}
const Data kTerminal = {0, 0, 0, 0};

Status Read(const Data& data, ShellLink* link) { return ReadShellLink(data, link); }

// Every part of the format, the Unicode forms beside the code-page ones.
struct FullLink {
  Data id_list = IdList({MyComputerItem(), VolumeItem("C:\\"), FileItem("WINDOWS", u"Windows", 9),
                         FileItem("4E00~1", u"\u4E00", 8), FileItem("WSCRIPT.EXE", u"wscript.exe", 3)});
  Data link_info = LinkInfo("C:\\OLD\\", u"C:\\Windows\\\u4E00\\", "wscript.exe", "\\\\server\\share");
  Data strings = Cat({Counted(u"Lure \u2603 \U0001F600", true), Counted(u"..\\x.vbs", true),
                      Counted(u"C:\\Windows", true), Counted(u"//B \"x y.vbs\"", true),
                      Counted(u"%windir%\\icon.dll", true)});
  Data extra = Cat({EnvironmentBlock(kEnvironmentBlock, "%windir%\\ansi.exe", u"%windir%\\system32\\cmd.exe"),
                    EnvironmentBlock(kIconEnvironmentBlock, "%windir%\\explorer.exe", u"")});
  Data Bytes() const {
    const std::uint32_t flags =
        kIdList | kLinkInfo | kName | kRelativePath | kWorkingDir | kArguments | kIconLocation | kUnicode;
    return Cat({Header(flags),
                id_list, link_info, strings, extra, kTerminal});
  }
};

TEST(ShellLinkTest, ReadsEveryPartOfAFullLink) {
  const Data data = FullLink().Bytes();
  ASSERT_TRUE(LooksLikeShellLink(data));
  ShellLink link;
  ASSERT_EQ(Read(data, &link), kOk);
  EXPECT_EQ(link.link_flags, 0xFFu);
  EXPECT_EQ(link.file_attributes, 0x20u);
  EXPECT_EQ(link.id_list_path, L"C:\\Windows\\\u4E00\\wscript.exe");
  EXPECT_EQ(link.local_path, L"C:\\Windows\\\u4E00\\wscript.exe") << "the Unicode base path wins";
  EXPECT_EQ(link.network_path, L"\\\\server\\share\\wscript.exe");
  EXPECT_EQ(link.name, L"Lure \u2603 \U0001F600");
  EXPECT_EQ(link.relative_path, L"..\\x.vbs");
  EXPECT_EQ(link.working_folder, L"C:\\Windows");
  EXPECT_EQ(link.arguments, L"//B \"x y.vbs\"");
  EXPECT_EQ(link.icon_location, L"%windir%\\icon.dll");
  EXPECT_EQ(link.environment_target, L"%windir%\\system32\\cmd.exe") << "the Unicode field wins";
  EXPECT_EQ(link.environment_icon, L"%windir%\\explorer.exe") << "an empty Unicode field gives way";
  EXPECT_EQ(link.Target(), L"C:\\Windows\\\u4E00\\wscript.exe");
}

TEST(ShellLinkTest, CodePageStringsAndPathsGoThroughTheCodePage) {
  const Data data = Cat({Header(kLinkInfo | kName | kWorkingDir | kArguments | kIconLocation),
                         LinkInfo("E:\\caf\xE9.exe", u"", "", ""), Counted(u"", false), Counted(u"E:\\", false),
                         Counted(u"/c caf\u00E9", false), Counted(u"shell32.dll", false)});
  ShellLink link;
  ASSERT_EQ(Read(data, &link), kOk) << "no extra data at all is no fault";
  EXPECT_EQ(link.local_path, sys::AnsiToWide("E:\\caf\xE9.exe"));
  EXPECT_EQ(link.name, L"");
  EXPECT_EQ(link.working_folder, L"E:\\");
  EXPECT_EQ(link.arguments, sys::AnsiToWide("/c caf\xE9"));
  EXPECT_EQ(link.icon_location, L"shell32.dll");
  EXPECT_TRUE(link.id_list_path.empty());
  EXPECT_TRUE(link.environment_target.empty());
}

// What decides the target, and ID lists that name no drive path.
TEST(ShellLinkTest, TargetIsTheFirstPathTheLinkHolds) {
  ShellLink link;
  EXPECT_EQ(link.Target(), L"");
  link.relative_path = L"r";
  EXPECT_EQ(link.Target(), L"r");
  link.network_path = L"n";
  EXPECT_EQ(link.Target(), L"n");
  link.id_list_path = L"i";
  EXPECT_EQ(link.Target(), L"i");
  link.environment_target = L"e";
  EXPECT_EQ(link.Target(), L"e");
  link.local_path = L"l";
  EXPECT_EQ(link.Target(), L"l");

  // Each link also holds link information that its flags say to ignore.
  struct Case {
    const char* name;
    Data id_list;
    std::wstring target;
  };
  Data unknown_item = MyComputerItem();
  unknown_item[2] = 0x71;  // a control-panel item
  Data other_root = MyComputerItem();
  other_root[4] ^= 1;
  const Data old_file_item = FileItem("OLD.EXE", u"", 0);
  const Case cases[] = {
      {"long names from extension blocks",
       IdList({MyComputerItem(), VolumeItem("C:\\"), FileItem("A.EXE", u"a long.exe", 7)}), L"C:\\a long.exe"},
      {"short names without extension blocks", IdList({MyComputerItem(), VolumeItem("D:"), old_file_item}),
       L"D:\\OLD.EXE"},
      {"an item of another kind", IdList({MyComputerItem(), VolumeItem("C:\\"), unknown_item}), L""},
      {"another root folder", IdList({other_root, VolumeItem("C:\\")}), L""},
      {"a file before any drive", IdList({MyComputerItem(), old_file_item}), L""},
      {"a volume that is no drive", IdList({MyComputerItem(), VolumeItem("Stick")}), L""},
      {"no items", IdList({}), L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Data data = Cat({Header(kIdList | kLinkInfo | kForceNoLinkInfo), c.id_list, LinkInfo("C:\\x", u"", "", "")});
    ShellLink read;
    ASSERT_EQ(Read(data, &read), kOk);
    EXPECT_TRUE(read.local_path.empty());
    EXPECT_EQ(read.Target(), c.target);
  }
}

TEST(ShellLinkTest, EveryTruncationEndingInsideAStructureIsRefused) {
  const FullLink full;
  const Data data = full.Bytes();
  const std::size_t extra_at = data.size() - full.extra.size() - kTerminal.size();
  for (std::size_t size = 0; size < data.size(); ++size) {
    // Ending right before an extra-data block, or before the terminal one, leaves whole blocks.
    const bool whole = size == extra_at || size == extra_at + kEnvironmentBlockSize ||
                       size == extra_at + 2 * kEnvironmentBlockSize;
    ShellLink link;
    ASSERT_EQ(Read(Data(data.begin(), data.begin() + size), &link), whole ? kOk : kFail)
        << "first " << size << " bytes";
  }
}

TEST(ShellLinkTest, SizesCountsAndOffsetsThatRunPastTheirDataAreRefused) {
  const FullLink full;
  const std::size_t id_list_at = kHeader;
  const std::size_t link_info_at = id_list_at + full.id_list.size();
  const std::size_t strings_at = link_info_at + full.link_info.size();
  const std::size_t extra_at = strings_at + full.strings.size();
  const auto id_list_size = static_cast<std::uint32_t>(full.id_list.size());
  const auto link_info_size = static_cast<std::uint32_t>(full.link_info.size());
  struct Case {
    const char* name;
    std::size_t at;  // where the little-endian value is written
    std::uint32_t value;
    int size;
  };
  const Case cases[] = {
      {"wrong header size", 0, 0x4D, 4},
      {"wrong class id", 4, 0x00021402, 4},
      {"ID list size past the end", id_list_at, 0xFFFF, 2},
      {"ID list one byte short of its terminal item", id_list_at, id_list_size - 3, 2},
      {"ID list item past the list", id_list_at + 2, 0x7FFF, 2},
      {"ID list item of one byte", id_list_at + 2, 1, 2},
      {"link information size past the end", link_info_at, 0x7FFFFFFF, 4},
      {"link information smaller than its header", link_info_at, 0x10, 4},
      {"link information header past the structure", link_info_at + 4, 0x1000, 4},
      {"local base path offset past the structure", link_info_at + 0x10, 0x1000, 4},
      {"Unicode base path offset past the structure", link_info_at + 0x1C, 0xFFFFFFFF, 4},
      {"Unicode suffix offset at the last byte", link_info_at + 0x20, link_info_size - 1, 4},
      {"network link offset past the structure", link_info_at + 0x14, 0x1000, 4},
      {"string count past the end", strings_at, 0xFFFF, 2},
      {"extra block size past the end", extra_at, 0x10000, 4},
      {"environment block smaller than its fields", extra_at, 0x100, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data data = full.Bytes();
    for (int i = 0; i < c.size; ++i) data[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    ShellLink link;
    EXPECT_EQ(Read(data, &link), kFail);
  }

  // Structures that end early although every size fits, each the last before a terminal block.
  Data unterminated = LinkInfo("C:\\x", u"", "", "");
  unterminated.resize(unterminated.size() - 2);  // the suffix's terminator and the path's
  unterminated[0] = static_cast<std::uint8_t>(unterminated.size());
  unterminated[0x18] = 0;  // no suffix
  Data no_terminal_item = IdList({MyComputerItem()});
  no_terminal_item.resize(no_terminal_item.size() - 2);
  no_terminal_item[0] -= 2;
  const Data size_field_alone = {4, 0, 0, 0};
  const std::pair<const char*, Data> early[] = {
      {"a local base path without its terminator", Cat({Header(kLinkInfo), unterminated, kTerminal})},
      {"an ID list without its terminal item", Cat({Header(kIdList), no_terminal_item, kTerminal})},
      {"an extra block of its size field alone", Cat({Header(0), size_field_alone, kTerminal})},
  };
  for (const auto& [name, data] : early) {
    SCOPED_TRACE(name);
    ShellLink link;
    EXPECT_EQ(Read(data, &link), kFail);
  }
}

TEST(ShellLinkTest, ExtraDataEndsAtTheTerminalBlockAndAtTheSizeLimit) {
  ShellLink link;
  // What follows a terminal block (any size below 4) is not read.
  Data after_terminal = Cat({Header(0), {3, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}});
  EXPECT_EQ(Read(after_terminal, &link), kOk);
  // An unknown block is stepped over by its size.
  Data unknown = {12, 0, 0, 0, 2, 0, 0, 0xA0, 9, 9, 9, 9};
  ASSERT_EQ(Read(Cat({Header(0), unknown, EnvironmentBlock(kEnvironmentBlock, "x.exe", u""), kTerminal}), &link), kOk);
  EXPECT_EQ(link.environment_target, L"x.exe");
  // A block that ends past the largest link read is refused even when the bytes are there.
  Data large = Header(0);
  Put(large, kLargestShellLink, 4);
  Put(large, 0xA0000002, 4);
  large.resize(kLargestShellLink + kHeader + 4, 0);
  EXPECT_EQ(Read(large, &link), kFail);
  // Bytes past the limit are not looked at.
  Data padded = Cat({Header(kArguments | kUnicode), Counted(u"/x", true), kTerminal});
  padded.resize(kLargestShellLink + 100, 0xFF);
  ASSERT_EQ(Read(padded, &link), kOk);
  EXPECT_EQ(link.arguments, L"/x");
}

}  // namespace
}  // namespace nox
