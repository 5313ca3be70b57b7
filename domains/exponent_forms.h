// Variable names, printed forms and channel forms of the three exponent types, written once in
// exponent_forms_core.h over a traits struct per type (domains/*_forms.cpp). A name is never
// null: a missing one prints as "?". "?" and "@" are placeholders: the variable lists leave them
// out, monomials print them. Text goes to the log stream through Output unless a printer or
// Stderr is named.
#pragma once

#include "domains/exponent_core.h"
#include "runtime/printer.h"

#include <cstdint>

class BUS;

// BigDexp: the model the other two types follow. Names come from global_List_variables while it
// is set, else from the type's Liste_variables_ table, else are generated (a, b, ... for at most
// nine variables, else x1, x2, ...).
/// h plus the string hash of every variable's name, in unsigned 32-bit arithmetic, then modulo
/// 16777213.
[[nodiscard]] std::uint32_t Hash_domain_BigDexp(std::uint32_t h);
/// "BigDexp(%d)" with the number of names the header lists (placeholders left out), the ring
/// its #vars line declares.
void afficherName_BigDexp();
/// "#vars [" the names separated by ",", placeholders left out, "]\n\n"; the flag is not used.
void afficherHeader_BigDexp(int flag);
/// The same header through Stderr.
void info_BigDexp();
/// The names separated by ",", placeholders left out, nothing around them.
void display_list_of_vars_BigDexp();
/// "name:=Var(name);\n" for each name but the placeholders.
void assign_list_of_vars_BigDexp();
// Monomial forms, factors x0 first, each returning its printer; the monomial 1 prints nothing
// except in the pretty form, which prints the character 1.
/// Factors separated by "\,", exponents other than 1 as "^{e}".
Tex_Print tex_BigDexp(Tex_Print p, const qov::wz::ExpWord* m);
/// Factors separated by '*', exponents other than 1 as "^e".
Fortran_Print fortran_BigDexp(Fortran_Print p, const qov::wz::ExpWord* m);
/// The letter 'a' + i, then the exponent when it is not 1, no separator (a2c).
Kelpo_Print kelpo_BigDexp(Kelpo_Print p, const qov::wz::ExpWord* m);
/// Names on the base line, exponents other than 1 on the top line (a blank for 1).
Basic_Print zpretty_BigDexp(Basic_Print p, const qov::wz::ExpWord* m);
/// To Pretty: "(d=" degree ")[" the exponents from x(n-1) down to x0, ','-separated, "]".
Basic_Print zprint_BigDexp(const qov::wz::ExpWord* m);
/// The Fortran form on the global printer Fortran, then a newline.
Fortran_Print fsee_BigDexp(const qov::wz::ExpWord* m);
/// "<" then "name^e" for each factor (exponent 1 included), then ">".
void rawOutput_BigDexp(const qov::wz::ExpWord* m);
/// Header of a Kelpo text file: the variable count and the C, V and N rows.
Kelpo_Print out_kelpo_txt_BigDexp(Kelpo_Print p);
// Channel forms.
/// Two bare words: 13 (MSG_WZ_set_nb_var) and n.
void out_domain_protocol_BigDexp(BUS& bus);
/// The word 12 (MSG_WZ_DIRPCAT), then the exponents x0 on as 16-bit values: all n, or without
/// x(n-1) when flag is non-zero.
void out_protocol_BigDexp(BUS& bus, const qov::wz::ExpWord* m, int flag);
/// The n exponents as 16-bit values, no message word.
void out_BigDexp(BUS& bus, const qov::wz::ExpWord* m);
/// The domain, the word 170 (MSG_WZ_RMT_LIST_VARIABLES), then the n names of
/// Liste_variables_BigDexp as string items (an empty slot as "?").
void out_liste_BigDexp(BUS& bus);
// Raw memory form: n host-order 16-bit exponents, x0 first (size_memory_buf_BigDexp bytes).
void out_memory_BigDexp(void* buf, const qov::wz::ExpWord* m);
/// m := the monomial of the raw form, through ranger_BigDexp.
void parse_memory_BigDexp(const void* buf, qov::wz::ExpWord* m);
/// 2n.
[[nodiscard]] std::uint32_t size_memory_buf_BigDexp();

// BigLexp: as BigDexp, except that under want_elim the lists and the domain hash start at the
// variable want_block (compared unsigned: the default -1 lists nothing), and so does the header
// unless want_intersect and want_quotient_display are both set; the debug form has no degree;
// the Kelpo header has no V row.
[[nodiscard]] std::uint32_t Hash_domain_BigLexp(std::uint32_t h);
void afficherName_BigLexp();
void afficherHeader_BigLexp(int flag);
void info_BigLexp();
void display_list_of_vars_BigLexp();
void assign_list_of_vars_BigLexp();
Tex_Print tex_BigLexp(Tex_Print p, const qov::wz::ExpWord* m);
Fortran_Print fortran_BigLexp(Fortran_Print p, const qov::wz::ExpWord* m);
Kelpo_Print kelpo_BigLexp(Kelpo_Print p, const qov::wz::ExpWord* m);
Basic_Print zpretty_BigLexp(Basic_Print p, const qov::wz::ExpWord* m);
Basic_Print zprint_BigLexp(const qov::wz::ExpWord* m);
Fortran_Print fsee_BigLexp(const qov::wz::ExpWord* m);
void rawOutput_BigLexp(const qov::wz::ExpWord* m);
Kelpo_Print out_kelpo_txt_BigLexp(Kelpo_Print p);
void out_domain_protocol_BigLexp(BUS& bus);
void out_protocol_BigLexp(BUS& bus, const qov::wz::ExpWord* m, int flag);
void out_BigLexp(BUS& bus, const qov::wz::ExpWord* m);
void out_liste_BigLexp(BUS& bus);
void out_memory_BigLexp(void* buf, const qov::wz::ExpWord* m);
void parse_memory_BigLexp(const void* buf, qov::wz::ExpWord* m);

// DRLDRL: as BigLexp with b1 (the first block's length) in place of want_block; the domain name
// counts the names the header lists, as its #vars line declares the ring: "DRLDRL(k,l)" with k
// listed before b1 and l from b1 on (one list for the intersection), or "DRLDRL(k + l)" under
// want_elim; the domain on
// the channel is three bare words 85 (MSG_WZ_set_nb_block), n and b1; the 8-bit exponents go out
// widened to 16 bits, and the raw memory form is one byte per exponent.
[[nodiscard]] std::uint32_t Hash_domain_DRLDRL(std::uint32_t h);
void afficherName_DRLDRL();
void afficherHeader_DRLDRL(int flag);
void info_DRLDRL();
void display_list_of_vars_DRLDRL();
void assign_list_of_vars_DRLDRL();
Tex_Print tex_DRLDRL(Tex_Print p, const qov::wz::ExpWord* m);
Fortran_Print fortran_DRLDRL(Fortran_Print p, const qov::wz::ExpWord* m);
Kelpo_Print kelpo_DRLDRL(Kelpo_Print p, const qov::wz::ExpWord* m);
Basic_Print zpretty_DRLDRL(Basic_Print p, const qov::wz::ExpWord* m);
Basic_Print zprint_DRLDRL(const qov::wz::ExpWord* m);
Fortran_Print fsee_DRLDRL(const qov::wz::ExpWord* m);
void rawOutput_DRLDRL(const qov::wz::ExpWord* m);
Kelpo_Print out_kelpo_txt_DRLDRL(Kelpo_Print p);
void out_domain_protocol_DRLDRL(BUS& bus);
void out_protocol_DRLDRL(BUS& bus, const qov::wz::ExpWord* m, int flag);
void out_DRLDRL(BUS& bus, const qov::wz::ExpWord* m);
void out_liste_DRLDRL(BUS& bus);
void out_memory_DRLDRL(void* buf, const qov::wz::ExpWord* m);
void parse_memory_DRLDRL(const void* buf, qov::wz::ExpWord* m);
