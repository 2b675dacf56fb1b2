// The record beside a backup: written whole, read back to the same record, and any other
// text, which anyone who can write the backup folder may have put there, refused.
#include "removal/backup_record.h"

#include <gtest/gtest.h>

#include <string>

namespace nox {
namespace {

BackupRecord FullRecord() {
  BackupRecord r;
  r.path = L"E:\\d\u00E9j\u00E0 vu\\\"q\" \\x\u4E2D.exe";
  r.serial = 0xDEADBEEF;
  r.label = L"STICK\t1";
  r.attributes = 0x27;
  r.modified = 133000000000000000ull;
  r.size = 0x123456789ull;
  r.md5 = L"0123456789abcdef0123456789abcdef";
  r.crc32 = 0xFFFFFFFF;
  r.kind = 8;
  r.removed = L"2026-12-13 15:34:16";
  r.build = L"0908213";
  return r;
}

TEST(BackupRecordTest, FormattedRecordReadsBackToItself) {
  const BackupRecord written = FullRecord();
  BackupRecord read;
  ASSERT_TRUE(ParseBackupRecord(FormatBackupRecord(written), &read)) << FormatBackupRecord(written);
  EXPECT_EQ(read.path, written.path);
  EXPECT_EQ(read.serial, written.serial);
  EXPECT_EQ(read.label, written.label);
  EXPECT_EQ(read.attributes, written.attributes);
  EXPECT_EQ(read.modified, written.modified);
  EXPECT_EQ(read.size, written.size);
  EXPECT_EQ(read.md5, written.md5);
  EXPECT_EQ(read.crc32, written.crc32);
  EXPECT_EQ(read.kind, written.kind);
  EXPECT_EQ(read.removed, written.removed);
  EXPECT_EQ(read.build, written.build);
}

TEST(BackupRecordTest, OtherWritersSpellingsAreRead) {
  const std::string md5 = "\"md5\": \"0123456789abcdef0123456789abcdef\"";
  struct Case {
    std::string text;
    std::wstring path;
  };
  const Case kCases[] = {
      // Escapes of every kind, a surrogate pair, and a lone surrogate replaced.
      {"{\"path\": \"E:\\\\a\\/b\\u00e9\\ud83d\\ude00\\ud800.exe\", \"serial\": 1, " + md5 + "}",
       L"E:\\a/b\u00E9\U0001F600\uFFFD.exe"},
      // Spacing and order are free; members of other names with plain values are passed over.
      {"\r\n{ " + md5 + " ,\"serial\":0,\"path\":\"E:\\\\x\"}\n", L"E:\\x"},
      {"{\"note\": null, \"ok\": true, \"path\": \"E:\\\\x\", \"serial\": 0, " + md5 + "}", L"E:\\x"},
  };
  for (const Case& c : kCases) {
    BackupRecord read;
    ASSERT_TRUE(ParseBackupRecord(c.text, &read)) << c.text;
    EXPECT_EQ(read.path, c.path) << c.text;
  }
}

TEST(BackupRecordTest, AnythingButARecordIsRefusedAndLeavesTheRecordAlone) {
  const std::string md5 = "\"md5\": \"0123456789abcdef0123456789abcdef\"";
  const std::string kCases[] = {
      "",
      "{",
      "[]",
      "null",
      "{}",
      "{\"path\": \"E:\\\\x\", " + md5 + "}",                               // no serial
      "{\"serial\": 1, " + md5 + "}",                                          // no path
      "{\"path\": \"\", \"serial\": 1, " + md5 + "}",                          // empty path
      "{\"path\": \"E:\\\\x\", \"serial\": 1}",                                // no MD5
      "{\"path\": \"E:\\\\x\", \"serial\": 1, \"md5\": \"0123\"}",             // short MD5
      "{\"path\": \"E:\\\\x\", \"serial\": 1, \"md5\": \"0123456789ABCDEF0123456789ABCDEF\"}",
      "{\"path\": \"E:\\\\x\", \"serial\": 4294967296, " + md5 + "}",           // serial past 32 bits
      "{\"path\": \"E:\\\\x\", \"serial\": -1, " + md5 + "}",
      "{\"path\": \"E:\\\\x\", \"serial\": 1.5, " + md5 + "}",
      "{\"path\": \"E:\\\\x\", \"serial\": 01, " + md5 + "}",
      "{\"path\": \"E:\\\\x\", \"serial\": \"1\", " + md5 + "}",               // wrong type
      "{\"path\": 5, \"serial\": 1, " + md5 + "}",
      "{\"path\": \"E:\\\\x\", \"serial\": 1, " + md5 + ", \"size\": 99999999999999999999999}",
      "{\"path\": \"E:\\\\x\", \"serial\": 1, " + md5 + "} trailing",
      "{\"path\": \"E:\\\\x\", \"serial\": 1, \"more\": [1], " + md5 + "}",            // nested values
      "{\"path\": \"E:\\\\x\", \"serial\": 1, " + md5 + ",}",
      "{\"path\": \"E:\\x\", \"serial\": 1, " + md5 + "}",                      // bad escape
      "{\"path\": \"E:\\\\x\\u12\", \"serial\": 1, " + md5 + "}",
      "{\"path\": \"E:\n\", \"serial\": 1, " + md5 + "}",                         // raw control character
      "{\"path\": \"E:\\\\x, \"serial\": 1, " + md5,                             // unterminated
      std::string("{\"path\": \"E:\\\\x\0\", \"serial\": 1, ", 30),
  };
  for (const std::string& text : kCases) {
    BackupRecord record = FullRecord();
    EXPECT_FALSE(ParseBackupRecord(text, &record)) << text;
    EXPECT_EQ(record.path, FullRecord().path) << text;
  }
}

}  // namespace
}  // namespace nox
