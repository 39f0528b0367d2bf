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

std::string utf8Case(const std::string& s, bool toUpper) {
  gchar* r = toUpper ? g_utf8_strup(s.c_str(), -1) : g_utf8_strdown(s.c_str(), -1);
  std::string out = r;
  g_free(r);
  return out;
}

// Pascal's Copy counts characters from 1.
std::string copyChars(const std::string& s, std::int64_t index, std::int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0) return {};
  std::string_view rest = std::string_view(s).substr(rtl::FirstChars(s, static_cast<std::size_t>(index - 1)).size());
  return std::string(rtl::FirstChars(rest, static_cast<std::size_t>(count)));
}

void needArgs(const std::string& name, const std::vector<Value>& args, std::size_t n) {
  if (args.size() != n) throw Error(name + " needs " + std::to_string(n) + " argument(s)");
}

bool is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "0.00" or "#,##0.00" for `decimals` places.
std::string fixedPattern(int decimals, bool grouped) {
  return std::string(grouped ? "#,##0" : "0") + (decimals > 0 ? "." + std::string(decimals, '0') : "");
}

}  // namespace

std::string formatFloat(const std::string& pattern, const Value& v, rtl::NumberSeparators separators) {
  switch (v.kind()) {
    case Value::Kind::Decimal:
      return rtl::FormatNumber(pattern, *v.asDecimal(), separators);
    case Value::Kind::Null:
    case Value::Kind::Bool:
    case Value::Kind::Integer:
      return rtl::FormatNumber(pattern, rtl::Decimal(static_cast<long long>(v.asInteger())), separators);
    case Value::Kind::Text:
      if (auto d = Value::parseNumber(v.asText())) return rtl::FormatNumber(pattern, *d, separators);
      break;
    default:
      break;
  }
  try {
    return rtl::FormatNumber(pattern, v.asFloat(), separators);
  } catch (const std::overflow_error&) {  // infinite, not a number, or too large to write in digits
    return v.asText();
  }
}

std::string formatPrintf(const std::string& format, const std::vector<Value>& values,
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
    int width = 0, prec = -1;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) width = width * 10 + (format[j++] - '0');
    if (j < format.size() && format[j] == '.') {
      prec = 0;
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) prec = prec * 10 + (format[j++] - '0');
    }
    if (j >= format.size()) break;
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
    if (next >= values.size()) throw Error("format '" + format + "' needs more values");
    const Value& v = values[next++];
    std::string piece;
    switch (type) {
      case 'd':
        piece = std::to_string(v.asInteger());
        break;
      case 'f':
      case 'n':
      case 'm':
        piece = formatFloat(fixedPattern(prec < 0 ? 2 : prec, type != 'f'), v, separators);
        break;
      case 'e':
      case 'g': {
        char buf[64];
        std::snprintf(buf, sizeof buf, type == 'e' ? "%.*e" : "%.*g", prec < 0 ? 15 : prec, v.asFloat());
        piece = buf;
        break;
      }
      default:
        piece = v.asText();
        if (prec >= 0) piece = copyChars(piece, 1, prec);
    }
    if (int(piece.size()) < width) piece = left ? piece + std::string(width - piece.size(), ' ')
                                                : std::string(width - piece.size(), ' ') + piece;
    out += piece;
    i = j;
  }
  return out;
}

std::string applyDisplayFormat(const DisplayFormat& f, const Value& v) {
  if (f.empty() || v.isNull()) return v.asText();
  if (f.kind == "fkDateTime") return rtl::FormatDateTime(f.format, v.asDateTime());
  if (f.kind == "fkBoolean") {
    auto comma = f.format.find(',');
    if (comma == std::string::npos) return v.asText();
    return v.asBool() ? f.format.substr(comma + 1) : f.format.substr(0, comma);
  }
  if (v.kind() == Value::Kind::Text && !Value::parseNumber(v.asText()))
    return v.asText();  // a text that is no number is shown as it is
  if (f.format.find('%') != std::string::npos)
    return formatPrintf(f.format, {v}, {f.decimalSeparator, ' '});
  return formatFloat(f.format, v, {f.decimalSeparator, f.thousandSeparator});
}

std::optional<Value> callBuiltin(const std::string& name, const std::vector<Value>& a) {
  if (is(name, "Date") || is(name, "Time") || is(name, "Now")) {
    needArgs(name, a, 0);
    const rtl::DateTime now = rtl::DateTime::Now();
    if (is(name, "Date")) return Value(now.DateOnly());
    if (is(name, "Time")) return Value(rtl::DateTime{1899, 12, 30, now.hour, now.minute, now.second, now.millisecond});
    return Value(now);
  }
  if (is(name, "Format")) {  // Format('%2.2f', [x]): the brackets' values follow the format
    if (a.empty()) throw Error("Format needs a format");
    return Value(formatPrintf(a[0].asText(), std::vector<Value>(a.begin() + 1, a.end())));
  }
  if (is(name, "FormatFloat")) {
    needArgs(name, a, 2);
    return Value(formatFloat(a[0].asText(), a[1]));
  }
  if (is(name, "FormatDateTime")) {
    needArgs(name, a, 2);
    return Value(rtl::FormatDateTime(a[0].asText(), a[1].asDateTime()));
  }
  if (is(name, "Trim")) {
    needArgs(name, a, 1);
    return Value(rtl::Trim(a[0].asText()));
  }
  if (is(name, "UpperCase") || is(name, "AnsiUpperCase") || is(name, "LowerCase") || is(name, "AnsiLowerCase")) {
    needArgs(name, a, 1);
    return Value(utf8Case(a[0].asText(), is(name, "UpperCase") || is(name, "AnsiUpperCase")));
  }
  if (is(name, "Copy")) {
    needArgs(name, a, 3);
    return Value(copyChars(a[0].asText(), a[1].asInteger(), a[2].asInteger()));
  }
  if (is(name, "Length")) {
    needArgs(name, a, 1);
    return Value(static_cast<long long>(rtl::CharCount(a[0].asText())));
  }
  if (is(name, "IntToStr") || is(name, "FloatToStr") || is(name, "VarToStr") || is(name, "CurrToStr")) {
    needArgs(name, a, 1);
    return Value(is(name, "IntToStr") ? std::to_string(a[0].asInteger()) : a[0].asText());
  }
  if (is(name, "StrToInt") || is(name, "StrToFloat")) {
    needArgs(name, a, 1);
    auto number = Value::parseNumber(a[0].asText());
    if (!number) throw Error("'" + a[0].asText() + "' is not a valid number");
    return is(name, "StrToInt") ? Value(static_cast<long long>(Value(*number).asInteger())) : Value(*number);
  }
  if (is(name, "Round") || is(name, "Int") || is(name, "Trunc")) {
    needArgs(name, a, 1);
    const bool round = is(name, "Round");  // half to even, as money is rounded
    if (const rtl::Decimal* d = a[0].asDecimal()) {
      try {
        return Value(static_cast<long long>(round ? d->ToInt64() : d->Trunc()));
      } catch (const std::overflow_error&) {
      }
    }
    const double x = a[0].asFloat();
    return Value(static_cast<long long>(round ? std::nearbyint(x) : std::trunc(x)));
  }
  if (is(name, "Abs")) {
    needArgs(name, a, 1);
    return compare(a[0], Value(0)) < 0 ? negate(a[0]) : a[0];
  }
  return std::nullopt;
}

}  // namespace report
