#pragma once
// Internal: one prepared statement and the translation between its messages
// (laid out by the statement's metadata) and Variant values.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Charset.h"
#include "platform/db/FbApi.h"
#include "platform/db/Field.h"
#include "platform/db/Variant.h"

namespace db {

// One column of an output message, or one parameter of an input message.
struct Column {
  FieldInfo info;
  unsigned sqlType = 0;  // without the nullable bit
  int fbScale = 0;       // Firebird's scale (negative for decimals)
  unsigned length = 0;   // bytes
  unsigned subType = 0;
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
};

class Statement {
 public:
  // Prepares `sql` ("?" for parameters named by `paramNames`) in `tr`.
  // `charset` converts text of a connection that does not speak UTF-8 (null: none needed).
  Statement(Firebird::IAttachment* att, Firebird::ITransaction* tr, std::string sql,
            std::vector<std::string> paramNames, bool bigIntAsDecimal, const Charset* charset = nullptr);

  const std::string& Sql() const { return sql_; }
  const std::vector<std::string>& ParamNames() const { return paramNames_; }
  const std::vector<Column>& Columns() const { return columns_; }
  unsigned OutLength() const { return outLength_; }
  // Returns rows through a cursor (a select, or an execute block with SUSPEND).
  bool IsCursor() const { return isCursor_; }

  // Runs a statement without a cursor; `out` receives the output message
  // when the statement has one. `values` holds one value per parameter name.
  void Execute(Firebird::ITransaction* tr, const std::vector<Variant>& values, std::vector<unsigned char>* out);

  class Cursor {
   public:
    // Fetches the next row into `msg` (OutLength() bytes); false at the end.
    bool Next(unsigned char* msg);
    void Close();

   private:
    friend class Statement;
    fb::Ref<Firebird::IResultSet> rs_;
  };
  Cursor Open(Firebird::ITransaction* tr, const std::vector<Variant>& values);
  std::int64_t AffectedRecords();

  // Value of column `i` in an output message; blobs are read in `tr`.
  Variant Decode(std::size_t i, const unsigned char* msg, Firebird::ITransaction* tr) const;
  bool HasBlobColumns() const { return hasBlobs_; }

 private:
  void Encode(Firebird::ITransaction* tr, const std::vector<Variant>& values);

  std::string ToText(const Column& c, std::string raw) const;
  std::string FromText(const Column& c, std::string text) const;

  Firebird::IAttachment* att_;
  const Charset* charset_;
  std::string sql_;
  std::vector<std::string> paramNames_;
  fb::Ref<Firebird::IStatement> stmt_;
  fb::Ref<Firebird::IMessageMetadata> inMeta_;
  fb::Ref<Firebird::IMessageMetadata> outMeta_;
  std::vector<Column> params_;
  std::vector<Column> columns_;
  std::vector<unsigned char> inBuf_;
  unsigned outLength_ = 0;
  bool isCursor_ = false;
  bool hasBlobs_ = false;
};

// Reads the whole content of a blob.
std::string ReadBlob(Firebird::IAttachment* att, Firebird::ITransaction* tr, const ISC_QUAD& id);

}  // namespace db
