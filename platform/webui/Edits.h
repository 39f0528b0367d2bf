// Input fields: text and password edits, number edits, memos, date pickers.
// The browser sends the typed value as a change; the field takes it without
// echoing it back, then fires OnChange.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/Decimal.h"
#include "platform/webui/Control.h"
#include "platform/webui/Error.h"

namespace webui {

enum class LabelAlign { Left, Top };

// What every input field shares: value text, field label, read-only, events.
class FieldControl : public Control {
 public:
  explicit FieldControl(std::string kind) : Control(std::move(kind)) {}
  const std::string& Text() const { return text_; }
  virtual void SetText(std::string v);
  const std::string& FieldLabel() const { return label_; }
  void SetFieldLabel(std::string v);
  void SetLabelAlign(LabelAlign a);
  void SetLabelWidth(int v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  void SetEmptyText(std::string v);
  // Selects the field's text in the browser after the current event.
  void SelectAll();

  NotifyEvent OnChange;         // the value changed in the browser
  KeyEvent OnKeyUp;             // a key was released (Enter is 13)
  NotifyEvent OnEnter, OnExit;  // focus came in or went out

  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 protected:
  // Takes a value typed in the browser; false refuses it.
  virtual bool AcceptInput(const std::string& value);
  void SetTextQuiet(std::string v) { text_ = std::move(v); }

 private:
  std::string text_, label_, emptyText_;
  LabelAlign labelAlign_ = LabelAlign::Left;
  int labelWidth_ = 0;
  bool readOnly_ = false;
};

class Edit : public FieldControl {
 public:
  Edit() : FieldControl("edit") {}
  // A password character makes a password field.
  void SetPasswordChar(char c);
  void SetInputType(std::string type);  // "text", "search", "tel", ...
  void SetMaxLength(int v);
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  bool AcceptInput(const std::string& value) override;

 private:
  bool password_ = false;
  std::string inputType_ = "text";
  int maxLength_ = 0;
};

// What a text typed into a number field stands for. Only a plain number is
// one: an optional minus, digits, one decimal point or comma. A text on its
// way to one (empty, a lone minus or point) stands for no value yet.
struct TypedNumber {
  enum class Kind { Number, NoValueYet, NotANumber, TooLong };
  Kind kind = Kind::NoValueYet;
  rtl::Decimal value;  // of a Number
  static TypedNumber Read(std::string_view text);
  bool SameAs(const TypedNumber& other) const;
};

// A typed number a field does not take; the field keeps its previous value,
// the application words the message.
class InputRefused : public Error {
 public:
  enum class Reason { NotANumber, OutOfRange };
  InputRefused(Reason reason, const std::string& detail) : Error(detail), reason_(reason) {}
  Reason Why() const { return reason_; }

 private:
  Reason reason_;
};

class NumberEdit : public FieldControl {
 public:
  NumberEdit() : FieldControl("number") {}
  explicit NumberEdit(std::string kind) : FieldControl(std::move(kind)) {}
  double Value() const;  // 0 for an empty or unreadable text
  bool IsEmpty() const { return Text().empty(); }
  void SetValue(double v);  // formatted with the decimals
  void SetDecimals(int v);
  int Decimals() const { return decimals_; }
  void SetInputMode(std::string v);  // browser keyboard hint ("decimal")
  // Typed values outside [lowest, highest] are refused.
  void SetBounds(rtl::Decimal lowest, rtl::Decimal highest);
  // A text that stands for the number the field holds leaves the field as it
  // is: what the user is typing ("300.", "0,") is not replaced by its
  // formatted form ("300.00") while they type on.
  void SetText(std::string v) override;
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  // Refuses (throws InputRefused) a text that is no plain number or lies
  // outside the bounds.
  bool AcceptInput(const std::string& value) override;

 private:
  int decimals_ = 2;
  std::string inputMode_ = "decimal";
  std::optional<rtl::Decimal> lowest_, highest_;
};

class Memo : public FieldControl {
 public:
  Memo() : FieldControl("memo") {}
  explicit Memo(std::string kind) : FieldControl(std::move(kind)) {}
  // Puts a line in front of the others (newest first).
  void InsertLine(const std::string& line);
  void Clear() { SetText(""); }
  void SetMaxLength(int v);
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  bool AcceptInput(const std::string& value) override;

 private:
  int maxLength_ = 0;
};

class DatePicker : public FieldControl {
 public:
  DatePicker() : FieldControl("date") {}
  explicit DatePicker(std::string kind) : FieldControl(std::move(kind)) {}
  std::chrono::year_month_day Date() const;  // 1899-12-30 when empty
  void SetDate(std::chrono::year_month_day d);
  void SetDateFormat(std::string v);  // "dd/MM/yyyy", "dd.MM.yyyy"
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  bool AcceptInput(const std::string& value) override;

 private:
  std::string format_ = "dd/MM/yyyy";
};

// "yyyy-mm-dd" for a date, the browser's wire format.
std::string IsoDate(std::chrono::year_month_day d);
bool ParseIsoDate(const std::string& text, std::chrono::year_month_day& out);

}  // namespace webui
