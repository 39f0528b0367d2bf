#pragma once
// Messages the system adds on its own when an operation fails: the user reads
// a text of the translation table in the session's language, the log keeps
// the technical detail (which statement, parameter, printer or data set).

#include <exception>
#include <string>
#include <string_view>

// The translation key of the message for this error.
std::string_view ErrorTextKey(const std::exception& e);

// Writes the error's technical text to the log and returns the message for
// the user of the current session.
std::string UserErrorText(const std::exception& e);
