// The stand-in host's state and its control operations: raising errors, interrupts, the version
// option, GMP allocator pushes, printing, and the harness that runs host calls.  Without an active
// host call (a replay program, an example) a raise prints "Error, ..." on standard error and
// returns, and printing goes to standard output.
#include "olvex/harness.h"
#include "olvex/value.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace olvex {
namespace {

using detail::Kind;

// The three functions GMP allocates through, kept as one unit because GMP sets and reads them
// together. The defaulted comparison lets run_call notice when a host call ends with other
// functions installed than it began with.
struct GmpFunctions {
  void* (*alloc)(size_t) = nullptr;
  void* (*realloc)(void*, size_t, size_t) = nullptr;
  void (*free)(void*, size_t) = nullptr;
  bool operator==(const GmpFunctions&) const = default;
};

GmpFunctions current_gmp_functions() {
  GmpFunctions f;
  mp_get_memory_functions(&f.alloc, &f.realloc, &f.free);
  return f;
}

// Used until a test installs its own handler. It ends the process, so code after a fault runs only
// under a handler that returns.
void default_fault_handler(const char* fault) {
  std::fprintf(stderr, "olvex stand-in: %s\n", fault);
  std::abort();
}

struct Host {
  // The values made since the last reset; reset gives them back.  The host's NULL and the names
  // last as long as the process: callers keep them across resets.
  std::vector<std::unique_ptr<OlvexNode>> nodes;
  std::unique_ptr<OlvexNode> host_null;
  // The transparent comparator lets name() search with a string_view without building a
  // std::string first.
  std::map<std::string, std::unique_ptr<OlvexNode>, std::less<>> names;
  int active_calls = 0;
  FaultHandler fault_handler = default_fault_handler;
  // output
  std::string printed;
  std::vector<std::string> print_calls;
  std::vector<UserInfo> user_infos;
  // scripts
  bool version_set = false;
  std::string version;
  OlvexNode* version_node = nullptr; // answered again while the text is unchanged
  bool interrupt_pending = false;
  // Both countdowns use -1 for "off"; a positive value is the number of calls still to go.
  long checks_until_interrupt = -1;
  long prints_until_sigint = -1;
  long checks = 0;
  long queries = 0;
  std::vector<GmpFunctions> gmp_saved; // one entry per push not yet popped
};

// Built at first use, so the stand-in has no global constructor.
Host& host() {
  static Host h;
  return h;
}

// The handler may return, so code that calls this must leave the host in a usable state and carry
// on.
void fault(const std::string& text) {
  host().fault_handler(text.c_str());
}

// Renders a text OlvexPrintf was given as a format without arguments.
std::string render_format(const char* text) {
  // Folds each doubled per-cent sign into one: "50%% done" becomes "50% done". A single sign is a
  // fault, and if the handler returns the sign is kept as it stands. Looking at p[1] on the last
  // character reads only the terminator.
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
    } else if (p[1] == '%') {
      out += '%';
      ++p;
    } else {
      fault(std::string("OlvexPrintf was given an unescaped per-cent sign: \"") + text + "\"");
      out += '%';
    }
  }
  return out;
}

[[noreturn]] void throw_raise(std::string text, std::vector<OlvexValue> values) {
  throw HostError{std::move(text), std::move(values)};
}

// Inside a host call this throws HostError, which run_call turns into a raised result, so nothing
// after the raise runs. Outside one it prints the rendered text and returns, so the caller needs a
// fallback result of its own.
void raise(const char* text, std::vector<OlvexValue> values) {
  std::string t = text ? text : "";
  if (host_call_active())
    throw_raise(std::move(t), std::move(values));
  std::fprintf(stderr, "Error, %s\n", detail::render_error(t, values).c_str());
  std::fflush(stderr);
}

} // namespace

namespace detail {

// The vector holds pointers to nodes, so its growth moves the pointers and not the nodes. The
// address returned here stays valid until reset clears the vector.
OlvexNode* new_node(Kind kind) {
  auto& nodes = host().nodes;
  nodes.push_back(lasting_node(kind));
  return nodes.back().get();
}

std::unique_ptr<OlvexNode> lasting_node(Kind kind) {
  auto n = std::make_unique<OlvexNode>();
  // The kind has no initialiser in OlvexNode, so it must be set before anyone looks at the node.
  n->kind = kind;
  return n;
}

void host_raise(const std::string& text, std::vector<OlvexValue> values) {
  raise(text.c_str(), std::move(values));
}

} // namespace detail

OlvexKernel kernel() {
  // The handle is merely the address of the single host state. The operations here find that state
  // through host() and not through the handle, which is why a null handle works too.
  return reinterpret_cast<OlvexKernel>(&host());
}
ScopedHostCall::ScopedHostCall() {
  // A count and not a flag, so that ending an inner call leaves the outer one active.
  ++host().active_calls;
}
ScopedHostCall::~ScopedHostCall() {
  --host().active_calls;
}
bool host_call_active() {
  return host().active_calls > 0;
}

// Returns the handler in force before, so a test can put it back; null selects the default handler
// again.
FaultHandler set_fault_handler(FaultHandler handler) {
  FaultHandler old = host().fault_handler;
  host().fault_handler = handler ? handler : default_fault_handler;
  return old;
}

OlvexValue null() {
  Host& h = host();
  if (!h.host_null)
    h.host_null = detail::lasting_node(Kind::host_null);
  return h.host_null.get();
}

// Names are interned: the same text gives the same node each time, so a value bound through one
// reference is seen through all the others.
OlvexValue name(std::string_view text) {
  Host& h = host();
  auto it = h.names.find(text);
  if (it != h.names.end())
    return it->second.get();
  // Made with lasting_node and owned by the map, since a node from new_node would die at the next
  // reset.
  auto n = detail::lasting_node(Kind::name);
  n->text = text;
  return h.names.emplace(std::string(text), std::move(n)).first->second.get();
}

// Runs the body as one host call and turns a raise or an interrupt into fields of the result. The
// push depth, the GMP functions and the length of the printed text are noted first, so the result
// and the balance check cover this call alone, even when it is nested in another.
CallResult run_call(void (*body)(void*, CallResult&), void* ctx) {
  Host& h = host();
  const std::size_t depth = h.gmp_saved.size();
  const GmpFunctions functions = current_gmp_functions();
  const std::size_t printed_from = h.printed.size();
  CallResult r;
  {
    // The scope sits in its own block, so the call no longer counts as active when the checks
    // below run, whether the body returned or threw.
    ScopedHostCall scope;
    try {
      body(ctx, r);
    } catch (HostError& e) {
      r.raised = true;
      r.error = std::move(e.text);
      r.values = std::move(e.values);
    } catch (const Interrupted&) {
      r.interrupted = true;
    }
  }
  // (the call may have cleared the capture)
  r.printed = printed_from <= h.printed.size() ? h.printed.substr(printed_from) : h.printed;
  // GMP must allocate through the host's functions again once a call is over, however it ended.
  if (h.gmp_saved.size() != depth || current_gmp_functions() != functions) {
    std::string what =
        "GMP allocators unbalanced after a host call: " +
        std::to_string(static_cast<long>(h.gmp_saved.size()) - static_cast<long>(depth)) +
        " pushes not popped";
    if (h.gmp_saved.size() == depth)
      what = "GMP memory functions changed by a host call";
    // The smaller size is taken so that the stack is cut but never grown: entries popped in excess
    // cannot be brought back. The functions themselves come from the copy taken at the start.
    h.gmp_saved.resize(std::min(depth, h.gmp_saved.size()));
    mp_set_memory_functions(functions.alloc, functions.realloc, functions.free);
    // Reported last, when the allocators are already restored, so a handler that returns or throws
    // leaves the host balanced.
    fault(what);
  }
  return r;
}

// Builds the sequence an entry expects: for two arguments it is the integer 2, then the first,
// then the second. The sequence is a local that lives only for the call, so an entry must not keep
// its args pointer.
CallResult call(OlvexEntry entry, std::span<const OlvexValue> args) {
  std::vector<OlvexValue> seq;
  seq.reserve(args.size() + 1);
  seq.push_back(integer(static_cast<std::int64_t>(args.size())));
  seq.insert(seq.end(), args.begin(), args.end());
  struct Ctx {
    OlvexEntry entry;
    std::vector<OlvexValue>* seq;
  } ctx{entry, &seq};
  // run_call takes a plain function pointer, so the lambda captures nothing and gets the entry and
  // sequence through ctx.
  return run_call(
      [](void* c, CallResult& r) {
        auto* x = static_cast<Ctx*>(c);
        r.value = x->entry(kernel(), x->seq->data());
      },
      &ctx);
}

CallResult call(OlvexEntry entry, std::initializer_list<OlvexValue> args) {
  return call(entry, std::span<const OlvexValue>(args.begin(), args.size()));
}

const std::string& printed() {
  return host().printed;
}
const std::vector<std::string>& print_calls() {
  return host().print_calls;
}
const std::vector<UserInfo>& user_infos() {
  return host().user_infos;
}
void clear_output() {
  host().printed.clear();
  host().print_calls.clear();
  host().user_infos.clear();
}

void set_version_text(std::string_view text) {
  host().version_set = true;
  host().version = text;
}

// A text set by set_version_text wins, even an empty one; then comes the environment variable,
// then the built-in text. The environment is read anew on each call, so a change shows at the next
// query.
std::string version_text() {
  Host& h = host();
  if (h.version_set)
    return h.version;
  const char* env = std::getenv("OLVEX_STANDIN_VERSION");
  return env ? env : "Olvex 13.0";
}

// With 0 the interrupt is pending at once and the next check delivers it. With 2 the first check
// counts down, the second makes it pending and the third delivers it; between the last two
// OlvexGetInterruptValue answers 1. A negative value switches the countdown off.
void set_interrupt_after_checks(long k) {
  host().interrupt_pending = k == 0;
  host().checks_until_interrupt = k > 0 ? k : -1;
}

// With 1 the very next OlvexPrintf raises the signal; zero or less switches it off.
void set_sigint_on_print(long k) {
  host().prints_until_sigint = k > 0 ? k : -1;
}
long interrupt_checks() {
  return host().checks;
}
long interrupt_queries() {
  return host().queries;
}
int gmp_push_depth() {
  return static_cast<int>(host().gmp_saved.size());
}

std::size_t value_count() {
  const Host& h = host();
  return h.nodes.size() + h.names.size() + (h.host_null ? 1 : 0);
}

// References to integers, lists, tables and other values from new_node dangle after this; names
// and the host's NULL stay valid, though names become unassigned. The version text, the fault
// handler and the GMP pushes are left as they are.
void reset() {
  Host& h = host();
  // Every value made since the last reset dies here, so a name keeps none of them.
  for (auto& [text, n] : h.names)
    n->bound = nullptr;
  // Points into nodes, so it has to be dropped along with them or the next version query would
  // read a dead node.
  h.version_node = nullptr;
  h.nodes.clear();
  clear_output();
  h.interrupt_pending = false;
  h.checks_until_interrupt = -1;
  h.prints_until_sigint = -1;
  h.checks = 0;
  h.queries = 0;
}

} // namespace olvex

using olvex::host;

extern "C" {

void OlvexRaiseError(OlvexKernel, const char* text) {
  olvex::raise(text, {});
}
void OlvexRaiseError1(OlvexKernel, const char* text, OlvexValue a1) {
  olvex::raise(text, {a1});
}
void OlvexRaiseError2(OlvexKernel, const char* text, OlvexValue a1, OlvexValue a2) {
  olvex::raise(text, {a1, a2});
}

void OlvexCheckInterrupt(OlvexKernel) {
  auto& h = host();
  ++h.checks;
  if (h.interrupt_pending) {
    // Cleared before the throw, so one interrupt is delivered once and the next host call starts
    // without it.
    h.interrupt_pending = false;
    if (olvex::host_call_active())
      throw olvex::Interrupted{};
    std::fprintf(stderr, "Interrupted\n");
    return;
  }
  // Reaching zero only marks the interrupt as pending; the throw comes at the following check.
  if (h.checks_until_interrupt > 0 && --h.checks_until_interrupt == 0) {
    h.checks_until_interrupt = -1;
    h.interrupt_pending = true;
  }
}

int OlvexGetInterruptValue(OlvexKernel) {
  ++host().queries;
  return host().interrupt_pending ? 1 : 0;
}

OlvexValue OlvexKernelOptions(OlvexKernel, const char* option, OlvexValue) {
  if (option && std::string_view(option) == "version") {
    // The engine asks at every poll while the text is unreadable: answer one node, not one each.
    auto& h = host();
    std::string text = olvex::version_text();
    // A changed text gets a new node; the earlier one stays valid until reset for callers that
    // still hold it.
    if (!h.version_node || h.version_node->text != text)
      h.version_node = olvex::string(text);
    return h.version_node;
  }
  olvex::raise("the stand-in host knows only the kernel option \"version\"", {});
  return olvex::null();
}

void OlvexPushGMPAllocators(OlvexKernel, void* (*alloc)(size_t),
                            void* (*realloc)(void*, size_t, size_t), void (*free)(void*, size_t)) {
  // Saves the functions in force before replacing them, so nested pushes unwind in reverse order,
  // each pop restoring what its push found.
  host().gmp_saved.push_back(olvex::current_gmp_functions());
  mp_set_memory_functions(alloc, realloc, free);
}

void OlvexPopGMPAllocators(OlvexKernel) {
  auto& saved = host().gmp_saved;
  if (saved.empty()) {
    // There is nothing to restore, so the current functions stay installed if the handler returns.
    olvex::fault("OlvexPopGMPAllocators without a push");
    return;
  }
  mp_set_memory_functions(saved.back().alloc, saved.back().realloc, saved.back().free);
  saved.pop_back();
}

void OlvexPrintf(OlvexKernel, const char* text) {
  auto& h = host();
  if (!text)
    text = "";
  // Keeps the text as it was passed, per-cent signs still doubled, while printed gets the rendered
  // form.
  h.print_calls.emplace_back(text);
  std::string shown = olvex::render_format(text);
  h.printed += shown;
  if (!olvex::host_call_active()) {
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
  }
  // Comes last, so the text is already captured when a signal handler runs inside std::raise. The
  // countdown is switched off first, so only one signal is sent.
  if (h.prints_until_sigint > 0 && --h.prints_until_sigint == 0) {
    h.prints_until_sigint = -1;
    std::raise(SIGINT);
  }
}

void OlvexUserInfo(OlvexKernel, int level, const char* tag, const char* text) {
  host().user_infos.push_back({level, tag ? tag : "", text ? text : ""});
  if (!olvex::host_call_active())
    std::printf("%s: %s", tag ? tag : "", text ? text : "");
}

} // extern "C"
