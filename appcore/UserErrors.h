#pragma once
// Messages the system adds on its own when an operation fails: the user reads
// a text of the translation table in the session's language, the log keeps
// the technical detail (which statement, parameter, printer or data set).

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The application's own refusal of an operation: the user reads the text of
// the translation key, the log gets the detail (what() is the detail).
class UserError : public std::runtime_error {
 public:
  UserError(std::string textKey, const std::string& detail)
      : std::runtime_error(detail), textKey_(std::move(textKey)) {}
  const std::string& TextKey() const { return textKey_; }

 private:
  std::string textKey_;
};

// A refusal of a value the user typed: names the field to correct, so the
// screen can put the focus back into it.
class FieldRefusal : public UserError {
 public:
  FieldRefusal(std::string textKey, std::string field, const std::string& detail)
      : UserError(std::move(textKey), detail), field_(std::move(field)) {}
  const std::string& Field() const { return field_; }

 private:
  std::string field_;
};

// The translation key of the message for this error.
std::string_view ErrorTextKey(const std::exception& e);

// Writes the error's technical text to the log and returns the message for
// the user of the current session.
std::string UserErrorText(const std::exception& e);
