// A stdio stream that writes into memory, for tests that compare printed text exactly.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qov::test {

/// Owns an open_memstream stream; text() flushes it and answers everything written so far.
class MemoryStream {
public:
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~MemoryStream() {
    std::fclose(file_);
    std::free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  [[nodiscard]] std::FILE* get() const { return file_; }
  [[nodiscard]] std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

/// Points a stream global at a memory stream for the scope's lifetime.
class RedirectStream {
public:
  explicit RedirectStream(std::FILE*& target) : target_(target), saved_(target) {
    target_ = memory_.get();
  }
  ~RedirectStream() { target_ = saved_; }
  RedirectStream(const RedirectStream&) = delete;
  RedirectStream& operator=(const RedirectStream&) = delete;

  [[nodiscard]] std::string text() { return memory_.text(); }

private:
  MemoryStream memory_;
  std::FILE*& target_;
  std::FILE* saved_;
};

} // namespace qov::test
