// Pieces of statement text that several statements of the data module share:
// texts chosen by the session language and the payment type. Only fixed
// texts of the program are written into statements here.
#pragma once

#include <string>
#include <string_view>

#include "appcore/BillStates.h"

namespace mmsql {

// A string literal: apostrophes doubled, wrapped in apostrophes.
inline std::string Literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

// CASE over a language expression; another language gives null.
inline std::string LangCase(const std::string& langExpr, const std::string_view (&texts)[bill::LanguageCount]) {
  std::string sql = "case " + langExpr;
  for (int lang = 0; lang < bill::LanguageCount; ++lang)
    sql += " when " + std::to_string(lang) + " then " + Literal(texts[lang]);
  return sql + " end";
}

// The name of a payment type below typeCount in a language; another type or
// language gives null.
inline std::string PayText(const std::string& payExpr, const std::string& langExpr,
                           int typeCount = bill::PaymentTypeCount) {
  std::string sql = "case " + payExpr;
  for (int type = 0; type < typeCount; ++type)
    sql += " when " + std::to_string(type) + " then " + LangCase(langExpr, bill::PaymentTypeNames[type]);
  return sql + " end";
}

}  // namespace mmsql
