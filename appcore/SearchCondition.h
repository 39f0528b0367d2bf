// The item search condition: one search text (scanned or typed) turned into
// the extra condition that the item search data sets paste behind the join
// of the item table (alias A; extra barcodes alias p). The shape of the text
// decides what it can be: a weight barcode, an item code, a barcode, a name.
//
// User text reaches the condition only as a string literal made by
// QuoteText with the apostrophe, so it can never change the statement.
// Plain routines: no state, no database.
#pragma once

#include <string>

// " and ..." or the empty text.
std::string MakeSearchCondition(const std::string& text);
// The head of the item search's FROM: the item table as alias A. A text that
// can only be a code or a barcode reaches its items through the indexes of
// those columns (the keys of the three look-ups joined to A); any other text
// needs every item. Always a superset of the items the condition of the same
// text lets through, so the condition still decides which are hits.
std::string MakeSearchItems(const std::string& text);

// Begins with "29" and is exactly 13 characters long.
bool IsWeightBarcode(const std::string& text);
// The item code inside a weight barcode (leading zeros dropped), or the
// empty text when the text is no 13- or 8-digit barcode.
std::string WeightBarcodeItemCode(const std::string& text);
// Digits only, 13 or 8 characters.
bool IsEanBarcode(const std::string& text);
// Every character is one of 0..9 (true for the empty text).
bool IsDigitsOnly(const std::string& text);
// No character is one of 0..9 (true for the empty text).
bool HasNoDigit(const std::string& text);
// Every quote character doubled, the whole wrapped in the quote character.
std::string QuoteText(const std::string& text, char quote);

// How a value is compared, and which values may be used at all.
enum SearchKind { KindEquals = 0, KindStartsWith = 1, KindContains = 2 };
enum DigitRule { RuleDigitsOnly = 0, RuleNoDigit = 1, RuleAny = 2 };

// One alternative on a column of the item: " or " (when `soFar` is not
// blank) + the comparison; empty when disabled or the value fails its rule.
std::string FieldCondition(const std::string& soFar, const std::string& column, const std::string& value, bool enabled,
                           int kind, int digitRule);
// The same on the item's extra barcodes.
std::string BarcodeTableCondition(const std::string& soFar, const std::string& value, bool enabled, int kind,
                                  int digitRule);
