// What data-aware controls and grids need from a data source: rows, field
// texts, the current row, editing a field of the current row, and change
// notifications. The data layer supplies an adapter; MemoryDataAdapter is a
// small table of texts for tests and demos.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Decimal.h"
#include "platform/rtl/SafeHtml.h"

namespace webui {

class DataAdapter {
 public:
  enum class Change {
    Reset,   // opened, closed, refreshed, rows added or removed
    Row,     // values of the current row changed (edit, post, cancel)
    Scroll,  // another row became current
  };
  using Listener = std::function<void(Change)>;

  // Keeps a listener registered for its lifetime; outliving the adapter is safe.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept;
    ~Subscription();
    void Reset();

   private:
    friend class DataAdapter;
    std::weak_ptr<std::map<int, Listener>> listeners_;
    int key_ = 0;
  };

  DataAdapter();
  virtual ~DataAdapter();
  DataAdapter(const DataAdapter&) = delete;
  DataAdapter& operator=(const DataAdapter&) = delete;

  virtual bool Active() const = 0;
  virtual int RowCount() const = 0;
  virtual int CurrentRow() const = 0;  // from 0; -1 when empty
  virtual void SetCurrentRow(int row) = 0;
  // The display text of a field in a row.
  virtual std::string Text(int row, const std::string& field) const = 0;
  // The cell of a grid's HTML column: markup only where the data layer holds
  // it as such, any other text escaped.
  virtual rtl::SafeHtml Html(int row, const std::string& field) const {
    return rtl::SafeHtml::Escape(Text(row, field));
  }
  // Writes a field of the current row, putting the data set into edit.
  virtual void SetText(const std::string& field, const std::string& value) = 0;
  virtual bool ReadOnly(const std::string& field) const {
    (void)field;
    return false;
  }
  // Whether the field stores this number without overflow.
  virtual bool CanHold(const std::string& field, const rtl::Decimal& value) const {
    (void)field;
    (void)value;
    return true;
  }

  // The current record's text; a record being inserted counts as current
  // even before it has a row of its own.
  virtual std::string CurrentText(const std::string& field) const;
  // The same as a field that only shows it: with the field's display format.
  virtual std::string CurrentDisplayText(const std::string& field) const { return CurrentText(field); }
  // Whether CurrentDisplayText gives the value in a display format of its own.
  virtual bool HasDisplayFormat(const std::string& field) const {
    (void)field;
    return false;
  }
  virtual bool HasCurrentRecord() const { return CurrentRow() >= 0; }
  [[nodiscard]] Subscription Subscribe(Listener listener);

 protected:
  // The data layer calls this after every change.
  void Notify(Change change);

 private:
  std::shared_ptr<std::map<int, Listener>> listeners_;
  int nextKey_ = 1;
};

// Rows of texts held in memory; field names are matched exactly.
class MemoryDataAdapter : public DataAdapter {
 public:
  explicit MemoryDataAdapter(std::vector<std::string> fields);
  void SetRows(std::vector<std::vector<std::string>> rows);
  void Append(std::vector<std::string> row);
  void Close();
  const std::vector<std::string>& Fields() const { return fields_; }

  bool Active() const override { return active_; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  int CurrentRow() const override { return current_; }
  void SetCurrentRow(int row) override;
  std::string Text(int row, const std::string& field) const override;
  void SetText(const std::string& field, const std::string& value) override;
  // A cell of markup, shown as it is in an HTML column (until its text is set again).
  void SetHtml(int row, const std::string& field, rtl::SafeHtml html);
  rtl::SafeHtml Html(int row, const std::string& field) const override;

 private:
  int Column(const std::string& field) const;
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::map<std::pair<int, int>, rtl::SafeHtml> markup_;  // by row and column
  int current_ = -1;
  bool active_ = false;
};

}  // namespace webui
