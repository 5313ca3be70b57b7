// The names, printed forms and channel forms of the three exponent types, written once over a
// small traits struct per type (domains/*_forms.cpp). Exponents are read only through the type's
// per-variable access, so one text serves the three layouts. Every name goes through
// variable_name, which never answers null: a missing name is "?" and an index without a name
// slot gets a generated name.
#pragma once

#include "domains/exponent_core.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "runtime/printer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qov::wz::forms {

/// Name slots of a type's table (and of the front end's shared table it points at).
inline constexpr std::uint32_t kNameSlots = 2000;
/// The buffer a generated name is written into ("x%u" needs at most 12 characters).
using NameBuffer = std::array<char, 256>;

/// The generated name of variable i of n, written into buf: 'a' + i when n is at most 9,
/// otherwise "x<i+1>".
inline const char* generated_name(std::uint32_t n, std::uint32_t i, NameBuffer& buf) {
  if (n <= 9)
    std::snprintf(buf.data(), buf.size(), "%c", static_cast<char>(97 + i));
  else
    std::snprintf(buf.data(), buf.size(), "x%u", i + 1);
  return buf.data();
}

/// The name of variable i of a type with n variables and name table `own`: from
/// global_List_variables while it is set (a null entry is "?"), else from `own` when the slot
/// holds a name, else generated_name(n, i).
/// Indices from kNameSlots on have no slot in either table and always get a generated name.
[[nodiscard]] inline const char* variable_name(char* const* own, std::uint32_t n, std::uint32_t i,
                                               NameBuffer& buf) {
  if (i < kNameSlots) {
    if (global_List_variables != nullptr) {
      const char* s = global_List_variables[i];
      return s != nullptr ? s : "?";
    }
    if (own[i] != nullptr)
      return own[i];
  }
  return generated_name(n, i, buf);
}

/// "?" and "@" stand for no variable: the lists leave them out, the monomials print them.
[[nodiscard]] inline bool is_placeholder(const char* s) {
  return (s[0] == '?' || s[0] == '@') && s[1] == '\0';
}

/// A printf-style writer of the log (Output) or error (Stderr) stream.
using Writer = void (*)(const char*, ...);

/// The forms of exponent type T. T provides:
///   kName; nvars(); get(m, i); put(m, e, i) (the checked store); set_one(m); table();
///   list_start() and header_start() (first variable of the lists and of the header);
///   print_name(); out_domain(bus); debug_head(p, m) (the debug form before its '[');
///   kVRow (the Kelpo header has its V row); MemUnit (unsigned type of the raw memory form).
template <class T> struct Forms {
  [[nodiscard]] static const char* name(std::uint32_t i, NameBuffer& buf) {
    return variable_name(T::table(), T::nvars(), i, buf);
  }

  /// f(i, e) for every variable with a non-zero exponent, x0 first.
  template <class F> static void for_factors(const ExpWord* m, F f) {
    const std::uint32_t n = T::nvars();
    for (std::uint32_t i = 0; i < n; ++i)
      if (const Exponent e = T::get(m, i); e != 0)
        f(i, e);
  }

  /// f(name) for the variables from `first` on (up to `end`, at most n) whose name is not a
  /// placeholder (an unsigned start at or past the end gives nothing).
  template <class F>
  static void for_listed(std::uint32_t first, F f, std::uint32_t end = UINT32_MAX) {
    NameBuffer buf;
    for (std::uint32_t i = first; i < T::nvars() && i < end; ++i)
      if (const char* s = name(i, buf); !is_placeholder(s))
        f(s);
  }

  [[nodiscard]] static std::uint32_t hash_domain(std::uint32_t h) {
    NameBuffer buf;
    for (std::uint32_t i = T::list_start(); i < T::nvars(); ++i)
      h += Hash_String(name(i, buf));
    return h % kHashModulus;
  }

  /// The listed names from `first` on (up to `end`), separated by ",".
  static void comma_list(std::uint32_t first, Writer write, std::uint32_t end = UINT32_MAX) {
    bool lead = true;
    for_listed(
        first,
        [&](const char* s) {
          write(lead ? "%s" : ",%s", s);
          lead = false;
        },
        end);
  }

  /// How many names from `first` up to `end` are listed.
  [[nodiscard]] static std::uint32_t listed(std::uint32_t first, std::uint32_t end) {
    std::uint32_t count = 0;
    for_listed(
        first, [&](const char*) { ++count; }, end);
    return count;
  }

  /// How many names the header lists before split and from it on (from header_start()).
  struct Sides {
    std::uint32_t before;
    std::uint32_t from;
  };
  [[nodiscard]] static Sides sides(std::uint32_t split) {
    const std::uint32_t first = T::header_start();
    return {listed(first, split), listed(split > first ? split : first, T::nvars())};
  }

  /// "#vars [names]" and a blank line; with a split below n whose two sides both list names,
  /// the names before it and from it on as two blocks, "#vars [a,b] [c]", as the header
  /// reader takes a two-block order.
  static void header(Writer write, std::uint32_t split = UINT32_MAX) {
    const std::uint32_t first = T::header_start();
    write("#vars [");
    const Sides s = sides(split);
    if (split > first && split < T::nvars() && s.before != 0 && s.from != 0) {
      comma_list(first, write, split);
      write("] [");
      comma_list(split, write);
    } else {
      comma_list(first, write);
    }
    write("]\n\n");
  }

  static void display_list() { comma_list(T::list_start(), Output); }

  static void assign_list() {
    for_listed(T::list_start(), [](const char* s) { Output("%s:=Var(%s);\n", s, s); });
  }

  /// The factors' names separated by sep, each exponent other than 1 between pre and post.
  template <class P>
  static P named_factors(P p, const ExpWord* m, const char* sep, const char* pre,
                         const char* post) {
    NameBuffer buf;
    bool first = true;
    for_factors(m, [&](std::uint32_t i, Exponent e) {
      if (!first)
        p = p << sep;
      first = false;
      p = p << name(i, buf);
      if (e != 1)
        p = p << pre << e << post;
    });
    return p;
  }

  static Tex_Print tex(Tex_Print p, const ExpWord* m) {
    return named_factors(p, m, "\\,", "^{", "}");
  }

  static Fortran_Print fortran(Fortran_Print p, const ExpWord* m) {
    return named_factors(p, m, "*", "^", "");
  }

  static Kelpo_Print kelpo(Kelpo_Print p, const ExpWord* m) {
    for_factors(m, [&](std::uint32_t i, Exponent e) {
      p = p << static_cast<char>(97 + i);
      if (e != 1)
        p = p << e;
    });
    return p;
  }

  static Basic_Print zpretty(Basic_Print p, const ExpWord* m) {
    NameBuffer buf;
    bool printed = false;
    for_factors(m, [&](std::uint32_t i, Exponent e) {
      printed = true;
      p = p << name(i, buf);
      if (e == 1) {
        p = p << " ";
      } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", e);
        p = p + digits;
      }
    });
    return printed ? p : p << '1';
  }

  /// The exponents from x(n-1) down to x0, zeros included, after the type's head.
  static Basic_Print zprint(const ExpWord* m) {
    Basic_Print p = T::debug_head(Pretty, m) << "[";
    for (std::uint32_t i = T::nvars(); i-- > 0;) {
      p = p << T::get(m, i);
      if (i != 0)
        p = p << ',';
    }
    return p << "]";
  }

  static Fortran_Print fsee(const ExpWord* m) { return fortran(Fortran, m) << "\n"; }

  static void raw_output(const ExpWord* m) {
    NameBuffer buf;
    Output("<");
    for_factors(m, [&](std::uint32_t i, Exponent e) { Output("%s^%u", name(i, buf), e); });
    Output(">");
  }

  /// n = 0 has no variables to list: its rows are empty ("{C, {}}").
  static Kelpo_Print kelpo_header(Kelpo_Print p) {
    const std::uint32_t n = T::nvars();
    const auto ones = [&](const char* row) {
      p = p << row;
      for (std::uint32_t i = 0; i < n; ++i)
        p = p << (i + 1 < n ? "1, " : "1");
      p = p << "}},\n";
    };
    p = p << "{\n " << n << ",\n";
    ones(" {C, {");
    if constexpr (T::kVRow)
      ones(" {V, {");
    p = p << " {N, {";
    for (std::uint32_t i = 0; i < n; ++i)
      p = p << static_cast<char>(97 + i) << (i + 1 < n ? ", " : "");
    return p << "}}\n"
             << "}\n";
  }

  /// The first `count` exponents (x0 first) as 16-bit values.
  static void out_exponents(BUS& bus, const ExpWord* m, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto e = static_cast<std::uint16_t>(T::get(m, i));
      bus.ecrires(&e, sizeof e);
    }
  }

  /// A non-zero flag leaves x(n-1) out (nothing to leave out when n = 0).
  static void out_protocol(BUS& bus, const ExpWord* m, int flag) {
    const std::uint32_t n = T::nvars();
    bus << MSG_WZ_DIRPCAT;
    out_exponents(bus, m, flag != 0 && n > 0 ? n - 1 : n);
  }

  /// The domain, then every slot's name as a string item; an empty slot is sent as "?", so the
  /// peer always receives the n names the domain announced.
  static void out_liste(BUS& bus) {
    T::out_domain(bus);
    bus << MSG_WZ_RMT_LIST_VARIABLES;
    char* const* table = T::table();
    for (std::uint32_t i = 0; i < T::nvars(); ++i) {
      const char* s = i < kNameSlots ? table[i] : nullptr;
      bus.out_Atome(s != nullptr ? s : "?", 0);
    }
  }

  [[nodiscard]] static std::uint32_t size_memory() {
    return T::nvars() * static_cast<std::uint32_t>(sizeof(typename T::MemUnit));
  }

  /// The exponents x0 to x(n-1) as host-order MemUnit values.
  static void out_memory(void* buf, const ExpWord* m) {
    using U = typename T::MemUnit;
    auto* out = static_cast<unsigned char*>(buf);
    for (std::uint32_t i = 0; i < T::nvars(); ++i) {
      const auto v = static_cast<U>(T::get(m, i));
      std::memcpy(out + i * sizeof(U), &v, sizeof(U));
    }
  }

  /// m := the monomial of the raw form, through the checked store (values beyond the type's
  /// limits are refused there).
  static void parse_memory(const void* buf, ExpWord* m) {
    using U = typename T::MemUnit;
    const auto* in = static_cast<const unsigned char*>(buf);
    T::set_one(m);
    for (std::uint32_t i = 0; i < T::nvars(); ++i) {
      U v;
      std::memcpy(&v, in + i * sizeof(U), sizeof(U));
      T::put(m, v, i);
    }
  }
};

/// First variable of the lists of a type whose elimination lists start at `elim_start`.
[[nodiscard]] inline std::uint32_t elim_list_start(std::uint32_t elim_start) {
  return want_elim != 0 ? elim_start : 0;
}
/// The header's first variable: the lists', but x0 when intersection and quotient display are
/// both on.
[[nodiscard]] inline std::uint32_t elim_header_start(std::uint32_t elim_start) {
  return want_intersect != 0 && want_quotient_display != 0 ? 0 : elim_list_start(elim_start);
}

} // namespace qov::wz::forms
