// Name tables of the message numbers.
#include "runtime/messages.h"

#include <array>

namespace {

// Expands the two message lists into constant arrays of printed names and looks numbers up in
// them. The enumeration is built from the same lists in the same order, so a number's offset
// within its range is its array index.
#define QOV_WZ_NAME(name, lead) lead "MSG_WZ_" #name,
constexpr std::array kWzNames{QOV_WZ_MESSAGES(QOV_WZ_NAME)};
#undef QOV_WZ_NAME
#define QOV_KV_NAME(name, lead) lead "MSG_KV_" #name,
constexpr std::array kKvNames{QOV_KV_MESSAGES(QOV_KV_NAME)};
#undef QOV_KV_NAME

static_assert(kWzNames.size() == MSG_WZ_DUMP_MATRIX_RESULT_RAW);
static_assert(kKvNames.size() == MSG_KV_RAFINE - MSG_KV_UNKNOWN + 1);

} // namespace

const char* C__debugMessages(Messages m) {
  const uint32_t n = m;
  if (n < MSG_WZ_UNKNOWN || n > MSG_KV_RAFINE)
    return "??? ext";
  if (n <= kWzNames.size())
    return kWzNames[n - 1];
  // Numbers 189 to 99999 have no name, so 191 ends here, while 100028 goes on to index 28,
  // MSG_KV_int.
  if (n < MSG_KV_UNKNOWN)
    return "??? in";
  return kKvNames[n - MSG_KV_UNKNOWN];
}

const char* Messages_to_String(Messages m) {
  switch (m) {
  case MSG_WZ_UNKNOWN:
    return "MSG_WZ_UNKNOWN";
  case MSG_WZ_NIL:
    return "MSG_WZ_NIL";
  case MSG_WZ_NOT_NIL:
    return "MSG_WZ_NOT_NIL";
  case MSG_WZ_Constante:
    return "MSG_WZ_Constante";
  default:
    return "MSG ?";
  }
}
