/*
 * Turns the XML of a template into a Template. Both public loaders parse into a local pugixml
 * document, let CheckParse turn a failure into an Error, and pass it to ReadReport, which sends
 * the root's children to the page, data page or variable readers in file order. Those readers copy
 * what they need into strings, since the document is gone once the load returns. Object and band
 * geometry is converted to points as it is read, while paper size and margins stay in millimetres.
 * A bad expression does not stop the load: its error text is kept beside a null expression.
 */
#include "platform/report/TemplateLoader.h"

#include <pugixml.hpp>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/report/Error.h"

namespace report {
namespace {

constexpr double kPxToPt = 0.75;  // the file counts 96 units to the inch

bool Named(const pugi::xml_node& n, const char* name) { return strcmp(n.name(), name) == 0; }

// The fallback stands in for a missing attribute only; one that is present but empty gives an
// empty string.
std::string Attr(const pugi::xml_node& n, const char* name, const char* fallback = "") {
  auto a = n.attribute(name);
  return a ? a.value() : fallback;
}
// A missing attribute gives 0, so callers with another default must test for the attribute first.
// A value of 96 becomes 72 points.
double AttrPt(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_double(0) * kPxToPt; }
// Once the attribute is present the fallback no longer counts: a text other than "True" in any
// case or "1" is false, even where the fallback is true.
bool AttrBool(const pugi::xml_node& n, const char* name, bool fallback) {
  auto a = n.attribute(name);
  if (!a) return fallback;
  return strcasecmp(a.value(), "True") == 0 || strcmp(a.value(), "1") == 0;
}

std::string NormaliseNewlines(std::string s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      // Steps over the second half of a CR LF pair, which would otherwise give two line breaks. A
      // lone CR still counts as one.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A null result goes with a filled `error`; on success `error` is left as it was. Only
// report::Error is caught, so other exceptions, such as a failed allocation, still end the load.
std::shared_ptr<const Expression> ParseOrKeep(const std::string& text, std::string& error) {
  try {
    return std::make_shared<const Expression>(Expression::Parse(text));
  } catch (const Error& e) {
    error = e.what();
    return nullptr;
  }
}

FontSpec ReadFont(const pugi::xml_node& n) {
  FontSpec f;
  f.family = Attr(n, "Font.Name", "Arial");
  // Font.Height wins over Font.Size. It is in file units and may be negative, hence the absolute
  // value: -16 gives 12 points. Font.Size is taken as points already.
  if (auto h = n.attribute("Font.Height"))
    f.sizePt = std::abs(h.as_double()) * kPxToPt;
  else if (auto s = n.attribute("Font.Size"))
    f.sizePt = s.as_double(10);
  std::string style = Attr(n, "Font.Style", "0");
  int bits = std::atoi(style.c_str());
  // The style may be a bit sum or a list of names. atoi gives 0 for a text that starts with a
  // letter or bracket, so then the word search decides; "3" means bold and italic.
  auto has = [&](const char* word, int bit) { return (bits & bit) || style.find(word) != std::string::npos; };
  f.bold = has("fsBold", 1);
  f.italic = has("fsItalic", 2);
  f.underline = has("fsUnderline", 4);
  f.strikeOut = has("fsStrikeOut", 8);
  // A size of zero or less falls back to the default of FontSpec.
  if (f.sizePt <= 0) f.sizePt = 10;
  return f;
}

FrameSpec ReadFrame(const pugi::xml_node& n) {
  FrameSpec f;
  std::string typ = Attr(n, "Frame.Typ", "0");
  int bits = std::atoi(typ.c_str());
  // Same two spellings as the font style: "15" is 1 + 2 + 4 + 8 and sets all four sides.
  auto has = [&](const char* word, int bit) { return (bits & bit) || typ.find(word) != std::string::npos; };
  f.left = has("ftLeft", 1);
  f.right = has("ftRight", 2);
  f.top = has("ftTop", 4);
  f.bottom = has("ftBottom", 8);
  // Without the attribute the width stays at the 0.75 points of FrameSpec; a width of 2 becomes
  // 1.5 points.
  if (auto w = n.attribute("Frame.Width")) f.widthPt = w.as_double(1) * kPxToPt;
  return f;
}

void ReadGeometry(const pugi::xml_node& n, TemplateObject& o) {
  o.name = Attr(n, "Name");
  o.left = AttrPt(n, "Left");
  o.top = AttrPt(n, "Top");
  o.width = AttrPt(n, "Width");
  o.height = AttrPt(n, "Height");
}

// Newer files keep a memo's text in "Text", older ones in "Memo.UTF8W" or "Memo.UTF8".
std::string MemoText(const pugi::xml_node& n) {
  // The first attribute that exists wins, even when its text is empty; the names after it are then
  // not looked at.
  for (const char* name : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
    if (auto a = n.attribute(name)) return a.value();
  return {};
}

TemplateObject ReadMemo(const pugi::xml_node& n) {
  TemplateObject o;
  ReadGeometry(n, o);
  std::string text = NormaliseNewlines(MemoText(n));
  // With expressions turned off the whole text is one literal part, so square brackets print as
  // they stand.
  if (AttrBool(n, "AllowExpressions", true)) {
    o.parts = SplitMemoText(text);
  } else {
    o.parts.push_back(TextPart{text, nullptr, {}});
  }
  o.font = ReadFont(n);
  std::string h = Attr(n, "HAlign", "haLeft");
  // An unknown or missing alignment falls through to Left, and below to Top.
  o.hAlign = h == "haRight"    ? HAlign::Right
             : h == "haCenter" ? HAlign::Center
             : h == "haBlock"  ? HAlign::Block
                               : HAlign::Left;
  std::string v = Attr(n, "VAlign", "vaTop");
  o.vAlign = v == "vaCenter" ? VAlign::Center : v == "vaBottom" ? VAlign::Bottom : VAlign::Top;
  o.wordWrap = AttrBool(n, "WordWrap", true);
  std::string stretch = Attr(n, "StretchMode", "smDontStretch");
  // Both modes end up in the one flag; the difference between them is not kept.
  o.stretch = stretch == "smActualHeight" || stretch == "smMaxHeight";
  o.hideZeros = AttrBool(n, "HideZeros", false);
  o.clipped = AttrBool(n, "Clipped", true);
  // Tested first because AttrPt returns 0 for a missing attribute, which would wipe out the
  // default gaps of TemplateObject.
  if (n.attribute("GapX")) o.gapX = AttrPt(n, "GapX");
  if (n.attribute("GapY")) o.gapY = AttrPt(n, "GapY");
  o.displayFormat.kind = Attr(n, "DisplayFormat.Kind", "fkText");
  o.displayFormat.format = Attr(n, "DisplayFormat.FormatStr");
  // A format text without a kind counts as numeric. Left at "fkText", DisplayFormat::Empty() would
  // be true and the format would have no effect.
  if (n.attribute("DisplayFormat.FormatStr") && !n.attribute("DisplayFormat.Kind")) o.displayFormat.kind = "fkNumeric";
  // Separators of one byte; others keep the process-wide ones.
  std::string decimal = Attr(n, "DisplayFormat.DecimalSeparator"),
              thousand = Attr(n, "DisplayFormat.ThousandSeparator");
  if (decimal.size() == 1) o.displayFormat.decimalSeparator = decimal[0];
  if (thousand.size() == 1) o.displayFormat.thousandSeparator = thousand[0];
  o.frame = ReadFrame(n);
  return o;
}

// Serves lines and shapes alike; `kind` tells them apart later, and the memo fields keep their
// defaults.
TemplateObject ReadLine(const pugi::xml_node& n, TemplateObject::Kind kind) {
  TemplateObject o;
  o.kind = kind;
  ReadGeometry(n, o);
  o.frame = ReadFrame(n);
  o.diagonal = AttrBool(n, "Diagonal", false);
  return o;
}

// Code 128 in any of its sets and EAN-13; other symbologies are drawn as Code 128.
TemplateObject ReadBarcode(const pugi::xml_node& n, const LogHandler& log) {
  TemplateObject o;
  o.kind = TemplateObject::Kind::Barcode;
  ReadGeometry(n, o);
  std::string type = Attr(n, "BarType", "bcCode128");
  // Types other than EAN-13 leave barcodeKind at its Code 128 default. rfind at position 0 is a
  // prefix test, so "bcCode128B" passes silently while "bcCode39" is logged.
  if (type == "bcCodeEAN13")
    o.barcodeKind = BarcodeKind::Ean13;
  else if (type.rfind("bcCode128", 0) != 0 && log)
    log("Report: bar code " + o.name + " of type " + type + " is drawn as Code 128");
  o.showText = AttrBool(n, "ShowText", true);
  o.font = ReadFont(n);
  std::string expression = Attr(n, "Expression");
  // A filled Expression wins over Text and becomes a single part. If it does not parse, the part
  // still holds its source and the error.
  if (!expression.empty()) {
    TextPart p;
    p.text = expression;
    p.expression = ParseOrKeep(expression, p.error);
    o.parts.push_back(std::move(p));
  } else {
    o.parts = SplitMemoText(Attr(n, "Text"));
  }
  return o;
}

// Built once, on the first call. ReadPage also uses it to decide whether an element is a band at
// all, so a new band kind must be entered here or it is skipped with a log line.
const std::map<std::string, BandKind>& BandKinds() {
  static const std::map<std::string, BandKind> kinds = {
      {"TfrxReportTitle", BandKind::ReportTitle}, {"TfrxPageHeader", BandKind::PageHeader},
      {"TfrxHeader", BandKind::Header},           {"TfrxGroupHeader", BandKind::GroupHeader},
      {"TfrxMasterData", BandKind::MasterData},   {"TfrxGroupFooter", BandKind::GroupFooter},
      {"TfrxFooter", BandKind::Footer},           {"TfrxReportSummary", BandKind::ReportSummary},
      {"TfrxPageFooter", BandKind::PageFooter},   {"TfrxChild", BandKind::Child}};
  return kinds;
}

bool IsVisible(const pugi::xml_node& n) { return AttrBool(n, "Visible", true); }

Band ReadBand(const pugi::xml_node& n, BandKind kind, const LogHandler& log) {
  Band b;
  b.kind = kind;
  b.name = Attr(n, "Name");
  b.left = AttrPt(n, "Left");
  b.top = AttrPt(n, "Top");
  b.width = AttrPt(n, "Width");
  b.height = AttrPt(n, "Height");
  b.stretched = AttrBool(n, "Stretched", false);
  b.dataSetName = Attr(n, "DataSetName");
  b.rowCount = n.attribute("RowCount").as_int(0);
  b.childName = Attr(n, "Child");
  // Other kinds leave both the condition and its error empty.
  if (kind == BandKind::GroupHeader) b.condition = ParseOrKeep(Attr(n, "Condition"), b.conditionError);
  for (auto child : n.children()) {
    // Hidden objects are dropped before their type is looked at, so they leave no line in the log,
    // not even when the type is unknown.
    if (!IsVisible(child)) continue;
    if (Named(child, "TfrxMemoView") || Named(child, "TfrxSysMemoView"))
      b.objects.push_back(ReadMemo(child));
    else if (Named(child, "TfrxLineView"))
      b.objects.push_back(ReadLine(child, TemplateObject::Kind::Line));
    else if (Named(child, "TfrxShapeView"))
      b.objects.push_back(ReadLine(child, TemplateObject::Kind::Shape));
    else if (Named(child, "TfrxBarCodeView"))
      b.objects.push_back(ReadBarcode(child, log));
    else if (log)
      log(std::string("Report: skipped ") + child.name() + " " + Attr(child, "Name") + " in " + b.name);
  }
  return b;
}

Page ReadPage(const pugi::xml_node& n, const LogHandler& log) {
  Page p;
  p.name = Attr(n, "Name");
  // Paper and margins bypass AttrPt on purpose: the file gives them in millimetres and Page keeps
  // them so.
  p.paperWidthMm = n.attribute("PaperWidth").as_double(80);
  p.leftMarginMm = n.attribute("LeftMargin").as_double(0);
  p.rightMarginMm = n.attribute("RightMargin").as_double(0);
  p.topMarginMm = n.attribute("TopMargin").as_double(0);
  p.bottomMarginMm = n.attribute("BottomMargin").as_double(0);
  for (auto child : n.children()) {
    auto kind = BandKinds().find(child.name());
    if (kind == BandKinds().end()) {
      if (log) log(std::string("Report: skipped ") + child.name() + " " + Attr(child, "Name") + " on " + p.name);
      continue;
    }
    // A hidden band goes together with all its objects, and without a log line.
    if (IsVisible(child)) p.bands.push_back(ReadBand(child, kind->second, log));
  }
  // Page promises its bands by position, while the file may list them in another order. The sort
  // is stable so that bands with the same top keep their file order.
  std::stable_sort(p.bands.begin(), p.bands.end(), [](const Band& a, const Band& b) { return a.top < b.top; });
  return p;
}

QueryParameter ReadParameter(const pugi::xml_node& item) {
  QueryParameter p;
  p.name = Attr(item, "Name");
  p.dataType = Attr(item, "DataType");
  p.expression = ParseOrKeep(Attr(item, "Expression"), p.error);
  return p;
}

QueryDefinition ReadQuery(const pugi::xml_node& n) {
  QueryDefinition q;
  // UserName is preferred, with Name as the fallback. The temporary string behind c_str() lives
  // until the call has returned its own copy.
  q.name = Attr(n, "UserName", Attr(n, "Name").c_str());
  q.sql = NormaliseNewlines(n.attribute("SQL.Text") ? Attr(n, "SQL.Text") : Attr(n, "SQL"));
  // Without a Parameters element child() gives an empty node, and the loop runs zero times.
  for (auto item : n.child("Parameters").children("item")) q.parameters.push_back(ReadParameter(item));
  // Some files keep the parameters as an XML text inside an attribute.
  for (const char* name : {"Params.ParamData", "Parameters.ParamData"}) {
    auto a = n.attribute(name);
    if (!a) continue;
    pugi::xml_document inner;
    // An attribute that is not well-formed XML is passed over, and the query keeps the parameters
    // found so far.
    if (!inner.load_string(a.value())) continue;
    // Finds the items at any depth, so the elements wrapped around them do not matter. They are
    // added to those read above, not put in their place.
    for (auto item : inner.select_nodes("//item")) q.parameters.push_back(ReadParameter(item.node()));
  }
  return q;
}

void ReadDataPage(const pugi::xml_node& n, Template& t, const LogHandler& log) {
  for (auto child : n.children()) {
    // A query is known by its SQL attribute, not by its element name, so the components of
    // different database layers are all accepted.
    if (child.attribute("SQL.Text") || child.attribute("SQL"))
      t.queries.push_back(ReadQuery(child));
    else if (log)
      log(std::string("Report: skipped ") + child.name() + " " + Attr(child, "Name") + " on the data page");
  }
}

void ReadVariables(const pugi::xml_node& n, Template& t) {
  for (auto item : n.children("item")) {
    std::string name = Attr(item, "Name");
    // Nameless items are left out too; the empty test must come first, before name[0] is looked
    // at.
    if (name.empty() || name[0] == ' ') continue;  // a leading blank marks a category
    t.variables.push_back(VariableDefinition{name, Attr(item, "Value")});
  }
}

// True when the script is missing or just an empty main block. With white space removed, "begin",
// line breaks and "end." become "beginend.", compared without regard to case. `s` is a copy, so it
// can be edited in place.
bool TrivialScript(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
          s.end());
  return s.empty() || strcasecmp(s.c_str(), "beginend.") == 0;
}

Template ReadReport(const pugi::xml_document& doc, const LogHandler& log) {
  auto root = doc.document_element();
  // Well-formed XML of another kind passes CheckParse and is turned away here.
  if (!Named(root, "TfrxReport")) throw Error(std::string("not a report template: root element ") + root.name());
  // A real script is no reason to refuse the template; the owner is told and the rest loads as
  // usual.
  if (log && !TrivialScript(Attr(root, "ScriptText.Text"))) log("Report: the template's script is not run");
  Template t;
  for (auto child : root.children()) {
    if (Named(child, "TfrxReportPage"))
      t.pages.push_back(ReadPage(child, log));
    else if (Named(child, "TfrxDataPage"))
      ReadDataPage(child, t, log);
    else if (Named(child, "Variables"))
      ReadVariables(child, t);
    else if (Named(child, "Datasets") || Named(child, "TfrxDataPage"))
      continue;
    else if (log)
      log(std::string("Report: skipped ") + child.name() + " " + Attr(child, "Name"));
  }
  // Data pages do not count here, but a report page without bands does.
  if (t.pages.empty()) throw Error("the template has no report page");
  return t;
}

// `where` is the file's path, or "text" for a template held in memory; the offset counts from the
// start of the input.
void CheckParse(const pugi::xml_parse_result& r, const std::string& where) {
  if (!r)
    throw Error("cannot read report template " + where + ": " + r.description() + " at offset " +
                std::to_string(r.offset));
}

}  // namespace

// Walks the text once, gathering literal characters until a bracket opens. "Sum: [a[1]] kg" gives
// the literal "Sum: ", the expression "a[1]" and the literal " kg". Empty text gives no parts.
std::vector<TextPart> SplitMemoText(const std::string& text) {
  std::vector<TextPart> parts;
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      literal += text[i++];
      continue;
    }
    // Find the matching bracket, skipping quoted texts and nested brackets.
    int depth = 0;
    // Holds the quote character that opened a quoted text, or 0 outside one. Only the same
    // character closes it, so the bracket in [Copy(']')] does not end the expression.
    char quote = 0;
    // Starts on the opening bracket itself, so depth is 1 after the first step and returns to 0 at
    // its partner.
    std::size_t j = i;
    for (; j < text.size(); ++j) {
      char c = text[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']' && --depth == 0) {
        break;
      }
    }
    // An unclosed quote ends up here as well. Everything from the bracket on joins the literal,
    // including later brackets: "a [b" stays as it is.
    if (j >= text.size()) {  // no closing bracket: plain text
      literal += text.substr(i);
      break;
    }
    // The literal goes in first to keep the parts in text order. A moved-from string has no
    // certain content, hence the clear() before it is filled again.
    if (!literal.empty()) parts.push_back(TextPart{std::move(literal), nullptr, {}}), literal.clear();
    TextPart p;
    // `i` and `j` stand on the two brackets, so this takes what lies between: for "[x]" they are 0
    // and 2, and one character is cut from position 1.
    p.text = text.substr(i + 1, j - i - 1);
    p.expression = ParseOrKeep(p.text, p.error);
    parts.push_back(std::move(p));
    i = j + 1;
  }
  if (!literal.empty()) parts.push_back(TextPart{std::move(literal), nullptr, {}});
  return parts;
}

Template LoadTemplateFile(const std::string& path, const LogHandler& log) {
  pugi::xml_document doc;
  CheckParse(doc.load_file(path.c_str()), path);
  return ReadReport(doc, log);
}

// The size is passed along, so the view need not end in a zero byte.
Template LoadTemplateText(std::string_view xml, const LogHandler& log) {
  pugi::xml_document doc;
  CheckParse(doc.load_buffer(xml.data(), xml.size()), "text");
  return ReadReport(doc, log);
}

}  // namespace report
