/*
 * Gives tests a memory-backed FILE* (open_memstream) whose written text can be read back as a
 * string.
 */
#pragma once
// A stream in memory, for what the command line writes.

#include <cstdio>
#include <cstdlib>
#include <string>

class Captured {
 public:
  Captured() : file_(open_memstream(&buffer_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(buffer_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* File() { return file_; }
  // The flush updates buffer_ and size_, which open_memstream sets only on flush or close.
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  // Declared before file_, so these initializers run before open_memstream writes into them.
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};
