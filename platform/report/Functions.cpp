/*
 * Formats values for display and provides the functions that expressions call by name, leaving
 * number pictures and dates to the run-time library. ApplyDisplayFormat and CallBuiltin are the
 * two ways in, and both end in FormatPrintf, FormatFloat or the library's date format.
 * FormatPrintf in turn builds a picture for %f, %n and %m and hands it to FormatFloat, so rounding
 * and separators are settled in one place. Separators are passed down as arguments, and no state
 * is kept between calls.
 */
#include "platform/report/Functions.h"

#include <glib.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/report/Error.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Text.h"

namespace report {
namespace {

std::string Utf8Case(const std::string& s, bool toUpper) {
  gchar* r = toUpper ? g_utf8_strup(s.c_str(), -1) : g_utf8_strdown(s.c_str(), -1);
  std::string out = r;
  g_free(r);
  return out;
}

// Pascal's Copy counts characters from 1.
std::string CopyChars(const std::string& s, std::int64_t index, std::int64_t count) {
  // Must come before the subtraction below, since index - 1 is cast to an unsigned type and a
  // negative number would turn into a huge one. The check on count guards its cast in the same
  // way.
  if (index < 1) index = 1;
  if (count <= 0) return {};
  // The byte length of the first index - 1 characters is the offset where the copy starts, so the
  // cut falls between characters and not inside one. For index 3 the first two characters are
  // skipped.
  std::string_view rest = std::string_view(s).substr(rtl::FirstChars(s, static_cast<std::size_t>(index - 1)).size());
  return std::string(rtl::FirstChars(rest, static_cast<std::size_t>(count)));
}

void NeedArgs(const std::string& name, const std::vector<Value>& args, std::size_t n) {
  if (args.size() != n) throw Error(name + " needs " + std::to_string(n) + " argument(s)");
}

bool Is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "0.00" or "#,##0.00" for `decimals` places.
std::string FixedPattern(int decimals, bool grouped) {
  return std::string(grouped ? "#,##0" : "0") + (decimals > 0 ? "." + std::string(decimals, '0') : "");
}

}  // namespace

// Chooses the number type by the value's kind, so that decimals, integers and numeric text are
// formatted as decimals without passing through a double. Null and Bool take the integer route.
// Other kinds, and text that does not parse, fall through to the floating-point call.
std::string FormatFloat(const std::string& pattern, const Value& v, rtl::NumberSeparators separators) {
  switch (v.Kind()) {
    case ValueKind::Decimal:
      return rtl::FormatNumber(pattern, *v.AsDecimal(), separators);
    case ValueKind::Null:
    case ValueKind::Bool:
    case ValueKind::Integer:
      return rtl::FormatNumber(pattern, rtl::Decimal(static_cast<long long>(v.AsInteger())), separators);
    case ValueKind::Text:
      if (auto d = Value::ParseNumber(v.AsText())) return rtl::FormatNumber(pattern, *d, separators);
      break;
    default:
      break;
  }
  try {
    return rtl::FormatNumber(pattern, v.AsFloat(), separators);
  } catch (const std::overflow_error&) {  // infinite, not a number, or too large to write in digits
    return v.AsText();
  }
}

// Each specifier, %[-][width][.precision]letter, uses up the next value; "%%" writes a percent
// sign and uses none. Surplus values are ignored.
std::string FormatPrintf(const std::string& format, const std::vector<Value>& values,
                         rtl::NumberSeparators separators) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    // The -1 marks a missing precision, so that "%.0f" can ask for no decimals while "%f" gets
    // two.
    int width = 0, prec = -1;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
      width = width * 10 + (format[j++] - '0');
    if (j < format.size() && format[j] == '.') {
      prec = 0;
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
        prec = prec * 10 + (format[j++] - '0');
    }
    // An unfinished specifier at the end of the format is left out and consumes no value.
    if (j >= format.size()) break;
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
    if (next >= values.size()) throw Error("format '" + format + "' needs more values");
    const Value& v = values[next++];
    std::string piece;
    switch (type) {
      case 'd':
        piece = std::to_string(v.AsInteger());
        break;
      case 'f':
      case 'n':
      case 'm':
        // "%.1n" becomes the picture "#,##0.0" and "%f" becomes "0.00".
        piece = FormatFloat(FixedPattern(prec < 0 ? 2 : prec, type != 'f'), v, separators);
        break;
      case 'e':
      case 'g': {
        char buf[64];
        // Without a precision, 15 is used: significant digits for %g, digits after the point for
        // %e.
        std::snprintf(buf, sizeof buf, type == 'e' ? "%.*e" : "%.*g", prec < 0 ? 15 : prec, v.AsFloat());
        piece = buf;
        break;
      }
      default:
        piece = v.AsText();
        // Here the precision limits the length, counted in characters.
        if (prec >= 0) piece = CopyChars(piece, 1, prec);
    }
    if (int(piece.size()) < width)
      piece = left ? piece + std::string(width - piece.size(), ' ') : std::string(width - piece.size(), ' ') + piece;
    out += piece;
    i = j;
  }
  return out;
}

// Null and an empty format give the plain text before any conversion is tried. The order of the
// later checks matters too: text that is not a number has to leave before the number formats are
// reached.
std::string ApplyDisplayFormat(const DisplayFormat& f, const Value& v) {
  if (f.Empty() || v.IsNull()) return v.AsText();
  if (f.kind == "fkDateTime") return rtl::FormatDateTime(f.format, v.AsDateTime());
  if (f.kind == "fkBoolean") {
    auto comma = f.format.find(',');
    if (comma == std::string::npos) return v.AsText();
    // The text before the comma stands for false, the text after it for true.
    return v.AsBool() ? f.format.substr(comma + 1) : f.format.substr(0, comma);
  }
  if (v.Kind() == ValueKind::Text && !Value::ParseNumber(v.AsText()))
    return v.AsText();  // a text that is no number is shown as it is
  // One value is passed, so a format with a second specifier throws. %n and %m group with a space
  // here, whatever f.thousandSeparator holds.
  if (f.format.find('%') != std::string::npos) return FormatPrintf(f.format, {v}, {f.decimalSeparator, ' '});
  return FormatFloat(f.format, v, {f.decimalSeparator, f.thousandSeparator});
}

std::optional<Value> CallBuiltin(const std::string& name, const std::vector<Value>& a) {
  if (Is(name, "Date") || Is(name, "Time") || Is(name, "Now")) {
    NeedArgs(name, a, 0);
    const rtl::DateTime now = rtl::DateTime::Now();
    if (Is(name, "Date")) return Value(now.DateOnly());
    // A time alone carries 30 December 1899, which is day zero of Pascal's date type.
    if (Is(name, "Time")) return Value(rtl::DateTime{1899, 12, 30, now.hour, now.minute, now.second, now.millisecond});
    return Value(now);
  }
  if (Is(name, "Format")) {  // Format('%2.2f', [x]): the brackets' values follow the format
    if (a.empty()) throw Error("Format needs a format");
    // The empty check above also keeps begin() + 1 within the vector.
    return Value(FormatPrintf(a[0].AsText(), std::vector<Value>(a.begin() + 1, a.end())));
  }
  if (Is(name, "FormatFloat")) {
    NeedArgs(name, a, 2);
    // Uses the default separators, not those of the memo in which the expression stands.
    return Value(FormatFloat(a[0].AsText(), a[1]));
  }
  if (Is(name, "FormatDateTime")) {
    NeedArgs(name, a, 2);
    return Value(rtl::FormatDateTime(a[0].AsText(), a[1].AsDateTime()));
  }
  if (Is(name, "Trim")) {
    NeedArgs(name, a, 1);
    return Value(rtl::Trim(a[0].AsText()));
  }
  if (Is(name, "UpperCase") || Is(name, "AnsiUpperCase") || Is(name, "LowerCase") || Is(name, "AnsiLowerCase")) {
    NeedArgs(name, a, 1);
    return Value(Utf8Case(a[0].AsText(), Is(name, "UpperCase") || Is(name, "AnsiUpperCase")));
  }
  if (Is(name, "Copy")) {
    NeedArgs(name, a, 3);
    return Value(CopyChars(a[0].AsText(), a[1].AsInteger(), a[2].AsInteger()));
  }
  if (Is(name, "Length")) {
    NeedArgs(name, a, 1);
    return Value(static_cast<long long>(rtl::CharCount(a[0].AsText())));
  }
  if (Is(name, "IntToStr") || Is(name, "FloatToStr") || Is(name, "VarToStr") || Is(name, "CurrToStr")) {
    NeedArgs(name, a, 1);
    return Value(Is(name, "IntToStr") ? std::to_string(a[0].AsInteger()) : a[0].AsText());
  }
  if (Is(name, "StrToInt") || Is(name, "StrToFloat")) {
    NeedArgs(name, a, 1);
    auto number = Value::ParseNumber(a[0].AsText());
    if (!number) throw Error("'" + a[0].AsText() + "' is not a valid number");
    // Both functions parse the text the same way; StrToInt then converts the number to an integer,
    // while StrToFloat keeps it as a decimal.
    return Is(name, "StrToInt") ? Value(static_cast<long long>(Value(*number).AsInteger())) : Value(*number);
  }
  if (Is(name, "Round") || Is(name, "Int") || Is(name, "Trunc")) {
    NeedArgs(name, a, 1);
    const bool round = Is(name, "Round");  // half to even, as money is rounded
    // A decimal is rounded by its own methods, which spares it the detour through a double. If the
    // result does not fit, control goes on to the floating-point lines below.
    if (const rtl::Decimal* d = a[0].AsDecimal()) {
      try {
        return Value(static_cast<long long>(round ? d->ToInt64() : d->Trunc()));
      } catch (const std::overflow_error&) {}
    }
    const double x = a[0].AsFloat();
    return Value(static_cast<long long>(round ? std::nearbyint(x) : std::trunc(x)));
  }
  if (Is(name, "Abs")) {
    NeedArgs(name, a, 1);
    return Compare(a[0], Value(0)) < 0 ? Negate(a[0]) : a[0];
  }
  // Tells the caller that the name is no built-in, as opposed to the Error thrown for a built-in
  // with wrong arguments.
  return std::nullopt;
}

}  // namespace report
