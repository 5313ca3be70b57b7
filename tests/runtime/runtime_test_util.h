// Helpers of the runtime tests: temporary directories, whole-file reads and writes, running a
// system program on files, and standard input fed from a string.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qov::test {

/// Runs a program found in PATH, its standard input from in and output into out when they are
/// given; answers its exit status (-1 when it did not exit normally).
inline int run_program(std::vector<std::string> args, const std::string& in = "",
                       const std::string& out = "") {
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!in.empty() && dup2(open(in.c_str(), O_RDONLY), 0) < 0)
      _exit(126);
    if (!out.empty() && dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1) < 0)
      _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

/// A fresh directory under TMPDIR (or /tmp), removed with its contents at the end.
class TempDir {
public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/qov-runtime-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path_ = pattern;
  }
  ~TempDir() { run_program({"rm", "-rf", "--", path_}); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

private:
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

/// What reached the file behind a stream, read through its descriptor: text still in the stdio
/// buffer is not seen, so this also shows whether a writer flushed.
inline std::string flushed_text(FILE* f) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (ssize_t n; (n = pread(fileno(f), buffer, sizeof buffer, at)) > 0; at += n)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

/// Standard input reads the given text (then end of input) while this lives.
class StdinFrom {
public:
  explicit StdinFrom(const std::string& text) {
    saved_ = dup(STDIN_FILENO);
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    lseek(fileno(f), 0, SEEK_SET);
    dup2(fileno(f), STDIN_FILENO);
    std::fclose(f);
    std::clearerr(stdin);
  }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    std::clearerr(stdin);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

private:
  int saved_ = -1;
};

} // namespace qov::test
