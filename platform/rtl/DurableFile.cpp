/*
 * Writes text through raw descriptors and reports success only after fsync. Both writers share
 * WriteAll for the content and SyncFolderOf for the folder entry; appending needs the latter just
 * for a new file, replacing needs it after every rename. Failed system calls end in Fail, which
 * turns errno into an exception.
 */
#include "platform/rtl/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/rtl/Paths.h"

namespace rtl {

namespace {

// Reads errno, so call it directly after the failed system call.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

class Descriptor {
 public:
  Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    // Throwing from the constructor means the destructor does not run, so no invalid descriptor is
    // closed.
    if (fd_ < 0) Fail("cannot open", path);
  }
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

void WriteAll(const Descriptor& file, const std::string& text, const std::string& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(file.fd(), text.data() + done, text.size() - done);
    // A signal that interrupts the write before any byte is taken is no failure; the same rest is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", path);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(file.fd()) != 0) Fail("cannot sync", path);
}

// A new name in a folder lasts only once the folder itself is on the disk.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path).empty() ? "." : FolderOf(path);
  const Descriptor dir(folder, O_RDONLY | O_DIRECTORY);
  if (::fsync(dir.fd()) != 0) Fail("cannot sync", folder);
}

}  // namespace

void AppendDurably(const std::string& path, const std::string& text) {
  // Must be asked before the open, because O_CREAT makes the file exist.
  const bool existed = FileExists(path);
  const Descriptor file(path, O_WRONLY | O_APPEND | O_CREAT);
  WriteAll(file, text, path);
  if (!existed) SyncFolderOf(path);
}

void ReplaceDurably(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    // O_TRUNC clears whatever an interrupted earlier call left under the temporary name.
    const Descriptor file(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    WriteAll(file, text, temporary);
  }
  // The new content is synced and its descriptor closed before the rename. The temporary name lies
  // in the same folder, so the rename swaps the name in one step.
  if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot rename", temporary);
  SyncFolderOf(path);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // When the open failed this inserts nothing, and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace rtl
