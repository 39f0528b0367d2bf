// The adapter between the data layer's data sources and the data-aware
// controls and grids: rows and field texts of the data set a data source
// shows, its current row, edits of the current row, and its notifications.
// Built as its own library (platform_webui_db), so the UI layer itself does
// not need the database client.
#pragma once

#include <string>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/webui/DataAdapter.h"

namespace webui {

class DbDataAdapter : public DataAdapter, private db::DataLink {
 public:
  explicit DbDataAdapter(db::DataSource& source);
  ~DbDataAdapter() override;

  bool Active() const override;
  int RowCount() const override;
  int CurrentRow() const override;
  void SetCurrentRow(int row) override;
  std::string Text(int row, const std::string& field) const override;
  rtl::SafeHtml Html(int row, const std::string& field) const override;
  // Puts the data set into edit when it browses, then sets the field. An
  // empty text empties a field of any type; a number may be typed with a
  // decimal comma and blanks, and a number not yet complete ("-", ".")
  // leaves the field empty until it is.
  void SetText(const std::string& field, const std::string& value) override;
  bool ReadOnly(const std::string& field) const override;
  bool CanHold(const std::string& field, const rtl::Decimal& value) const override;
  // A record in insert is read live: it is no row of the snapshot yet.
  std::string CurrentText(const std::string& field) const override;
  std::string CurrentDisplayText(const std::string& field) const override;
  bool HasDisplayFormat(const std::string& field) const override;
  bool HasCurrentRecord() const override;

 private:
  db::DataSet* Set() const;
  void DataChanged(db::DataSet&) override;
  void RecordChanged(db::DataSet&, db::Field*) override;
  void StateChanged(db::DataSet&) override;
  void Scrolled(db::DataSet&) override;
  void DataSetReplaced(db::DataSource&) override;
  void DataSourceGone(db::DataSource&) override;

  db::DataSource* source_;
};

// The current session's adapter of a data source, made on first use and kept
// until the session ends (after its forms, before its main module):
//   mGrid->SetDataSource(webui::AdapterFor(UniMainModule()->DSxf_menu));
// Throws webui::Error outside a session.
DbDataAdapter* AdapterFor(db::DataSource& source);

}  // namespace webui
