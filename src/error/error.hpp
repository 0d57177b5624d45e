#pragma once
// The one error type of the back end. Code throws AppError; the command boundary catches it and answers
// its ErrorPayload ({code, message, messageKey, messageParams}).

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavlendo::error {

enum class Kind { Pdf, Database, Pool, Io, Sidecar, NotFound, Conflict, ReadOnly, Validation, General, Localized };

class AppError : public std::exception {
 public:
  // Text-carrying kinds: the text is shown after the kind's prefix ("見つかりません: " + text, ...).
  static AppError pdf(std::string text);
  static AppError sidecar(std::string text);
  static AppError not_found(std::string text);
  static AppError conflict(std::string text);
  static AppError read_only(std::string text);
  static AppError validation(std::string text);
  static AppError general(std::string text);

  // A SQLite failure, given as the library's description ("database is locked" ...).
  static AppError database(std::string description);
  // A connection-pool failure: "timed out waiting for connection", with ": " and the last connection
  // error appended when the pool recorded one.
  static AppError pool(std::string description);
  // An I/O failure from an errno value. The description follows the platform's wording
  // ("No such file or directory (os error 2)"); `context` (a path, say) is put in front when given.
  static AppError io(int errno_value, std::string_view context = {});
  // An I/O failure without an errno (kind "other"), described by `description`.
  static AppError io_other(std::string description);

  // Wraps `inner` under a message key with an empty parameter map.
  static AppError localized(AppError inner, std::string key);
  // Sets a named parameter on a Localized error (replacing one of the same name); on any other kind the
  // value is dropped. Returns the error for chaining.
  AppError with_param(const std::string& name, std::string value) &&;
  AppError with_param(const std::string& name, const char* value) &&;
  AppError with_param(const std::string& name, int64_t value) &&;
  AppError with_param(const std::string& name, uint64_t value) &&;
  AppError with_param(const std::string& name, int value) && { return std::move(*this).with_param(name, int64_t{value}); }
  AppError with_param(const std::string& name, unsigned value) && { return std::move(*this).with_param(name, uint64_t{value}); }

  AppError(const AppError& other);
  AppError(AppError&&) noexcept = default;
  AppError& operator=(const AppError& other);
  AppError& operator=(AppError&&) noexcept = default;
  ~AppError() override = default;

  Kind kind() const { return kind_; }
  // Kind of the innermost non-Localized error.
  Kind base_kind() const;
  // The display text, the wire code and the message key.
  std::string fmt() const;
  std::string code() const;
  std::string message_key() const;
  // The text given to a text-carrying kind (or the description of Database/Pool/Io), without prefix.
  const std::string& text() const { return text_; }
  // For Io: the errno value (0 for io_other).
  int os_error() const { return os_error_; }
  // For Localized: the wrapped error (nullptr otherwise) and the parameters.
  const AppError* inner() const { return inner_.get(); }
  const std::map<std::string, nlohmann::json>& params() const { return params_; }

  // The ErrorPayload object, members in the order code, message, messageKey, messageParams.
  nlohmann::ordered_json serialize() const;

  const char* what() const noexcept override;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  bool is_permission() const;

  Kind kind_;
  std::string text_;
  int os_error_ = 0;
  std::unique_ptr<AppError> inner_;
  std::string key_;
  std::map<std::string, nlohmann::json> params_;
  mutable std::string what_;
};

// Conversions from outside components' failures.
AppError from_engine_error(std::string description);
AppError from_render_error(std::string description);
AppError from_engine_error_text(std::string description);
AppError from_image_error(std::string description);
AppError from_pdf_object_error(std::string description);
AppError from_poisoned_lock();

}  // namespace tavlendo::error
