// The check of what was written to the output streams: the names they are reported by, and the
// flush and close that find a write that failed at any time (the stream's error flag).
#include "runtime/files.h"
#include "runtime/log.h"

#include <string>
#include <utility>
#include <vector>

namespace qov::rt {
namespace {

/// The streams ouvrir opened for writing, with their names (few: the options' files and the
/// cut and graph files while they are open).
std::vector<std::pair<FILE*, std::string>>& named_outputs() {
  static std::vector<std::pair<FILE*, std::string>> table;
  return table;
}

bool is_standard(FILE* f) {
  return f == stdin || f == stdout || f == stderr;
}

/// The report of a stream whose bytes were not all written: on the log, or on the error stream
/// when the log is the stream that failed.
void report_lost(bool was_log, const char* name) {
  if (was_log)
    Stderr("Error: Can't write %s !\n", name);
  else
    Erreur("Can't write %s !\n", name);
  note_output_failure();
}

} // namespace

void name_output(FILE* f, const char* name) {
  if (f == nullptr || is_standard(f))
    return;
  for (auto& entry : named_outputs())
    if (entry.first == f) {
      entry.second = name;
      return;
    }
  named_outputs().emplace_back(f, name);
}

std::string output_name(FILE* f) {
  if (f == stdout)
    return "standard output";
  if (f == stderr)
    return "standard error";
  for (const auto& entry : named_outputs())
    if (entry.first == f)
      return entry.second;
  return "an output file";
}

bool check_output(FILE* f, const char* name) {
  if (f == nullptr)
    return true;
  const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
  if (!written) {
    std::clearerr(f); // reported once
    report_lost(f == log_output, name);
  }
  return written;
}

bool close_output(FILE* f, const char* name) {
  if (f == nullptr)
    return true;
  if (is_standard(f))
    return check_output(f, name);
  auto& table = named_outputs();
  for (auto it = table.begin(); it != table.end(); ++it)
    if (it->first == f) {
      table.erase(it);
      break;
    }
  const bool was_log = f == log_output;
  const bool failed_before = std::ferror(f) != 0;
  const bool closed = std::fclose(f) == 0;
  if (failed_before || !closed)
    report_lost(was_log, name);
  return !failed_before && closed;
}

bool is_named_output(FILE* f) {
  for (const auto& entry : named_outputs())
    if (entry.first == f)
      return true;
  return false;
}

void check_run_outputs() {
  if (log_output != nullptr)
    (void)check_output(log_output, output_name(log_output).c_str());
  if (stdout != log_output)
    (void)check_output(stdout, "standard output");
  if (wz_stderr != nullptr && wz_stderr != stderr && wz_stderr != log_output && wz_stderr != stdout)
    (void)check_output(wz_stderr, output_name(wz_stderr).c_str());
}

} // namespace qov::rt
