#pragma once
// Links a data set to what shows it: controls of the UI layer and detail data
// sets. Observers hear of whole-data changes, changes of the current record,
// state changes and moves to another row; nothing while the data set's
// controls are disabled (one DataChanged follows when they are enabled again).
#include <string>
#include <vector>

namespace db {

class DataSet;
class DataSource;
class Field;

class DataLink {
 public:
  virtual ~DataLink() = default;
  // Opened, closed, reloaded, a record posted, inserted or deleted.
  virtual void DataChanged(DataSet&) {}
  // A value of the current record changed (field null: the whole record).
  virtual void RecordChanged(DataSet&, Field*) {}
  // Inactive, browse, edit or insert changed.
  virtual void StateChanged(DataSet&) {}
  // Another row became current.
  virtual void Scrolled(DataSet&) {}
  // The data source now shows another data set (or none).
  virtual void DataSetReplaced(DataSource&) {}
  // The data source is being destroyed; forget it.
  virtual void DataSourceGone(DataSource&) {}
};

class DataSource {
 public:
  explicit DataSource(DataSet* dataSet = nullptr);
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  DataSet* GetDataSet() const { return dataSet_; }
  void SetDataSet(DataSet* dataSet);

  void AddLink(DataLink* link);
  void RemoveLink(DataLink* link);

  // Called by the data set.
  void NotifyDataChanged();
  void NotifyRecordChanged(Field* field);
  void NotifyStateChanged();
  void NotifyScrolled();
  void DataSetGone();

 private:
  template <typename F>
  void ForEachLink(F f);

  std::string name_;
  DataSet* dataSet_ = nullptr;
  std::vector<DataLink*> links_;
};

}  // namespace db
