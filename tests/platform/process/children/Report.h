#pragma once

// What a test child tells its test, written to the file named by
// VELMORA_CHILD_REPORT (a child gets no arguments): its argument count, how
// many descriptors beyond the standard three it inherited, its current folder
// and whether it leads a session of its own. Written under a temporary name
// and renamed, so the test never reads half a report.

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline void WriteReport(int argc) {
  int inherited = 0;
  for (int fd = 3; fd < 1024; ++fd) inherited += ::fcntl(fd, F_GETFD) != -1;
  char cwd[PATH_MAX] = "";
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  const char* path = std::getenv("VELMORA_CHILD_REPORT");
  if (!path) return;
  const std::string temporary = std::string(path) + ".part";
  if (FILE* out = std::fopen(temporary.c_str(), "w")) {
    std::fprintf(out, "%d %d %d\n%s\n", argc, inherited, ::getsid(0) == ::getpid() ? 1 : 0, cwd);
    std::fclose(out);
    std::rename(temporary.c_str(), path);
  }
}
