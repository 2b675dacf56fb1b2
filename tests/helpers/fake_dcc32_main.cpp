// A stand-in for a Delphi installation's command-line compiler, for the repair tests: given
// one unit's source, it writes the compiled unit beside it under the same name with ".dcu",
// as the compiler does, and exits with 0 (1 when the source cannot be read). With "--hang"
// it never finishes, for the tests of the time limit; it still ends by itself after two
// minutes, so a failed test leaves nothing running for long.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string CompiledUnitName(std::string source) {
  const std::size_t separator = source.find_last_of("\\/");
  const std::size_t dot = source.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) source.erase(dot);
  return source + ".dcu";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "--hang") == 0) {
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 1;
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(CompiledUnitName(argv[1]), std::ios::binary);
  out << "compiled unit\n" << source;
  return out ? 0 : 1;
}
