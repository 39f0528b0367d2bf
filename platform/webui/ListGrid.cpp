/*
 * Shows a data adapter's rows as a grid and sends the browser only the rows that differ from the
 * last rendering. Source changes set rowsChanged_, and column or grouping changes set
 * layoutChanged_ too; Render then compares fresh rows with sent_ and writes nothing, a patch or
 * the full set. Each new set raises rowsVersion_, which a tap can carry back so that TakeRow
 * refuses outdated rows. Render updates this record although it is const, so its output has to
 * reach the browser.
 */
#include "platform/webui/ListGrid.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/webui/Session.h"

namespace webui {

namespace {

bool IsHtmlField(const std::string& field) {
  // The prefix counts in any letter case: "HTML_note" matches, while "html" is too short.
  if (field.size() < 5) return false;
  std::string head = field.substr(0, 5);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return head == "html_";
}

}  // namespace

ListGrid::ListGrid() : Control("grid") {}

ListGrid::~ListGrid() = default;

void ListGrid::SetDataSource(DataAdapter* source) {
  // The old subscription is dropped even when the new source is null and no other follows.
  sub_.Reset();
  source_ = source;
  if (source_) sub_ = source_->Subscribe([this](DataAdapter::Change c) { SourceChanged(c); });
  rowsChanged_ = true;
  MarkChanged();
}

void ListGrid::SourceChanged(DataAdapter::Change change) {
  // A scroll needs no rereading of the rows; Render writes the current row each time anyway.
  if (change != DataAdapter::Change::Scroll) rowsChanged_ = true;
  MarkChanged();
}

GridColumn& ListGrid::AddColumn(std::string field, std::string title, int width) {
  GridColumn c;
  // Must come before the move on the next line, which takes the text out of field.
  c.html = IsHtmlField(field);
  c.field = std::move(field);
  c.title = std::move(title);
  c.width = width;
  columns_.push_back(std::move(c));
  ColumnsChanged();
  return columns_.back();
}

GridColumn& ListGrid::Column(int index) { return columns_.at(index); }

void ListGrid::ClearColumns() {
  columns_.clear();
  ColumnsChanged();
}

void ListGrid::ColumnsChanged() {
  // Other columns or groups change what a row's cells stand for, so a patch against sent_ would no
  // longer fit.
  rowsChanged_ = layoutChanged_ = true;
  MarkChanged();
}

void ListGrid::SetGroupField(std::string field) {
  groupField_ = std::move(field);
  ColumnsChanged();
}

void ListGrid::SetGrouped(bool v) {
  grouped_ = v;
  ColumnsChanged();
}

void ListGrid::SetStriped(bool v) {
  striped_ = v;
  MarkChanged();
}

void ListGrid::SetItemHeight(int v) {
  itemHeight_ = v;
  MarkChanged();
}

void ListGrid::SetShowTitles(bool v) {
  titles_ = v;
  MarkChanged();
}

void ListGrid::SetDisclosure(bool v) {
  disclosure_ = v;
  MarkChanged();
}

void ListGrid::CollapseAllGroups() {
  if (Session* s = OwnerSession()) s->AddOp({{"op", "collapse"}, {"id", Id()}});
}

int ListGrid::Row() const { return source_ ? source_->CurrentRow() : -1; }

std::vector<ListGrid::RowText> ListGrid::ReadRows() const {
  std::vector<RowText> rows;
  if (!source_ || !source_->Active()) return rows;
  const bool grouping = grouped_ && !groupField_.empty();
  const int count = source_->RowCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    RowText& row = rows.emplace_back();
    row.cells.reserve(columns_.size());
    // Hidden columns are read as well, so a cell's position matches its column in the list Render
    // writes.
    for (const auto& c : columns_)
      row.cells.push_back(c.html ? source_->Html(r, c.field).Text() : source_->Text(r, c.field));
    if (grouping) row.group = source_->Text(r, groupField_);
  }
  return rows;
}

void ListGrid::RenderRows(nlohmann::json& p, const std::vector<RowText>& rows) const {
  auto& cells = p["rows"] = nlohmann::json::array();
  // Runs parallel to the rows, or stays an empty array without grouping.
  auto& groups = p["groups"] = nlohmann::json::array();
  const bool grouping = grouped_ && !groupField_.empty();
  for (const RowText& row : rows) {
    cells.push_back(row.cells);
    if (grouping) groups.push_back(row.group);
  }
}

// The rows that differ from what the browser has, as [index, cells, group]
// with the new row count; false when most rows differ (all of them go then).
bool ListGrid::RenderPatch(nlohmann::json& p, const std::vector<RowText>& rows) const {
  nlohmann::json changed = nlohmann::json::array();
  const bool grouping = grouped_ && !groupField_.empty();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows past the end of the last set count as changed.
    if (r < sent_.size() && sent_[r] == rows[r]) continue;
    // With 10 rows, five changes still go as a patch (2 * 5 is not above 11); the sixth gives 12
    // and ends the attempt.
    if (2 * (changed.size() + 1) > rows.size() + 1) return false;
    nlohmann::json row = {r, rows[r].cells};
    if (grouping) row.push_back(rows[r].group);
    changed.push_back(std::move(row));
  }
  // The count also conveys removed rows: when 8 rows shrink to the first 5 of them, the patch
  // holds count 5 and no rows.
  p["patch"] = {{"count", rows.size()}, {"rows", std::move(changed)}};
  return true;
}

void ListGrid::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  auto& cols = p["columns"] = nlohmann::json::array();
  for (const auto& c : columns_)
    cols.push_back({{"field", c.field},
                    {"title", c.title},
                    {"width", c.width},
                    {"align", TextAlignName(c.align)},
                    {"html", c.html},
                    {"visible", c.visible}});
  p["grouped"] = grouped_ && !groupField_.empty();
  p["striped"] = striped_;
  p["itemHeight"] = itemHeight_;
  p["titles"] = titles_;
  p["disclosure"] = disclosure_;
  p["current"] = Row();
  if (all || rowsChanged_) {
    std::vector<RowText> rows = ReadRows();
    const bool same = !all && !layoutChanged_ && rows == sent_;
    if (!same) {
      // Unchanged rows keep their version, so taps already on their way still count.
      ++rowsVersion_;
      // RenderPatch writes to p only when it succeeds, so the full rows never follow half a patch.
      if (all || layoutChanged_ || !RenderPatch(p, rows)) RenderRows(p, rows);
    }
    sent_ = std::move(rows);
    rowsChanged_ = layoutChanged_ = false;
  }
  p["version"] = rowsVersion_;
}

// The row the browser names must be one it was sent in the rows it shows.
bool ListGrid::TakeRow(const EventData& data) {
  const int row = data.row.value_or(-1);
  // A tap without a version is taken to mean the current one.
  const int version = data.version.value_or(rowsVersion_);
  // The row count is asked again, because the source may have shrunk since the last rendering.
  if (!source_ || version != rowsVersion_ || row < 0 || row >= source_->RowCount()) return false;
  source_->SetCurrentRow(row);
  return true;
}

// The browser draws a grid only from what it is sent: a tap on a row changes
// nothing there, so the answer carries only what the handler changed.
bool ListGrid::BrowserChangedBy(const std::string& event) const {
  return event != "rowclick" && event != "rowhold" && event != "disclose";
}

bool ListGrid::HandleEvent(const std::string& name, const EventData& data) {
  if (name == "rowclick" || name == "rowhold" || name == "disclose") {
    if (!TakeRow(data)) {
      // A stale tap runs no handler: the grid is marked for rendering, the browser is told, and
      // the event counts as handled.
      MarkChanged();
      if (Session* s = OwnerSession()) s->SendNow({{"t", "refused"}, {"reason", "stale row"}});
      return true;
    }
    // TakeRow has already moved the source to the tapped row, so handlers can read it there.
    if (name == "rowclick" && OnClick) OnClick(*this);
    if (name == "rowhold" && OnClickHold) OnClickHold(*this);
    if (name == "disclose" && OnDisclosureTap) OnDisclosureTap(*this, Row());
    return true;
  }
  return Control::HandleEvent(name, data);
}

}  // namespace webui
