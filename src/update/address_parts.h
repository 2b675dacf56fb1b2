// The HTTP client's reading of a web address: where the host and the request path lie. It
// keeps the client's quirks, on which the update's fallback relies: a ":port" stays part of
// the host text, and "http:\\" is split after the next forward slash.
#pragma once

#include <string>
#include <string_view>

namespace nox::update {

struct AddressParts {
  std::string host;  // from the host start up to the path
  std::string path;  // from the path up to the "?" of a query (never sent), at least "/"
};

AddressParts SplitAddress(std::string_view address);

}  // namespace nox::update
