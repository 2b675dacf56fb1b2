// The client's reading of addresses, quirks included: the update's fallback depends on them.
#include "update/address_parts.h"

#include <gtest/gtest.h>

namespace nox::update {
namespace {

TEST(AddressPartsTest, SplitsHostAndRequestPathAsTheClientDoes) {
  const struct {
    const char* address;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://update.example/dir/file.txt?x=1", "update.example", "/dir/file.txt"},
      {"http://update.example", "update.example", "/"},
      {"http://127.0.0.1/", "127.0.0.1", "/"},
      // A port stays part of the host text, whose resolution then fails.
      {"http://update.example:8080/x", "update.example:8080", "/x"},
      // Backslashes after the scheme: split after the next forward slash.
      {"http:\\\\update.example/a/b.txt", "b.txt", "/"},
      // The query is searched from the last folder before the file name's dot.
      {"http://h.example/a?b/c.d?e", "h.example", "/a?b/c.d"},
      {"http://h.example/a?b", "h.example", "/a"},
      // Without a dot there is no scheme: the host text runs from the start.
      {"http://localhost/x", "http:", "//localhost/x"},
      {"update.example/x.ini", "update.example", "/x.ini"},
      {"", "", "/"},
      {"no", "no", "/"},
  };
  for (const auto& c : cases) {
    const AddressParts parts = SplitAddress(c.address);
    EXPECT_EQ(parts.host, c.host) << c.address;
    EXPECT_EQ(parts.path, c.path) << c.address;
  }
}

}  // namespace
}  // namespace nox::update
