#pragma once
// Internal: the state behind a DataSet, shared by its source files.
#include <map>
#include <memory>
#include <optional>

#include "platform/db/DataSet.h"
#include "platform/db/Statement.h"

namespace db {

enum class SqlKind { Select, Insert, Update, Delete, Refresh };

// One record: the select's message as fetched (decoded on access), or its
// values once read back, edited or posted; plus its calculated values.
struct Row {
  std::int64_t raw = -1;  // offset of the message in the arena, -1 when materialized
  std::unique_ptr<std::vector<Variant>> values;
  std::vector<Variant> calc;
};

// Feeds a detail's parameters from its master's current record.
class MasterLink : public DataLink {
 public:
  explicit MasterLink(DataSet::Impl& detail) : detail_(detail) {}
  void DataChanged(DataSet& master) override { Check(master); }
  void RecordChanged(DataSet& master, Field*) override { Check(master); }
  void StateChanged(DataSet& master) override { Check(master); }
  void Scrolled(DataSet& master) override { Check(master); }
  void DataSetReplaced(DataSource& source) override;
  void DataSourceGone(DataSource& source) override;

 private:
  void Check(DataSet& master);
  DataSet::Impl& detail_;
};

struct DataSet::Impl {
  explicit Impl(DataSet& ds) : self(ds), masterLink(*this) {}

  DataSet& self;
  std::string name;
  Database* db = nullptr;
  Transaction* readTr = nullptr;
  Transaction* updateTr = nullptr;
  DataSetsContainer* container = nullptr;
  DataSource* master = nullptr;
  MasterLink masterLink;
  std::vector<DataSource*> sources;

  std::string sql[5];
  std::vector<std::pair<std::string, std::string>> macroValues;  // set by the program
  ParamList params;

  bool autoCommit = false;
  std::string generator, keyField;
  bool changedOnly = false;
  bool refreshAfterPost = true;
  bool bigIntAsDecimal = false;
  bool emptyAsNull = false;
  bool filtered = false;

  std::map<std::string, FieldDecl> decls;  // by upper-case name
  std::vector<FieldInfo> calcDefs;
  DefaultFormats formats;
  std::string numericFormat;
  std::vector<std::unique_ptr<Field>> fields;
  std::size_t dataCount = 0;

  struct CachedStatement {
    std::unique_ptr<Statement> statement;
    std::uint64_t lastUse = 0;
  };
  std::map<std::string, CachedStatement> statements;  // by statement text after the macros
  std::uint64_t useClock = 0;
  Statement* select = nullptr;

  DataSetState state = DataSetState::Inactive;
  std::vector<unsigned char> arena;
  std::vector<Row> rows;
  std::size_t lastRowCount = 0;
  std::vector<std::size_t> view;  // visible rows, in order
  std::size_t cur = 0;            // index into view
  bool bof = true, eof = true;

  std::vector<Variant> edit, old;  // all fields, data then calculated
  std::size_t insertAt = 0;
  bool modified = false;
  Row* calcRow = nullptr;  // record being calculated; null: the edit buffer

  int disabled = 0;
  bool pending = false;

  // helpers (DataSet.cpp)
  Transaction& ReadTr() const;
  Transaction& UpdateTr() const;
  std::string Expanded(SqlKind kind) const;
  void RefreshParamList();
  Statement& Prepared(const std::string& text, Transaction& tr);
  void EvictStatement();
  std::vector<Variant> Values(Statement& s, const std::function<Variant(const std::string&)>& resolve) const;
  Variant Resolve(const std::string& name, const std::vector<Variant>& current,
                  const std::vector<Variant>& before) const;
  void BuildFields(const Statement& s);
  void FetchAll(Statement& s, Transaction& tr);
  void BuildView();
  bool Accepts(std::size_t row);
  Variant RowValue(const Row& r, std::size_t i) const;
  std::vector<Variant> RowValues(const Row& r) const;
  Row* CurrentRow();
  void Calculate(Row* row);
  bool HasCalc() const { return !calcDefs.empty(); }
  void Fire(DataSetEvent e);
  void Notify(void (DataSource::*what)());
  void NotifyRecord(Field* f);
  void ParamsFromMaster();
  void CheckActive() const;
  void CheckBrowseMode();
  void SetState(DataSetState s);
  void MoveTo(std::size_t index, bool hitStart, bool hitEnd);
  void ApplyByName(Statement& s, const unsigned char* msg, Transaction& tr, std::vector<Variant>& target);
  void Requery(Transaction& tr);
  void BeginInsert(bool atEnd);
  std::string PostText(bool inserting) const;
  Transaction* WritePosted(const std::string& text);
  void KeepPosted(bool inserting);
  void RefreshRow(Row& row, Transaction& tr);
};

}  // namespace db
