#include "platform/report/EscPosRaster.h"

#include <algorithm>

namespace report {
namespace {

// Printers buffer a limited image; send the ticket in slices.
constexpr int kSliceRows = 128;

void Put16(std::string& out, int v) {
  out += char(v & 0xff);
  out += char((v >> 8) & 0xff);
}

}  // namespace

int ThermalWidthDots(double paperWidthMm) { return paperWidthMm <= 60 ? 384 : 576; }

std::string EscPosRaster(const Bitmap& bmp) {
  std::string out = "\x1b@";  // initialise
  const int stride = bmp.Stride();
  for (int top = 0; top < bmp.height; top += kSliceRows) {
    int rows = std::min(kSliceRows, bmp.height - top);
    out += "\x1dv0";
    out += '\0';  // normal density
    Put16(out, stride);
    Put16(out, rows);
    out.append(reinterpret_cast<const char*>(bmp.bits.data()) + std::size_t(top) * stride, std::size_t(rows) * stride);
  }
  out +=
      "\x1b"
      "d"
      "\x04";                      // feed four lines past the cutter
  out.append("\x1dV\x42\x00", 4);  // partial cut
  return out;
}

}  // namespace report
