// Opening files (plain, through gzip, or with a retry prompt), the home directory and the PATH
// search, the start-up bookkeeping and the file-name helpers of the Wz system.
#include "runtime/files.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Turns names into open streams and directories for the rest of the program. ouvrir picks a
// standard stream, a gzip child or a plain file, and fermer picks the matching way to close it.
// The home directory comes from a program name, looked up through a PATH list that is split on
// first use. The results live in process-wide variables such as internal_WZHOME, job_name,
// host_name and last_file_input, which point to buffers that are not freed here. init_admin must
// run before code that relies on the job and host names.
constinit char* internal_WZHOME = nullptr;
constinit const char* last_file_input = "wz.input";

namespace qov::rt {
namespace {

constexpr std::size_t kHomeCapacity = 500;  // 499 characters and the NUL
// Must agree with the width written in the scanf format of read_retry_name; the buffer there has
// one more byte for the NUL.
constexpr std::size_t kRetryNameMax = 1015; // characters of a name typed at the prompt
constexpr std::size_t kCandidateMax = 1071; // characters of a PATH candidate
constexpr std::size_t kHostNameMax = 254;   // characters of the host name
constexpr std::size_t kJobNameCapacity = 255;

bool ends_with(const char* s, std::size_t length, const char* tail) {
  // The length test comes first so that the subtraction cannot reach before the start of s: "Z"
  // against ".Z" fails on 1 >= 2.
  const std::size_t n = std::strlen(tail);
  return length >= n && std::memcmp(s + length - n, tail, n) == 0;
}

// Reads one blank-delimited word from standard input into word (at most kRetryNameMax
// characters). Answers 1 on a word, 0 at end of input, -1 for a longer word (consumed).
int read_retry_name(std::array<char, kRetryNameMax + 1>& word) {
  if (std::scanf("%1015s", word.data()) != 1)
    return 0;
  // scanf stops either at a blank or at its width limit, and the next character tells which: a
  // blank or end of input means the word was complete.
  int c = std::getchar();
  if (c == EOF || std::isspace(c) != 0) {
    if (c != EOF)
      std::ungetc(c, stdin);
    return 1;
  }
  // Swallows the rest of the long word, otherwise its tail would be taken as the answer to the
  // next prompt.
  while (c != EOF && std::isspace(c) == 0)
    c = std::getchar();
  return -1;
}

// The prompt loop for a person at the terminal; ends with the fatal error at end of input.
FILE* retry_open(const char* name, const char* mode) {
  std::array<char, kRetryNameMax + 1> word{};
  const char* current = name;
  for (;;) {
    Perror("fopen(%s,%s)", current, mode);
    switch (mode[0]) {
    case 'r':
      Output("Je ne peux pas trouver %s !\n", current);
      break;
    case 'w':
      Output("Je ne peux pas ouvrir %s !\n", current);
      break;
    default:
      Output("Fichier %s non ouvrable !\n", current);
      break;
    }
    for (;;) {
      Output("Entrer un nouveau nom: ");
      const int got = read_retry_name(word);
      if (got == 0)
        Fatal("Fichier %s non ouvrable !\n", current);
      if (got == 1)
        break;
      Erreur("file name longer than %zu characters\n", kRetryNameMax);
    }
    if (FILE* f = std::fopen(word.data(), mode); f != nullptr)
      return f;
    // The next round of messages names the latest attempt; current then points into word, which
    // the next answer overwrites.
    current = word.data();
  }
}

// The directory part of path (before its last '/') into the home buffer; false without a '/'.
bool home_from(char* home, const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr)
    return false;
  // For "/usr/bin/wz" the last slash is at offset 8, giving "/usr/bin". A length of 499 still fits
  // with its NUL; 500 is fatal.
  const auto length = static_cast<std::size_t>(slash - path);
  if (length >= kHomeCapacity)
    Fatal("Home directory longer than %zu characters in %s\n", kHomeCapacity - 1, path);
  std::memcpy(home, path, length);
  home[length] = '\0';
  return true;
}

// PATH directories, split once and kept for the process (empty elements kept).
constinit char** g_path_dirs = nullptr;
constinit std::size_t g_path_count = 0;

bool load_path() {
  if (g_path_dirs != nullptr)
    return true;
  const char* path = std::getenv("PATH");
  if (path == nullptr)
    return false;
  // One more element than there are colons: "/bin::/usr/bin" has two colons and gives three
  // entries, the middle one empty.
  std::size_t count = 1;
  for (const char* p = path; *p != '\0'; ++p)
    count += *p == ':' ? 1 : 0;
  char* copy = strdup(path);
  auto** dirs = static_cast<char**>(std::malloc(count * sizeof(char*)));
  if (copy == nullptr || dirs == nullptr)
    Fatal("no memory for the PATH directories\n");
  // The entries point into copy, whose colons become NULs, so copy must live as long as the array.
  std::size_t i = 0;
  dirs[i++] = copy;
  for (char* p = copy; *p != '\0'; ++p)
    if (*p == ':') {
      *p = '\0';
      dirs[i++] = p + 1;
    }
  // Set only once the array is complete, since a non-null g_path_dirs makes later calls skip the
  // work; a PATH changed afterwards is not seen.
  g_path_dirs = dirs;
  g_path_count = count;
  return true;
}

} // namespace

bool compressed_name(const char* name) {
  const std::size_t length = std::strlen(name);
  return ends_with(name, length, ".gz") || ends_with(name, length, ".Z");
}

} // namespace qov::rt

FILE* ouvrir(const char* name, const char* mode) {
  const bool reading = std::strcmp(mode, "r") == 0;
  // With a mode other than exactly "r" or "w", "-" falls through and is opened as an ordinary file
  // name.
  if (std::strcmp(name, "-") == 0) {
    if (reading)
      return stdin;
    if (std::strcmp(mode, "w") == 0)
      return stdout;
  }
  FILE* f = nullptr;
  if (reading && qov::rt::compressed_name(name))
    f = qov::rt::gzip_read_stream(name);
  else
    f = std::fopen(name, mode);
  // A directory opens for reading, and every read of it then fails: it cannot be opened as a
  // file.
  if (struct stat st{}; f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    f = nullptr;
    // Set after fclose, which may change errno itself.
    errno = EISDIR;
  }
  if (f != nullptr) {
    // Recording the name is what later sends this stream through close_output in fermer.
    if (!reading)
      qov::rt::name_output(f, name);
    return f;
  }
  if (human_user != 0)
    return qov::rt::retry_open(name, mode);
  Perror("fopen(%s,%s)", name, mode);
  Fatal("Fichier %s non ouvrable !\n", name);
}

int fermer(FILE* stream) {
  if (stream == nullptr)
    return 0;
  if (stream == stdin || stream == stdout || stream == stderr)
    return std::fflush(stream);
  // The temporary string from output_name lives until the whole call has returned, so its c_str
  // stays valid inside close_output.
  if (qov::rt::is_named_output(stream))
    return qov::rt::close_output(stream, qov::rt::output_name(stream).c_str()) ? 0 : EOF;
  // For a gzip reader this runs the cookie's close function, which waits for the child.
  return std::fclose(stream);
}

void set_WZHOME(const char* name) {
  // The first directory fixed wins: later calls change nothing, including after set_path_WZHOME.
  if (internal_WZHOME != nullptr)
    return;
  auto* home = static_cast<char*>(internal_Wz_malloc(qov::rt::kHomeCapacity));
  if (home == nullptr)
    Fatal("Cannot find the home directory of Wz\n");
  if (name != nullptr) {
    if (name[0] == '/') {
      // The result needs no test, as the name is known to contain a slash.
      qov::rt::home_from(home, name);
      internal_WZHOME = home;
      return;
    }
    if (std::strchr(name, '/') != nullptr) {
      qov::rt::home_from(home, name);
      internal_WZHOME = home;
      return;
    }
    if (name[0] == '~')
      Fatal("Fail to find path in %s [2]\n", name);
  }
  // Reached with a bare name or null. Null comes straight back and is fatal, which is how
  // get_WZHOME ends when no directory was fixed before.
  const char* found = which_command(name);
  if (found == nullptr)
    Fatal("Cannot find the home directory of Wz\n");
  // A bare name not found in PATH comes back unchanged, without a slash, and so fails here.
  if (!qov::rt::home_from(home, found))
    Fatal("Fail to find path in %s [3]\n", found);
  internal_WZHOME = home;
}

void set_path_WZHOME(const char* dir) {
  const std::size_t n = std::strlen(dir);
  // Unlike set_WZHOME, this replaces a directory that is already set.
  internal_WZHOME = new char[n + 1];
  std::memcpy(internal_WZHOME, dir, n + 1);
}

const char* get_WZHOME() {
  if (internal_WZHOME == nullptr)
    set_WZHOME(nullptr);
  return internal_WZHOME;
}

const char* which_command(const char* name) {
  if (name == nullptr || !qov::rt::load_path())
    return name;
  const std::size_t name_length = std::strlen(name);
  std::array<char, qov::rt::kCandidateMax + 1> candidate{};
  for (std::size_t i = 0; i < qov::rt::g_path_count; ++i) {
    const char* dir = qov::rt::g_path_dirs[i];
    const std::size_t dir_length = std::strlen(dir);
    // Counts directory, slash and name; the NUL has its own extra byte. "/usr/bin" with "gzip"
    // needs 8 + 1 + 4 = 13.
    if (dir_length + 1 + name_length > qov::rt::kCandidateMax) {
      Erreur("PATH candidate longer than %zu characters ignored\n", qov::rt::kCandidateMax);
      continue;
    }
    std::memcpy(candidate.data(), dir, dir_length);
    candidate[dir_length] = '/';
    std::memcpy(candidate.data() + dir_length + 1, name, name_length + 1);
    if (access(candidate.data(), X_OK) == 0) {
      // A hit answers a heap copy because candidate is local, while a miss answers the caller's
      // own pointer, so the result must not be freed blindly.
      char* found = strdup(candidate.data());
      if (found == nullptr)
        Fatal("no memory for the path of %s\n", name);
      return found;
    }
  }
  return name;
}

void init_admin() {
  // One buffer each for the life of the process: both builds' library start-ups run this.
  static char* const job = new char[qov::rt::kJobNameCapacity];
  // A longer default_job is cut to 254 characters; a repeated call rewrites the same buffer.
  std::snprintf(job, qov::rt::kJobNameCapacity, "%s", default_job);
  job_name = job;
  last_file_input = "wz.input";

  if (const char* e = std::getenv("WZEPSILON"); e != nullptr) {
    epsilon = static_cast<long double>(std::atof(e));
    Stderr("Change epsilon by WZEPSILON: %f !\n", static_cast<double>(epsilon));
  }

  static char* const host = new char[qov::rt::kHomeCapacity];
  // The fallback goes in first and stays whenever a lookup step below fails or gives too long a
  // name.
  std::snprintf(host, qov::rt::kHomeCapacity, "localhost");
  std::array<char, qov::rt::kHostNameMax + 2> local{};
  // gethostname may leave a truncated name without a NUL, so the terminator is checked before the
  // name is used as a string.
  if (gethostname(local.data(), qov::rt::kHostNameMax + 1) == 0 &&
      std::memchr(local.data(), '\0', qov::rt::kHostNameMax + 1) != nullptr) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    if (getaddrinfo(local.data(), nullptr, &hints, &found) == 0) {
      const char* canonical = found->ai_canonname;
      if (canonical != nullptr && std::strlen(canonical) <= qov::rt::kHostNameMax)
        std::snprintf(host, qov::rt::kHomeCapacity, "%s", canonical);
      else if (canonical != nullptr)
        Erreur("host name longer than %zu characters, using localhost\n", qov::rt::kHostNameMax);
      freeaddrinfo(found);
    }
  }
  host_name = host;
}

void ext_name(char* out, const char* name, const char* ext) {
  std::strcpy(out, name);
  // A dot anywhere in the name counts, even in a directory part: "job" with "wz" becomes "job.wz",
  // but "a.d/job" stays as it is. The caller's buffer must hold name, dot, extension and NUL.
  if (std::strchr(name, '.') == nullptr && ext[0] != '\0') {
    std::strcat(out, ".");
    std::strcat(out, ext);
  }
}

void principale(char* out, const char* name) {
  // Cuts at the first dot, not the last: "a.b.c" gives "a", and a name starting with a dot gives
  // an empty string.
  const std::size_t n = std::strcspn(name, ".");
  std::memcpy(out, name, n);
  out[n] = '\0';
}

const char* name_of_init_file() {
  return want_Olvex_syntax != 0 ? ".olvexrc" : ".wzrc";
}

FILE* try_path(const char* name, const char* dir1, const char* dir2, const char* mode) {
  // The order is the priority: dir2 is tried only when dir1 is null or its open fails.
  for (const char* dir : {dir1, dir2}) {
    if (dir == nullptr)
      continue;
    const std::string path = std::string(dir) + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), mode); f != nullptr)
      return f;
  }
  Fatal("Cannot open %s !\n", name);
}

void read_job(const char* name) {
  if (name == nullptr)
    name = last_file_input;
  FILE* f = std::strcmp(name, "-") == 0 ? stdin : std::fopen(name, "r");
  if (f == nullptr) {
    Erreur(")read ne peut ouvrir %s !\n", name);
    return;
  }
  // Compares pointers, not text: rereading the remembered job makes no new copy. The copy is
  // needed because the caller's string may not outlive this call.
  if (name != last_file_input) {
    char* copy = strdup(name);
    if (copy != nullptr)
      last_file_input = copy;
  }
  // Saved before it is cleared, so that the buffer switch receives the old reading mode while the
  // new input counts as a file.
  const int from_string = Wz_int_read_from_string;
  Wz_int_read_from_string = 0;
  Wz_int_switch_buffer(f, interactive, from_string);
}

void show_help(const char*) {}
