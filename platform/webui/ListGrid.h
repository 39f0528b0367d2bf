// A list grid bound to a data source: one row per record, columns with
// widths, HTML cells, grouping by a field. A tap on a row makes that row
// current in the data source before OnClick runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/webui/Control.h"
#include "platform/webui/DataAdapter.h"
#include "platform/webui/Display.h"

namespace webui {

struct GridColumn {
  std::string field;
  std::string title;
  int width = 0;  // pixels; 0 shares the rest
  TextAlign align = TextAlign::Left;
  // Set for fields named "html_...": the cells are the source's Html(), which
  // keeps the tags of markup fields and escapes any other text.
  bool html = false;
  bool visible = true;
};

class ListGrid : public Control {
 public:
  ListGrid();
  ~ListGrid() override;
  void SetDataSource(DataAdapter* source);
  DataAdapter* DataSource() const { return source_; }
  GridColumn& AddColumn(std::string field, std::string title = {}, int width = 0);
  GridColumn& Column(int index);
  void ClearColumns();
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // Call after changing a column's title, width or alignment.
  void ColumnsChanged();
  void SetGroupField(std::string field);
  void SetGrouped(bool v);
  bool Grouped() const { return grouped_; }
  void SetStriped(bool v);
  void SetItemHeight(int v);
  void SetShowTitles(bool v);
  void SetDisclosure(bool v);
  // Collapses every group in the browser (grouped grids).
  void CollapseAllGroups();
  // The row the last tap made current (also the source's current row).
  int Row() const;

  // OnClick and OnClickHold run after the tapped row became current.
  std::function<void(ListGrid& sender, int row)> OnDisclosureTap;

  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;
  bool BrowserChangedBy(const std::string& event) const override;

 private:
  // The cells of one row and its group, as the browser was sent them.
  struct RowText {
    std::vector<std::string> cells;
    std::string group;
    bool operator==(const RowText&) const = default;
  };
  void SourceChanged(DataAdapter::Change change);
  std::vector<RowText> ReadRows() const;
  void RenderRows(nlohmann::json& props, const std::vector<RowText>& rows) const;
  bool RenderPatch(nlohmann::json& props, const std::vector<RowText>& rows) const;
  bool TakeRow(const EventData& data);

  DataAdapter* source_ = nullptr;
  DataAdapter::Subscription sub_;
  std::vector<GridColumn> columns_;
  std::string groupField_;
  bool grouped_ = false, striped_ = false, titles_ = false, disclosure_ = false;
  int itemHeight_ = 0;
  // What the browser shows, kept so that a change sends only the rows that
  // differ; a change of the columns or the grouping sends them all.
  mutable std::vector<RowText> sent_;
  mutable bool rowsChanged_ = true, layoutChanged_ = true;
  mutable int rowsVersion_ = 0;
};

// The same grid, named as the data-aware list grid of the screens.
using DBListGrid = ListGrid;

// A data grid: the grid with its column titles shown.
class DBGrid : public ListGrid {
 public:
  DBGrid() { SetShowTitles(true); }
};

}  // namespace webui
