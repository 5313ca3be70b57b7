// Names, printed forms and channel forms of the three exponent types: golden strings for every
// printer and list, the elimination options, golden bytes and round trips on the channel and in
// raw memory, and the names that are missing or have no slot.
#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/exponent_forms_core.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "tests/domains/exponent_test_util.h"
#include "tests/support/memory_stream.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::Bytes;
using qov::test::cat;
using qov::test::Factor;
using qov::test::half;
using qov::test::log_of;
using qov::test::MemoryStream;
using qov::test::MonoWords;
using qov::test::word;
using qov::wz::ExpWord;

/// The operations of one type, so that one table of cases covers the three.
struct Type {
  const char* name;
  // b1 is the length of the first block. The BigDexp and BigLexp entries ignore it, so one call
  // form serves the three types and only DRLDRL's domain depends on it.
  void (*set)(std::uint32_t n, std::uint32_t b1);
  // Builds a packed monomial from (variable, exponent) pairs through the type's own store function
  // and word count. Call set first: a monomial built earlier has the layout of the previous
  // domain.
  MonoWords (*mono)(std::initializer_list<Factor>);
  std::uint32_t (*hash)(std::uint32_t);
  void (*name_out)();
  void (*header)(int);
  void (*info)();
  void (*display)();
  void (*assign)();
  Tex_Print (*tex)(Tex_Print, const ExpWord*);
  Fortran_Print (*fortran)(Fortran_Print, const ExpWord*);
  Kelpo_Print (*kelpo)(Kelpo_Print, const ExpWord*);
  Basic_Print (*zpretty)(Basic_Print, const ExpWord*);
  // Takes no printer argument, like fsee below: zprint draws on the global pretty printer and fsee
  // on the global Fortran, so tests must capture or swap those globals.
  Basic_Print (*zprint)(const ExpWord*);
  Fortran_Print (*fsee)(const ExpWord*);
  void (*raw)(const ExpWord*);
  Kelpo_Print (*kelpo_txt)(Kelpo_Print);
  void (*out_domain)(BUS&);
  // The last argument is a flag, not a count: any nonzero value tried here, 1 or 5, drops just the
  // last variable's exponent from the message.
  void (*out_protocol)(BUS&, const ExpWord*, int);
  void (*out)(BUS&, const ExpWord*);
  void (*out_liste)(BUS&);
  void (*out_memory)(void*, const ExpWord*);
  void (*parse_memory)(const void*, ExpWord*);
  std::uint32_t (*size_memory)();
  int (*eq)(const ExpWord*, const ExpWord*);
  void (*store)(ExpWord*, std::uint32_t, std::uint32_t);
  // Held by address because set changes the word count; a value copied into this constant table
  // would go stale at the first change of domain.
  std::uint32_t* words;
  // One name slot per variable. A null slot makes the printers generate a name, as long as no
  // shared table is set.
  char** table;
  std::uint32_t* extra;
  std::uint32_t limit; ///< exponents stay below it
};

// Entries are matched to the fields of Type by position. name_out, info, display and assign have
// the same signature, so swapping two of them would compile and test the wrong function.
const Type kDexp = {"BigDexp",
                    [](std::uint32_t n, std::uint32_t) { set_nb_var_BigDexp(n, 0, 0); },
                    qov::test::mono<ranger_BigDexp, &internal_nb_dbl_block_BigDexp>,
                    Hash_domain_BigDexp,
                    afficherName_BigDexp,
                    afficherHeader_BigDexp,
                    info_BigDexp,
                    display_list_of_vars_BigDexp,
                    assign_list_of_vars_BigDexp,
                    tex_BigDexp,
                    fortran_BigDexp,
                    kelpo_BigDexp,
                    zpretty_BigDexp,
                    zprint_BigDexp,
                    fsee_BigDexp,
                    rawOutput_BigDexp,
                    out_kelpo_txt_BigDexp,
                    out_domain_protocol_BigDexp,
                    out_protocol_BigDexp,
                    out_BigDexp,
                    out_liste_BigDexp,
                    out_memory_BigDexp,
                    parse_memory_BigDexp,
                    size_memory_buf_BigDexp,
                    eq_BigDexp,
                    ranger_BigDexp,
                    &internal_nb_dbl_block_BigDexp,
                    Liste_variables_BigDexp,
                    &extra_nb_vars_BigDexp,
                    1u << 15};

// Same field order as kDexp. The limit has the same value, but here it bounds each exponent by
// itself, where BigDexp bounds the total degree.
const Type kLexp = {"BigLexp",
                    [](std::uint32_t n, std::uint32_t) { set_nb_var_BigLexp(n, 0, 0); },
                    qov::test::mono<ranger_BigLexp, &internal_nb_dbl_block_BigLexp>,
                    Hash_domain_BigLexp,
                    afficherName_BigLexp,
                    afficherHeader_BigLexp,
                    info_BigLexp,
                    display_list_of_vars_BigLexp,
                    assign_list_of_vars_BigLexp,
                    tex_BigLexp,
                    fortran_BigLexp,
                    kelpo_BigLexp,
                    zpretty_BigLexp,
                    zprint_BigLexp,
                    fsee_BigLexp,
                    rawOutput_BigLexp,
                    out_kelpo_txt_BigLexp,
                    out_domain_protocol_BigLexp,
                    out_protocol_BigLexp,
                    out_BigLexp,
                    out_liste_BigLexp,
                    out_memory_BigLexp,
                    parse_memory_BigLexp,
                    size_memory_buf_BigLexp,
                    eq_BigLexp,
                    ranger_BigLexp,
                    &internal_nb_dbl_block_BigLexp,
                    Liste_variables_BigLexp,
                    &extra_nb_vars_BigLexp,
                    1u << 15};

// The one entry whose set passes b1 on. Its limit is 128 instead of 32768, and it applies to the
// degree of each block, so the random tests must scale their exponents by it.
const Type kDrl = {"DRLDRL",
                   [](std::uint32_t n, std::uint32_t b1) { set_nb_var_DRLDRL(n, b1, 0); },
                   qov::test::mono<ranger_DRLDRL, &internal_nb_dbl_block_DRLDRL>,
                   Hash_domain_DRLDRL,
                   afficherName_DRLDRL,
                   afficherHeader_DRLDRL,
                   info_DRLDRL,
                   display_list_of_vars_DRLDRL,
                   assign_list_of_vars_DRLDRL,
                   tex_DRLDRL,
                   fortran_DRLDRL,
                   kelpo_DRLDRL,
                   zpretty_DRLDRL,
                   zprint_DRLDRL,
                   fsee_DRLDRL,
                   rawOutput_DRLDRL,
                   out_kelpo_txt_DRLDRL,
                   out_domain_protocol_DRLDRL,
                   out_protocol_DRLDRL,
                   out_DRLDRL,
                   out_liste_DRLDRL,
                   out_memory_DRLDRL,
                   parse_memory_DRLDRL,
                   size_memory_buf_DRLDRL,
                   eq_DRLDRL,
                   ranger_DRLDRL,
                   &internal_nb_dbl_block_DRLDRL,
                   Liste_variables_DRLDRL,
                   &extra_nb_vars_DRLDRL,
                   1u << 7};

const Type* const kTypes[] = {&kDexp, &kLexp, &kDrl};

/// Every test starts with generated names, no options and the elimination flags at their load
/// values, and puts back the domains it changed.
class ExponentFormsGolden : public ::testing::Test {
protected:
  void SetUp() override {
    init_BigDexp();
    init_BigLexp();
    init_DRLDRL();
    clear_names();
    init_pretty();
  }
  // Runs even after a failed ASSERT has cut a test short, so flags, extra counts and names set
  // halfway through a case cannot reach the next test.
  void TearDown() override {
    clear_names();
    want_elim = 0;
    want_block = -1;
    want_intersect = 0;
    want_quotient_display = 0;
    extra_nb_vars_BigDexp = extra_nb_vars_BigLexp = extra_nb_vars_DRLDRL = 0;
    set_nb_var_BigDexp(4, 1, 0);
    set_nb_var_BigLexp(4, 1, 0);
    set_nb_var_DRLDRL(4, 1, 0);
    init_pretty();
  }
  // Drops the shared table first, since it would hide the per-type slots, then empties the 2000
  // slots of each type so that names are generated again.
  static void clear_names() {
    global_List_variables = nullptr;
    for (const Type* t : kTypes)
      for (std::uint32_t i = 0; i < 2000; ++i)
        t->table[i] = nullptr;
  }
  /// Points the type's slots at the given names (the strings outlive the test).
  static void name_slots(const Type& t, std::initializer_list<const char*> names) {
    // Filling starts at slot 0 and stops with the list. Two names given to a three-variable domain
    // leave the third slot as it was, which after clear_names means a generated name.
    std::uint32_t i = 0;
    for (const char* s : names)
      t.table[i++] = const_cast<char*>(s);
  }
};

// P is named by the caller and F is deduced. The printer wraps an in-memory stream, and the text
// is fetched once f has returned.
template <class P, class F> std::string printed(F f) {
  MemoryStream memory;
  f(P(memory.get()));
  return memory.text();
}

/// What the pretty printer prints for the columns f leaves pending.
template <class F> std::string pretty_of(F f) {
  // The flush has to happen inside the captured call: the pretty printer holds its columns back
  // until then, and a later flush would write them outside the captured log.
  return log_of([&] {
    f();
    Pretty.flush();
  });
}

/// Everything the writes of f put on a channel.
template <class F> Bytes channel_bytes(F f) {
  // The channel needs a real file descriptor, so a temporary file takes the place of the peer.
  std::FILE* file = std::tmpfile();
  {
    // The inner scope ends the channel's life before the file is read, and the explicit flush
    // pushes out what it has buffered.
    BUS bus(fileno(file));
    f(bus);
    bus.flush();
  }
  Bytes got(65536);
  // Reading at offset 0 ignores the file position that the writes have moved to the end. At most
  // 65536 bytes are fetched, so a longer message would come back cut; a failed read gives an empty
  // result.
  const ssize_t n = ::pread(fileno(file), got.data(), got.size(), 0);
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::fclose(file);
  return got;
}

/// Runs f on a channel that reads the bytes given.
template <class F> void read_back(const Bytes& bytes, F f) {
  std::FILE* file = std::tmpfile();
  // pwrite leaves the file position at 0, so the channel's first read begins with the first byte.
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_EQ(::pwrite(fileno(file), bytes.data(), bytes.size(), 0),
            static_cast<ssize_t>(bytes.size()));
  BUS bus(fileno(file));
  f(bus);
  std::fclose(file);
}

// Characters without the closing zero, because the channel sends a name's length in a word of its
// own ahead of the characters.
Bytes text(const char* s) {
  return Bytes(s, s + std::strlen(s));
}
// The style is chosen by the number of variables, not by the index: with ten variables the first
// is already x1, not a.
TEST_F(ExponentFormsGolden, GeneratedNamesAreLettersUpToNineVariables) {
  struct Case {
    std::uint32_t n;
    const char* list;
  };
  // 9 and 10 sit on either side of the switch from letters to numbered names; 1 checks that a
  // single name gets no comma.
  const Case cases[] = {
      {1, "a"},
      {3, "a,b,c"},
      {9, "a,b,c,d,e,f,g,h,i"},
      {10, "x1,x2,x3,x4,x5,x6,x7,x8,x9,x10"},
  };
  for (const Type* t : kTypes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t->name) + " n=" + std::to_string(c.n));
      t->set(c.n, c.n); // one block: DRLDRL's header lists it whole
      EXPECT_EQ(log_of(t->display), c.list);
      EXPECT_EQ(log_of([&] { t->header(0); }), std::string("#vars [") + c.list + "]\n\n");
    }
}

TEST_F(ExponentFormsGolden, NamesComeFromTheSharedTableThenTheTypesSlots) {
  static char x[] = "x", y[] = "yy", z[] = "z", u[] = "u";
  // Entry 1 is deliberately null between two names, and the entries after z are null as well, so a
  // missing shared name can be told apart from an empty type slot.
  static char* shared[2000] = {u, nullptr, z};
  for (const Type* t : kTypes) {
    SCOPED_TRACE(t->name);
    t->set(3, 3);
    name_slots(*t, {x, y});
    EXPECT_EQ(log_of(t->display), "x,yy,c"); // an empty slot is generated
    global_List_variables = shared;
    // The shared table is the only source while it is set; its empty entry is the placeholder,
    // left out of the lists and printed in monomials.
    EXPECT_EQ(log_of(t->display), "u,z");
    EXPECT_EQ(log_of([&] { t->header(0); }), "#vars [u,z]\n\n");
    // The exponent 2 falls on the null shared entry, so the monomial prints as ?^2 between u and
    // z. The raw form differs from the others in writing the exponent 1 out.
    const MonoWords m = t->mono({{0, 1}, {1, 2}, {2, 1}});
    EXPECT_EQ(printed<Fortran_Print>([&](Fortran_Print p) { t->fortran(p, m.data()); }), "u*?^2*z");
    EXPECT_EQ(printed<Tex_Print>([&](Tex_Print p) { t->tex(p, m.data()); }), "u\\,?^{2}\\,z");
    EXPECT_EQ(log_of([&] { t->raw(m.data()); }), "<u^1?^2z^1>");
    // The hash covers the placeholder too, although the lists skip it: three name hashes are added
    // and then reduced modulo 16777213.
    EXPECT_EQ(t->hash(0), (Hash_String("u") + Hash_String("?") + Hash_String("z")) % 16777213);
    // Must be undone inside the loop: with the shared table still set, the next type would list
    // u,z where its own slots x,yy,c are expected.
    global_List_variables = nullptr;
    clear_names();
  }
}

TEST_F(ExponentFormsGolden, PlaceholdersAreLeftOutOfEveryListButPrintedInMonomials) {
  static char a[] = "a", q[] = "?", at[] = "@", b[] = "b";
  for (const Type* t : kTypes) {
    SCOPED_TRACE(t->name);
    // A first block of two variables puts ? and a on one side and @ and b on the other, so each of
    // DRLDRL's lists loses one placeholder and keeps one name.
    t->set(4, 2);
    name_slots(*t, {q, a, at, b});
    // DRLDRL's blocks are ?, a and @, b: the header writes them apart.
    EXPECT_EQ(log_of([&] { t->header(1); }), t == &kDrl ? "#vars [a] [b]\n\n" : "#vars [a,b]\n\n");
    EXPECT_EQ(log_of(t->display), "a,b");
    EXPECT_EQ(log_of(t->assign), "a:=Var(a);\nb:=Var(b);\n");
    // info writes to wz_stderr and not to the log, so log_of would miss it; the stream is
    // redirected for the rest of this iteration.
    qov::test::RedirectStream err(wz_stderr);
    t->info();
    EXPECT_EQ(err.text(), "#vars [a,b]\n\n");
    // Variables 0 and 2 are the two placeholders. Leaving them out here as the lists do would turn
    // this monomial into an empty string.
    const MonoWords m = t->mono({{0, 1}, {2, 3}});
    EXPECT_EQ(printed<Fortran_Print>([&](Fortran_Print p) { t->fortran(p, m.data()); }), "?*@^3");
    clear_names();
  }
}

TEST_F(ExponentFormsGolden, MonomialFormsOfEachPrinter) {
  struct Case {
    const char* what;
    std::initializer_list<Factor> factors;
    const char* tex;
    const char* fortran;
    const char* kelpo;
    const char* raw;
    const char* zprint_dexp; // BigDexp's debug form; the others drop the "(d=..)" head
  };
  // zprint lists the last variable first, after the total degree: x0*x2^3 has exponents (1,0,3),
  // hence (d=4)[3,0,1]. The raw form shows exponents of 1, the others drop them, and the unit
  // prints as nothing except in the raw and debug forms.
  const Case cases[] = {
      {"x0*x2^3", {{0, 1}, {2, 3}}, "a\\,c^{3}", "a*c^3", "ac3", "<a^1c^3>", "(d=4)[3,0,1]"},
      {"x0^2*x2", {{0, 2}, {2, 1}}, "a^{2}\\,c", "a^2*c", "a2c", "<a^2c^1>", "(d=3)[1,0,2]"},
      {"x1^12", {{1, 12}}, "b^{12}", "b^12", "b12", "<b^12>", "(d=12)[0,12,0]"},
      {"1", {}, "", "", "", "<>", "(d=0)[0,0,0]"},
  };
  for (const Type* t : kTypes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t->name) + " " + c.what);
      // DRLDRL is split as a,b and c, yet the same strings are expected from the three types: the
      // block boundary must not show in a printed monomial.
      t->set(3, 2);
      const MonoWords m = t->mono(c.factors);
      EXPECT_EQ(printed<Tex_Print>([&](Tex_Print p) { t->tex(p, m.data()); }), c.tex);
      EXPECT_EQ(printed<Fortran_Print>([&](Fortran_Print p) { t->fortran(p, m.data()); }),
                c.fortran);
      EXPECT_EQ(printed<Kelpo_Print>([&](Kelpo_Print p) { t->kelpo(p, m.data()); }), c.kelpo);
      EXPECT_EQ(log_of([&] { t->raw(m.data()); }), c.raw);
      std::string debug = c.zprint_dexp;
      // Cuts everything before the bracket, so (d=4)[3,0,1] becomes [3,0,1] for BigLexp and
      // DRLDRL.
      if (t != &kDexp)
        debug.erase(0, debug.find('['));
      // The pretty printer emits three rows. The debug form uses the middle one, and the rows
      // above and below are blanks of the same width.
      const std::string blanks(debug.size(), ' ');
      EXPECT_EQ(pretty_of([&] { t->zprint(m.data()); }),
                blanks + "\n" + debug + "\n" + blanks + "\n");
      // fsee prints on the global plain-text printer.
      MemoryStream memory;
      // The global printer is put back before the memory stream goes out of scope at the end of
      // the iteration; otherwise later output would go to a closed stream.
      Fortran_Print saved = Fortran;
      Fortran = Fortran_Print(memory.get());
      t->fsee(m.data());
      Fortran = saved;
      EXPECT_EQ(memory.text(), std::string(c.fortran) + "\n");
    }
}

TEST_F(ExponentFormsGolden, PrettyFormRaisesExponentsAndPrintsOneForTheUnit) {
  struct Case {
    std::initializer_list<Factor> factors;
    const char *top, *base;
  };
  // Each factor takes its letter plus the columns its exponent needs, at least one. a^2*b gives a,
  // 2, b, blank, so the base row is "a b " and the row above holds the 2 in its second column;
  // c^10 needs two exponent columns.
  const Case cases[] = {
      {{{0, 2}, {1, 1}}, " 2  ", "a b "},
      {{{2, 10}}, " 10", "c  "},
      {{}, " ", "1"},
  };
  for (const Type* t : kTypes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t->name) + " " + c.base);
      t->set(3, 1);
      const MonoWords m = t->mono(c.factors);
      // The third row, below the base line, stays empty but is padded to the same width.
      const std::string blanks(std::strlen(c.base), ' ');
      EXPECT_EQ(pretty_of([&] { t->zpretty(Pretty, m.data()); }),
                std::string(c.top) + "\n" + c.base + "\n" + blanks + "\n");
    }
}

// The two printers name the tenth variable differently: the fortran form follows the generated
// list and writes x10, while the kelpo form keeps letters by position and writes j, so x1*x10^2
// becomes aj2.
TEST_F(ExponentFormsGolden, GeneratedNamesOfTenVariablesInMonomials) {
  for (const Type* t : kTypes) {
    SCOPED_TRACE(t->name);
    t->set(10, 3);
    const MonoWords m = t->mono({{0, 1}, {9, 2}});
    EXPECT_EQ(printed<Fortran_Print>([&](Fortran_Print p) { t->fortran(p, m.data()); }),
              "x1*x10^2");
    EXPECT_EQ(printed<Kelpo_Print>([&](Kelpo_Print p) { t->kelpo(p, m.data()); }), "aj2");
  }
}

// The degree types' names count the names their header lists, group by group, so that a header
// names the order of the ring its #vars line declares: the front end's extra names are listed
// and counted, its placeholders neither. BigLexp keeps n less twice the extra count.
TEST_F(ExponentFormsGolden, DomainNames) {
  struct Case {
    const char* what;
    const Type* type;
    std::uint32_t n, b1, extra;
    int elim, intersect, quotient;
    std::vector<const char*> slots;
    const char* header;
    const char* name;
  };
  // Some rows traced: "lex, extra" has n = 6 and one extra name, so 6 - 2 = 4 in the name, while
  // its header is empty because elimination is on and want_block stays at -1. "two blocks,
  // placeholders" splits @,a from b,c,d,e,? and counts 1 and 4. A first block of 5 over 3
  // variables takes them all and leaves 0 for the second.
  const Case cases[] = {
      {"one block", &kDexp, 3, 0, 0, 0, 0, 0, {}, "#vars [a,b,c]\n\n", "BigDexp(3)"},
      {"extra names", &kDexp, 7, 0, 2, 0, 0, 0, {}, "#vars [a,b,c,d,e,f,g]\n\n", "BigDexp(7)"},
      {"placeholders",
       &kDexp,
       5,
       0,
       1,
       0,
       0,
       0,
       {"@", "a", "b", "c", "?"},
       "#vars [a,b,c]\n\n",
       "BigDexp(3)"},
      {"elimination", &kDexp, 3, 0, 0, 1, 0, 0, {}, "#vars [a,b,c]\n\n", "BigDexp(3)"},
      {"lex", &kLexp, 4, 0, 0, 0, 0, 0, {}, "#vars [a,b,c,d]\n\n", "BigLexp(4)"},
      {"lex, extra", &kLexp, 6, 0, 1, 1, 0, 0, {}, "#vars []\n\n", "BigLexp(4)"},
      {"two blocks", &kDrl, 5, 2, 0, 0, 0, 0, {}, "#vars [a,b] [c,d,e]\n\n", "DRLDRL(2,3)"},
      {"two blocks, elimination", &kDrl, 5, 2, 0, 1, 0, 0, {}, "#vars [c,d,e]\n\n", "DRLDRL(3)"},
      {"two blocks, an extra name",
       &kDrl,
       7,
       2,
       1,
       0,
       0,
       0,
       {},
       "#vars [a,b] [c,d,e,f,g]\n\n",
       "DRLDRL(2,5)"},
      {"two blocks, placeholders",
       &kDrl,
       7,
       2,
       1,
       0,
       0,
       0,
       {"@", "a", "b", "c", "d", "e", "?"},
       "#vars [a] [b,c,d,e]\n\n",
       "DRLDRL(1,4)"},
      {"one block", &kDrl, 3, 3, 0, 0, 0, 0, {}, "#vars [a,b,c]\n\n", "DRLDRL(3,0)"},
      {"a first block longer than n",
       &kDrl,
       3,
       5,
       0,
       0,
       0,
       0,
       {},
       "#vars [a,b,c]\n\n",
       "DRLDRL(3,0)"},
      {"intersection", &kDrl, 5, 2, 0, 1, 1, 0, {}, "#vars [c,d,e]\n\n", "DRLDRL(3)"},
      {"quotient display", &kDrl, 5, 2, 0, 1, 1, 1, {}, "#vars [a,b,c,d,e]\n\n", "DRLDRL(5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The domain is set before the slots and flags, so each row's name and header are computed
    // from the row's own n and b1.
    c.type->set(c.n, c.b1);
    for (std::size_t i = 0; i < c.slots.size(); ++i)
      c.type->table[i] = const_cast<char*>(c.slots[i]);
    *c.type->extra = c.extra;
    want_elim = c.elim;
    want_intersect = c.intersect;
    want_quotient_display = c.quotient;
    EXPECT_EQ(log_of([&] { c.type->header(0); }), c.header);
    EXPECT_EQ(log_of(c.type->name_out), c.name);
    *c.type->extra = 0;
    want_elim = want_intersect = want_quotient_display = 0;
    // Rows with an empty slot list rely on this: they write no slots themselves and would
    // otherwise inherit the names of the row before.
    clear_names();
  }
}

// DRLDRL's header writes its two blocks apart, as the header reader takes them, unless one side
// lists no name; intersection keeps one list.
TEST_F(ExponentFormsGolden, TwoBlockHeaderReadsBackAsTheSameOrder) {
  struct Case {
    const char* what;
    std::uint32_t n, b1;
    int intersect;
    std::vector<const char*> slots;
    const char* header;
  };
  // In the last row the second block holds just ? and @, so it lists nothing, and the header drops
  // that pair of brackets instead of printing an empty one. The intersection row has a split after
  // a, yet prints one list.
  const Case cases[] = {
      {"two blocks", 3, 2, 0, {}, "#vars [a,b] [c]\n\n"},
      {"one variable in the first", 4, 1, 0, {}, "#vars [a] [b,c,d]\n\n"},
      {"one block", 3, 3, 0, {}, "#vars [a,b,c]\n\n"},
      {"intersection", 3, 1, 1, {}, "#vars [a,b,c]\n\n"},
      {"only placeholders after the split", 3, 1, 0, {"a", "?", "@"}, "#vars [a]\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kDrl.set(c.n, c.b1);
    for (std::size_t i = 0; i < c.slots.size(); ++i)
      kDrl.table[i] = const_cast<char*>(c.slots[i]);
    want_intersect = c.intersect;
    EXPECT_EQ(log_of([&] { kDrl.header(0); }), c.header);
    want_intersect = 0;
    // Needed for the same reason as the flag reset above: a row without slots expects generated
    // names.
    clear_names();
  }
}

// Under want_elim the lists of BigLexp start at want_block (unsigned: -1 lists nothing) and
// those of DRLDRL at the second block; intersection with quotient display brings the first
// block back into the header only.
TEST_F(ExponentFormsGolden, EliminationListsOfTheLexicographicAndTwoBlockTypes) {
  struct Case {
    const char* what;
    const Type* type;
    std::uint32_t n, b1;
    int block, intersect, quotient;
    const char *header, *list;
  };
  // With want_block at -1, read as unsigned, the start lies far beyond n = 4 and the list is
  // empty; with 1 it starts at b. For DRLDRL the start is b1, so a first block of 5 over 3
  // variables also leaves nothing to list.
  const Case cases[] = {
      {"two blocks", &kDrl, 5, 2, -1, 0, 0, "#vars [c,d,e]\n\n", "c,d,e"},
      {"two blocks, intersect only", &kDrl, 5, 2, -1, 1, 0, "#vars [c,d,e]\n\n", "c,d,e"},
      {"two blocks, quotient display", &kDrl, 5, 2, -1, 1, 1, "#vars [a,b,c,d,e]\n\n", "c,d,e"},
      {"two blocks, block past n", &kDrl, 3, 5, -1, 0, 0, "#vars []\n\n", ""},
      {"lex, default block", &kLexp, 4, 0, -1, 0, 0, "#vars []\n\n", ""},
      {"lex, block 1", &kLexp, 4, 0, 1, 0, 0, "#vars [b,c,d]\n\n", "b,c,d"},
      {"lex, quotient display", &kLexp, 4, 0, -1, 1, 1, "#vars [a,b,c,d]\n\n", ""},
      {"degree type ignores it", &kDexp, 4, 0, 2, 0, 0, "#vars [a,b,c,d]\n\n", "a,b,c,d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.type->set(c.n, c.b1);
    want_elim = 1;
    want_block = c.block;
    want_intersect = c.intersect;
    want_quotient_display = c.quotient;
    EXPECT_EQ(log_of([&] { c.type->header(0); }), c.header);
    EXPECT_EQ(log_of(c.type->display), c.list);
    std::string assign;
    // The starting value handed to hash is added to the name hashes, so 7 shows that it is not
    // ignored. For the list b,c,d the sum is 7 + 98 + 99 + 100 = 304.
    std::uint32_t expected = 7;
    // The expected text and hash are derived from the list column. Walking it character by
    // character works because the names in these rows are single letters.
    for (const char* s = c.list; *s != '\0'; ++s)
      if (*s != ',') {
        const char name[2] = {*s, '\0'};
        assign += std::string(name) + ":=Var(" + name + ");\n";
        expected += Hash_String(name);
      }
    EXPECT_EQ(log_of(c.type->assign), assign);
    // The hash follows the shorter display list, not the header: in the quotient display row the
    // header names a to e, but c, d and e alone are hashed.
    EXPECT_EQ(c.type->hash(7), expected % 16777213);
  }
}

TEST_F(ExponentFormsGolden, DomainHashWrapsIn32BitsBeforeTheModulus) {
  static char a[] = "abc";
  for (const Type* t : kTypes) {
    SCOPED_TRACE(t->name);
    t->set(3, 1);
    // A one-letter name hashes to its character code, so a, b and c give 97 + 98 + 99 = 294.
    EXPECT_EQ(t->hash(0), 97u + 98 + 99);
    EXPECT_EQ(t->hash(0xFFFFFFFFu), 97u + 98 + 99 - 1); // 2^32 - 1 + 294 wraps to 293
    name_slots(*t, {a});
    // The start value equals the modulus and so vanishes in the reduction. 6382179 is 97*65536 +
    // 98*256 + 99 for the name abc; the other two variables keep their generated names b and c.
    EXPECT_EQ(t->hash(16777213), (6382179u + 98 + 99) % 16777213);
    clear_names();
  }
}

TEST_F(ExponentFormsGolden, KelpoHeader) {
  struct Case {
    const Type* type;
    std::uint32_t n;
    const char* header;
  };
  // BigDexp writes a V row of ones that the other two types do not have. Each row has n entries,
  // and the commas stand between entries, so n = 1 gives {1} and n = 0 gives {}.
  const Case cases[] = {
      {&kDexp, 2, "{\n 2,\n {C, {1, 1}},\n {V, {1, 1}},\n {N, {a, b}}\n}\n"},
      {&kLexp, 2, "{\n 2,\n {C, {1, 1}},\n {N, {a, b}}\n}\n"},
      {&kDrl, 2, "{\n 2,\n {C, {1, 1}},\n {N, {a, b}}\n}\n"},
      {&kDexp, 1, "{\n 1,\n {C, {1}},\n {V, {1}},\n {N, {a}}\n}\n"},
      {&kDrl, 3, "{\n 3,\n {C, {1, 1, 1}},\n {N, {a, b, c}}\n}\n"},
      // No variable: empty rows rather than a count that wraps.
      {&kDexp, 0, "{\n 0,\n {C, {}},\n {V, {}},\n {N, {}}\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type->name) + " n=" + std::to_string(c.n));
    c.type->set(c.n, 1);
    EXPECT_EQ(printed<Kelpo_Print>([&](Kelpo_Print p) { c.type->kelpo_txt(p); }), c.header);
  }
}

TEST_F(ExponentFormsGolden, ChannelBytesOfTheDomainAndOfMonomials) {
  struct Case {
    const Type* type;
    std::uint32_t n, b1;
    Bytes domain;
  };
  // Each domain message is a leading word followed by n. DRLDRL has a leading word of its own and
  // adds the length of its first block, which a reader needs to rebuild the order.
  const Case cases[] = {
      {&kDexp, 3, 0, cat({word(13), word(3)})},
      {&kLexp, 3, 0, cat({word(13), word(3)})},
      {&kDrl, 3, 2, cat({word(85), word(3), word(2)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->name);
    c.type->set(c.n, c.b1);
    const MonoWords m = c.type->mono({{0, 1}, {2, 3}});
    EXPECT_EQ(channel_bytes(c.type->out_domain), c.domain);
    EXPECT_EQ(channel_bytes([&](BUS& b) { c.type->out_protocol(b, m.data(), 0); }),
              cat({word(12), half(1), half(0), half(3)}));
    // The flag removes x2's exponent 3 and nothing else; the leading word stays the same.
    EXPECT_EQ(channel_bytes([&](BUS& b) { c.type->out_protocol(b, m.data(), 5); }),
              cat({word(12), half(1), half(0)}));
    // The plain form is the bare run of 16-bit exponents with no leading word.
    EXPECT_EQ(channel_bytes([&](BUS& b) { c.type->out(b, m.data()); }),
              cat({half(1), half(0), half(3)}));
  }
  // Both blocks of the two-block type go out x0 first, each exponent widened to 16 bits.
  set_nb_var_DRLDRL(6, 2, 0);
  // The split is after b, so the factors b^2, c and f^100 touch both blocks, including the last
  // variable.
  const MonoWords both = kDrl.mono({{1, 2}, {2, 1}, {5, 100}});
  EXPECT_EQ(channel_bytes([&](BUS& b) { out_DRLDRL(b, both.data()); }),
            cat({half(0), half(2), half(1), half(0), half(0), half(100)}));
  // What is left out is the last exponent of the second block, f's 100; the first block goes out
  // whole.
  EXPECT_EQ(channel_bytes([&](BUS& b) { out_protocol_DRLDRL(b, both.data(), 1); }),
            cat({word(12), half(0), half(2), half(1), half(0), half(0)}));
  EXPECT_EQ(printed<Fortran_Print>([&](Fortran_Print p) { fortran_DRLDRL(p, both.data()); }),
            "b^2*c*f^100");
  // Without variables the flag has nothing to leave out.
  set_nb_var_BigDexp(0, 0, 0);
  // A null monomial is enough here, since with n = 0 no exponent is read, and the message is its
  // leading word alone.
  EXPECT_EQ(channel_bytes([](BUS& b) { out_protocol_BigDexp(b, nullptr, 1); }), word(12));
}

TEST_F(ExponentFormsGolden, ChannelListOfVariables) {
  static char x[] = "x", y[] = "yy";
  for (const Type* t : kTypes) {
    SCOPED_TRACE(t->name);
    t->set(3, 1);
    name_slots(*t, {x, y});
    want_elim = 1; // the list always sends every slot
    // Taken under the same elimination flag as the list, which starts with this very domain
    // message.
    const Bytes domain = channel_bytes(t->out_domain);
    // After the domain comes one word for the list, then for each variable a word 56, the length
    // and the characters. The third slot is empty and is sent as ?, not as the generated name c
    // that the printed lists would show.
    EXPECT_EQ(channel_bytes(t->out_liste),
              cat({domain, word(170), word(56), word(1), text("x"), word(56), word(2), text("yy"),
                   word(56), word(1), text("?")}));
    clear_names();
  }
}

TEST_F(ExponentFormsGolden, MonomialsRoundTripThroughTheChannelAndRawMemory) {
  std::mt19937 gen(20);
  std::printf("seed 20\n");
  for (const Type* t : kTypes)
    for (const std::uint32_t n : {1u, 3u, 5u, 9u, 17u}) {
      SCOPED_TRACE(std::string(t->name) + " n=" + std::to_string(n));
      // One variable gets a first block of 1 and the larger domains a first block of 2, so DRLDRL
      // is tested both with and without a second block.
      t->set(n, n > 1 ? 2 : 1);
      for (int round = 0; round < 20; ++round) {
        // Exponents up to the limit split over the variables, so block degrees stay below it.
        std::uniform_int_distribution<std::uint32_t> pick(0, (t->limit - 1) / n);
        std::vector<Factor> factors;
        for (std::uint32_t i = 0; i < n; ++i)
          factors.push_back({i, pick(gen)});
        // mono takes a braced list written in the source, so it supplies the zero monomial of the
        // right size and the random factors are stored one by one.
        MonoWords m = t->mono({});
        for (const Factor f : factors)
          t->store(m.data(), f.exp, f.var);

        const Bytes wire = channel_bytes([&](BUS& b) { t->out_protocol(b, m.data(), 0); });
        // Four bytes of leading word and two per exponent, 38 bytes for n = 17. The check is fatal
        // because the read below would otherwise run out of data.
        ASSERT_EQ(wire.size(), 4 + 2 * n);
        read_back(wire, [&](BUS& bus) {
          Messages word_read{};
          // The leading word must be taken off the channel before the exponents, or the values
          // would be read from the wrong offset.
          bus >> word_read;
          EXPECT_EQ(word_read, MSG_WZ_DIRPCAT);
          std::vector<std::uint16_t> values(n);
          // The size is in bytes, twice the number of 16-bit exponents.
          bus.lires(values.data(), 2 * n);
          MonoWords back(m.size(), 0);
          for (std::uint32_t i = 0; i < n; ++i)
            t->store(back.data(), values[i], i);
          EXPECT_EQ(t->eq(back.data(), m.data()), 1);
        });

        // The 0xEE fill exposes a byte that out_memory fails to write: it would come back as a
        // wrong exponent, and in DRLDRL as 238, above the limit.
        std::vector<unsigned char> raw(t->size_memory(), 0xEE);
        t->out_memory(raw.data(), m.data());
        // Starts with all bits set, so the comparison fails unless parse_memory clears or
        // overwrites the whole monomial, degree included.
        MonoWords back(m.size(), ~ExpWord{0});
        t->parse_memory(raw.data(), back.data());
        EXPECT_EQ(t->eq(back.data(), m.data()), 1);
      }
    }
}

TEST_F(ExponentFormsGolden, RawMemoryLayout) {
  set_nb_var_BigDexp(3, 0, 0);
  set_nb_var_DRLDRL(3, 1, 0);
  // Two bytes per exponent for BigDexp and one for DRLDRL: three variables take 6 and 3 bytes.
  EXPECT_EQ(size_memory_buf_BigDexp(), 6u);
  EXPECT_EQ(size_memory_buf_DRLDRL(), 3u);
  // 0x102 is 258 and needs both bytes of its slot; a copy cut to one byte would show up as 2.
  const MonoWords d = kDexp.mono({{0, 0x102}, {2, 3}});
  std::array<std::uint16_t, 3> wide{};
  out_memory_BigDexp(wide.data(), d.data());
  EXPECT_EQ(wide, (std::array<std::uint16_t, 3>{0x102, 0, 3}));
  // The split after the first variable does not affect the raw order: the bytes stand in variable
  // order with no degree between them.
  const MonoWords b = kDrl.mono({{0, 5}, {2, 7}});
  std::array<std::uint8_t, 3> narrow{};
  out_memory_DRLDRL(narrow.data(), b.data());
  EXPECT_EQ(narrow, (std::array<std::uint8_t, 3>{5, 0, 7}));
}

TEST_F(ExponentFormsGolden, AnIndexWithoutANameSlotGetsAGeneratedName) {
  static char* shared[2000] = {};
  // Index 1999 is the last slot of the 2000-entry table, so this name checks the upper edge of the
  // lookup.
  shared[1999] = const_cast<char*>("last");
  global_List_variables = shared;
  qov::wz::forms::NameBuffer buf;
  EXPECT_STREQ(qov::wz::forms::variable_name(Liste_variables_BigDexp, 2100, 1999, buf), "last");
  // Index 2000 lies past the table even though the domain has 2100 variables. The name is then
  // generated from the index plus one, while index 5, inside the table but null, yields the
  // placeholder.
  EXPECT_STREQ(qov::wz::forms::variable_name(Liste_variables_BigDexp, 2100, 2000, buf), "x2001");
  EXPECT_STREQ(qov::wz::forms::variable_name(Liste_variables_BigDexp, 2100, 5, buf), "?");
}

using ExponentFormsDeathTest = ExponentFormsGolden;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is why the
// fixture has this second name.
TEST_F(ExponentFormsDeathTest, RawMemoryValuesBeyondTheLimitAreRefused) {
  set_nb_var_DRLDRL(3, 1, 0);
  // 200 fits in a byte but not below DRLDRL's limit of 128, so the store function has to reject it
  // when the memory is parsed.
  const std::array<std::uint8_t, 3> raw{1, 200, 0};
  MonoWords m(*kDrl.words, 0);
  // The statement runs in a child process, so pointing log_output at stderr there does not affect
  // this one. It is needed because the expected message is matched against the child's stderr.
  EXPECT_EXIT(
      {
        log_output = stderr;
        parse_memory_DRLDRL(raw.data(), m.data());
      },
      ::testing::ExitedWithCode(3), "ranger_DRLDRL: exponent 200");
}

} // namespace
