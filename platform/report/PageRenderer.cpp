/*
 * Replays prepared pages through cairo, with DrawPage shared by both outputs so that they show the
 * same content. RenderPdf streams the document into a string, one page after another. RenderRaster
 * works out where each page starts in one tall bitmap, draws that bitmap slice by slice in 8-bit
 * coverage, then reduces each slice to single bits.
 */
#include "platform/report/PageRenderer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>

#include "platform/report/Error.h"
#include "platform/report/TextLayout.h"

namespace report {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void DrawPage(cairo_t* cr, const PreparedPage& page) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  // A square cap runs half the line width past each end, so the separate sides of a frame meet in
  // full corners.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  for (const auto& l : page.lines) {
    cairo_set_line_width(cr, l.width);
    cairo_move_to(cr, l.x1, l.y1);
    cairo_line_to(cr, l.x2, l.y2);
    cairo_stroke(cr);
  }
  // The rectangles form one path filled once; lines are stroked singly because each has its own
  // width.
  for (const auto& r : page.rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
  for (const auto& t : page.texts) DrawText(cr, t);
}

constexpr int kSliceRows = 2048;
constexpr unsigned char kBlackFrom = 100;  // coverage (of 255) that burns a dot

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) throw Error(std::string(what) + ": " + cairo_status_to_string(status));
}

}  // namespace

std::string RenderPdf(const std::vector<PreparedPage>& pages) {
  std::string pdf;
  if (pages.empty()) throw Error("nothing to render");
  {
    Surface surface(
        cairo_pdf_surface_create_for_stream(AppendToString, &pdf, pages[0].width, std::max(1.0, pages[0].height)));
    Check(cairo_surface_status(surface.get()), "PDF surface");
    Context cr(cairo_create(surface.get()));
    for (const auto& page : pages) {
      cairo_pdf_surface_set_size(surface.get(), page.width, std::max(1.0, page.height));
      DrawPage(cr.get(), page);
      cairo_show_page(cr.get());
    }
    // Cairo contexts keep their first error and ignore later drawing, so one check after the loop
    // covers all the pages.
    Check(cairo_status(cr.get()), "PDF drawing");
    // Finishing writes the rest of the document through AppendToString, so it must come before pdf
    // is returned.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()), "PDF output");
  }
  return pdf;
}

Bitmap RenderRaster(const std::vector<PreparedPage>& pages, int widthDots) {
  if (pages.empty() || widthDots <= 0) throw Error("nothing to render");
  std::vector<double> scales, tops;
  double total = 0;
  for (const auto& p : pages) {
    // A page 216 pt wide on 576 dots has scale 2.667; at 100 pt tall it takes 266.7 dots, rounded
    // up to 267 so the next page starts on a whole row.
    scales.push_back(widthDots / p.width);
    tops.push_back(total);
    total += std::ceil(p.height * scales.back());
  }
  Bitmap bmp;
  bmp.width = widthDots;
  bmp.height = std::max(1, int(total));
  bmp.bits.assign(std::size_t(bmp.Stride()) * bmp.height, 0);
  // Image surfaces are limited in height; a long bill is drawn in slices.
  for (int sliceTop = 0; sliceTop < bmp.height; sliceTop += kSliceRows) {
    int rows = std::min(kSliceRows, bmp.height - sliceTop);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, widthDots, rows));
    Check(cairo_surface_status(surface.get()), "raster surface");
    Context cr(cairo_create(surface.get()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (tops[i] > sliceTop + rows || tops[i] + pages[i].height * scales[i] < sliceTop) continue;
      cairo_save(cr.get());
      // The shift comes before the scale, so it is in dots: a page starting at row 3000 is drawn
      // at 952 in the slice from 2048, and one starting at 1000 at -1048.
      cairo_translate(cr.get(), 0, tops[i] - sliceTop);
      cairo_scale(cr.get(), scales[i], scales[i]);
      DrawPage(cr.get(), pages[i]);
      cairo_restore(cr.get());
    }
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int srcStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* out = &bmp.bits[std::size_t(sliceTop + y) * bmp.Stride()];
      // Dot 10 goes to byte 1 under mask 0x20; bits start at zero, so lighter dots need no write.
      for (int x = 0; x < widthDots; ++x)
        if (data[y * srcStride + x] >= kBlackFrom) out[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  return bmp;
}

}  // namespace report
