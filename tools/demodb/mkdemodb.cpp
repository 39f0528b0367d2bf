// mkdemodb <file.fdb>: creates the demo business database (schema and demo
// data) as an embedded Firebird database file.
#include "DatabaseBuilder.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mkdemodb <file.fdb>\n";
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
