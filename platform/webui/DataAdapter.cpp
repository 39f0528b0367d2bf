/*
 * Passes changes in a data source on to its listeners and provides an adapter that keeps its rows
 * in memory. Subscribe returns a handle that removes the listener when it is reset or destroyed.
 * MemoryDataAdapter updates its rows, markup and current row first and calls Notify last, because
 * listeners read the new state from inside the call.
 */
#include "platform/webui/DataAdapter.h"

#include <algorithm>

namespace webui {

DataAdapter::Subscription& DataAdapter::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // Drops the registration held so far, which would otherwise stay in its adapter with no handle
    // left to remove it.
    Reset();
    listeners_ = std::move(other.listeners_);
    key_ = other.key_;
    other.key_ = 0;
  }
  return *this;
}

DataAdapter::Subscription::~Subscription() { Reset(); }

void DataAdapter::Subscription::Reset() {
  // The lock fails once the adapter is gone, and then there is nothing to erase. Key 0 is never
  // issued, since numbering starts at 1.
  if (auto l = listeners_.lock()) l->erase(key_);
  listeners_.reset();
  key_ = 0;
}

DataAdapter::DataAdapter() : listeners_(std::make_shared<std::map<int, Listener>>()) {}

DataAdapter::~DataAdapter() = default;

std::string DataAdapter::CurrentText(const std::string& field) const {
  int row = CurrentRow();
  return row < 0 ? std::string() : Text(row, field);
}

DataAdapter::Subscription DataAdapter::Subscribe(Listener listener) {
  Subscription s;
  s.key_ = nextKey_++;
  (*listeners_)[s.key_] = std::move(listener);
  s.listeners_ = listeners_;
  return s;
}

void DataAdapter::Notify(Change change) {
  // A listener may subscribe or unsubscribe while we call it: call a copy.
  auto copy = *listeners_;
  // A listener removed by an earlier one in this round is skipped; one added during the round is
  // first called at the next change.
  for (auto& [key, listener] : copy)
    if (listeners_->count(key)) listener(change);
}

MemoryDataAdapter::MemoryDataAdapter(std::vector<std::string> fields) : fields_(std::move(fields)) {}

void MemoryDataAdapter::SetRows(std::vector<std::vector<std::string>> rows) {
  rows_ = std::move(rows);
  markup_.clear();
  // Short rows are padded with empty texts and long ones cut, so a column index found in fields_
  // is valid in every row.
  for (auto& r : rows_) r.resize(fields_.size());
  active_ = true;
  current_ = rows_.empty() ? -1 : 0;
  Notify(Change::Reset);
}

void MemoryDataAdapter::Append(std::vector<std::string> row) {
  row.resize(fields_.size());
  rows_.push_back(std::move(row));
  active_ = true;
  // The new row becomes current. Existing markup stays valid, because earlier rows keep their
  // indexes.
  current_ = static_cast<int>(rows_.size()) - 1;
  Notify(Change::Reset);
}

void MemoryDataAdapter::Close() {
  rows_.clear();
  markup_.clear();
  active_ = false;
  current_ = -1;
  Notify(Change::Reset);
}

void MemoryDataAdapter::SetCurrentRow(int row) {
  // Rows out of range and the row already current are ignored without notifying anyone.
  if (row < 0 || row >= RowCount() || row == current_) return;
  current_ = row;
  Notify(Change::Scroll);
}

int MemoryDataAdapter::Column(const std::string& field) const {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

std::string MemoryDataAdapter::Text(int row, const std::string& field) const {
  int col = Column(field);
  if (row < 0 || row >= RowCount() || col < 0) return {};
  return rows_[row][col];
}

void MemoryDataAdapter::SetText(const std::string& field, const std::string& value) {
  int col = Column(field);
  if (current_ < 0 || col < 0) return;
  rows_[current_][col] = value;
  // Markup set earlier would hide the new text, so it goes; Html then falls back to the escaped
  // text.
  markup_.erase({current_, col});
  Notify(Change::Row);
}

void MemoryDataAdapter::SetHtml(int row, const std::string& field, rtl::SafeHtml html) {
  const int col = Column(field);
  if (row < 0 || row >= RowCount() || col < 0) return;
  // The text is read before html is moved from on the next line.
  rows_[row][col] = html.Text();
  markup_.insert_or_assign({row, col}, std::move(html));
  Notify(Change::Row);
}

rtl::SafeHtml MemoryDataAdapter::Html(int row, const std::string& field) const {
  // An unknown field gives column -1, which is never stored, so the base class answers with
  // escaped empty text.
  const auto found = markup_.find({row, Column(field)});
  return found != markup_.end() ? found->second : DataAdapter::Html(row, field);
}

}  // namespace webui
