// mkdemodb <file.fdb>: creates the demo business database (schema and demo
// data) as an embedded Firebird database file.
#include "DatabaseBuilder.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

const char* const kUsage =
    "usage: mkdemodb <file.fdb>\n"
    "Creates the demo business database (schema and demo data) in <file.fdb>.\n"
    "  --help  prints this text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::cout << kUsage;
    return 0;
  }
  // A mistyped option must not become a database named after it.
  if (argc != 2 || arg.starts_with("-")) {
    if (arg.starts_with("-")) std::cerr << "mkdemodb: unknown option " << arg << "\n";
    std::cerr << kUsage;
    return 2;
  }
  try {
    BuildDatabase(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "mkdemodb: " << e.what() << "\n";
    return 1;
  }
  std::cout << "demo database created: " << argv[1] << "\n";
  return 0;
}
