// A stand-in for an announced build of the program: it carries a build text where the program
// does (its version resource on Windows, its build section on Linux) and does nothing when
// started, so that the update tests can download, check, swap in and start it harmlessly.
#if defined(__ELF__)
[[gnu::used, gnu::section(".noxwatch_build")]] static const char kBuildSection[] = NOX_CARRIED_BUILD;
#endif

int main() { return 0; }
