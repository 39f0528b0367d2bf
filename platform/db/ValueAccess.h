/*
 * Gives a value holder typed getters and setters on top of two virtual methods. The getters call
 * Value() afresh and convert the result, so nothing is cached here; the setters wrap their
 * argument in a Variant and pass it to SetValue().
 */
#pragma once
// Typed reading and writing of one value, shared by fields and parameters.
#include <string>

#include "platform/db/Variant.h"

namespace db {

class ValueAccess {
 public:
  virtual ~ValueAccess() = default;

  virtual Variant Value() const = 0;
  virtual void SetValue(const Variant& v) = 0;

  // The db:: is needed: inside the class, plain IsNull would find this member.
  bool IsNull() const { return db::IsNull(Value()); }
  void Clear() { SetValue(Variant{}); }

  int AsInteger() const { return static_cast<int>(ToInt64(Value())); }
  std::int64_t AsInt64() const { return ToInt64(Value()); }
  Decimal AsDecimal() const { return ToDecimal(Value()); }
  double AsFloat() const { return ToDouble(Value()); }
  std::string AsString() const { return ToString(Value()); }
  DateTime AsDateTime() const { return ToDateTime(Value()); }
  DateTime AsDate() const { return ToDateTime(Value()).DateOnly(); }
  bool AsBoolean() const { return ToBoolean(Value()); }

  // Widened first, as int64_t is the variant's kind for whole numbers.
  void SetAsInteger(int v) { SetValue(Variant{static_cast<std::int64_t>(v)}); }
  void SetAsInt64(std::int64_t v) { SetValue(Variant{v}); }
  void SetAsDecimal(const Decimal& v) { SetValue(Variant{v}); }
  void SetAsFloat(double v) { SetValue(Variant{v}); }
  void SetAsString(const std::string& v) { SetValue(Variant{v}); }
  void SetAsDateTime(DateTime v) { SetValue(Variant{v}); }
  void SetAsBoolean(bool v) { SetValue(Variant{v}); }
};

}  // namespace db
