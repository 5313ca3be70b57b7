// The index of the fixed names that the name lists (*.def) and the pasted declaration lists (the
// server builds' build_names_decl.inc) make: fixed_names.txt at the top of the tree maps each full
// name to the entry that makes it. The index comes from the lists themselves (the *.def lists
// through the preprocessor, the declaration lists read as text with the families their header
// pastes in), so a list edited without the index fails. QOV_UPDATE_FIXED_NAMES=1 rewrites the
// committed file instead.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "families/names.h"

namespace {

struct Entry {
  const char* name;
  const char* file;
  int line;
};

#define QOV_STR_(x) #x
#define QOV_STR(x) QOV_STR_(x)
#define QOV_FN(id, result, pre, post, params, call)                                                \
  {QOV_STR(QOV_NAME(pre, post)), __FILE__, __LINE__},
#define QOV_FN_PLAIN(id, result, name, params, call) {QOV_STR(name), __FILE__, __LINE__},
#define QOV_VAR(id, type, pre, post, member) {QOV_STR(QOV_NAME(pre, post)), __FILE__, __LINE__},
// Operators are found by their types, not by name.
#define QOV_OP(id, result, op, params, call)

const Entry kEntries[] = {
#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_COEF VGF
#include "families/family_names.def"
#undef QOV_FAMILY
#undef QOV_COEF
#define QOV_FAMILY DMP__BigLexp__VGF
#define QOV_COEF VGF
#include "families/family_names.def"
#undef QOV_FAMILY
#undef QOV_COEF
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_COEF GFC
#include "families/family_names.def"
#undef QOV_FAMILY
#undef QOV_COEF
#define QOV_FAMILY SCrit__BigDexp__VGF
#include "algorithms/scrit_names.def"
#undef QOV_FAMILY
#define QOV_FAMILY SCrit__DRLDRL__GFC
#include "algorithms/scrit_names.def"
#undef QOV_FAMILY
#define QOV_FAMILY Bloc
#include "algorithms/bloc_names.def"
#undef QOV_FAMILY
};

#undef QOV_FN
#undef QOV_FN_PLAIN
#undef QOV_VAR
#undef QOV_OP

/// The tree's root (QOV_SOURCE_DIR, given by the build).
std::string source_root() {
  return QOV_SOURCE_DIR;
}

/// A list's path relative to the root. The compiler names it as it opened it: below the root
/// given as an include directory, or relative to the build folder when the compiler cache
/// rewrites absolute paths ("../../families/family_names.def").
std::string tree_path(const std::string& root, std::string file) {
  if (file.compare(0, root.size() + 1, root + "/") == 0)
    return file.substr(root.size() + 1);
  while (file.compare(0, 3, "../") == 0 || file.compare(0, 2, "./") == 0)
    file.erase(0, file[1] == '/' ? 2 : 3);
  return file;
}

/// A declaration list that a header includes once per family, between "#define <family macro>
/// <family>" and its #undef, and whose names are "<name macro>(prefix)": prefix then family.
struct PastedList {
  const char* header;
  const char* family_macro;
  const char* list;
  const char* name_macro;
};
constexpr PastedList kPastedLists[] = {
    {"server/build_names.h", "QOV_SERVER_FAMILY", "server/build_names_decl.inc", "QOV_SERVER_NAME"},
};

/// One indexed name: the entry's file (relative to the root), its line, and the text that line
/// must hold (the opening of a list entry, or the pasting macro's call).
struct Row {
  std::string name, file;
  int line;
  std::string cited;
  bool at_start; ///< the cited text opens the line
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);)
    lines.push_back(text);
  return lines;
}

/// The families the header defines around its inclusions of the list, in order.
std::vector<std::string> pasted_families(const std::string& root, const PastedList& p) {
  const std::string define = std::string("#define ") + p.family_macro + " ";
  const std::string undef = std::string("#undef ") + p.family_macro;
  const std::string include = std::string("#include \"") + p.list + "\"";
  std::vector<std::string> families;
  std::string current;
  for (const std::string& text : lines_of(root + "/" + p.header)) {
    if (text.rfind(define, 0) == 0)
      current = text.substr(define.size());
    else if (text.rfind(undef, 0) == 0)
      current.clear();
    else if (text.rfind(include, 0) == 0 && !current.empty())
      families.push_back(current);
  }
  return families;
}

/// Every name the list pastes, once per family, at the line of its macro call.
std::vector<Row> pasted_rows(const std::string& root, const PastedList& p) {
  std::vector<Row> rows;
  const std::vector<std::string> families = pasted_families(root, p);
  const std::vector<std::string> lines = lines_of(root + "/" + p.list);
  const std::string call = std::string(p.name_macro) + "(";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i];
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text.compare(first, 2, "//") == 0)
      continue; // a comment may name the macro
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      std::size_t end = at + call.size();
      while (end < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_'))
        ++end;
      if (end == text.size() || text[end] != ')')
        continue;
      const std::string prefix = text.substr(at + call.size(), end - at - call.size());
      for (const std::string& family : families)
        rows.push_back({prefix + family, p.list, static_cast<int>(i + 1),
                        text.substr(at, end + 1 - at), false});
    }
  }
  return rows;
}

/// Every indexed name, from the *.def lists and the pasted declaration lists.
std::vector<Row> all_rows(const std::string& root) {
  std::vector<Row> rows;
  for (const Entry& e : kEntries)
    rows.push_back({e.name, tree_path(root, e.file), e.line, "QOV_", true});
  for (const PastedList& p : kPastedLists)
    for (Row& r : pasted_rows(root, p))
      rows.push_back(std::move(r));
  return rows;
}

/// One line per name, sorted by name: "name<TAB>file:line", the file relative to the root.
/// An overload of several entries lists each of them.
std::string index_text(const std::string& root) {
  std::set<std::tuple<std::string, std::string, int>> rows;
  for (const Row& r : all_rows(root))
    rows.emplace(r.name, r.file, r.line);
  std::ostringstream out;
  out << "# Fixed names pasted together by the name lists (*.def) and the declaration lists\n"
         "# (server/build_names_decl.inc): name, then the entry that makes it. Generated by\n"
         "# tests/families/fixed_names_index_test.cpp (run it with QOV_UPDATE_FIXED_NAMES=1 to\n"
         "# rewrite this file after a list changes).\n";
  for (const auto& [name, file, line] : rows)
    out << name << '\t' << file << ':' << line << '\n';
  return out.str();
}

TEST(FixedNamesIndex, CommittedIndexIsCurrent) {
  const std::string root = source_root();
  ASSERT_FALSE(root.empty());
  const std::string path = root + "/fixed_names.txt";
  const std::string fresh = index_text(root);
  if (const char* update = std::getenv("QOV_UPDATE_FIXED_NAMES"); update && *update == '1') {
    std::ofstream(path) << fresh;
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), fresh)
      << path << " is out of date: run this test with QOV_UPDATE_FIXED_NAMES=1 to rewrite it";
}

TEST(FixedNamesIndex, EveryEntryPointsAtItsListEntry) {
  // The cited line opens a list entry (a QOV_ macro call: QOV_FN, QOV_VAR, QOV_POOL_NAMES, ...)
  // or holds the pasting macro's call of a declaration list.
  const std::string root = source_root();
  ASSERT_FALSE(root.empty());
  std::set<std::pair<std::string, int>> seen;
  for (const Row& r : all_rows(root)) {
    if (!seen.emplace(r.file, r.line).second)
      continue;
    const std::string path = root + "/" + r.file;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string text;
    for (int i = 0; i < r.line && std::getline(in, text); ++i) {
    }
    SCOPED_TRACE(r.file + ":" + std::to_string(r.line));
    if (r.at_start)
      EXPECT_EQ(text.rfind(r.cited, 0), 0u) << text;
    else
      EXPECT_NE(text.find(r.cited), std::string::npos) << text;
  }
  EXPECT_GT(seen.size(), 100u); // the lists hold a few hundred entries
  // Each declaration list pastes names, and its header includes it for at least one family.
  for (const PastedList& p : kPastedLists) {
    SCOPED_TRACE(p.list);
    EXPECT_FALSE(pasted_families(root, p).empty());
    EXPECT_FALSE(pasted_rows(root, p).empty());
  }
}

TEST(FixedNamesIndex, KnownNamesAreListed) {
  const std::string text = index_text(source_root());
  for (const char* name :
       {"reduire_DMP__BigDexp__VGF", "reduire_DMP__DRLDRL__GFC_nonmonic",
        "new_List_DMP__BigLexp__VGF", "Coerce_from_GFC_DMP__DRLDRL__GFC_d", "fsee2_BigDexp_VGF",
        "make_SCrit__DRLDRL__GFC", "cons_List_Bloc", "totalDegree",
        // pasted by the server builds' declaration list, each family once
        "parse_DMP__BigDexp__VGF", "parse_List_DMP__BigDexp__VGF", "import_List_DMP__BigDexp__VGF",
        "parse_DMP__DRLDRL__GFC", "parse_List_DMP__DRLDRL__GFC", "import_List_DMP__DRLDRL__GFC"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(text.find(std::string("\n") + name + "\t"), std::string::npos);
  }
}

} // namespace
