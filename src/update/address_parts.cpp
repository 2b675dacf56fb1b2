#include "update/address_parts.h"

namespace nox::update {
namespace {
constexpr auto npos = std::string::npos;

// Positions that are missing never compare as "before" anything.
bool Before(std::size_t a, std::size_t b) { return a != npos && b != npos && a < b; }
}  // namespace

AddressParts SplitAddress(std::string_view address) {
  std::string text(address);
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  std::size_t host_start = 0;
  if (Before(colon, slash) && Before(colon, text.find('.'))) {
    const std::size_t next_slash = text.find('/', slash + 1);
    if (next_slash != npos) host_start = next_slash + 1;
  }
  const std::size_t port_colon = text.find(':', host_start);
  const std::size_t path_search = port_colon != npos ? port_colon : host_start;
  std::size_t path_start = text.find('/', path_search);
  if (path_start == npos) {
    text.push_back('/');
    path_start = text.find('/', path_search);
  }
  std::size_t query_search = path_start;
  const std::size_t dot = text.find('.', path_start);
  if (dot != npos) query_search = text.rfind('/', dot);
  const std::size_t query_mark = text.find('?', query_search);

  AddressParts parts;
  parts.host = text.substr(host_start, path_start - host_start);
  parts.path = text.substr(path_start, query_mark == npos ? npos : query_mark - path_start);
  return parts;
}

}  // namespace nox::update
