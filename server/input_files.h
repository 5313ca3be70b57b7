// What the first bytes of an input file say it is, looked at before it is read, so that a file
// given the wrong way (a message file as a text input, a text file or the other build's save
// as a message file, compressed standard input) ends the run in one line that names it and
// says how it is read, instead of the reader's words on bytes it cannot read. Nothing is
// consumed: a file that passes reads as it always has. A peer's channel is never looked at.
#pragma once

#include "runtime/bus.h"
#include "server/build_traits.h"

#include <cstdio>
#include <string>

namespace qov::server {

template <class B> struct InputFiles {
  /// The text input of -read (name "-": standard input), just opened: a message file (a -save)
  /// is fatal, saying it is read with -read @NAME; gzip data on standard input is fatal, saying
  /// that a compressed file is read by its name.
  static void check_text_input(FILE* stream, const char* name);
  /// The message file name about to be replayed as the run's input, where is how the run names
  /// it ("-read @F", "#read F at line N"): one that does not begin with a message (text, a
  /// -pipe output) is fatal, saying what to do (text: what instead, say "give the file with
  /// -read F"); so is a save of the other build, whose ring set-up this build does not read.
  /// An empty file is left to the replay.
  static void check_message_file(BUS& bus, const char* name, const std::string& where,
                                 const std::string& text);
  /// The message file of -read @NAME, opened for reading: a file that cannot be opened is fatal
  /// in one line naming it and why.
  [[nodiscard]] static int open_message_file(const char* name);
};

} // namespace qov::server
