#pragma once
// Text of a memo laid out with pango, the same way for measuring (while the
// report is prepared) and for drawing (PDF and raster), so heights agree.
#include <cairo.h>

#include "platform/report/PreparedPage.h"

namespace report {

// Height in points the text needs inside the memo's width, gaps included.
double MeasureTextHeight(const PreparedText& text);

// Draws the text into its box on `cr` (user units are points).
void DrawText(cairo_t* cr, const PreparedText& text);

}  // namespace report
