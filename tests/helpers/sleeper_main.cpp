// A harmless process for the process tests to find and end: it only waits. It ends by itself
// after two minutes, so a test that fails half-way leaves nothing running for long.
#include <chrono>
#include <thread>

int main() {
  std::this_thread::sleep_for(std::chrono::minutes(2));
  return 0;
}
