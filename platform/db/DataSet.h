#pragma once
// A buffered data set over a select statement, with the statements that write
// its rows back. All rows are fetched when it opens. Statements may hold
// named parameters (":name" or "?name", any letter case) and macros
// "@@NAME%default text@" (or "@@NAME@", default empty): named pieces of
// statement text that the program sets and that are replaced before the
// statement is prepared; macro text is never taken from outside input.
//
// In the insert, update, delete and refresh statements a parameter named like
// a field takes that field's value, "OLD_" + a field name the value the record
// had when it was read (or posted); other names take the data set's own
// parameter of that name (else null).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DataSetsContainer.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Param.h"
#include "platform/db/Transaction.h"

namespace db {

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// Options of a field given before the data set opens (fields are created
// from the statement's columns on open; these follow them by name).
struct FieldDecl {
  std::string displayFormat;
  std::string editFormat;
  bool required = false;
};

// Display formats a field takes by its type when it has none of its own.
struct DefaultFormats {
  std::string numeric;  // decimals and floating point
  std::string date;
  std::string time;
  std::string dateTime;
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // text fields: the value is a prefix
};

class DataSet : private DatabaseClient, private TransactionClient, private FieldStore {
 public:
  explicit DataSet(Database* db = nullptr);
  ~DataSet() override;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // --- identity and wiring
  const std::string& Name() const;
  void SetName(std::string name);
  void SetDatabase(Database* db);
  Database* GetDatabase() const;
  // Reading transaction; null: the database's default transaction.
  void SetTransaction(Transaction* tr);
  Transaction* GetTransaction() const;
  // Update transaction; null: the database's default update transaction.
  void SetUpdateTransaction(Transaction* tr);
  Transaction* UpdateTransaction() const;
  void SetContainer(DataSetsContainer* container);
  DataSetsContainer* Container() const;
  // Master: its current row feeds this data set's parameters by name, and
  // this data set is reopened when the master moves to another row.
  void SetDataSource(DataSource* master);
  DataSource* GetDataSource() const;

  // --- statements
  const std::string& SelectSQL() const;
  void SetSelectSQL(std::string sql);
  const std::string& InsertSQL() const;
  void SetInsertSQL(std::string sql);
  const std::string& UpdateSQL() const;
  void SetUpdateSQL(std::string sql);
  const std::string& DeleteSQL() const;
  void SetDeleteSQL(std::string sql);
  const std::string& RefreshSQL() const;
  void SetRefreshSQL(std::string sql);

  // --- parameters (of the select statement) and macros
  ParamList& Params();
  Param& ParamByName(std::string_view name) { return Params().ByName(name); }
  Param* FindParam(std::string_view name) { return Params().Find(name); }
  bool HasMacro(std::string_view name) const;
  // The macro's current text (its default until set). Throws when unknown.
  std::string Macro(std::string_view name) const;
  // Takes effect at the next open. Throws db::Error when no statement has it.
  void SetMacro(std::string_view name, std::string text);

  // --- options
  // Commit the update transaction after every post and delete.
  bool AutoCommit() const;
  void SetAutoCommit(bool on);
  // A new record takes `keyField` from generator `generator` when it is
  // created, before OnNewRecord runs.
  void SetGenerator(std::string generator, std::string keyField);
  const std::string& GeneratorName() const;
  const std::string& KeyField() const;
  // The update statement sets only the columns whose fields changed (a
  // post that changed nothing runs no update statement).
  bool UpdateChangedFieldsOnly() const;
  void SetUpdateChangedFieldsOnly(bool on);
  // After a post, read the row back with the refresh statement (default on;
  // only when there is a refresh statement).
  bool RefreshAfterPost() const;
  void SetRefreshAfterPost(bool on);
  // 64-bit integer columns come as exact decimals (scale 0).
  bool BigIntAsDecimal() const;
  void SetBigIntAsDecimal(bool on);
  // Text set to "" is stored as null.
  bool EmptyStringsAsNull() const;
  void SetEmptyStringsAsNull(bool on);

  // --- fields
  FieldDecl& DeclareField(std::string_view name);
  // A calculated field, filled by OnCalcFields for every record.
  void AddCalculatedField(std::string name, FieldType type, int size = 0, int scale = 0);
  // A calculated text of HTML (see FieldInfo::markup), for a grid's HTML cell.
  void AddMarkupField(std::string name, int size);
  DefaultFormats& DisplayFormats();
  const DefaultFormats& DisplayFormats() const;
  // The data set's own display format of its numbers: numeric fields
  // without a format of their own take it before the default formats.
  void SetNumericDisplayFormat(std::string format);
  const std::string& NumericDisplayFormat() const;
  int FieldCount() const;
  Field& Fields(int index);
  Field& FieldByName(std::string_view name);  // throws when missing
  Field* FindField(std::string_view name);

  // --- life
  bool Active() const;
  DataSetState State() const;
  // Starts the reading transaction when needed, runs the select with the
  // current parameters and macros and fetches every row.
  void Open();
  // Cancels an edit in progress and drops the rows.
  void Close();
  void Reopen();
  // Reads the current record again with the refresh statement (a record that
  // the statement no longer returns leaves the data set); without a refresh
  // statement the same as FullRefresh.
  void Refresh();
  // Runs the select again and returns to the same record number.
  void FullRefresh();

  // --- navigation
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(int distance);
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  // 1-based number of the current record; 0 when there is none.
  int RecNo() const;
  void SetRecNo(int recNo);
  int RecordCount() const;
  // The value of `field` in record `recNo` (1-based) as read or last posted,
  // without moving there and without events: what a grid reads to show
  // every row. Null outside 1..RecordCount().
  Variant ValueAt(int recNo, const Field& field) const;
  bool Locate(std::string_view field, const Variant& value, LocateOptions options = {});
  bool Locate(const std::vector<std::string>& fields, const std::vector<Variant>& values, LocateOptions options = {});

  // --- changes
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // A field was set in the current edit (values set by OnNewRecord do not count).
  bool Modified() const;

  // --- filter: while on, records for which OnFilterRecord answers false are hidden
  bool Filtered() const;
  void SetFiltered(bool on);
  std::function<bool(DataSet&)> OnFilterRecord;

  // --- attached controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const;

  // --- events (each also goes to the container, after the data set's own handler)
  using Handler = std::function<void(DataSet&)>;
  Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Handler BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  Handler BeforePost, AfterPost, BeforeCancel, AfterCancel;
  Handler BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  Handler OnNewRecord, OnCalcFields, BeforeRefresh, AfterRefresh;

  // Called by DataSource.
  void AddDataSource(DataSource* source);
  void RemoveDataSource(DataSource* source);

  struct Impl;

 private:
  void DatabaseClosing() override;
  void DatabaseGone() override;
  void TransactionGone(Transaction&) override;
  // Ends the unit of a write: committed with auto-commit, else handed over.
  void EndUnit(TransactionScope& unit) const;
  Variant FieldValue(int index) const override;
  void SetFieldValue(int index, const Variant& v) override;
  void StoreFieldValue(int index, const Variant& v);
  // Field::SetAsHtml writes through here.
  friend class Field;
  void SetFieldHtml(int index, const rtl::SafeHtml& html);
  Variant OldFieldValue(int index) const override;

  std::unique_ptr<Impl> impl_;
};

}  // namespace db
