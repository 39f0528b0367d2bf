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

bool named(const pugi::xml_node& n, const char* name) { return strcmp(n.name(), name) == 0; }

std::string attr(const pugi::xml_node& n, const char* name, const char* fallback = "") {
  auto a = n.attribute(name);
  return a ? a.value() : fallback;
}
double attrPt(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_double(0) * kPxToPt; }
bool attrBool(const pugi::xml_node& n, const char* name, bool fallback) {
  auto a = n.attribute(name);
  if (!a) return fallback;
  return strcasecmp(a.value(), "True") == 0 || strcmp(a.value(), "1") == 0;
}

std::string normaliseNewlines(std::string s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::shared_ptr<const Expression> parseOrKeep(const std::string& text, std::string& error) {
  try {
    return std::make_shared<const Expression>(Expression::parse(text));
  } catch (const Error& e) {
    error = e.what();
    return nullptr;
  }
}

FontSpec readFont(const pugi::xml_node& n) {
  FontSpec f;
  f.family = attr(n, "Font.Name", "Arial");
  if (auto h = n.attribute("Font.Height")) f.sizePt = std::abs(h.as_double()) * kPxToPt;
  else if (auto s = n.attribute("Font.Size")) f.sizePt = s.as_double(10);
  std::string style = attr(n, "Font.Style", "0");
  int bits = std::atoi(style.c_str());
  auto has = [&](const char* word, int bit) { return (bits & bit) || style.find(word) != std::string::npos; };
  f.bold = has("fsBold", 1);
  f.italic = has("fsItalic", 2);
  f.underline = has("fsUnderline", 4);
  f.strikeOut = has("fsStrikeOut", 8);
  if (f.sizePt <= 0) f.sizePt = 10;
  return f;
}

FrameSpec readFrame(const pugi::xml_node& n) {
  FrameSpec f;
  std::string typ = attr(n, "Frame.Typ", "0");
  int bits = std::atoi(typ.c_str());
  auto has = [&](const char* word, int bit) { return (bits & bit) || typ.find(word) != std::string::npos; };
  f.left = has("ftLeft", 1);
  f.right = has("ftRight", 2);
  f.top = has("ftTop", 4);
  f.bottom = has("ftBottom", 8);
  if (auto w = n.attribute("Frame.Width")) f.widthPt = w.as_double(1) * kPxToPt;
  return f;
}

void readGeometry(const pugi::xml_node& n, TemplateObject& o) {
  o.name = attr(n, "Name");
  o.left = attrPt(n, "Left");
  o.top = attrPt(n, "Top");
  o.width = attrPt(n, "Width");
  o.height = attrPt(n, "Height");
}

// Newer files keep a memo's text in "Text", older ones in "Memo.UTF8W" or "Memo.UTF8".
std::string memoText(const pugi::xml_node& n) {
  for (const char* name : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
    if (auto a = n.attribute(name)) return a.value();
  return {};
}

TemplateObject readMemo(const pugi::xml_node& n) {
  TemplateObject o;
  readGeometry(n, o);
  std::string text = normaliseNewlines(memoText(n));
  if (attrBool(n, "AllowExpressions", true)) {
    o.parts = splitMemoText(text);
  } else {
    o.parts.push_back(TextPart{text, nullptr, {}});
  }
  o.font = readFont(n);
  std::string h = attr(n, "HAlign", "haLeft");
  o.hAlign = h == "haRight" ? HAlign::Right : h == "haCenter" ? HAlign::Center : h == "haBlock" ? HAlign::Block : HAlign::Left;
  std::string v = attr(n, "VAlign", "vaTop");
  o.vAlign = v == "vaCenter" ? VAlign::Center : v == "vaBottom" ? VAlign::Bottom : VAlign::Top;
  o.wordWrap = attrBool(n, "WordWrap", true);
  std::string stretch = attr(n, "StretchMode", "smDontStretch");
  o.stretch = stretch == "smActualHeight" || stretch == "smMaxHeight";
  o.hideZeros = attrBool(n, "HideZeros", false);
  o.clipped = attrBool(n, "Clipped", true);
  if (n.attribute("GapX")) o.gapX = attrPt(n, "GapX");
  if (n.attribute("GapY")) o.gapY = attrPt(n, "GapY");
  o.displayFormat.kind = attr(n, "DisplayFormat.Kind", "fkText");
  o.displayFormat.format = attr(n, "DisplayFormat.FormatStr");
  if (n.attribute("DisplayFormat.FormatStr") && !n.attribute("DisplayFormat.Kind")) o.displayFormat.kind = "fkNumeric";
  // Separators of one byte; others keep the process-wide ones.
  std::string decimal = attr(n, "DisplayFormat.DecimalSeparator"), thousand = attr(n, "DisplayFormat.ThousandSeparator");
  if (decimal.size() == 1) o.displayFormat.decimalSeparator = decimal[0];
  if (thousand.size() == 1) o.displayFormat.thousandSeparator = thousand[0];
  o.frame = readFrame(n);
  return o;
}

TemplateObject readLine(const pugi::xml_node& n, TemplateObject::Kind kind) {
  TemplateObject o;
  o.kind = kind;
  readGeometry(n, o);
  o.frame = readFrame(n);
  o.diagonal = attrBool(n, "Diagonal", false);
  return o;
}

// Code 128 in any of its sets and EAN-13; other symbologies are drawn as Code 128.
TemplateObject readBarcode(const pugi::xml_node& n, const LogHandler& log) {
  TemplateObject o;
  o.kind = TemplateObject::Kind::Barcode;
  readGeometry(n, o);
  std::string type = attr(n, "BarType", "bcCode128");
  if (type == "bcCodeEAN13") o.barcodeKind = BarcodeKind::Ean13;
  else if (type.rfind("bcCode128", 0) != 0 && log)
    log("Report: bar code " + o.name + " of type " + type + " is drawn as Code 128");
  o.showText = attrBool(n, "ShowText", true);
  o.font = readFont(n);
  std::string expression = attr(n, "Expression");
  if (!expression.empty()) {
    TextPart p;
    p.text = expression;
    p.expression = parseOrKeep(expression, p.error);
    o.parts.push_back(std::move(p));
  } else {
    o.parts = splitMemoText(attr(n, "Text"));
  }
  return o;
}

const std::map<std::string, BandKind>& bandKinds() {
  static const std::map<std::string, BandKind> kinds = {
      {"TfrxReportTitle", BandKind::ReportTitle}, {"TfrxPageHeader", BandKind::PageHeader},
      {"TfrxHeader", BandKind::Header},           {"TfrxGroupHeader", BandKind::GroupHeader},
      {"TfrxMasterData", BandKind::MasterData},   {"TfrxGroupFooter", BandKind::GroupFooter},
      {"TfrxFooter", BandKind::Footer},           {"TfrxReportSummary", BandKind::ReportSummary},
      {"TfrxPageFooter", BandKind::PageFooter},   {"TfrxChild", BandKind::Child}};
  return kinds;
}

bool isVisible(const pugi::xml_node& n) { return attrBool(n, "Visible", true); }

Band readBand(const pugi::xml_node& n, BandKind kind, const LogHandler& log) {
  Band b;
  b.kind = kind;
  b.name = attr(n, "Name");
  b.left = attrPt(n, "Left");
  b.top = attrPt(n, "Top");
  b.width = attrPt(n, "Width");
  b.height = attrPt(n, "Height");
  b.stretched = attrBool(n, "Stretched", false);
  b.dataSetName = attr(n, "DataSetName");
  b.rowCount = n.attribute("RowCount").as_int(0);
  b.childName = attr(n, "Child");
  if (kind == BandKind::GroupHeader) b.condition = parseOrKeep(attr(n, "Condition"), b.conditionError);
  for (auto child : n.children()) {
    if (!isVisible(child)) continue;
    if (named(child, "TfrxMemoView") || named(child, "TfrxSysMemoView")) b.objects.push_back(readMemo(child));
    else if (named(child, "TfrxLineView")) b.objects.push_back(readLine(child, TemplateObject::Kind::Line));
    else if (named(child, "TfrxShapeView")) b.objects.push_back(readLine(child, TemplateObject::Kind::Shape));
    else if (named(child, "TfrxBarCodeView")) b.objects.push_back(readBarcode(child, log));
    else if (log) log(std::string("Report: skipped ") + child.name() + " " + attr(child, "Name") + " in " + b.name);
  }
  return b;
}

Page readPage(const pugi::xml_node& n, const LogHandler& log) {
  Page p;
  p.name = attr(n, "Name");
  p.paperWidthMm = n.attribute("PaperWidth").as_double(80);
  p.leftMarginMm = n.attribute("LeftMargin").as_double(0);
  p.rightMarginMm = n.attribute("RightMargin").as_double(0);
  p.topMarginMm = n.attribute("TopMargin").as_double(0);
  p.bottomMarginMm = n.attribute("BottomMargin").as_double(0);
  for (auto child : n.children()) {
    auto kind = bandKinds().find(child.name());
    if (kind == bandKinds().end()) {
      if (log) log(std::string("Report: skipped ") + child.name() + " " + attr(child, "Name") + " on " + p.name);
      continue;
    }
    if (isVisible(child)) p.bands.push_back(readBand(child, kind->second, log));
  }
  std::stable_sort(p.bands.begin(), p.bands.end(), [](const Band& a, const Band& b) { return a.top < b.top; });
  return p;
}

QueryParameter readParameter(const pugi::xml_node& item) {
  QueryParameter p;
  p.name = attr(item, "Name");
  p.dataType = attr(item, "DataType");
  p.expression = parseOrKeep(attr(item, "Expression"), p.error);
  return p;
}

QueryDefinition readQuery(const pugi::xml_node& n) {
  QueryDefinition q;
  q.name = attr(n, "UserName", attr(n, "Name").c_str());
  q.sql = normaliseNewlines(n.attribute("SQL.Text") ? attr(n, "SQL.Text") : attr(n, "SQL"));
  for (auto item : n.child("Parameters").children("item")) q.parameters.push_back(readParameter(item));
  // Some files keep the parameters as an XML text inside an attribute.
  for (const char* name : {"Params.ParamData", "Parameters.ParamData"}) {
    auto a = n.attribute(name);
    if (!a) continue;
    pugi::xml_document inner;
    if (!inner.load_string(a.value())) continue;
    for (auto item : inner.select_nodes("//item")) q.parameters.push_back(readParameter(item.node()));
  }
  return q;
}

void readDataPage(const pugi::xml_node& n, Template& t, const LogHandler& log) {
  for (auto child : n.children()) {
    if (child.attribute("SQL.Text") || child.attribute("SQL")) t.queries.push_back(readQuery(child));
    else if (log) log(std::string("Report: skipped ") + child.name() + " " + attr(child, "Name") + " on the data page");
  }
}

void readVariables(const pugi::xml_node& n, Template& t) {
  for (auto item : n.children("item")) {
    std::string name = attr(item, "Name");
    if (name.empty() || name[0] == ' ') continue;  // a leading blank marks a category
    t.variables.push_back(VariableDefinition{name, attr(item, "Value")});
  }
}

bool trivialScript(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }), s.end());
  return s.empty() || strcasecmp(s.c_str(), "beginend.") == 0;
}

Template readReport(const pugi::xml_document& doc, const LogHandler& log) {
  auto root = doc.document_element();
  if (!named(root, "TfrxReport")) throw Error(std::string("not a report template: root element ") + root.name());
  if (log && !trivialScript(attr(root, "ScriptText.Text"))) log("Report: the template's script is not run");
  Template t;
  for (auto child : root.children()) {
    if (named(child, "TfrxReportPage")) t.pages.push_back(readPage(child, log));
    else if (named(child, "TfrxDataPage")) readDataPage(child, t, log);
    else if (named(child, "Variables")) readVariables(child, t);
    else if (named(child, "Datasets") || named(child, "TfrxDataPage")) continue;
    else if (log) log(std::string("Report: skipped ") + child.name() + " " + attr(child, "Name"));
  }
  if (t.pages.empty()) throw Error("the template has no report page");
  return t;
}

void checkParse(const pugi::xml_parse_result& r, const std::string& where) {
  if (!r) throw Error("cannot read report template " + where + ": " + r.description() + " at offset " +
                      std::to_string(r.offset));
}

}  // namespace

std::vector<TextPart> splitMemoText(const std::string& text) {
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
    char quote = 0;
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
    if (j >= text.size()) {  // no closing bracket: plain text
      literal += text.substr(i);
      break;
    }
    if (!literal.empty()) parts.push_back(TextPart{std::move(literal), nullptr, {}}), literal.clear();
    TextPart p;
    p.text = text.substr(i + 1, j - i - 1);
    p.expression = parseOrKeep(p.text, p.error);
    parts.push_back(std::move(p));
    i = j + 1;
  }
  if (!literal.empty()) parts.push_back(TextPart{std::move(literal), nullptr, {}});
  return parts;
}

Template loadTemplateFile(const std::string& path, const LogHandler& log) {
  pugi::xml_document doc;
  checkParse(doc.load_file(path.c_str()), path);
  return readReport(doc, log);
}

Template loadTemplateText(std::string_view xml, const LogHandler& log) {
  pugi::xml_document doc;
  checkParse(doc.load_buffer(xml.data(), xml.size()), "text");
  return readReport(doc, log);
}

}  // namespace report
