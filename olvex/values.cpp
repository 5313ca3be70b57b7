// The stand-in host's value operations: integers, floats, strings, names, lists, tables and the
// sums, products and powers of names that entries build.  Misuse is raised as a host error, as a
// host would.  Arithmetic keeps 64-bit coefficients and raises on overflow (enough for previews).
#include "olvex/harness.h"
#include "olvex/value.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace olvex::detail {
namespace {

// Zero is held as an empty limb vector, whose data pointer may be null. OlvexToGMPInteger gives
// GMP the address of this limb instead.
constexpr mp_limb_t kZeroLimb = 0;
// small_value reads a whole 64-bit magnitude from one limb, and the decimal reader shifts its
// carry by 64 bits; both depend on this limb width.
static_assert(GMP_NUMB_BITS == 64, "integers are held in 64-bit limbs");

// Answers false for a null reference, so a kind check also guards the member accesses that follow
// it.
bool is(OlvexValue v, Kind k) {
  return v != nullptr && v->kind == k;
}

// Numbers ending in 11, 12 or 13 keep "th": 21 gives "21st", but 111 gives "111th". Negative
// numbers get "th" as well, because their remainders are never 1, 2 or 3.
std::string ordinal(long n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1)
      suffix = "st";
    else if (n % 10 == 2)
      suffix = "nd";
    else if (n % 10 == 3)
      suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// ---- sums of products of names

using Terms = std::vector<Term>;

// Sums the exponents, so x^2*y has degree 3 and a constant, having no factors, has degree 0.
std::uint64_t degree(const Term& t) {
  std::uint64_t d = 0;
  for (const auto& f : t.factors)
    d += f.second;
  return d;
}

// Canonical order: higher total degree first, then by factors.
bool term_before(const Term& a, const Term& b) {
  auto da = degree(a), db = degree(b);
  if (da != db)
    return da > db;
  // On equal degree the greater factor list goes first, so x + y is kept and shown as "y + x". Two
  // terms compare as equal only when their factors match, which puts like terms side by side for
  // normalise.
  return a.factors > b.factors;
}

void overflow() {
  host_raise("integer overflow in the stand-in host's arithmetic");
}

// Brings a sum into canonical form. Sorting makes like terms neighbours, so comparing with the
// last term written is enough to merge them.
Terms normalise(Terms terms) {
  std::sort(terms.begin(), terms.end(), term_before);
  Terms out;
  for (auto& t : terms) {
    if (!out.empty() && out.back().factors == t.factors) {
      if (__builtin_add_overflow(out.back().coeff, t.coeff, &out.back().coeff))
        overflow();
    } else {
      out.push_back(std::move(t));
    }
  }
  // Done after merging, because cancellation creates new zeros: 3*x and -3*x merge into 0*x, which
  // is dropped here. A sum that cancels entirely comes out empty.
  std::erase_if(out, [](const Term& t) { return t.coeff == 0; });
  return out;
}

// An integer becomes a term without factors and a name becomes 1*name^1; the value bound to a name
// is not looked at. Integers beyond 64 bits fall through to the raise. False tells the caller to
// give up where the raise returned.
bool to_terms(OlvexValue v, Terms& out) {
  std::int64_t c = 0;
  if (is(v, Kind::integer) && small_value(v, c)) {
    out = {Term{{}, c}};
  } else if (is(v, Kind::name)) {
    out = {Term{{{v->text, 1}}, 1}};
  } else if (is(v, Kind::expression)) {
    out = v->terms;
  } else {
    host_raise("the stand-in host adds, multiplies and raises only 64-bit integers, names and "
               "their sums and products, not %1",
               {v});
    return false;
  }
  return true;
}

// Picks the simplest node for a sum: nothing left gives the integer 0, a lone constant an integer,
// and 1*x^1 the name itself. So x + 0 answers the very node of x, and an expression node never
// holds a plain integer or a bare name.
OlvexValue from_terms(Terms terms) {
  terms = normalise(std::move(terms));
  if (terms.empty())
    return make_integer(0);
  if (terms.size() == 1 && terms[0].factors.empty())
    return make_integer(terms[0].coeff);
  if (terms.size() == 1 && terms[0].coeff == 1 && terms[0].factors.size() == 1 &&
      terms[0].factors[0].second == 1)
    return olvex::name(terms[0].factors[0].first);
  OlvexNode* e = new_node(Kind::expression);
  e->terms = std::move(terms);
  return e;
}

// Merges two factor lists sorted by name, adding exponents where the names meet, so the result is
// sorted too: x^2*y times x*z gives x^3*y*z.
Term multiply(const Term& a, const Term& b) {
  Term t;
  if (__builtin_mul_overflow(a.coeff, b.coeff, &t.coeff))
    overflow();
  std::size_t i = 0, j = 0;
  while (i < a.factors.size() || j < b.factors.size()) {
    // The test for an exhausted list comes first, so neither list is read past its end.
    if (j == b.factors.size() || (i < a.factors.size() && a.factors[i].first < b.factors[j].first))
      t.factors.push_back(a.factors[i++]);
    else if (i == a.factors.size() || b.factors[j].first < a.factors[i].first)
      t.factors.push_back(b.factors[j++]);
    else {
      t.factors.emplace_back(a.factors[i].first, a.factors[i].second + b.factors[j].second);
      ++i;
      ++j;
    }
  }
  return t;
}

// Multiplies each term with each and lets normalise gather the like ones: (x + y)*(x + y) makes
// four products, and the two x*y become 2*x*y.
Terms multiply(const Terms& a, const Terms& b) {
  Terms out;
  for (const auto& x : a)
    for (const auto& y : b)
      out.push_back(multiply(x, y));
  return normalise(std::move(out));
}

// The sign of a later term serves as the separator, so 2*x^2 and -1*x join to "2*x^2 - x". Only
// the leading term carries a bare minus.
std::string render_term(const Term& t, bool leading) {
  std::string s;
  std::int64_t c = t.coeff;
  bool neg = c < 0;
  if (!leading)
    s += neg ? " - " : " + ";
  else if (neg)
    s += "-";
  // Negated as an unsigned number, since the magnitude of INT64_MIN does not fit a signed 64-bit
  // integer.
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
  // A coefficient of 1 is left out before factors, but a constant 1 has nothing else to show and
  // must be written.
  if (mag != 1 || t.factors.empty()) {
    s += std::to_string(mag);
    if (!t.factors.empty())
      s += "*";
  }
  for (std::size_t k = 0; k < t.factors.size(); ++k) {
    if (k)
      s += "*";
    s += t.factors[k].first;
    if (t.factors[k].second != 1) {
      s += '^';
      s += std::to_string(t.factors[k].second);
    }
  }
  return s;
}

std::string render_integer(OlvexValue v) {
  std::int64_t c = 0;
  if (small_value(v, c))
    return std::to_string(c);
  mpz_srcptr z = OlvexToGMPInteger(nullptr, v);
  // mpz_sizeinbase counts digits only; the two extra characters hold a minus sign and the
  // terminator.
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, z);
  // The size is an upper bound that may be one digit too large, and a positive number leaves the
  // sign's place unused, so the string is cut at the terminator.
  s.resize(std::strlen(s.c_str()));
  return s;
}

// Element count of a table with these bounds; false when the bounds are not a table's.
bool element_count(int dims, const OlvexBound* bounds, std::size_t& count) {
  if (dims < 1 || dims > 8 || bounds == nullptr)
    return false;
  count = 1;
  for (int d = 0; d < dims; ++d) {
    OlvexBound lo = bounds[2 * d], hi = bounds[2 * d + 1];
    // A high bound just below the low one is an empty dimension, not an error: 1..0 has extent 0.
    // The bounds (1,3),(0,4) have extents 3 and 5 and give 15 elements. No extent, nor the
    // product, may exceed 2^31.
    if (hi < lo - 1 || hi - lo + 1 > (1L << 31))
      return false;
    if (__builtin_mul_overflow(count, static_cast<std::size_t>(hi - lo + 1), &count) ||
        count > (std::size_t{1} << 31))
      return false;
  }
  return true;
}

// Answers null when the raise returned, so callers test the result before using it.
OlvexNode* table_or_raise(OlvexValue v) {
  if (is(v, Kind::table))
    return v;
  host_raise("rtable expected, got %1", {v});
  return nullptr;
}

} // namespace

// The node must be a non-null integer. Zero has no limbs, and more than one limb cannot fit
// because the top limb is never zero. On false, out is left untouched.
bool small_value(const OlvexNode* v, std::int64_t& out) {
  if (v->limbs.size() > 1)
    return false;
  std::uint64_t mag = v->limbs.empty() ? 0 : v->limbs[0];
  if (!v->negative) {
    if (mag > static_cast<std::uint64_t>(INT64_MAX))
      return false;
    out = static_cast<std::int64_t>(mag);
  } else {
    // The negative range reaches one further than the positive: magnitude 2^63 is INT64_MIN and
    // still fits.
    if (mag > static_cast<std::uint64_t>(INT64_MAX) + 1)
      return false;
    // Unsigned subtraction wraps to the two's complement pattern: magnitude 5 becomes 2^64 - 5,
    // which converts to -5.
    out = static_cast<std::int64_t>(0 - mag);
  }
  return true;
}

OlvexValue make_integer(std::int64_t v) {
  OlvexNode* n = new_node(Kind::integer);
  n->negative = v < 0;
  std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // Zero gets no limb at all, which keeps the rule that the top limb is never zero.
  if (mag != 0)
    n->limbs.push_back(mag);
  return n;
}

std::string render(OlvexValue v) {
  if (v == nullptr)
    return "<null reference>";
  switch (v->kind) {
  case Kind::integer:
    return render_integer(v);
  case Kind::floating: {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v->floating);
    return buf;
  }
  case Kind::string:
    return "\"" + v->text + "\"";
  case Kind::host_null:
    return "NULL";
  case Kind::name:
    return v->text;
  case Kind::list: {
    std::string s = "[";
    for (std::size_t i = 0; i < v->items.size(); ++i) {
      if (i)
        s += ", ";
      s += render(v->items[i]);
    }
    return s + "]";
  }
  case Kind::table: {
    std::string s = "rtable(";
    for (int d = 0; d < v->settings.num_dimensions; ++d) {
      if (d)
        s += 'x';
      // Shows the extent, not the bounds: a table over (1,3),(0,4) reads "rtable(3x5)".
      s += std::to_string(v->bounds[2 * d + 1] - v->bounds[2 * d] + 1);
    }
    return s + ")";
  }
  case Kind::expression: {
    std::string s;
    for (std::size_t i = 0; i < v->terms.size(); ++i)
      s += render_term(v->terms[i], i == 0);
    return s;
  }
  }
  return "?";
}

// Renders a raised template for people: %1, %2 as the values, %-1, %-2 as ordinals.
std::string render_error(const std::string& text, const std::vector<OlvexValue>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The ordinal form needs two characters after the per-cent sign. Anything that is not a full
    // placeholder with a value behind it is copied as it stands, so "%2" with one value stays
    // "%2".
    bool ord = text[i] == '%' && i + 2 < text.size() && text[i + 1] == '-';
    std::size_t at = ord ? i + 2 : i + 1;
    if (text[i] == '%' && at < text.size() && (text[at] == '1' || text[at] == '2') &&
        static_cast<std::size_t>(text[at] - '1') < values.size()) {
      OlvexValue v = values[text[at] - '1'];
      std::int64_t n = 0;
      // For "%-1" the integer 4 gives "4th". A value that is no 64-bit integer is shown as "%1"
      // would show it.
      if (ord && is(v, Kind::integer) && small_value(v, n))
        out += ordinal(static_cast<long>(n));
      else
        out += render(v);
      // Moves to the digit, and the loop's own step goes past it. Inserted text goes straight to
      // the output and is not searched for placeholders.
      i = at;
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace olvex::detail

using namespace olvex::detail;

extern "C" {

long OlvexNumArgs(OlvexKernel, OlvexValue* args) {
  std::int64_t n = 0;
  if (args == nullptr || !is(args[0], Kind::integer) || !small_value(args[0], n)) {
    host_raise("not an argument sequence");
    return 0;
  }
  return static_cast<long>(n);
}

int IsOlvexInteger32(OlvexKernel, OlvexValue v) {
  std::int64_t n = 0;
  return is(v, Kind::integer) && small_value(v, n) && n >= INT32_MIN && n <= INT32_MAX;
}

int32_t OlvexToInteger32(OlvexKernel kv, OlvexValue v) {
  if (!IsOlvexInteger32(kv, v)) {
    host_raise("integer expected that fits 32 bits, got %1", {v});
    return 0;
  }
  std::int64_t n = 0;
  // The result needs no test, because the check above has already shown that the value fits.
  small_value(v, n);
  return static_cast<int32_t>(n);
}

// Accepts names as well as strings. The pointer leads into the node's own text: for a string it is
// good until the next reset.
const char* OlvexToString(OlvexKernel, OlvexValue v) {
  if (is(v, Kind::string) || is(v, Kind::name))
    return v->text.c_str();
  host_raise("string expected, got %1", {v});
  return "";
}

int IsOlvexList(OlvexKernel, OlvexValue v) {
  return is(v, Kind::list);
}

OlvexValue OlvexListSelect(OlvexKernel kv, OlvexValue list, long position) {
  if (!is(list, Kind::list)) {
    host_raise("list expected, got %1", {list});
    return nullptr;
  }
  // Positions count from 1, so position 1 is items[0]. The test for values below 1 comes first,
  // which leaves only positive numbers for the unsigned cast.
  if (position < 1 || static_cast<std::size_t>(position) > list->items.size()) {
    host_raise(
        "invalid subscript selector %1 of a list of length %2",
        {ToOlvexInteger(kv, position), ToOlvexInteger(kv, static_cast<long>(list->items.size()))});
    return nullptr;
  }
  return list->items[position - 1];
}

OlvexValue OlvexListAlloc(OlvexKernel kv, long length) {
  if (length < 0 || length > (1L << 28)) {
    host_raise("invalid list length %1", {ToOlvexInteger(kv, length)});
    return nullptr;
  }
  OlvexNode* l = new_node(Kind::list);
  // Each place starts as the host's NULL and not as a null pointer, so selecting a place that was
  // never assigned gives a real value.
  l->items.assign(static_cast<std::size_t>(length), ToOlvexNULL(kv));
  return l;
}

void OlvexListAssign(OlvexKernel kv, OlvexValue list, long position, OlvexValue value) {
  if (!is(list, Kind::list)) {
    host_raise("list expected, got %1", {list});
    return;
  }
  if (position < 1 || static_cast<std::size_t>(position) > list->items.size()) {
    host_raise(
        "invalid subscript selector %1 of a list of length %2",
        {ToOlvexInteger(kv, position), ToOlvexInteger(kv, static_cast<long>(list->items.size()))});
    return;
  }
  // The list refers to the value without owning it, so a change to that node shows through the
  // list.
  list->items[position - 1] = value;
}

// True for a null pointer only. The host's NULL is a real node, for which IsOlvexNULL answers
// instead.
int IsOlvexPointerNULL(OlvexKernel, OlvexValue v) {
  return v == nullptr;
}
int IsOlvexUnassignedName(OlvexKernel, OlvexValue v) {
  return is(v, Kind::name) && v->bound == nullptr;
}
int IsOlvexNULL(OlvexKernel, OlvexValue v) {
  return is(v, Kind::host_null);
}
int IsOlvexRTable(OlvexKernel, OlvexValue v) {
  return is(v, Kind::table);
}

void RTableGetSettings(OlvexKernel, RTableSettings* settings, OlvexValue table) {
  if (OlvexNode* t = table_or_raise(table))
    *settings = t->settings;
}

// Points into the table's own storage, so writes through it change the table. The elements lie in
// the order they were handed in; settings.order is recorded but moves nothing.
void* RTableDataBlock(OlvexKernel, OlvexValue table) {
  OlvexNode* t = table_or_raise(table);
  return t ? t->data.data() : nullptr;
}

size_t RTableNumElements(OlvexKernel, OlvexValue table) {
  OlvexNode* t = table_or_raise(table);
  return t ? t->data.size() : 0;
}

void RTableGetDefaults(OlvexKernel kv, RTableSettings* settings) {
  *settings = RTableSettings{};
  // The data type is left at 0, which RTableCreate refuses, so the caller has to set it before
  // making a table.
  settings->num_dimensions = 1;
  settings->element_type = ToOlvexNULL(kv);
}

OlvexValue RTableCreate(OlvexKernel kv, RTableSettings* settings, void* data, OlvexBound* bounds) {
  std::size_t count = 0;
  // Dimensions, bounds and data type are all checked before a node is made, so a refused request
  // leaves no half-built table behind.
  if (settings == nullptr || !element_count(settings->num_dimensions, bounds, count)) {
    host_raise("RTableCreate: invalid dimensions or bounds");
    return nullptr;
  }
  if (settings->data_type != OLVEX_RTABLE_INTEGER32) {
    host_raise("the stand-in host makes integer[4] tables only, not data type %1",
               {ToOlvexInteger(kv, settings->data_type)});
    return nullptr;
  }
  OlvexNode* t = new_node(Kind::table);
  t->settings = *settings;
  t->bounds.assign(bounds, bounds + 2 * settings->num_dimensions);
  const auto* words = static_cast<const std::int32_t*>(data);
  if (words)
    t->data.assign(words, words + count);
  else
    t->data.assign(count, 0);
  return t;
}

void OlvexGcProtect(OlvexKernel, OlvexValue v) {
  if (v)
    ++v->protect_count;
}

// The view is rebuilt on each call over the node's limbs, so it lasts as long as the node and must
// not be cleared. GMP keeps the sign in the size: -5 is the limb 5 with size -1.
mpz_srcptr OlvexToGMPInteger(OlvexKernel, OlvexValue v) {
  if (!is(v, Kind::integer)) {
    host_raise("integer expected, got %1", {v});
    return nullptr;
  }
  auto size = static_cast<mp_size_t>(v->limbs.size());
  mpz_roinit_n(&v->gmp_view, size ? v->limbs.data() : &kZeroLimb, v->negative ? -size : size);
  return &v->gmp_view;
}

OlvexValue ToOlvexInteger(OlvexKernel, long value) {
  return make_integer(value);
}

OlvexValue ToOlvexFloat(OlvexKernel, double value) {
  OlvexNode* f = new_node(Kind::floating);
  f->floating = value;
  return f;
}

OlvexValue ToOlvexNULL(OlvexKernel) {
  return olvex::null();
}

OlvexValue OlvexAssign(OlvexKernel, OlvexValue name, OlvexValue value) {
  if (!is(name, Kind::name)) {
    host_raise("illegal use of an object as a name: %1", {name});
    return nullptr;
  }
  // The name does not own the value; reset sets this back to null before the value dies. Assigning
  // a null reference makes the name unassigned again.
  name->bound = value;
  return value;
}

OlvexValue OlvexNumericAdd(OlvexKernel, OlvexValue a, OlvexValue b) {
  Terms x, y;
  if (!to_terms(a, x) || !to_terms(b, y))
    return nullptr;
  // Joining the two lists is the whole addition; from_terms merges like terms, so x + x becomes
  // 2*x.
  x.insert(x.end(), y.begin(), y.end());
  return from_terms(std::move(x));
}

OlvexValue OlvexNumericMultiply(OlvexKernel, OlvexValue a, OlvexValue b) {
  Terms x, y;
  if (!to_terms(a, x) || !to_terms(b, y))
    return nullptr;
  return from_terms(multiply(x, y));
}

OlvexValue OlvexNumericPower(OlvexKernel, OlvexValue a, OlvexValue b) {
  Terms x;
  std::int64_t e = 0;
  if (!is(b, Kind::integer) || !small_value(b, e) || e < 0 || e > 4096) {
    host_raise("the stand-in host raises to integer powers 0..4096 only, not %1", {b});
    return nullptr;
  }
  if (!to_terms(a, x))
    return nullptr;
  // Starts from the constant 1, so exponent 0 gives 1 for any accepted base, 0 included. Each
  // round multiplies by the base and merges: (x + 1)^2 goes through 1 and x + 1 to x^2 + 2*x + 1.
  Terms r{Term{{}, 1}};
  for (std::int64_t k = 0; k < e; ++k)
    r = multiply(r, x);
  return from_terms(std::move(r));
}

} // extern "C"

namespace olvex {

OlvexValue integer(std::int64_t v) {
  return make_integer(v);
}

// Reads digit by digit, multiplying the limbs so far by ten and adding the digit. "-120" sets the
// sign, then passes through 1, 12 and 120. Leading zeros add no limb.
OlvexValue integer(std::string_view decimal) {
  OlvexNode* n = new_node(Kind::integer);
  std::size_t i = 0;
  if (!decimal.empty() && (decimal[0] == '-' || decimal[0] == '+'))
    n->negative = decimal[i++] == '-';
  if (i == decimal.size())
    host_raise("not a decimal integer: " + std::string(decimal));
  for (; i < decimal.size(); ++i) {
    if (decimal[i] < '0' || decimal[i] > '9') {
      host_raise("not a decimal integer: " + std::string(decimal));
      // Where the raise returned, the digits read so far remain the value: "12a" gives 12.
      break;
    }
    unsigned __int128 carry = static_cast<unsigned>(decimal[i] - '0');
    for (auto& limb : n->limbs) {
      carry += static_cast<unsigned __int128>(limb) * 10;
      limb = static_cast<mp_limb_t>(carry);
      carry >>= 64;
    }
    // A limb is added only for a carry that is not zero, so the top limb is never zero. The last
    // digit of 18446744073709551616 (2^64) leaves limb 0 and carry 1, giving the limbs 0, 1.
    if (carry)
      n->limbs.push_back(static_cast<mp_limb_t>(carry));
  }
  // "-0" is stored as plain zero, so zero has a single form.
  if (n->limbs.empty())
    n->negative = false;
  return n;
}

OlvexValue floating(double v) {
  return ToOlvexFloat(nullptr, v);
}

OlvexValue string(std::string_view text) {
  OlvexNode* s = new_node(Kind::string);
  s->text = text;
  return s;
}

OlvexValue list(std::initializer_list<OlvexValue> items) {
  OlvexNode* l = new_node(Kind::list);
  l->items.assign(items.begin(), items.end());
  return l;
}

// The data type is taken unchecked, unlike in RTableCreate. Data and bounds are stored as given,
// so the caller has to pass as many values as the bounds span.
OlvexValue int32_table(std::vector<std::int32_t> data,
                       std::vector<std::pair<OlvexBound, OlvexBound>> bounds, int data_type,
                       OlvexValue element_type) {
  // Without bounds the table is one-dimensional and counts from 1: three values get (1,3).
  if (bounds.empty())
    bounds.emplace_back(1, static_cast<OlvexBound>(data.size()));
  OlvexNode* t = new_node(Kind::table);
  RTableGetDefaults(nullptr, &t->settings);
  t->settings.data_type = data_type;
  t->settings.num_dimensions = static_cast<int>(bounds.size());
  t->settings.order = OLVEX_RTABLE_ROW_MAJOR;
  if (element_type)
    t->settings.element_type = element_type;
  for (auto [lo, hi] : bounds) {
    t->bounds.push_back(lo);
    t->bounds.push_back(hi);
  }
  t->data = std::move(data);
  return t;
}

std::string to_text(OlvexValue v) {
  return render(v);
}

// The result keeps the raw template and references to its values, so this must be called before a
// reset destroys them.
std::string CallResult::shown_error() const {
  return render_error(error, values);
}

// Null means either an unassigned name or something that is no name; this does not raise.
OlvexValue bound_value(OlvexValue name) {
  return is(name, Kind::name) ? name->bound : nullptr;
}

// A view of the table's storage, not a copy, so it ends with the table at the next reset. Anything
// but a table gives an empty span instead of a raise.
std::span<const std::int32_t> table_data(OlvexValue table) {
  if (!is(table, Kind::table))
    return {};
  return table->data;
}

std::vector<std::pair<OlvexBound, OlvexBound>> table_bounds(OlvexValue table) {
  std::vector<std::pair<OlvexBound, OlvexBound>> out;
  if (is(table, Kind::table))
    for (std::size_t d = 0; d + 1 < table->bounds.size(); d += 2)
      out.emplace_back(table->bounds[d], table->bounds[d + 1]);
  return out;
}

RTableSettings table_settings(OlvexValue table) {
  return is(table, Kind::table) ? table->settings : RTableSettings{};
}

int protect_count(OlvexValue v) {
  return v ? v->protect_count : 0;
}

} // namespace olvex
