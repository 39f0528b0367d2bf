#pragma once
// A prepared page: what to draw, in points, on a page as tall as its content.
#include <string>
#include <vector>

#include "platform/report/Template.h"

namespace report {

struct PreparedText {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;
  FontSpec font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true;
  bool clipped = true;
  double gapX = 0, gapY = 0;
};

struct PreparedLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0.75;
};

// A filled black rectangle (the bars of a bar code).
struct PreparedRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct PreparedPage {
  double width = 0, height = 0;
  std::vector<PreparedText> texts;
  std::vector<PreparedLine> lines;
  std::vector<PreparedRect> rects;
};

}  // namespace report
