/*
 * Measures and draws memo text with Pango. MeasureTextHeight lays the text out on a context of its
 * own, without a drawing target, and DrawText on the target's cairo context. Both then go through
 * SetLayoutOptions and Configure, so a layout setting belongs in those two; set in just one
 * caller, it would make measured and drawn heights differ.
 */
#include "platform/report/TextLayout.h"

#include <pango/pangocairo.h>

#include <memory>

namespace report {
namespace {

// Pango contexts and layouts are GObjects: they are given back by dropping a reference, not by
// delete.
struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

struct FontDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

// Metrics independent of the target's resolution, so a ticket measured for
// PDF lays out identically on the thermal raster.
void SetLayoutOptions(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

void Configure(PangoLayout* layout, const PreparedText& t) {
  std::unique_ptr<PangoFontDescription, FontDeleter> desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), t.font.family.c_str());
  // An absolute size is not scaled by the font map's resolution, so one unit stays one point of
  // user space. Pango counts in 1/PANGO_SCALE units: 10 points are passed as 10240.
  pango_font_description_set_absolute_size(desc.get(), t.font.sizePt * PANGO_SCALE);
  pango_font_description_set_weight(desc.get(), t.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc.get(), t.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc.get());

  PangoAttrList* attrs = pango_attr_list_new();
  if (t.font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (t.font.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  // Gaps wider than the box would give a negative width, and Pango takes -1 as no width at all,
  // which turns wrapping off.
  double inner = std::max(0.0, t.width - 2 * t.gapX);
  if (t.wordWrap) {
    pango_layout_set_width(layout, int(inner * PANGO_SCALE));
    // Breaks between words, and inside a word only when it does not fit on a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  switch (t.hAlign) {
    case HAlign::Right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
    case HAlign::Center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case HAlign::Block:
      pango_layout_set_justify(layout, TRUE);
      break;
    default:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  }
  pango_layout_set_text(layout, t.text.c_str(), -1);
}

double LayoutHeight(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_size(layout, &w, &h);
  return double(h) / PANGO_SCALE;
}

double LayoutWidth(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_size(layout, &w, &h);
  return double(w) / PANGO_SCALE;
}

}  // namespace

double MeasureTextHeight(const PreparedText& t) {
  // Empty text takes no height at all, not even the gaps.
  if (t.text.empty()) return 0;
  // The default font map is per thread, so sessions can prepare at once.
  GPtr<PangoContext> context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  SetLayoutOptions(context.get());
  GPtr<PangoLayout> layout(pango_layout_new(context.get()));
  Configure(layout.get(), t);
  return LayoutHeight(layout.get()) + 2 * t.gapY;
}

void DrawText(cairo_t* cr, const PreparedText& t) {
  if (t.text.empty()) return;
  GPtr<PangoLayout> layout(pango_cairo_create_layout(cr));
  SetLayoutOptions(pango_layout_get_context(layout.get()));
  // The layout was created before the options changed, so it must be told to drop what it worked
  // out from the old ones.
  pango_layout_context_changed(layout.get());
  Configure(layout.get(), t);

  double h = LayoutHeight(layout.get());
  double y = t.y + t.gapY;
  // Centring leaves the gap out, as it is the same above and below: a 12 point text in a 20 point
  // box starts 4 points down. At the bottom with a gap of 0.75 it starts at 7.25.
  if (t.vAlign == VAlign::Center) y = t.y + (t.height - h) / 2;
  if (t.vAlign == VAlign::Bottom) y = t.y + t.height - t.gapY - h;
  double x = t.x + t.gapX;
  // Without a layout width Pango aligns lines only against the longest one. For a box of 100, a
  // gap of 1.5 and a text of 40, inner is 97 and Right shifts by 57, so the text ends at 98.5, one
  // gap from the edge.
  if (!t.wordWrap) {  // an unwrapped line is aligned by hand within the box
    double w = LayoutWidth(layout.get()), inner = t.width - 2 * t.gapX;
    if (t.hAlign == HAlign::Right) x += inner - w;
    if (t.hAlign == HAlign::Center) x += (inner - w) / 2;
  }
  // Keeps the clip and the colour from reaching whatever is drawn next on the same context.
  cairo_save(cr);
  if (t.clipped) {
    cairo_rectangle(cr, t.x, t.y, t.width, t.height);
    cairo_clip(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

}  // namespace report
