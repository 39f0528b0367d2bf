#pragma once
// ESC/POS for a thermal printer on a raw queue: the ticket as raster image
// ("GS v 0"), so any printer shows Cyrillic and Hungarian letters without
// code pages; then feed and cut.
#include <string>

#include "platform/report/PageRenderer.h"

namespace report {

// Printable width in dots at 203 dpi: 384 for 56/58 mm paper, 576 for 80 mm.
int ThermalWidthDots(double paperWidthMm);

std::string EscPosRaster(const Bitmap& bitmap);

}  // namespace report
