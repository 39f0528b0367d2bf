/*
 * Creates a randomly named folder and deletes it with the object.
 */
#include "TempFolder.h"

#include <random>
#include <system_error>

TempFolder::TempFolder() {
  std::random_device random;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("velmora-db-" + std::to_string(random()));
    // False means that the name is taken, so another is drawn; other failures throw.
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
