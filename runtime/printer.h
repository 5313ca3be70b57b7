// Printers of the object system's text forms: plain text (also the host-syntax and Fortran-like
// forms), Kelpo, TeX, Lisp, the export to a library peer and the three-line pretty form. Printers
// are small value types passed by value; every operator writes at once to the printer's stream
// and returns the printer, so chains keep going. Writes on a printer whose stream is null are
// dropped; only the pretty printer holds text back, until a flush.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>

#include "runtime/options.h"

/// Layout codes of the text forms.
enum class Special_Char : int {
  math_mode = 0,  ///< TeX math-mode toggle
  arrow = 1,      ///< a left arrow
  paragraph = 2,  ///< a paragraph break
  product = 3,    ///< the product sign
  thin_space = 4, ///< a thin space
};

/// One column of the pretty printer: the top line's character in the lowest byte, the base
/// line's in the next byte, the bottom line's in the third.
enum class Stack : std::uint32_t {};
static_assert(sizeof(Stack) == 4);

/// The Stack of the three characters, top line first.
[[nodiscard]] constexpr Stack make_stack(char top, char base, char bottom) {
  return Stack{static_cast<std::uint32_t>(static_cast<unsigned char>(top)) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(base)) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bottom)) << 16};
}

/// Plain-text printer over one stdio stream, which it never closes.
struct Fortran_Print {
  std::FILE* stream = nullptr; ///< callers may point it elsewhere for a while and set it back

  /// On the current plain-text stream `axiom_output`.
  Fortran_Print();
  /// On the stream given.
  explicit Fortran_Print(std::FILE* s) : stream(s) {}
  /// On the file opened with ouvrir(name, "w") ("-" is standard output); a failure is ouvrir's
  /// (fatal, or a prompt). The file stays open: its owner closes `stream` with fermer, which
  /// leaves the standard streams open.
  explicit Fortran_Print(const char* name);

  void flush();
};

/// Printer of the Kelpo text form: the plain-text operators, on a stream of its own. A Kelpo
/// chain stays a Kelpo_Print, so later items take their Kelpo form.
struct Kelpo_Print : Fortran_Print {
  using Fortran_Print::Fortran_Print;
};

/// TeX printer over one stdio stream.
struct Tex_Print {
  std::FILE* stream = nullptr;

  Tex_Print() = default;
  explicit Tex_Print(std::FILE* s) : stream(s) {}

  void flush();
};

/// Printer of the text export to a library peer; it writes characters, strings and integers
/// as the plain-text printer does.
struct Lib_Print {
  std::FILE* stream = nullptr;

  Lib_Print() = default;
  explicit Lib_Print(std::FILE* s) : stream(s) {}

  void flush();
};

/// Lisp printer: no state, it writes to `lisp_file`.
struct Lisp_Print {
  void flush();
};

/// The three-line pretty printer: no state of its own, it fills the process-wide lines below
/// and prints them through Output on a flush. It stores a column only after its 1000-column
/// flush check, so its 1024-character lines never overflow.
struct Basic_Print {
  void flush();
};

namespace qov {

/// The printers that share the plain-text operators of numbers, characters and strings.
template <class P>
concept FortranPrinter = std::same_as<P, Fortran_Print> || std::same_as<P, Kelpo_Print>;
template <class P>
concept PlainTextPrinter = FortranPrinter<P> || std::same_as<P, Lib_Print>;

namespace plain {
// The writers behind the plain-text operators; each ignores a null stream.
void put_long(std::FILE* f, long v);
void put_ulong(std::FILE* f, unsigned long v);
void put_uint(std::FILE* f, unsigned v);
void put_int(std::FILE* f, int v);
void put_char(std::FILE* f, char c);
void put_string(std::FILE* f, const char* s);
void put_long_double(std::FILE* f, long double v);
void put_double(std::FILE* f, double v);
void put_special(std::FILE* f, Special_Char code);
void put_var_index(std::FILE* f, const char* name, int i);
void put_hexa(std::FILE* f, const void* p);
void put_raw(std::FILE* f, std::uint32_t v);
} // namespace plain

} // namespace qov

// Plain-text operators ("%ld", "%lu", "%u", "%d", the character, the string; a null string
// writes nothing). A Kelpo chain stays a Kelpo chain, so the Kelpo forms of later items apply.
template <qov::PlainTextPrinter P> P operator<<(P p, long v) {
  qov::plain::put_long(p.stream, v);
  return p;
}
template <qov::PlainTextPrinter P> P operator<<(P p, unsigned long v) {
  qov::plain::put_ulong(p.stream, v);
  return p;
}
template <qov::PlainTextPrinter P> P operator<<(P p, unsigned int v) {
  qov::plain::put_uint(p.stream, v);
  return p;
}
template <qov::PlainTextPrinter P> P operator<<(P p, int v) {
  qov::plain::put_int(p.stream, v);
  return p;
}
template <qov::PlainTextPrinter P> P operator<<(P p, char c) {
  qov::plain::put_char(p.stream, c);
  return p;
}
template <qov::PlainTextPrinter P> P operator<<(P p, const char* s) {
  qov::plain::put_string(p.stream, s);
  return p;
}

// Only the plain-text and Kelpo printers: "%.10Lf", "%.16lf" and the layout codes (nothing,
// " <- ", two newlines and a blank, '*', a blank).
template <qov::FortranPrinter P> P operator<<(P p, long double v) {
  qov::plain::put_long_double(p.stream, v);
  return p;
}
template <qov::FortranPrinter P> P operator<<(P p, double v) {
  qov::plain::put_double(p.stream, v);
  return p;
}
template <qov::FortranPrinter P> P operator<<(P p, Special_Char code) {
  qov::plain::put_special(p.stream, code);
  return p;
}

/// Writes name then index ("%s%d"); a null name writes the index alone.
template <qov::FortranPrinter P> P var_index(P p, const char* name, int i) {
  qov::plain::put_var_index(p.stream, name, i);
  return p;
}
/// Writes the address with "%lx".
template <qov::FortranPrinter P> P hexa(P p, const void* pointer) {
  qov::plain::put_hexa(p.stream, pointer);
  return p;
}
/// Writes the four bytes of value in host byte order (binary coefficient output).
template <qov::FortranPrinter P> P raw(P p, std::uint32_t value) {
  qov::plain::put_raw(p.stream, value);
  return p;
}

// TeX operators: floating values through a 32-bit float and "%f"; a newline character is a TeX
// line break " \\\n"; the layout codes "$", " $\leftarrow$ ", the paragraph block, "\,".
Tex_Print operator<<(Tex_Print p, long v);
Tex_Print operator<<(Tex_Print p, long double v);
Tex_Print operator<<(Tex_Print p, double v);
Tex_Print operator<<(Tex_Print p, unsigned int v);
Tex_Print operator<<(Tex_Print p, int v);
Tex_Print operator<<(Tex_Print p, char c);
Tex_Print operator<<(Tex_Print p, const char* s);
Tex_Print operator<<(Tex_Print p, Special_Char code);
/// Writes " $name_{i}$ ".
Tex_Print var_index(Tex_Print p, const char* name, int i);

// Lisp operators, all on `lisp_file`.
Lisp_Print operator<<(Lisp_Print p, float v);
Lisp_Print operator<<(Lisp_Print p, long double v);
Lisp_Print operator<<(Lisp_Print p, long v);
Lisp_Print operator<<(Lisp_Print p, unsigned int v);
Lisp_Print operator<<(Lisp_Print p, int v);
Lisp_Print operator<<(Lisp_Print p, char c);
Lisp_Print operator<<(Lisp_Print p, const char* s);
/// "%ld" on `lisp_file`.
void lisp_long(long v);
/// "true" on `lisp_file` when b equals 1, else "false".
void lisp_Boolean(Boolean b);

// Pretty-printer operators: columns on the base line, `+` on the top line (exponents), `-` on
// the bottom line. See `pretty_column` for the line-breaking rules.
Basic_Print operator<<(Basic_Print p, char c);
Basic_Print operator<<(Basic_Print p, const char* s);
/// "true" or "false". Boolean is int, so the flag form takes a bool, and only a bool: a pointer
/// without a printer of its own must not turn into "true".
template <std::same_as<bool> B> Basic_Print operator<<(Basic_Print p, B b);
template <> Basic_Print operator<<(Basic_Print p, bool b);
Basic_Print operator<<(Basic_Print p, unsigned long v);
Basic_Print operator<<(Basic_Print p, unsigned int v);
Basic_Print operator<<(Basic_Print p, long v);
Basic_Print operator<<(Basic_Print p, int v);
Basic_Print operator<<(Basic_Print p, long double v); ///< through a 32-bit float, "%f"
Basic_Print operator<<(Basic_Print p, Stack s);
Basic_Print operator+(Basic_Print p, const char* s);
Basic_Print operator+(Basic_Print p, int v);
Basic_Print operator-(Basic_Print p, const char* s);
Basic_Print operator-(Basic_Print p, int v);

/// A blank on the base line when e is 1, else e ("%d") on the top line.
void pretty_exp(int e);
/// "true" on the base line when b equals 1, else "false".
void pretty_Boolean(Boolean b);
/// "%ld" on the base line.
void pretty_long(long v);
/// Drops the pending columns without printing them.
void init_pretty();
/// The top-line and bottom-line writers behind `+` and `-`; a null string writes nothing.
void pretty_sup_print(const char* s);
void pretty_inf_print(const char* s);

/// Pretty-printer state: the top, base and bottom lines and their shared column cursor.
constexpr int kPrettyLineSize = 1024;
extern char ligne1[kPrettyLineSize];
extern char ligne2[kPrettyLineSize];
extern char ligne3[kPrettyLineSize];
extern int cur_loc;

// The global printers, built by the runtime's start-up file, after the streams (Lib with a null
// stream until a main or an initialiser sets it).
extern Fortran_Print Fortran;
extern Kelpo_Print Kelpo;
extern Tex_Print Tex;
extern Lib_Print Lib;
extern Lisp_Print Lisp;
extern Basic_Print Pretty;
