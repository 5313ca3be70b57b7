// The looks at an input file's first bytes, written once for both builds.
#include "server/input_files.h"

#include "runtime/log.h"
#include "runtime/messages.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>

namespace qov::server {
namespace {

/// The largest message number of the Wz protocol the servers take (191 has no name).
constexpr std::uint32_t kLastMessage = 191;

/// Every message number is below 2^24: a message file's first byte is 0, a text's never is.
bool begins_with_message(const unsigned char* bytes) {
  return bytes[0] == 0;
}

/// A first byte that a text input may begin with (printable ASCII or white space).
bool text_byte(unsigned char c) {
  return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::uint32_t word_at(const unsigned char* bytes, std::size_t k) {
  const unsigned char* w = bytes + 4 * k;
  return (std::uint32_t{w[0]} << 24) | (std::uint32_t{w[1]} << 16) | (std::uint32_t{w[2]} << 8) |
         std::uint32_t{w[3]};
}

/// The first coefficient item of a message file's first list, and the prime of a
/// MSG_WZ_set_module before it, as far as the bytes given show them.
struct FirstCoefficient {
  std::uint32_t item = 0; ///< MSG_WZ_GF, MSG_WZ_RAW, or 0 when none was found
  std::optional<std::uint32_t> prime;
};

/// Walks the set-up messages a save opens with (13, 85, 9, 172, 173, 170 and its names, QUIT)
/// into the first list ([6], nested for a list of lists) up to its first term's coefficient
/// item. Any other message, or the end of the bytes, ends the walk with no item.
FirstCoefficient first_coefficient(const unsigned char* bytes, std::size_t size) {
  FirstCoefficient found;
  std::size_t at = 0;
  const auto next = [&](std::uint32_t& w) {
    if (at + 4 > size)
      return false;
    w = word_at(bytes + at, 0);
    at += 4;
    return true;
  };
  std::uint32_t w = 0;
  std::uint32_t v = 0;
  while (next(w)) {
    switch (w) {
    case MSG_WZ_set_nb_var:
    case MSG_WZ_set_offset:
      if (!next(v))
        return found;
      break;
    case MSG_WZ_set_nb_block:
      if (!next(v) || !next(v))
        return found;
      break;
    case MSG_WZ_set_module:
      if (!next(v))
        return found;
      found.prime = v;
      break;
    case MSG_WZ_set_vect:
      if (!next(v) || v > size / 4)
        return found;
      at += 4 * std::size_t{v};
      break;
    case MSG_WZ_RMT_LIST_VARIABLES:
      // Its names: string items, each its length and bytes.
      while (at + 8 <= size && word_at(bytes + at, 0) == MSG_WZ_Atome) {
        v = word_at(bytes + at, 1);
        if (v > size)
          return found;
        at += 8 + std::size_t{v};
      }
      break;
    case MSG_WZ_QUIT:
    case MSG_WZ_Begin:
    case MSG_WZ_End:
    case MSG_WZ_NEED_SORT:
    case MSG_WZ_NIL:
      break;
    case MSG_WZ_GDMP:
    case MSG_WZ_LAST_GDMP:
      if (next(v) && (v == MSG_WZ_GF || v == MSG_WZ_RAW))
        found.item = v;
      return found;
    default:
      return found;
    }
  }
  return found;
}

/// Peeks up to n bytes of a stdio stream: read, then pushed back in the reverse order.
std::size_t peek_stream(FILE* stream, unsigned char* bytes, std::size_t n) {
  std::size_t got = 0;
  for (; got < n; ++got) {
    const int c = std::getc(stream);
    if (c == EOF)
      break;
    bytes[got] = static_cast<unsigned char>(c);
  }
  for (std::size_t k = got; k > 0; --k)
    (void)std::ungetc(bytes[k - 1], stream);
  return got;
}

} // namespace

template <class B> void InputFiles<B>::check_text_input(FILE* stream, const char* name) {
  unsigned char bytes[4] = {};
  const std::size_t got = peek_stream(stream, bytes, sizeof bytes);
  const bool standard = std::strcmp(name, "-") == 0;
  if (standard && got >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b)
    Fatal("Standard input is compressed (gzip): a compressed text input is read by its name, "
          "-read FILE.gz, or decompressed first (gzip -cd FILE.gz | serveur -read -)\n");
  // Message numbers run from 1 to 191 here: no text begins with such a word.
  if (got == sizeof bytes && word_at(bytes, 0) >= 1 && word_at(bytes, 0) <= kLastMessage) {
    if (standard)
      Fatal("Standard input is a message file (a -save), not a text input: a message file is "
            "read with -read @FILE\n");
    Fatal("%s is a message file (a -save), not a text input: read it with -read @%s\n", name, name);
  }
}

template <class B>
void InputFiles<B>::check_message_file(BUS& bus, const char* name, const std::string& where,
                                       const std::string& text) {
  unsigned char bytes[qov::rt::kBusBufferSize] = {};
  const std::size_t got = bus.peek(bytes, 20);
  if (got == 0)
    return;
  if (!begins_with_message(bytes)) {
    if (text_byte(bytes[0]))
      Fatal("%s: %s is not a message file but text (a text input or a -pipe output): %s\n",
            where.c_str(), name, text.c_str());
    if (got >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b)
      Fatal("%s: %s is not a message file but gzip data (a compressed text input, say): %s\n",
            where.c_str(), name, text.c_str());
    Fatal("%s: %s is not a message file: its first bytes are no message\n", where.c_str(), name);
  }
  // Both builds read each other's set-up messages; what tells the other build's save is its
  // coefficient items, which this build does not read: [171] residue vectors (integer build),
  // [10] one residue (prime-field build). A file whose first bytes hold no coefficient item
  // (an empty list, a set-up alone) reads alike in both.
  const std::size_t size = bus.peek(bytes, sizeof bytes);
  const FirstCoefficient first = first_coefficient(bytes, size);
  if constexpr (B::kPrimeField) {
    if (first.item == MSG_WZ_RAW)
      Fatal("%s: %s is a save of serveur-int (the integer build), whose ring and coefficients "
            "this build does not read: read it with serveur-int\n",
            where.c_str(), name);
  } else {
    if (first.item == MSG_WZ_GF) {
      if (first.prime)
        Fatal("%s: %s is a save of serveur-modp (the prime-field build, modulo %u), whose "
              "coefficients this build does not read: read it with serveur-modp\n",
              where.c_str(), name, static_cast<unsigned>(*first.prime));
      Fatal("%s: %s is a save of serveur-modp (the prime-field build), whose coefficients this "
            "build does not read: read it with serveur-modp\n",
            where.c_str(), name);
    }
  }
}

template <class B> int InputFiles<B>::open_message_file(const char* name) {
  const int fd = qov::rt::open_message_descriptor(name, O_RDONLY);
  if (fd < 0) {
    const int error = errno;
    Fatal("-read @%s: the message file %s cannot be opened: %s\n", name, name,
          std::strerror(error));
  }
  return fd;
}

template struct InputFiles<IntServer>;
template struct InputFiles<ModpServer>;

} // namespace qov::server
