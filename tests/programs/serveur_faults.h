// What the tests of once-faulty inputs share: each build's program, the reproducers of
// tests/data/faults/ by absolute path, and a run in a chosen working directory (the replay
// history and some saves are read and written there).
#pragma once

#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qov::test {

struct FaultBuild {
  const char* label;
  std::string program;
  bool prime_field;
};
inline const FaultBuild kFaultBuilds[] = {{"int", QOV_SERVEUR_INT, false},
                                          {"modp", QOV_SERVEUR_MODP, true}};

/// A reproducer's path, absolute: some runs change their working directory.
inline std::string fault(const std::string& name) {
  return std::filesystem::absolute(qov::ref::data_path("faults/" + name)).string();
}

/// The program run with args in the directory dir.
inline ProgramResult run_in(const std::string& dir, const std::string& program,
                            std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, program});
  return run_program("/bin/sh", args);
}

} // namespace qov::test
