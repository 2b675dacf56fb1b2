// A harmless process for the process tests to find and end: it only waits, or with "busy"
// keeps its thread running and touching its stack. It ends by itself after two minutes, so
// a test that fails half-way leaves nothing running for long.
#include <chrono>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  if (argc > 1 && std::strcmp(argv[1], "busy") == 0) {
    volatile unsigned char stack[256] = {};
    for (unsigned i = 0; std::chrono::steady_clock::now() < end; ++i) stack[i % sizeof stack] = static_cast<unsigned char>(i);
    return 0;
  }
  std::this_thread::sleep_until(end);
  return 0;
}
