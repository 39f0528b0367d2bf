#pragma once
// Bar codes of templates (the engine's barcode object): Code 128 and EAN-13
// as a row of modules, true for a bar.
#include <string>
#include <vector>

namespace report {

enum class BarcodeKind { Code128, Ean13 };

// Throws report::Error for text the kind cannot carry.
std::vector<bool> BarcodeModules(BarcodeKind kind, const std::string& text);

// The digits an EAN-13 code shows: 12 digits get their check digit.
std::string Ean13Digits(const std::string& text);

}  // namespace report
