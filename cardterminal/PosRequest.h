// The requests the card terminal client sends, as indented JSON text
// without the terminating NUL, and the helpers that frame them.
#pragma once

#include <string>

namespace cardterminal {

// The request known by name, compared without regard to case: PingDevice,
// GetTerminalInfo, ReadCardDiscount, ReadCardBank, getMerchantList and
// getMaskList (method only), or the service messages identify,
// getLastResult, getLastStatMsgCode, getLastStatMsgDescription and
// interrupt. Any other name gives empty text.
std::string BuildPosRequest(const std::string& name);

// "Purchase" with its amounts and the terminal's merchant number.
std::string BuildPurchaseRequest(double amount, double discount, int merchant);

// "Audit" (X report) or "Verify" (Z report) with the merchant number.
std::string BuildMerchantRequest(const std::string& method, int merchant);

// The amount with "." as decimal separator, no thousands separator and no
// trailing zeros, in the shortest form of up to 15 significant digits.
std::string PosAmountText(double value);

// Puts copies of c in front of (or behind) text until it has length
// characters; a text already that long is returned unchanged.
std::string PadLeftChar(char c, const std::string& text, std::size_t length);
std::string PadRightChar(char c, const std::string& text, std::size_t length);

}  // namespace cardterminal
