#pragma once
// A loaded template: the subset of the report engine's .fr3 format this
// system understands, in points (1/72 inch) rather than the file's 96-dpi units.
#include <memory>
#include <string>
#include <vector>

#include "platform/report/Barcode.h"
#include "platform/report/Expression.h"

namespace report {

struct FontSpec {
  std::string family = "Arial";
  double sizePt = 10;
  bool bold = false, italic = false, underline = false, strikeOut = false;
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Center, Bottom };

// Display format of a memo: kind "fkNumeric" with "%2.2f"-style or
// "#,##0.00"-style text, "fkDateTime", "fkBoolean" ("no,yes"), "fkText" (none).
struct DisplayFormat {
  std::string kind;
  std::string format;
  char decimalSeparator = '.';
  char thousandSeparator = ' ';
  bool Empty() const { return kind.empty() || kind == "fkText" || format.empty(); }
};

struct FrameSpec {
  bool left = false, right = false, top = false, bottom = false;
  double widthPt = 0.75;
  bool Any() const { return left || right || top || bottom; }
};

// Literal text or one [expression] of a memo; a bad expression keeps its
// error so that preparing the report, not loading it, reports it.
struct TextPart {
  std::string text;
  std::shared_ptr<const Expression> expression;
  std::string error;
};

struct TemplateObject {
  enum class Kind { Memo, Line, Shape, Barcode };
  Kind kind = Kind::Memo;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  // memo
  std::vector<TextPart> parts;
  FontSpec font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true;
  bool stretch = false;  // grows (or shrinks) to the height of its text
  bool hideZeros = false;
  bool clipped = true;
  double gapX = 1.5, gapY = 0.75;
  DisplayFormat displayFormat;
  FrameSpec frame;
  // line / shape
  bool diagonal = false;
  // bar code: the text comes from `parts` (an expression or text with [...])
  BarcodeKind barcodeKind = BarcodeKind::Code128;
  bool showText = true;
};

enum class BandKind {
  ReportTitle,
  PageHeader,
  Header,
  GroupHeader,
  MasterData,
  GroupFooter,
  Footer,
  ReportSummary,
  PageFooter,
  Child  // printed right after the band that names it
};

struct Band {
  BandKind kind = BandKind::MasterData;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  bool stretched = false;
  std::string dataSetName;                      // master data
  int rowCount = 0;                             // master data without a data set
  std::shared_ptr<const Expression> condition;  // group header
  std::string conditionError;
  std::string childName;  // a child band printed after this one
  std::vector<TemplateObject> objects;
};

struct Page {
  std::string name;
  double paperWidthMm = 80;
  double leftMarginMm = 0, rightMarginMm = 0, topMarginMm = 0, bottomMarginMm = 0;
  std::vector<Band> bands;  // in the order of their position on the page
};

struct QueryParameter {
  std::string name;
  std::string dataType;
  std::shared_ptr<const Expression> expression;
  std::string error;
};

// A query the template holds; it runs on the caller's connection.
struct QueryDefinition {
  std::string name;
  std::string sql;
  std::vector<QueryParameter> parameters;
};

struct VariableDefinition {
  std::string name;
  std::string value;  // an expression, as the engine keeps it
};

struct Template {
  std::vector<Page> pages;
  std::vector<QueryDefinition> queries;
  std::vector<VariableDefinition> variables;
};

}  // namespace report
