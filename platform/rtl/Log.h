// The one log file of the server, shared by every session. Each line is
// handed to the operating system before WriteLog returns, and no handle stays
// open between lines, so the file can be read, copied or removed at any time.
#pragma once

#include <mutex>
#include <string>

namespace rtl {

// Held by every writer of the log file from opening it to closing it, so
// lines of different sessions never mix.
std::mutex& LogLock();

// Appends: date TAB time TAB message CR LF, with the process-wide formats.
// A line that cannot be written is lost silently; the caller goes on.
void WriteLog(const std::string& message);

// Appends one ready line (CR LF is added) to the given file under LogLock;
// false when the file could not be written.
bool AppendLogLine(const std::string& fileName, const std::string& line);

}  // namespace rtl
