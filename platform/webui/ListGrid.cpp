#include "platform/webui/ListGrid.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/webui/Session.h"

namespace webui {

namespace {

bool IsHtmlField(const std::string& field) {
  if (field.size() < 5) return false;
  std::string head = field.substr(0, 5);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return head == "html_";
}

const char* AlignText(TextAlign a) {
  switch (a) {
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    default: return "left";
  }
}

}  // namespace

ListGrid::ListGrid() : Control("grid") {}

ListGrid::~ListGrid() = default;

void ListGrid::SetDataSource(DataAdapter* source) {
  sub_.Reset();
  source_ = source;
  if (source_) sub_ = source_->Subscribe([this](DataAdapter::Change c) { SourceChanged(c); });
  rowsChanged_ = true;
  MarkChanged();
}

void ListGrid::SourceChanged(DataAdapter::Change change) {
  if (change != DataAdapter::Change::Scroll) rowsChanged_ = true;
  MarkChanged();
}

GridColumn& ListGrid::AddColumn(std::string field, std::string title, int width) {
  GridColumn c;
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
  rowsChanged_ = true;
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

void ListGrid::RenderRows(nlohmann::json& p) const {
  auto& rows = p["rows"] = nlohmann::json::array();
  auto& groups = p["groups"] = nlohmann::json::array();
  if (!source_ || !source_->Active()) return;
  bool grouping = grouped_ && !groupField_.empty();
  for (int r = 0; r < source_->RowCount(); ++r) {
    nlohmann::json cells = nlohmann::json::array();
    for (const auto& c : columns_) cells.push_back(source_->Text(r, c.field));
    rows.push_back(std::move(cells));
    if (grouping) groups.push_back(source_->Text(r, groupField_));
  }
}

void ListGrid::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  auto& cols = p["columns"] = nlohmann::json::array();
  for (const auto& c : columns_)
    cols.push_back({{"field", c.field}, {"title", c.title}, {"width", c.width},
                    {"align", AlignText(c.align)}, {"html", c.html}, {"visible", c.visible}});
  p["grouped"] = grouped_ && !groupField_.empty();
  p["striped"] = striped_;
  p["itemHeight"] = itemHeight_;
  p["titles"] = titles_;
  p["disclosure"] = disclosure_;
  p["current"] = Row();
  if (all || rowsChanged_) {
    auto* self = const_cast<ListGrid*>(this);
    self->rowsChanged_ = false;
    ++self->rowsVersion_;
    RenderRows(p);
  }
  p["version"] = rowsVersion_;
}

// The row the browser names must be one it was sent in the rows it shows.
bool ListGrid::TakeRow(const nlohmann::json& data) {
  int row = data.at("row").get<int>();
  int version = data.value("version", rowsVersion_);
  if (!source_ || version != rowsVersion_ || row < 0 || row >= source_->RowCount()) return false;
  source_->SetCurrentRow(row);
  return true;
}

bool ListGrid::HandleEvent(const std::string& name, const nlohmann::json& data) {
  if (name == "rowclick" || name == "rowhold" || name == "disclose") {
    if (!TakeRow(data)) {
      MarkChanged();
      if (Session* s = OwnerSession())
        s->SendNow({{"t", "refused"}, {"reason", "stale row"}});
      return true;
    }
    if (name == "rowclick" && OnClick) OnClick(*this);
    if (name == "rowhold" && OnClickHold) OnClickHold(*this);
    if (name == "disclose" && OnDisclosureTap) OnDisclosureTap(*this, Row());
    return true;
  }
  return Control::HandleEvent(name, data);
}

}  // namespace webui
