#pragma once
// Draws prepared pages: to PDF for a queue with a driver, to a 1-bit raster
// for a thermal printer on a raw queue.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/PreparedPage.h"

namespace report {

// Every page becomes one PDF page of its own width and height. Throws
// report::Error when cairo fails.
std::string RenderPdf(const std::vector<PreparedPage>& pages);

// One bit per dot, rows of (width + 7) / 8 bytes, the top bit leftmost,
// 1 = black (the printer's own order).
struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;
  int Stride() const { return (width + 7) / 8; }
  bool Black(int x, int y) const { return bits[std::size_t(y) * Stride() + x / 8] & (0x80 >> (x % 8)); }
};

// The pages one under the other, scaled to `widthDots` across.
Bitmap RenderRaster(const std::vector<PreparedPage>& pages, int widthDots);

}  // namespace report
