#pragma once
// A column of a data set or query: its description from the statement (or its
// declaration, for calculated fields) and typed access to the current record.
#include <string>

#include "platform/db/ValueAccess.h"
#include "platform/rtl/SafeHtml.h"

namespace db {

class DataSet;

enum class FieldType {
  Unknown,
  SmallInt,
  Integer,
  BigInt,
  Decimal,  // exact NUMERIC/DECIMAL with Scale() places (and BIGINT when kept as decimal)
  Float,
  Double,
  String,  // CHAR and VARCHAR (CHAR values come without their trailing blanks)
  Date,
  Time,
  DateTime,
  Boolean,
  Memo,  // text blob
  Blob,  // binary blob (bytes in a std::string)
};

// Where a field reads and writes its value: the data set's or query's current record.
class FieldStore {
 public:
  virtual ~FieldStore() = default;
  virtual Variant FieldValue(int index) const = 0;
  virtual void SetFieldValue(int index, const Variant& v) = 0;
  virtual Variant OldFieldValue(int index) const = 0;
};

struct FieldInfo {
  std::string name;      // the column's alias as the statement returns it
  std::string relation;  // table of the column, empty for computed columns
  FieldType type = FieldType::Unknown;
  int scale = 0;  // decimal places
  int size = 0;   // characters of text columns
  bool calculated = false;
  // A calculated text of HTML: takes rtl::SafeHtml, and a plain text written
  // to it is escaped, so it shows as text.
  bool markup = false;
  // Bytes of the integer that stores an exact number column (2, 4 or 8);
  // 0 where the statement did not say (the widest is assumed).
  int storageBytes = 0;
};

class Field : public ValueAccess {
 public:
  Field(FieldStore& store, int index, FieldInfo info, DataSet* dataSet)
      : store_(store), index_(index), info_(std::move(info)), dataSet_(dataSet) {}

  const std::string& FieldName() const { return info_.name; }
  const std::string& RelationName() const { return info_.relation; }
  FieldType DataType() const { return info_.type; }
  int Scale() const { return info_.scale; }
  int Size() const { return info_.size; }
  int Index() const { return index_; }
  bool Calculated() const { return info_.calculated; }
  bool Markup() const { return info_.markup; }
  bool IsBlob() const { return info_.type == FieldType::Memo || info_.type == FieldType::Blob; }
  bool IsNumeric() const;
  // Whether the column stores `value` without overflow: an exact number as
  // the integer of its SQL type at its scale (after rounding to that scale),
  // a floating-point number within its range. Never for a text, date or blob.
  bool CanHold(const Decimal& value) const;

  bool Required() const { return required_; }
  void SetRequired(bool on) { required_ = on; }
  // The field's own format, or else the data set's default for its type.
  std::string DisplayFormat() const;
  // The format declared for this field alone; empty when it has none.
  const std::string& OwnDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(std::string format) { displayFormat_ = std::move(format); }
  const std::string& EditFormat() const { return editFormat_; }
  void SetEditFormat(std::string format) { editFormat_ = std::move(format); }

  Variant Value() const override { return store_.FieldValue(index_); }
  // Converted to the field's type (decimals rounded half to even to its scale).
  void SetValue(const Variant& v) override { store_.SetFieldValue(index_, v); }
  // The value when the record was read (before the current edit); null in a new record.
  Variant OldValue() const { return store_.OldFieldValue(index_); }

  // A markup field takes the HTML as it is (throws db::Error for another field).
  void SetAsHtml(const rtl::SafeHtml& html);
  // The value as HTML: a markup field's as it is, any other escaped.
  rtl::SafeHtml AsHtml() const { return Html(Value()); }
  // The same for the value in record recNo of the data set (see DataSet::ValueAt).
  rtl::SafeHtml HtmlAt(int recNo) const;

  // The data set of the field; null for a query's field.
  DataSet* GetDataSet() const { return dataSet_; }

 private:
  rtl::SafeHtml Html(const Variant& value) const;

  FieldStore& store_;
  int index_;
  FieldInfo info_;
  DataSet* dataSet_;
  bool required_ = false;
  std::string displayFormat_;
  std::string editFormat_;
};

// Whether the database's exact arithmetic holds `value` at its own scale.
// The database computes with exact numbers as 64-bit integers scaled by their
// decimal places, a product at the sum of its factors' places (a price of 3
// places times a quantity of 6 holds 9), so such a product or sum beyond
// 2^63 units of its scale is an overflow error, not a number.
bool FitsExactArithmetic(const Decimal& value);

// Converts `v` to what a field of this description holds (e.g. a double into
// a decimal of the field's scale); throws db::Error when it cannot.
Variant CoerceToField(const FieldInfo& info, const Variant& v);

}  // namespace db
