// Files, paths, start-up bookkeeping and the block allocator of the Wz system (one copy for
// both builds). Streams from ouvrir are closed with fermer, which waits for a gzip child; the
// allocator never gives memory back. No child process is started through a shell.
#pragma once

#include "runtime/options.h"

#include <cstdint>
#include <cstdio>
#include <string>

/// Block allocator of the Wz pools: n bytes, unaligned, never freed; null when a new big block
/// cannot be had.
using Wz_malloc_function = void* (*)(uint32_t n);

extern Wz_malloc_function Wz_int_Wz_malloc; // integer build's hook: internal_Wz_malloc
extern Wz_malloc_function Wz_Wz_malloc;     // prime-field build's hook: internal_Wz_malloc

/// Home directory of the Wz system, null until set_WZHOME or set_path_WZHOME fixes it.
extern char* internal_WZHOME;
/// Name of the last job file read ("wz.input" after init_admin).
extern const char* last_file_input;

/// Opens a file: "-" is standard input ("r") or output ("w"); a ".gz" or ".Z" name opened with
/// "r" is read through `gzip -cd`. Never returns null: a failure (a directory included) is
/// fatal, or prompts for another name while human_user is set.
[[nodiscard]] FILE* ouvrir(const char* name, const char* mode);
/// Closes a stream from ouvrir (waiting for its gzip child); the standard streams are only
/// flushed. Answers 0, or EOF when the close or the child failed. A stream ouvrir opened for
/// writing is closed as qov::rt::close_output closes it (a lost write reported and recorded).
int fermer(FILE* stream);

/// Fixes the home directory once, from a program name (argv[0]; searched in PATH when bare).
void set_WZHOME(const char* name);
/// Fixes the home directory to a copy of dir.
void set_path_WZHOME(const char* dir);
/// The home directory; fatal when none can be found.
[[nodiscard]] const char* get_WZHOME();
/// Full path of the first executable called name in the PATH directories (a new malloc copy),
/// else name itself.
[[nodiscard]] const char* which_command(const char* name);
/// Start-up bookkeeping: job name, WZEPSILON, host name.
void init_admin();
/// The allocator behind both hooks (malloc, or first fit in big blocks under WZBIGMEM).
[[nodiscard]] void* internal_Wz_malloc(uint32_t n);

// File-name helpers (no caller in the system).
void ext_name(char* out, const char* name, const char* ext);
void principale(char* out, const char* name);
[[nodiscard]] const char* name_of_init_file();
[[nodiscard]] FILE* try_path(const char* name, const char* dir1, const char* dir2,
                             const char* mode);
void read_job(const char* name);
void show_help(const char* name);

namespace qov::rt {

/// The allocator behind internal_Wz_malloc.
[[nodiscard]] void* big_block_malloc(uint32_t n);

/// Whether a name is read through gzip: it ends in ".gz" or ".Z".
[[nodiscard]] bool compressed_name(const char* name);

/// Starts `gzip -cd` reading the file at path (opened here read-only, handed to gzip as its
/// standard input, so the name never reaches gzip or a shell). Answers a stream of the
/// decompressed bytes whose fclose reaps the child, or null with errno set.
[[nodiscard]] FILE* gzip_read_stream(const char* path);
/// The same on a descriptor open for reading (owned from here on, closed on failure too).
[[nodiscard]] FILE* gzip_read_descriptor(int fd);
/// Creates or truncates path (mode 0666 less the umask) and starts `gzip -c` writing into it.
/// Answers a stream of the bytes to compress whose fclose waits for gzip, or null with errno set.
[[nodiscard]] FILE* gzip_write_stream(const char* path);
/// The same into a descriptor open for writing (owned from here on, closed on failure too).
[[nodiscard]] FILE* gzip_write_descriptor(int fd);
/// Starts the program args[0] (searched in PATH when it holds no '/') from the null-terminated
/// argument vector args, no shell involved, its standard output and error those of this process.
/// Answers a stream whose bytes become its standard input (written with SIGPIPE held back, so a
/// child that quit early only makes the writes fail) and whose fclose waits for the child; null
/// with errno set when it cannot be started.
[[nodiscard]] FILE* program_input_stream(char* const args[]);

// What was written to the output streams (runtime/outputs.cpp). A stream's lost write, found
// by its flush, its close or its error flag (set by any earlier write that failed), is reported
// as "Can't write %s !\n" with the stream's name (through Erreur on the log, or on the error
// stream when the log itself failed) and recorded with note_output_failure, so that the run's
// normal end has status kOutputFailedStatus.

/// Records the name a stream opened for writing is reported by (ouvrir records its own).
void name_output(FILE* f, const char* name);
/// The name of an output stream: the recorded one, "standard output" or "standard error".
[[nodiscard]] std::string output_name(FILE* f);
/// Whether f is a stream ouvrir opened for writing and fermer has not closed.
[[nodiscard]] bool is_named_output(FILE* f);
/// Flushes f (null: nothing); false after the report of a lost write.
bool check_output(FILE* f, const char* name);
/// Closes f (a standard stream is only flushed); false after the report of a lost write.
bool close_output(FILE* f, const char* name);
/// The check of the streams a run writes to at its end: the log, standard output and an error
/// stream of its own (-stderr FILE).
void check_run_outputs();

} // namespace qov::rt
