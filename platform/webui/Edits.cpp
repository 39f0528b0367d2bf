/*
 * Holds the text of the input fields and decides which input from the browser they take.
 * HandleEvent passes a new value to the virtual AcceptInput, where each field type applies its own
 * rules before the base class stores the text; then the change and key handlers run. Text set by
 * the program goes through SetText, which does not apply those rules. Numbers and dates are kept
 * as text and parsed when they are asked for.
 */
#include "platform/webui/Edits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/webui/Session.h"
#include "platform/rtl/Text.h"

namespace webui {

// --- TypedNumber --------------------------------------------------------------

TypedNumber TypedNumber::Read(std::string_view text) {
  // Takes an optional minus, digits and at most one comma or dot, any of them possibly absent: "",
  // "-" and "1,5" match, "1e5", "1.2.3" and "1 000" do not. The expression is built once, on first
  // use.
  static const std::regex plain(R"(^-?[0-9]*([.,][0-9]*)?$)");
  const std::string typed(text);
  if (!std::regex_match(typed, plain)) return {Kind::NotANumber, {}};
  std::string dotted = typed;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  // Text that passed the pattern but has no digit, such as "-" or ",", is the start of a number
  // and not an error.
  if (dotted.find_first_of("0123456789") == std::string::npos) return {Kind::NoValueYet, {}};
  const std::optional<rtl::Decimal> number = rtl::Decimal::Parse(dotted);
  // The pattern has already ruled out stray characters, so a failed parse is put down to the
  // number's length.
  if (!number) return {Kind::TooLong, {}};
  return {Kind::Number, *number};
}

bool TypedNumber::SameAs(const TypedNumber& other) const {
  if (kind != other.kind) return false;
  // Two texts that are no number, or are too long, never count as the same, not even when
  // identical, so NumberEdit::SetText hands such a text on.
  return kind == Kind::NoValueYet || (kind == Kind::Number && value == other.value);
}

// --- FieldControl -----------------------------------------------------------

void FieldControl::SetText(std::string v) {
  if (text_ == v) return;
  text_ = std::move(v);
  MarkChanged();
}

void FieldControl::SetFieldLabel(std::string v) {
  label_ = std::move(v);
  MarkChanged();
}

void FieldControl::SetLabelAlign(LabelAlign a) {
  labelAlign_ = a;
  MarkChanged();
}

void FieldControl::SetLabelWidth(int v) {
  labelWidth_ = v;
  MarkChanged();
}

void FieldControl::SetReadOnly(bool v) {
  readOnly_ = v;
  MarkChanged();
}

void FieldControl::SetEmptyText(std::string v) {
  emptyText_ = std::move(v);
  MarkChanged();
}

void FieldControl::SelectAll() {
  if (Session* s = OwnerSession()) s->AddOp({{"op", "select"}, {"id", Id()}});
}

bool FieldControl::AcceptInput(const std::string& value) {
  // The change is not marked, because the browser already shows the text it sent.
  text_ = value;
  return true;
}

void FieldControl::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["text"] = text_;
  p["label"] = label_;
  p["labelAlign"] = labelAlign_ == LabelAlign::Top ? "top" : "left";
  p["labelWidth"] = labelWidth_;
  p["readOnly"] = readOnly_;
  p["emptyText"] = emptyText_;
  p["keyup"] = static_cast<bool>(OnKeyUp);
}

// A change or a key-up carries the field's value as the browser has it; the
// field takes it (or sends its own value back when it refuses it) and fires
// OnChange when the value really changed.
bool FieldControl::HandleEvent(const std::string& name, const EventData& data) {
  if (name == "change" || name == "keyup") {
    bool changed = false;
    if (data.value) {
      const std::string& value = *data.value;
      // A key-up that repeats the value already taken, after an arrow key for instance, fires no
      // OnChange but still reaches OnKeyUp.
      if (value != text_) {
        try {
          // A read-only field never gets as far as AcceptInput; the change is marked so that its
          // own text goes back to the browser.
          if (readOnly_ || !AcceptInput(value))
            MarkChanged();
          else
            changed = true;
        } catch (...) {
          MarkChanged();  // the browser gets the value the field kept
          throw;
        }
      }
    }
    // This runs before OnKeyUp, so the key handler sees the new text and whatever OnChange made of
    // it.
    if (changed && OnChange) OnChange(*this);
    if (name == "keyup") {
      if (OnKeyUp) OnKeyUp(*this, data.key.value_or(0), data.shift);
    }
    return true;
  }
  if (name == "focus") {
    if (OnEnter) OnEnter(*this);
    return true;
  }
  if (name == "blur") {
    if (OnExit) OnExit(*this);
    return true;
  }
  return Control::HandleEvent(name, data);
}

// --- Edit -------------------------------------------------------------------

void Edit::SetPasswordChar(char c) {
  // Only whether a character is given matters; zero turns the hiding off.
  password_ = c != 0;
  MarkChanged();
}

void Edit::SetInputType(std::string type) {
  inputType_ = std::move(type);
  MarkChanged();
}

void Edit::SetMaxLength(int v) {
  maxLength_ = v;
  MarkChanged();
}

bool Edit::AcceptInput(const std::string& value) {
  // A limit of zero or less means none. Text that is too long is refused whole, not cut.
  if (maxLength_ > 0 && rtl::CharCount(value) > static_cast<std::size_t>(maxLength_)) return false;
  return FieldControl::AcceptInput(value);
}

void Edit::Render(nlohmann::json& p, bool all) const {
  FieldControl::Render(p, all);
  p["password"] = password_;
  p["inputType"] = inputType_;
  p["maxLength"] = maxLength_;
}

// --- NumberEdit ---------------------------------------------------------------

double NumberEdit::Value() const {
  std::string s;
  for (char c : Text()) {
    if (c == ' ') continue;
    // from_chars knows only the dot, so "1 234,5" is read as 1234.5; an empty or unreadable text
    // gives 0.
    s += c == ',' ? '.' : c;
  }
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0.0;
}

void NumberEdit::SetValue(double v) {
  char buf[64];
  // The value is rounded to the field's decimals: with two, 3.14159 becomes "3.14".
  std::snprintf(buf, sizeof buf, "%.*f", decimals_, v);
  SetText(buf);
}

void NumberEdit::SetDecimals(int v) {
  decimals_ = v;
  MarkChanged();
}

void NumberEdit::SetInputMode(std::string v) {
  inputMode_ = std::move(v);
  MarkChanged();
}

void NumberEdit::SetBounds(rtl::Decimal lowest, rtl::Decimal highest) {
  // Bounds apply to typed input only; SetText and SetValue do not check them. They are not
  // rendered, so nothing is marked changed.
  lowest_ = lowest;
  highest_ = highest;
}

void NumberEdit::SetText(std::string v) {
  // Equal numbers keep the text as typed: setting "1.5" while the field holds "1,50" changes
  // nothing. Likewise a "-" just typed survives an empty text being set, so the user can go on
  // typing.
  if (TypedNumber::Read(v).SameAs(TypedNumber::Read(Text()))) return;
  FieldControl::SetText(std::move(v));
}

bool NumberEdit::AcceptInput(const std::string& value) {
  const TypedNumber typed = TypedNumber::Read(value);
  using Kind = TypedNumber::Kind;
  if (typed.kind == Kind::NotANumber) throw InputRefused(InputRefused::Reason::NotANumber, "not a number: " + value);
  // Both bounds are inclusive and an unset one does not limit: with 0 and 100, "100" passes and
  // "100.01" is refused. An unfinished "-" is not compared at all.
  const bool outside = typed.kind == Kind::Number && ((lowest_ && typed.value < *lowest_) ||
                                                      (highest_ && typed.value > *highest_));
  if (typed.kind == Kind::TooLong || outside)
    throw InputRefused(InputRefused::Reason::OutOfRange, "number out of range: " + value);
  // The refusals above are thrown, not returned; HandleEvent marks the field changed, so the
  // browser gets the kept text, and passes the exception on.
  return FieldControl::AcceptInput(value);
}

void NumberEdit::Render(nlohmann::json& p, bool all) const {
  FieldControl::Render(p, all);
  p["decimals"] = decimals_;
  p["inputMode"] = inputMode_;
}

// --- Memo ---------------------------------------------------------------------

void Memo::InsertLine(const std::string& line) { SetText(Text().empty() ? line : line + "\n" + Text()); }

void Memo::SetMaxLength(int v) {
  maxLength_ = v;
  MarkChanged();
}

bool Memo::AcceptInput(const std::string& value) {
  if (maxLength_ > 0 && rtl::CharCount(value) > static_cast<std::size_t>(maxLength_)) return false;
  return FieldControl::AcceptInput(value);
}

void Memo::Render(nlohmann::json& p, bool all) const {
  FieldControl::Render(p, all);
  p["maxLength"] = maxLength_;
}

// --- DatePicker -----------------------------------------------------------------

std::string IsoDate(std::chrono::year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

bool ParseIsoDate(const std::string& text, std::chrono::year_month_day& out) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  // The extra character catches trailing text: "2024-01-02x" fills four values, not three, and is
  // refused.
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return false;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  // A date that reads well but does not exist, such as 2024-02-30, stops here; out is left
  // untouched on every failure.
  if (!ymd.ok()) return false;
  out = ymd;
  return true;
}

std::chrono::year_month_day DatePicker::Date() const {
  // This date stays in place when the text is empty or no valid date, since a failed parse does
  // not write to it.
  std::chrono::year_month_day d{std::chrono::year(1899), std::chrono::month(12), std::chrono::day(30)};
  ParseIsoDate(Text(), d);
  return d;
}

void DatePicker::SetDate(std::chrono::year_month_day d) { SetText(IsoDate(d)); }

void DatePicker::SetDateFormat(std::string v) {
  format_ = std::move(v);
  MarkChanged();
}

bool DatePicker::AcceptInput(const std::string& value) {
  std::chrono::year_month_day d;
  // Empty input is allowed, so the user can clear the date; anything else must be a real date in
  // year-month-day order.
  if (!value.empty() && !ParseIsoDate(value, d)) return false;
  return FieldControl::AcceptInput(value);
}

void DatePicker::Render(nlohmann::json& p, bool all) const {
  FieldControl::Render(p, all);
  p["format"] = format_;
}

}  // namespace webui
