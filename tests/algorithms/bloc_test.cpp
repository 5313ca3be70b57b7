// The normal-set blocks: their two pools (blocks from the integer build's hook, the statistics
// lines, the chaining), the list operations through the fixed names, the copies and give-backs
// of the block contents (every record, cell and term node comes back), and the printers' frames.
#include "algorithms/bloc.h"
#include "tests/algorithms/front_test_util.h"
#include "tests/families/family_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qov::test {
namespace {

const std::vector<std::string> kXYZ{"x", "y", "z"};

/// The pools cut blocks (the free counts and the chaining hold only then).
struct BlockMode {
  BlockMode() : saved(qov::fam::pool_debug_on()) { qov::fam::set_pool_debug(false); }
  ~BlockMode() { qov::fam::set_pool_debug(saved); }
  bool saved;
};

class BlocTest : public ::testing::Test {
protected:
  BlocTest() {
    qov::ordering::bloc_pools = {};
    init_Objet_Bloc();
    init_List_Bloc();
  }
  ~BlocTest() override { qov::ordering::bloc_pools = {}; }

  /// A block of the monomial text (one term) with the normal form text and count c.
  Bloc block(const std::string& monomial, const std::string& form, std::uint32_t c = 1) {
    Bloc b = new_Bloc();
    b->monomial = poly<BigDexpVgf>(s_, monomial, kXYZ);
    b->normal_form = form.empty() ? nullptr : poly<BigDexpVgf>(s_, form, kXYZ);
    b->count = c;
    b->next = nullptr;
    return b;
  }

  BlockMode mode_;
  SugarSession<BigDexpVgf> s_{3, 3, {4294967291u}};
};

/// The free records of a pool, its statistics line swallowed.
template <class HowMuch> std::uint32_t free_of(HowMuch how_much) {
  RedirectStream log(log_output);
  return how_much();
}

TEST_F(BlocTest, PoolsOfFiveHundredRecordsAndTheirStatisticsLines) {
  struct Case {
    const char* name;
    std::uint32_t size;
    void* (*take)();
    std::uint32_t (*how_much)();
    std::uint32_t& (*blocks)();
  };
  const Case cases[] = {
      {"Bloc", 32, [] { return static_cast<void*>(new_Bloc()); }, how_much_Bloc,
       []() -> std::uint32_t& { return stat_wz_Bloc; }},
      {"List_Bloc", 16, [] { return static_cast<void*>(new_List_Bloc()); }, how_much_List_Bloc,
       []() -> std::uint32_t& { return stat_wz_List_Bloc; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.blocks(), 1u);
    (void)c.take();
    RedirectStream log(log_output);
    // The sentinel and the record taken.
    EXPECT_EQ(c.how_much(), 498u);
    EXPECT_EQ(log.text(), "Nb block " + std::string(c.name) +
                              " = 1, Nb elts par block= 500, taille elt= " +
                              std::to_string(c.size) + ",\n libre = 0 block(s) + 498\n");
  }
  EXPECT_EQ(z_Bloc->next, z_Bloc);
  EXPECT_EQ(z_List_Bloc->next, z_List_Bloc);

  // Taking the last free record brings a new block, and the record links to its first one.
  std::vector<Bloc> taken;
  for (int k = 0; k < 498; ++k)
    taken.push_back(new_Bloc());
  EXPECT_EQ(stat_wz_Bloc, 2u);
  EXPECT_EQ(taken.back()->next, root_Bloc);
  EXPECT_EQ(free_of(how_much_Bloc), 500u);
}

TEST_F(BlocTest, BlocksOfMemoryFromTheIntegerBuildsHook) {
  recorded_blocks().clear();
  {
    HookScope hook(recording_block);
    wz_Bloc();
    wz_List_Bloc();
  }
  EXPECT_EQ(recorded_blocks(), (std::vector<std::uint32_t>{16000, 8000}));
}

using BlocDeathTest = BlocTest;

TEST_F(BlocDeathTest, RefusalsAreFatal) {
  QOV_EXPECT_WZ_FATAL(
      {
        HookScope hook(no_block);
        wz_Bloc();
      },
      "\nPas assez de memoire dans wz_Bloc pour 16000 octets");
  QOV_EXPECT_WZ_FATAL(
      {
        HookScope hook(no_block);
        wz_List_Bloc();
      },
      "\nPas assez de memoire dans wz_List_Bloc pour 8000 octets");
  List_Bloc l = cons_List_Bloc(block("x", ""), nullptr);
  EXPECT_EQ(Hash_List_Bloc(nullptr, 77u), 77u);
  QOV_EXPECT_WZ_FATAL((void)Hash_List_Bloc(l, 77u), "Pas fait Hash_Bloc\n");
}

TEST_F(BlocTest, ListOperations) {
  Bloc a = block("x", "y + 1");
  Bloc b = block("y", "");
  Bloc c = block("z", "x*y");
  List_Bloc l = cons_List_Bloc(a, cons_List_Bloc(b, cons_List_Bloc(c, nullptr)));
  EXPECT_EQ(size_List_Bloc(l), 3u);
  EXPECT_EQ(size_List_Bloc(nullptr), 0u);
  EXPECT_EQ(elt_List_Bloc(l, 0), a);
  EXPECT_EQ(elt_List_Bloc(l, 1), a);
  EXPECT_EQ(elt_List_Bloc(l, -4), a);
  EXPECT_EQ(elt_List_Bloc(l, 3), c);
  EXPECT_EQ(elt_List_Bloc(l, 4), nullptr);

  List_Bloc r = reverse_List_Bloc(l);
  EXPECT_EQ(elt_List_Bloc(r, 1), c);
  EXPECT_EQ(elt_List_Bloc(r, 3), a);
  EXPECT_EQ(elt_List_Bloc(l, 1), a); // the argument is kept
  List_Bloc both = concat_List_Bloc(l, r);
  EXPECT_EQ(size_List_Bloc(both), 6u);
  EXPECT_EQ(elt_List_Bloc(both, 4), c);
  // Every cell holding a goes; the blocks stay.
  both = delete_List_Bloc(a, both);
  EXPECT_EQ(size_List_Bloc(both), 4u);
  EXPECT_EQ(elt_List_Bloc(both, 1), b);
  EXPECT_EQ(elt_List_Bloc(both, 4), b);
  EXPECT_EQ(a->count, 1u);

  free_all_List_Bloc(both);
  free_all_List_Bloc(r);
  kill_all_List_Bloc(l);
}

TEST_F(BlocTest, CopiesAreDeepAndShareTheLink) {
  Bloc second = block("y", "x + 2", 4);
  Bloc first = block("x*z", "y^2 + 3*z", 2);
  first->next = second;

  Bloc one = copy_one_Bloc(first);
  EXPECT_EQ(one->next, second);
  EXPECT_EQ(one->count, 2u);
  EXPECT_NE(one->monomial, first->monomial);
  EXPECT_NE(one->normal_form, first->normal_form);
  EXPECT_EQ(ref_of<BigDexpVgf>(s_, one->normal_form), ref_of<BigDexpVgf>(s_, "y^2 + 3*z", kXYZ));
  // The original's monomial slot now holds a zero vector.
  EXPECT_TRUE(qov::vgf::is_zero(first->monomial->coef));
  EXPECT_EQ(eq_BigDexp(one->monomial->exp(), first->monomial->exp()), 1);

  Bloc chain = copy_Bloc(first);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_NE(chain->next, second);
  EXPECT_EQ(chain->next->next, nullptr);
  EXPECT_EQ(chain->next->count, 4u);
  EXPECT_EQ(ref_of<BigDexpVgf>(s_, chain->next->normal_form),
            ref_of<BigDexpVgf>(s_, "x + 2", kXYZ));

  // kill_Bloc answers the successor; null gives null.
  EXPECT_EQ(kill_Bloc(one), second);
  EXPECT_EQ(kill_Bloc(nullptr), nullptr);
  kill_all_Bloc(chain);
  kill_all_Bloc(first);
}

TEST_F(BlocTest, KillAllListGivesBackEveryRecordCellAndTerm) {
  const char* forms[] = {"x^2 + y*z + 5", "", "z^3 + x + y + 1"};
  List_Bloc l = nullptr;
  std::uint32_t terms = 0;
  for (const char* f : forms) {
    Bloc b = block("x*y", f);
    terms += 1 + size_DMP__BigDexp__VGF(b->normal_form);
    l = cons_List_Bloc(b, l);
  }
  // A chain of two blocks in one cell: both go.
  Bloc pair = block("z", "y");
  pair->next = block("z^2", "x");
  terms += 4;
  l = cons_List_Bloc(pair, l);

  const std::uint32_t blocks = free_of(how_much_Bloc);
  const std::uint32_t cells = free_of(how_much_List_Bloc);
  const std::uint32_t nodes = free_of(how_much_DMP__BigDexp__VGF);
  kill_all_List_Bloc(l);
  EXPECT_EQ(free_of(how_much_Bloc), blocks + 5);
  EXPECT_EQ(free_of(how_much_List_Bloc), cells + 4);
  EXPECT_EQ(free_of(how_much_DMP__BigDexp__VGF), nodes + terms);
}

TEST_F(BlocTest, PrintersWriteOnlyTheFrames) {
  List_Bloc three = cons_List_Bloc(block("x", ""), nullptr);
  three = cons_List_Bloc(three->element, cons_List_Bloc(three->element, three));
  struct Case {
    const char* name;
    List_Bloc list;
    std::string fortran, kelpo, lisp;
  };
  const Case cases[] = {
      {"three", three, "[,,]", "{ ,  , }", "(  )"},
      {"empty", nullptr, "[]", "{}", "NIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RedirectStream out(Fortran.stream);
      Fortran << c.list << Bloc{};
      Fortran.flush();
      EXPECT_EQ(out.text(), c.fortran);
    }
    {
      RedirectStream out(Kelpo.stream);
      Kelpo << c.list;
      Kelpo.flush();
      EXPECT_EQ(out.text(), c.kelpo);
    }
    {
      RedirectStream out(lisp_file);
      Lisp << c.list;
      Lisp.flush();
      EXPECT_EQ(out.text(), c.lisp);
    }
  }
  free_all_List_Bloc(three);
}

} // namespace
} // namespace qov::test
