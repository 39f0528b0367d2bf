/*
 * Turns template bands into absolutely placed text, lines and rectangles, on one output page per
 * template page, whose height is known only once its last band is down. PrepareRun carries the
 * state of the run: y_ is the top of the next band and advances with each one printed. A page
 * first sorts its bands into blocks and registers its aggregates, because Accumulate updates only
 * registered ones. RunBlock then walks the master's rows, and each printed band goes through
 * PrintBand, which evaluates, measures, shifts and emits its objects. Expressions call back into
 * the same object for fields, names, functions and totals.
 */
#include "platform/report/Preparer.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/report/Error.h"
#include "platform/report/Functions.h"
#include "platform/report/TextLayout.h"

namespace report {
namespace {

// 72 points and 25.4 mm to the inch: 80 mm becomes about 226.8 pt.
constexpr double kMmToPt = 72.0 / 25.4;

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Orders the open queries so that map lookups ignore case just as Same does.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// A master data band with the bands that print around it.
struct Block {
  // Pointers into the template page's bands, so the template must stay in place during the run.
  const Band* master = nullptr;
  std::vector<const Band*> headers, groupHeaders, groupFooters, footers;  // groups outer to inner
};

struct AggregateState {
  std::string band;  // master band whose rows it counts
  Value sum, min, max;
  long long count = 0;
  // True once sum, min and max hold a first non-null value; count can rise without it.
  bool any = false;
};

AggregateState FreshAggregate(std::string band) {
  AggregateState a;
  a.band = std::move(band);
  return a;
}

class PrepareRun final : public EvalContext {
 public:
  explicit PrepareRun(const PrepareInput& in) : in_(in) {}

  std::vector<PreparedPage> Run() {
    std::vector<PreparedPage> pages;
    for (const Page& page : in_.tmpl->pages) pages.push_back(PreparePage(page));
    return pages;
  }

  Value Field(const std::string& source, const std::string& name) override {
    return SourceNamed(source).FieldValue(name);
  }

  // The order decides which meaning wins: declared functions, built-in names, the caller's event,
  // then the template's variables. An event handler that leaves the value null has not answered,
  // and the search goes on.
  Value Identifier(const std::string& name) override {
    if (const FunctionDeclaration* f = Declared(name)) return CallDeclared(*f, {});
    // A page grows to fit its content and never breaks, so both numbers stay 1.
    if (Same(name, "Page#") || Same(name, "TotalPages#")) return Value(1);
    if (Same(name, "Line#")) return Value(line_);
    if (auto builtin = CallBuiltinIfZeroArgs(name)) return *builtin;
    if (in_.onGetValue) {
      Value v;
      in_.onGetValue(name, v);
      if (!v.IsNull()) return v;
    }
    return TemplateVariable(name);
  }

  Value Call(const std::string& name, const std::vector<Value>& args) override {
    // Declared functions come first, so a caller can replace a built-in one of the same name.
    if (const FunctionDeclaration* f = Declared(name)) return CallDeclared(*f, args);
    if (auto v = CallBuiltin(name, args)) return *v;
    throw Error("unknown function " + name);
  }

  // Only reads what Accumulate has gathered so far. Totals are kept per expression node, so two
  // memos with the same SUM have separate states, and a node that was never registered gives 0.
  // Before any row is counted SUM, AVG and COUNT give 0, while MIN and MAX give a default Value.
  Value Aggregate(const ExprNode& node) override {
    auto it = aggregates_.find(&node);
    if (it == aggregates_.end()) return Value(0);
    const AggregateState& a = it->second;
    if (node.name == "COUNT") return Value(a.count);
    if (node.name == "MIN") return a.min;
    if (node.name == "MAX") return a.max;
    if (node.name == "AVG") return a.count ? Divide(a.sum, Value(a.count)) : Value(0);
    return a.any ? a.sum : Value(0);
  }

 private:
  const FunctionDeclaration* Declared(const std::string& name) const {
    if (!in_.functions) return nullptr;
    for (const auto& f : *in_.functions)
      if (Same(f.name, name)) return &f;
    return nullptr;
  }

  // The argument count must match the declaration exactly. Without a handler, or when the handler
  // sets nothing, the result is a default Value.
  Value CallDeclared(const FunctionDeclaration& f, const std::vector<Value>& args) {
    if (args.size() != f.parameterCount)
      throw Error(f.name + " takes " + std::to_string(f.parameterCount) + " argument(s)");
    Value result;
    if (in_.onUserFunction) in_.onUserFunction(f.name, args, result);
    return result;
  }

  static std::optional<Value> CallBuiltinIfZeroArgs(const std::string& name) {
    if (Same(name, "Date") || Same(name, "Time") || Same(name, "Now")) return CallBuiltin(name, {});
    return std::nullopt;
  }

  Value TemplateVariable(const std::string& name) {
    for (const auto& v : in_.tmpl->variables) {
      if (!Same(v.name, name)) continue;
      // The name stays in evaluating_ while its value is worked out, so a circle of variables
      // stops at the second insert instead of recursing without end.
      if (!evaluating_.insert(v.name).second) throw Error("variable " + name + " refers to itself");
      Value result;
      try {
        result = Expression::Parse(v.value).Evaluate(*this);
      } catch (const Error&) {
        result = Value(v.value);  // a value that is no expression is taken as text
      }
      evaluating_.erase(v.name);
      return result;
    }
    throw Error("unknown variable " + name);
  }

  // Sources bound by the caller hide template queries of the same name. A query is opened at its
  // first use and then shared for the rest of the run.
  DataSource& SourceNamed(const std::string& name) {
    for (DataSource* s : in_.sources)
      if (Same(s->Name(), name)) return *s;
    auto open = queries_.find(name);
    if (open != queries_.end()) return *open->second;
    for (const auto& q : in_.tmpl->queries)
      if (Same(q.name, name)) return OpenQuery(q);
    throw Error("unknown data source " + name);
  }

  DataSource& OpenQuery(const QueryDefinition& q) {
    if (!in_.connector) throw Error("query " + q.name + " needs a database connector");
    std::vector<QueryParameterValue> values;
    for (const auto& p : q.parameters) {
      if (!p.expression) throw Error("parameter " + p.name + " of " + q.name + ": " + p.error);
      // Parameters may read fields of other sources; they take the rows current at this moment and
      // are not evaluated again for later uses.
      values.push_back(QueryParameterValue{p.name, p.dataType, p.expression->Evaluate(*this)});
    }
    auto source = in_.connector->OpenQuery(q.name, q.sql, values);
    if (!source) throw Error("query " + q.name + " could not be opened");
    // Fields may be read outside a master's loop, so the source is put on its first row at once.
    source->First();
    return *(queries_[q.name] = std::move(source));
  }

  // --- layout ------------------------------------------------------------

  PreparedPage PreparePage(const Page& page) {
    PreparedPage out;
    out.width = page.paperWidthMm * kMmToPt;
    // The print methods write through these members, so they must be set before the first band is
    // printed.
    page_ = &out;
    pageTemplate_ = &page;
    originX_ = page.leftMarginMm * kMmToPt;
    y_ = page.topMarginMm * kMmToPt;
    auto blocks = BuildBlocks(page);
    RegisterAggregates(page, blocks);
    PrintKind(page, BandKind::ReportTitle);
    PrintKind(page, BandKind::PageHeader);
    for (const Block& b : blocks) RunBlock(b);
    // After the blocks, totals in these bands cover the rows counted; in the title above, the same
    // SUM would still be 0.
    PrintKind(page, BandKind::ReportSummary);
    PrintKind(page, BandKind::PageFooter);
    out.height = y_ + page.bottomMarginMm * kMmToPt;
    return out;
  }

  void PrintKind(const Page& page, BandKind kind) {
    for (const Band& b : page.bands)
      if (b.kind == kind) PrintBand(b);
  }

  // Headers and group headers above a master belong to it, group footers and
  // footers below it up to the next master (bands are sorted by position).
  static std::vector<Block> BuildBlocks(const Page& page) {
    std::vector<Block> blocks;
    Block pending;
    for (const Band& b : page.bands) {
      switch (b.kind) {
        case BandKind::Header:
          pending.headers.push_back(&b);
          break;
        case BandKind::GroupHeader:
          pending.groupHeaders.push_back(&b);
          break;
        case BandKind::MasterData:
          pending.master = &b;
          blocks.push_back(pending);
          // Starts the next block empty, so a header is not carried over to a second master.
          pending = Block{};
          break;
        case BandKind::GroupFooter:
          // Footers come inner group first. Inserting at the front turns B, A into A, B, so footer
          // i closes group header i.
          if (!blocks.empty()) blocks.back().groupFooters.insert(blocks.back().groupFooters.begin(), &b);
          break;
        case BandKind::Footer:
          if (!blocks.empty()) blocks.back().footers.push_back(&b);
          break;
        default:
          break;
      }
    }
    return blocks;
  }

  // Decides whose rows each aggregate counts. A band named in the aggregate wins; with none, a
  // header or footer uses the master of its block, and a title or summary uses the first master on
  // the page.
  void RegisterAggregates(const Page& page, const std::vector<Block>& blocks) {
    std::string firstMaster = blocks.empty() ? "" : blocks.front().master->name;
    std::map<const Band*, std::string> owner;
    for (const Block& b : blocks) {
      for (auto* list : {&b.headers, &b.groupHeaders, &b.groupFooters, &b.footers})
        for (const Band* band : *list) owner[band] = b.master->name;
    }
    for (const Band& band : page.bands) {
      auto o = owner.find(&band);
      std::string fallback = o != owner.end() ? o->second : firstMaster;
      for (const auto& obj : band.objects)
        for (const auto& part : obj.parts) {
          if (!part.expression) continue;
          std::vector<const ExprNode*> found;
          part.expression->CollectAggregates(found);
          for (const ExprNode* n : found) aggregates_[n] = FreshAggregate(n->field.empty() ? fallback : n->field);
        }
    }
  }

  void ResetAggregates(const Band& band) {
    for (const auto& obj : band.objects)
      for (const auto& part : obj.parts) {
        if (!part.expression) continue;
        std::vector<const ExprNode*> found;
        part.expression->CollectAggregates(found);
        // Keeps the counted band and clears the rest, so the footer's totals start again with the
        // new group.
        for (const ExprNode* n : found) aggregates_[n] = FreshAggregate(aggregates_[n].band);
      }
  }

  // Runs once per master row, before the row is printed, and evaluates the arguments against the
  // current row. Values 5, null and 3 give count 3, sum 8, min 3 and max 5.
  void Accumulate(const Band& master) {
    for (auto& [node, a] : aggregates_) {
      if (!Same(a.band, master.name)) continue;
      ++a.count;
      if (node->args.empty()) continue;
      Value v = EvaluateNode(*node->args[0], *this);
      if (v.IsNull()) continue;
      if (!a.any) {
        // The first value seeds all three; starting from zero would give a false minimum for
        // positive values and a false maximum for negative ones.
        a.sum = a.min = a.max = v;
        a.any = true;
        continue;
      }
      a.sum = Add(a.sum, v);
      if (Compare(v, a.min) < 0) a.min = v;
      if (Compare(v, a.max) > 0) a.max = v;
    }
  }

  std::vector<Value> GroupValues(const Block& b) {
    std::vector<Value> values;
    for (const Band* g : b.groupHeaders) {
      if (!g->condition) throw Error(g->name + ": " + g->conditionError);
      values.push_back(g->condition->Evaluate(*this));
    }
    return values;
  }

  // Opens groups from the outermost changed one inwards. It must run before the row is
  // accumulated, or the reset would drop that row from its own group. There may be fewer footers
  // than headers, hence the size check.
  void OpenGroups(const Block& b, std::size_t from) {
    for (std::size_t i = from; i < b.groupHeaders.size(); ++i) {
      if (i < b.groupFooters.size()) ResetAggregates(*b.groupFooters[i]);
      PrintBand(*b.groupHeaders[i]);
    }
  }

  void CloseGroups(const Block& b, std::size_t from) {
    // Counts down so inner footers print before outer ones: with three groups and from = 1,
    // footers 2 and 1 are printed.
    for (std::size_t i = b.groupHeaders.size(); i-- > from;)
      if (i < b.groupFooters.size()) PrintBand(*b.groupFooters[i]);
  }

  void RunBlock(const Block& b) {
    const Band& master = *b.master;
    // A master without a data set prints rowCount times, with no headers or groups around it.
    if (master.dataSetName.empty()) {
      for (int i = 0; i < master.rowCount; ++i) {
        line_ = i + 1;
        Accumulate(master);
        PrintBand(master);
      }
      return;
    }
    DataSource& source = SourceNamed(master.dataSetName);
    source.First();
    if (source.Eof()) return;  // no rows: neither headers nor footers
    for (const Band* h : b.headers) PrintBand(*h);
    std::vector<Value> previous;
    line_ = 0;
    for (bool firstRow = true; !source.Eof(); source.Next(), firstRow = false) {
      std::vector<Value> current = GroupValues(b);
      std::size_t changed = 0;
      // Finds the outermost group whose value changed; all groups inside it change too. From (A,
      // 1) to (A, 2) gives 1 and reopens only the inner group; from (A, 1) to (B, 1) gives 0 and
      // reopens both.
      if (!firstRow)
        while (changed < current.size() && Compare(current[changed], previous[changed]) == 0) ++changed;
      if (firstRow || changed < current.size()) {
        // The old footers must print before OpenGroups resets their totals and before Accumulate
        // adds the new row.
        if (!firstRow) CloseGroups(b, changed);
        OpenGroups(b, changed);
      }
      previous = std::move(current);
      // The number rises first so that aggregate arguments see this row's Line#, and the totals
      // follow before printing so that a running sum includes the row itself.
      ++line_;
      Accumulate(master);
      PrintBand(master);
    }
    // No further row will signal a change, so the last groups are closed here.
    CloseGroups(b, 0);
    for (const Band* f : b.footers) PrintBand(*f);
  }

  std::string MemoText(const TemplateObject& o) {
    std::string text;
    for (const auto& part : o.parts) {
      if (!part.expression) {
        // A part that failed to parse is reported only when its memo is printed; in a band that
        // never prints it does not stop the report.
        if (!part.error.empty()) throw Error(o.name + ": " + part.error);
        text += part.text;
        continue;
      }
      Value v;
      try {
        v = part.expression->Evaluate(*this);
      } catch (const Error& e) {
        throw Error(o.name + " [" + part.text + "]: " + e.what());
      }
      // Drops only the value: literal text around a hidden zero stays.
      if (o.hideZeros && v.IsNumeric() && v.AsFloat() == 0) continue;
      text += ApplyDisplayFormat(o.displayFormat, v);
    }
    return text;
  }

  void AddFrame(double x, double y, double w, double h, const FrameSpec& f) {
    auto line = [&](double x1, double y1, double x2, double y2) {
      page_->lines.push_back(PreparedLine{x1, y1, x2, y2, f.widthPt});
    };
    if (f.top) line(x, y, x + w, y);
    if (f.bottom) line(x, y + h, x + w, y + h);
    if (f.left) line(x, y, x, y + h);
    if (f.right) line(x + w, y, x + w, y + h);
  }

  struct Placed {
    const TemplateObject* object;
    PreparedText text;
    double height;
    // How far the object moves down, or up if negative, because of objects above it.
    double shift = 0;
  };

  // Texts are all evaluated and measured first, since an object's place depends on the final
  // height of those above it.
  void PrintBand(const Band& band) {
    std::vector<Placed> placed;
    for (const auto& o : band.objects) {
      Placed p{&o, {}, o.height};
      if (o.kind == TemplateObject::Kind::Barcode) p.text.text = MemoText(o);
      if (o.kind == TemplateObject::Kind::Memo) {
        p.text = PreparedText{0,        0,        o.width,    o.height,  MemoText(o), o.font,
                              o.hAlign, o.vAlign, o.wordWrap, o.clipped, o.gapX,      o.gapY};
        if (o.stretch) p.height = MeasureTextHeight(p.text);
      }
      placed.push_back(std::move(p));
    }
    // An object below a stretched one moves by that one's growth.
    for (auto& p : placed) {
      // Tells a first growth from the initial 0. Measured text can be shorter than designed, so
      // growth may be negative: -4 and -2 must give -2, not 0.
      bool above = false;
      double shift = 0;
      for (const auto& q : placed) {
        // Only vertical position counts. The slack lets an object ending at 20.005 count as above
        // one starting at 20.
        if (&q == &p || q.object->top + q.object->height > p.object->top + 0.01) continue;
        double growth = q.height - q.object->height;
        shift = above ? std::max(shift, growth) : growth;
        above = true;
      }
      p.shift = shift;
    }
    double height = band.height;
    if (band.stretched && !placed.empty()) {
      // The band ends at its lowest object, which may leave it shorter than designed: top 2, shift
      // 6 and height 12 ask for 20. A stretched band without objects keeps its own height.
      height = 0;
      for (const auto& p : placed) height = std::max(height, p.object->top + p.shift + p.height);
    }
    for (auto& p : placed) Emit(band, p);
    // Emit takes y_ as this band's top, so it moves only afterwards; the child then starts
    // directly below.
    y_ += height;
    PrintChild(band);
  }

  void PrintChild(const Band& band) {
    if (band.childName.empty()) return;
    for (const Band& child : pageTemplate_->bands) {
      if (child.kind != BandKind::Child || !Same(child.name, band.childName)) continue;
      // PrintBand and PrintChild call each other, so the depth is the length of the chain. 32
      // nested children pass and a 33rd throws, which ends a circle of names.
      if (++childDepth_ > 32) throw Error("child bands of " + band.name + " name each other");
      PrintBand(child);
      --childDepth_;
      return;
    }
  }

  void Emit(const Band& band, Placed& p) {
    const TemplateObject& o = *p.object;
    double x = originX_ + band.left + o.left, y = y_ + o.top + p.shift;
    if (o.kind == TemplateObject::Kind::Line) {
      double w = o.frame.widthPt > 0 ? o.frame.widthPt : 0.75;
      page_->lines.push_back(PreparedLine{x, y, x + o.width, y + o.height, w});
      return;
    }
    if (o.kind == TemplateObject::Kind::Barcode) {
      EmitBarcode(o, x, y, p.text.text);
      return;
    }
    if (o.kind == TemplateObject::Kind::Shape) {
      FrameSpec all = o.frame;
      // A shape is a full box whichever sides its frame names.
      all.left = all.right = all.top = all.bottom = true;
      AddFrame(x, y, o.width, o.height, all);
      return;
    }
    p.text.x = x;
    p.text.y = y;
    p.text.height = p.height;
    // The frame follows the stretched height and is drawn even when the text is empty.
    if (o.frame.Any()) AddFrame(x, y, o.width, p.height, o.frame);
    if (!p.text.text.empty()) page_->texts.push_back(std::move(p.text));
  }

  // Bars fill the object's width with a quiet zone of ten modules each side;
  // the text, when shown, sits under them.
  void EmitBarcode(const TemplateObject& o, double x, double y, const std::string& text) {
    std::vector<bool> modules;
    try {
      modules = BarcodeModules(o.barcodeKind, text);
    } catch (const Error& e) {
      throw Error(o.name + ": " + e.what());
    }
    if (modules.empty()) return;
    // The 20 extra modules are the two quiet zones: 95 modules across 115 pt make each one 1 pt
    // wide, with the first at x + 10.
    const double module = o.width / double(modules.size() + 20);
    const double textHeight = o.showText ? o.font.sizePt * 1.4 : 0;
    // Text under the bars may take at most half the height: with a 10 pt font needing 14, an
    // object 30 high keeps bars of 16, and one 20 high keeps 10 instead of 6.
    const double barHeight = std::max(o.height - textHeight, o.height / 2);
    for (std::size_t i = 0; i < modules.size();) {
      if (!modules[i]) {
        ++i;
        continue;
      }
      // Neighbouring dark modules become one rectangle, so no seam can show inside a bar: 1, 1, 0,
      // 1 gives widths of 2 and 1 modules.
      std::size_t run = i;
      while (run < modules.size() && modules[run]) ++run;
      page_->rects.push_back(PreparedRect{x + (10 + double(i)) * module, y, double(run - i) * module, barHeight});
      i = run;
    }
    if (!o.showText) return;
    std::string shown = o.barcodeKind == BarcodeKind::Ean13 ? Ean13Digits(text) : text;
    page_->texts.push_back(PreparedText{x, y + barHeight, o.width, textHeight, shown, o.font, HAlign::Center,
                                        VAlign::Top, false, true, 0, 0});
  }

  const PrepareInput& in_;
  const Page* pageTemplate_ = nullptr;
  int childDepth_ = 0;
  std::map<std::string, std::unique_ptr<DataSource>, CaseLess> queries_;
  // Keyed by node address, which holds because the template is not changed during a run.
  std::map<const ExprNode*, AggregateState> aggregates_;
  std::set<std::string> evaluating_;
  PreparedPage* page_ = nullptr;
  double originX_ = 0, y_ = 0;
  long long line_ = 0;
};

}  // namespace

std::vector<PreparedPage> PrepareReport(const PrepareInput& input) {
  if (!input.tmpl) throw Error("no template is loaded");
  // A new object per call, so open queries, totals and line numbers do not carry over to the next
  // report.
  return PrepareRun(input).Run();
}

}  // namespace report
