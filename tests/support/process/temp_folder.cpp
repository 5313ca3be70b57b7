// Every test process gets a temporary folder of its own, the one testing::TempDir() answers
// (TEST_TMPDIR): two checkouts that test at once, or a suite's binary run whole beside its tests
// one by one, never write the same file. The folder goes, with what is left in it, when the
// process that made it ends; a forked child leaves it to its parent. Compiled into every test
// binary (qov_add_test_suite), not into the support library, so that it is always linked.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ProcessTempFolder {
public:
  ProcessTempFolder() {
    const char* base = std::getenv("TEST_TMPDIR");
    if (base == nullptr || *base == '\0')
      base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qov-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      return; // TempDir() keeps its default
    // Others may pass through it, as through /tmp: a test runs a server as another user there.
    ::chmod(pattern.c_str(), 0711);
    folder_ = pattern;
    owner_ = ::getpid();
    ::setenv("TEST_TMPDIR", folder_.c_str(), 1);
  }
  ~ProcessTempFolder() {
    if (folder_.empty() || ::getpid() != owner_)
      return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProcessTempFolder(const ProcessTempFolder&) = delete;
  ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;

private:
  std::string folder_;
  pid_t owner_ = 0;
};

const ProcessTempFolder g_folder;

} // namespace
