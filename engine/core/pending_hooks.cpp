// The hooks' bodies: one-line forwarders to the writer and the recorder.
#include "engine/core/pending_hooks.h"

#include "engine/core/log.h"
#include "engine/core/record_hooks.h"
#include "engine/core/recorder.h"

#include <cstdarg>

namespace qov::hooks {

// Passes formatted text, the coefficient-reset record and the debug level on to the log writer and
// the recorder of build B, without keeping state; output asks for no flush afterwards.
template <EngineBuild B> void output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog<B>(LogFlush::none, format, args);
  va_end(args);
}

template <EngineBuild B> void record_reset_coeffs(std::uint32_t n, const std::uint32_t* primes) {
  record::reset_coeffs<B>(n, primes);
}

template <EngineBuild B> void debug(std::int32_t level) {
  record::debug<B>(level);
}

// The header only declares these templates, so both builds are instantiated here; callers in other
// source files would not link otherwise.
template void output<IntBuild>(const char*, ...);
template void output<ModpBuild>(const char*, ...);
template void record_reset_coeffs<IntBuild>(std::uint32_t, const std::uint32_t*);
template void record_reset_coeffs<ModpBuild>(std::uint32_t, const std::uint32_t*);
template void debug<IntBuild>(std::int32_t);
template void debug<ModpBuild>(std::int32_t);

} // namespace qov::hooks
