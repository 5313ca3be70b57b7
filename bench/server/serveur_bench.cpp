// The prime-field server run whole on systems modulo 32003 under -dGrob, the way a user stops a
// hard system early, and the header of a whole basis: each iteration is one process, from its
// start to its end, output discarded. What the header and the Hilbert lines say of a list comes
// from the loop's record, so -dGrob costs its own pairs and no basis computed again.
#include "examples/systems.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// The named system as a text input modulo 32003 in the temporary folder; "" when unknown.
std::string system_file(const char* name) {
  qov::systems::System s;
  if (!qov::systems::named_system(name, s))
    return "";
  const std::string path = "/tmp/qov_serveur_bench_" + std::to_string(getpid()) + "_" + name;
  std::ofstream out(path);
  out << "#vars [";
  for (std::size_t i = 0; i < s.vars.size(); ++i)
    out << (i ? "," : "") << s.vars[i];
  out << "]\n#coeffring modulo 32003\n#list\n[";
  for (std::size_t i = 0; i < s.polys.size(); ++i)
    out << (i ? ",\n" : "") << qov::systems::to_text(s.polys[i], s.vars, 32003);
  out << "]\n";
  return path;
}

/// One run of the server with args, its output to /dev/null; false where it did not end with 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = QOV_SERVEUR_MODP;
  argv.push_back(program.data());
  std::vector<std::string> words = args;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Serveur(benchmark::State& state, const char* name, std::vector<std::string> options) {
  const std::string file = system_file(name);
  if (file.empty()) {
    state.SkipWithError("unknown system");
    return;
  }
  options.insert(options.begin(), "-quiet");
  options.insert(options.end(), {"-read", file});
  for (auto _ : state)
    if (!run(options)) {
      state.SkipWithError("the server did not end with status 0");
      break;
    }
  std::remove(file.c_str());
}

BENCHMARK_CAPTURE(BM_Serveur, cyclic7_dgrob8, "cyclic-7", {"-dGrob", "8"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Serveur, cyclic7_dgrob8_pipe, "cyclic-7", {"-dGrob", "8", "-pipe"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Serveur, cyclic8_dgrob8, "cyclic-8", {"-dGrob", "8"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Serveur, katsura7_dgrob2, "katsura-7", {"-dGrob", "2"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Serveur, katsura6_header, "katsura-6", {"-pipe"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
