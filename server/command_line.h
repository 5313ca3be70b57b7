// The server's command-line options and its help pager. One call of parse_option recognises the
// option in argv[1] (exact match, in the fixed order of the option table in command_line.cpp),
// applies it and consumes it with its arguments; an option with k arguments only matches while
// argc > k + 1. The pager is a child started from an argument vector (no shell), written to with
// SIGPIPE held back, so a pager that quits early only makes the writes fail.
#pragma once

#include <cstdio>

namespace qov::server {

template <class B> struct CommandLine {
  /// Applies argv[1] and advances argc and argv past it and its arguments. A word that matches
  /// no option (or lacks its arguments) is fatal "Bad option %s !\n...", and so is an option
  /// whose argument is another option's name (-save -pipe s.sav, -NF -read F), naming both,
  /// before the option does anything ("-" and negative numbers are no option names).
  static void parse_option(int& argc, char**& argv);
  /// The words argv[1 .. argc-1] left after the options, where they are neither a sample run's
  /// number nor a client's host and port: fatal, naming them, saying that a file is read with
  /// -read.
  [[noreturn]] static void refuse_leftover(int argc, char** argv);
  /// The same words where the input is already chosen (option and file: -read f.txt): fatal,
  /// naming them and the input.
  [[noreturn]] static void refuse_leftover(int argc, char** argv, const char* option,
                                           const char* file);
  /// Starts the pager ("less", else "more", found in PATH, else /usr/bin/less, /usr/bin/more) and
  /// answers the stream that feeds it; fatal when none starts.
  static FILE* more_pipe();
  /// Closes the pager's stream and waits for the pager.
  static void close_pipe();
  /// "Wz Ver 4.0.1642 by Oskel" and the build's line, on stream.
  static void write_version(FILE* stream);
};

/// The texts of -help (after the version), -help-protocol and -help-output.
void write_usage(FILE* stream);
void write_protocol(FILE* stream);
void write_progress_legend(FILE* stream);

} // namespace qov::server
