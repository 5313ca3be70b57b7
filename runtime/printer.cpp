// Printer operators and the pretty printer's column buffer. Every write goes straight to the
// stream; only the pretty printer keeps up to 1000 pending columns, stored after the 1000-column
// check so the 1024-character lines can never overflow.
#include "runtime/printer.h"

#include "runtime/files.h"
#include "runtime/log.h"

#include <cinttypes>

// ---------------------------------------------------------------------------------------------
// Plain text (Fortran, Kelpo, Lib)

Fortran_Print::Fortran_Print() : stream(axiom_output) {}

Fortran_Print::Fortran_Print(const char* name) : stream(ouvrir(name, "w")) {}

void Fortran_Print::flush() {
  // fflush(nullptr) would flush every stream of the process.
  if (stream)
    std::fflush(stream);
}

void Lib_Print::flush() {
  if (stream)
    std::fflush(stream);
}

namespace qov::plain {

void put_long(std::FILE* f, long v) {
  if (f)
    std::fprintf(f, "%ld", v);
}
void put_ulong(std::FILE* f, unsigned long v) {
  if (f)
    std::fprintf(f, "%lu", v);
}
void put_uint(std::FILE* f, unsigned v) {
  if (f)
    std::fprintf(f, "%u", v);
}
void put_int(std::FILE* f, int v) {
  if (f)
    std::fprintf(f, "%d", v);
}
// A null stream drops the character. The cast makes the byte explicit where char is signed: a char
// of -1 is written as byte 0xFF.
void put_char(std::FILE* f, char c) {
  if (f)
    std::fputc(static_cast<unsigned char>(c), f);
}
// fputs accepts neither a null stream nor a null string, so both are tested here. This is also
// what lets put_var_index take a null name and print the index alone.
void put_string(std::FILE* f, const char* s) {
  if (f && s)
    std::fputs(s, f);
}
void put_long_double(std::FILE* f, long double v) {
  if (f)
    std::fprintf(f, "%.10Lf", v);
}
void put_double(std::FILE* f, double v) {
  if (f)
    std::fprintf(f, "%.16lf", v);
}
void put_special(std::FILE* f, Special_Char code) {
  switch (code) {
  case Special_Char::math_mode:
    break;
  case Special_Char::arrow:
    put_string(f, " <- ");
    break;
  case Special_Char::paragraph:
    put_string(f, "\n\n ");
    break;
  case Special_Char::product:
    put_char(f, '*');
    break;
  case Special_Char::thin_space:
    put_char(f, ' ');
    break;
  }
}
void put_var_index(std::FILE* f, const char* name, int i) {
  put_string(f, name);
  put_int(f, i);
}
// No "0x" prefix is written, so a null pointer comes out as plain 0.
void put_hexa(std::FILE* f, const void* p) {
  if (f)
    std::fprintf(f, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
}
// Binary output with no separator or byte swapping: on a little-endian host the value 1 gives the
// bytes 01 00 00 00.
void put_raw(std::FILE* f, std::uint32_t v) {
  if (f)
    std::fwrite(&v, sizeof v, 1, f);
}

} // namespace qov::plain

// ---------------------------------------------------------------------------------------------
// TeX

namespace {

// TeX and Lisp print every floating value in single precision.
void put_float(std::FILE* f, float v) {
  if (f)
    std::fprintf(f, "%f", static_cast<double>(v));
}

} // namespace

using qov::plain::put_char;
using qov::plain::put_int;
using qov::plain::put_long;
using qov::plain::put_string;
using qov::plain::put_uint;

void Tex_Print::flush() {
  if (stream)
    std::fflush(stream);
}

Tex_Print operator<<(Tex_Print p, long v) {
  put_long(p.stream, v);
  return p;
}
Tex_Print operator<<(Tex_Print p, long double v) {
  // Narrowing comes before formatting, so digits beyond single precision are lost: 16777217 prints
  // as 16777216.000000.
  put_float(p.stream, static_cast<float>(v));
  return p;
}
Tex_Print operator<<(Tex_Print p, double v) {
  put_float(p.stream, static_cast<float>(v));
  return p;
}
Tex_Print operator<<(Tex_Print p, unsigned int v) {
  put_uint(p.stream, v);
  return p;
}
Tex_Print operator<<(Tex_Print p, int v) {
  put_int(p.stream, v);
  return p;
}
Tex_Print operator<<(Tex_Print p, char c) {
  if (c == '\n')
    put_string(p.stream, " \\\\\n");
  else
    put_char(p.stream, c);
  return p;
}
// Strings are copied as they stand: a newline inside one stays a bare newline, and only the char
// overload turns it into a TeX line break.
Tex_Print operator<<(Tex_Print p, const char* s) {
  put_string(p.stream, s);
  return p;
}
Tex_Print operator<<(Tex_Print p, Special_Char code) {
  switch (code) {
  case Special_Char::math_mode:
    put_char(p.stream, '$');
    break;
  case Special_Char::arrow:
    put_string(p.stream, " $\\leftarrow$ ");
    break;
  case Special_Char::paragraph:
    put_string(p.stream, "\n\n\\vspace*{5mm}\n\n\\noindent \\,");
    break;
  case Special_Char::product:
  case Special_Char::thin_space:
    put_string(p.stream, "\\,");
    break;
  }
  return p;
}
// The braces keep an index of several digits together: x and 12 give x_{12} in math mode. The text
// brings its own pair of dollar signs, so it must not be placed inside a math_mode pair.
Tex_Print var_index(Tex_Print p, const char* name, int i) {
  put_string(p.stream, " $");
  put_string(p.stream, name);
  put_string(p.stream, "_{");
  put_int(p.stream, i);
  put_string(p.stream, "}$ ");
  return p;
}

// ---------------------------------------------------------------------------------------------
// Lisp

void Lisp_Print::flush() {
  if (lisp_file)
    std::fflush(lisp_file);
}

// The printer carries no stream: each operator reads lisp_file when it runs, so changing that
// global redirects even a chain already under way.
Lisp_Print operator<<(Lisp_Print p, float v) {
  put_float(lisp_file, v);
  return p;
}
Lisp_Print operator<<(Lisp_Print p, long double v) {
  put_float(lisp_file, static_cast<float>(v));
  return p;
}
Lisp_Print operator<<(Lisp_Print p, long v) {
  put_long(lisp_file, v);
  return p;
}
Lisp_Print operator<<(Lisp_Print p, unsigned int v) {
  put_uint(lisp_file, v);
  return p;
}
Lisp_Print operator<<(Lisp_Print p, int v) {
  put_int(lisp_file, v);
  return p;
}
Lisp_Print operator<<(Lisp_Print p, char c) {
  put_char(lisp_file, c);
  return p;
}
Lisp_Print operator<<(Lisp_Print p, const char* s) {
  put_string(lisp_file, s);
  return p;
}
void lisp_long(long v) {
  put_long(lisp_file, v);
}
void lisp_Boolean(Boolean b) {
  put_string(lisp_file, b == 1 ? "true" : "false");
}

// ---------------------------------------------------------------------------------------------
// Pretty printer

constinit char ligne1[kPrettyLineSize] = {};
constinit char ligne2[kPrettyLineSize] = {};
constinit char ligne3[kPrettyLineSize] = {};
// Index of the next free column, common to the three lines; 0 means that nothing is pending.
constinit int cur_loc = 0;

namespace {

constexpr int kFlushColumns = 1000; // pending columns that force a flush
constexpr int kBreakColumns = 60;   // pending columns after which a break character starts anew
static_assert(kFlushColumns < kPrettyLineSize, "a flushed line needs room for its terminator");

enum class Line { top, base, bottom };

[[nodiscard]] constexpr bool is_break_char(char c) {
  return c == '+' || c == ',' || c == '-' || c == '[' || c == ']';
}

// With nothing pending this prints nothing, so two newlines in a row give one block and no blank
// lines. The terminators cut off whatever an earlier, longer block left behind them.
void pretty_flush() {
  if (cur_loc == 0)
    return;
  ligne1[cur_loc] = '\0';
  ligne2[cur_loc] = '\0';
  ligne3[cur_loc] = '\0';
  Output("%s\n%s\n%s\n", ligne1, ligne2, ligne3);
  cur_loc = 0;
}

// Fills all three lines at the same index, which keeps them aligned. There is no bounds check
// here: the caller must first have flushed at kFlushColumns.
void put_column(char top, char base, char bottom) {
  ligne1[cur_loc] = top;
  ligne2[cur_loc] = base;
  ligne3[cur_loc] = bottom;
  ++cur_loc;
}

/// One character on line `line`: the column rules of the pretty printer.
void pretty_column(Line line, char c) {
  // This test precedes the store, so a column lands at index 999 at most and the terminator at
  // index 1000 at most.
  if (cur_loc >= kFlushColumns)
    pretty_flush();
  // The break character itself opens the new block: with 60 columns pending, '+' flushes and lands
  // in column 0, while with 59 it joins the current block. The line it goes on does not matter, so
  // the minus sign of an exponent breaks too.
  if (cur_loc >= kBreakColumns && is_break_char(c))
    pretty_flush();
  // A newline is never stored as a column; on whichever line it arrives, it ends the whole
  // three-line block.
  if (c == '\n') {
    pretty_flush();
    return;
  }
  switch (line) {
  case Line::top:
    put_column(c, ' ', ' ');
    break;
  case Line::base:
    put_column(' ', c, ' ');
    break;
  case Line::bottom:
    put_column(' ', ' ', c);
    break;
  }
}

void pretty_string(Line line, const char* s) {
  if (!s)
    return;
  for (; *s; ++s)
    pretty_column(line, *s);
}

// Numbers are formatted whole, then written column by column like any string.
template <class T> void pretty_number(Line line, const char* format, T v) {
  // The longest text comes from "%f" on a value narrowed to float: a sign, 39 digits, the point
  // and 6 decimals make 47 characters, which fit with the terminator.
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  pretty_string(line, text);
}

} // namespace

// Hands the pending columns to Output and makes no fflush call of its own, unlike the flush of the
// stream printers.
void Basic_Print::flush() {
  pretty_flush();
}

Basic_Print operator<<(Basic_Print p, char c) {
  pretty_column(Line::base, c);
  return p;
}
Basic_Print operator<<(Basic_Print p, const char* s) {
  pretty_string(Line::base, s);
  return p;
}
template <> Basic_Print operator<<(Basic_Print p, bool b) {
  pretty_string(Line::base, b ? "true" : "false");
  return p;
}
Basic_Print operator<<(Basic_Print p, unsigned long v) {
  pretty_number(Line::base, "%lu", v);
  return p;
}
Basic_Print operator<<(Basic_Print p, unsigned int v) {
  pretty_number(Line::base, "%u", v);
  return p;
}
Basic_Print operator<<(Basic_Print p, long v) {
  pretty_number(Line::base, "%ld", v);
  return p;
}
Basic_Print operator<<(Basic_Print p, int v) {
  pretty_number(Line::base, "%d", v);
  return p;
}
Basic_Print operator<<(Basic_Print p, long double v) {
  // The narrowing to float also bounds the length: a large double can have over 300 digits and
  // would be cut by the 64-byte buffer of pretty_number.
  pretty_number(Line::base, "%f", static_cast<double>(static_cast<float>(v)));
  return p;
}
Basic_Print operator<<(Basic_Print p, Stack s) {
  // A Stack column knows no break characters: only the 1000-column flush applies.
  if (cur_loc >= kFlushColumns)
    pretty_flush();
  // Undoes the packing of make_stack: '2' over 'x' over a blank is 0x207832, which gives back
  // 0x32, 0x78 and 0x20. Empty places must hold a blank, since a zero byte would end its line
  // early when the block is printed.
  const auto v = static_cast<std::uint32_t>(s);
  put_column(static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
             static_cast<char>(v >> 16 & 0xFF));
  return p;
}
// In C++ + and - bind tighter than <<, so a chain needs parentheses before them: (Pretty << "x") +
// 2 puts 2 on the top line, whereas Pretty << "x" + 2 would move the string pointer instead.
Basic_Print operator+(Basic_Print p, const char* s) {
  pretty_sup_print(s);
  return p;
}
Basic_Print operator+(Basic_Print p, int v) {
  pretty_number(Line::top, "%d", v);
  return p;
}
Basic_Print operator-(Basic_Print p, const char* s) {
  pretty_inf_print(s);
  return p;
}
Basic_Print operator-(Basic_Print p, int v) {
  pretty_number(Line::bottom, "%d", v);
  return p;
}

void pretty_sup_print(const char* s) {
  pretty_string(Line::top, s);
}
void pretty_inf_print(const char* s) {
  pretty_string(Line::bottom, s);
}

// An exponent takes columns of its own to the right of its base: after x, 12 fills two top-line
// columns with blanks below them. Only 1 is left out; 0 and negative values are printed.
void pretty_exp(int e) {
  if (e == 1)
    pretty_column(Line::base, ' ');
  else
    pretty_number(Line::top, "%d", e);
}
void pretty_Boolean(Boolean b) {
  pretty_string(Line::base, b == 1 ? "true" : "false");
}
void pretty_long(long v) {
  pretty_number(Line::base, "%ld", v);
}
// Resetting the cursor is enough: old characters stay in the lines but are overwritten or cut off
// by the terminator of the next flush.
void init_pretty() {
  cur_loc = 0;
}
