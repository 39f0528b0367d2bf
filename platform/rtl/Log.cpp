#include "platform/rtl/Log.h"

#include <cstdio>

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Paths.h"

namespace rtl {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

bool AppendLogLine(const std::string& fileName, const std::string& line) {
  std::lock_guard guard(LogLock());
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (!file) return false;
  // Unbuffered, so the line reaches the file in one append: a buffered stream
  // splits a long line into several writes, between which another process
  // logging to the same file can put its own line.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string text = line + "\r\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

void WriteLog(const std::string& message) {
  const FormatSettings& formats = ProcessFormatSettings();
  const DateTime now = DateTime::Now();
  AppendLogLine(LogFileName(), FormatDateTime(formats.ShortDateFormat, now) + '\t' +
                                   FormatDateTime(formats.LongTimeFormat, now) + '\t' + message);
}

}  // namespace rtl
