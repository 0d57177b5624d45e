/*
 * Builds and renders the back end's errors. Static factories pair a kind with its text, and the
 * accessors turn that pair into a display message, a wire code, a message key or a whole JSON
 * payload. A Localized error has no text of its own but owns another AppError, so message, code
 * and base kind are found by walking inward, while key and parameters come from the outermost
 * wrapper. The free functions at the end map failures of outside components onto the Pdf kind,
 * some with a prefix of their own.
 */
#include "error/error.hpp"

#include <cerrno>
#include <cstring>

namespace tavlendo::error {

AppError AppError::pdf(std::string text) { return {Kind::Pdf, std::move(text)}; }
AppError AppError::sidecar(std::string text) { return {Kind::Sidecar, std::move(text)}; }
AppError AppError::not_found(std::string text) { return {Kind::NotFound, std::move(text)}; }
AppError AppError::conflict(std::string text) { return {Kind::Conflict, std::move(text)}; }
AppError AppError::read_only(std::string text) { return {Kind::ReadOnly, std::move(text)}; }
AppError AppError::validation(std::string text) { return {Kind::Validation, std::move(text)}; }
AppError AppError::general(std::string text) { return {Kind::General, std::move(text)}; }
AppError AppError::database(std::string description) { return {Kind::Database, std::move(description)}; }
AppError AppError::pool(std::string description) { return {Kind::Pool, std::move(description)}; }

// Takes a positive errno, so a caller holding a negative result negates it first. The number is
// kept beside the text because is_permission() later chooses between "permission" and "io" by it.
// For ENOENT with context "/a" the text becomes "/a: No such file or directory (os error 2)".
AppError AppError::io(int errno_value, std::string_view context) {
  std::string description = std::strerror(errno_value);
  description += " (os error " + std::to_string(errno_value) + ")";
  if (!context.empty()) description = std::string(context) + ": " + description;
  AppError e{Kind::Io, std::move(description)};
  e.os_error_ = errno_value;
  return e;
}

// os_error_ stays 0 here, so code() answers "io" and never "permission".
AppError AppError::io_other(std::string description) { return {Kind::Io, std::move(description)}; }

AppError AppError::localized(AppError inner, std::string key) {
  AppError e{Kind::Localized, {}};
  // fmt(), code() and base_kind() follow inner_ on a Localized error without a null check, so this
  // kind must always own an inner error. A moved-from Localized error keeps its kind but has lost
  // inner_, and must not be rendered.
  e.inner_ = std::make_unique<AppError>(std::move(inner));
  e.key_ = std::move(key);
  return e;
}

// Moves out of *this, so the returned error is the one to keep; the chained-on object is left
// moved-from.
AppError AppError::with_param(const std::string& name, std::string value) && {
  if (kind_ == Kind::Localized) params_[name] = std::move(value);
  return std::move(*this);
}
AppError AppError::with_param(const std::string& name, const char* value) && {
  return std::move(*this).with_param(name, std::string(value));
}
AppError AppError::with_param(const std::string& name, int64_t value) && {
  // Stored as a JSON number, so 8 is serialized as 8 and not as "8".
  if (kind_ == Kind::Localized) params_[name] = value;
  return std::move(*this);
}
AppError AppError::with_param(const std::string& name, uint64_t value) && {
  if (kind_ == Kind::Localized) params_[name] = value;
  return std::move(*this);
}

// The unique_ptr member rules out a defaulted copy. Cloning inner_ recurses through each nested
// wrapper, so the copy shares nothing with the source. what_ is left empty, as what() refills it
// on each call.
AppError::AppError(const AppError& other)
    : std::exception(other),
      kind_(other.kind_),
      text_(other.text_),
      os_error_(other.os_error_),
      inner_(other.inner_ ? std::make_unique<AppError>(*other.inner_) : nullptr),
      key_(other.key_),
      params_(other.params_) {}

AppError& AppError::operator=(const AppError& other) {
  if (this != &other) {
    // Copying before touching any member leaves *this unchanged if the copy throws. It also allows
    // assigning from an error inside this one's own inner_ chain, which the move would otherwise
    // destroy too early.
    AppError copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Kind AppError::base_kind() const {
  const AppError* e = this;
  while (e->kind_ == Kind::Localized) e = e->inner_.get();
  return e->kind_;
}

// Looks at this object's errno only. A Localized wrapper has 0 there, so code() asks the inner
// error instead.
bool AppError::is_permission() const { return os_error_ == EACCES || os_error_ == EPERM; }

std::string AppError::fmt() const {
  // Names each Kind without a default; the return after the switch is reached only by a value
  // outside the enum.
  switch (kind_) {
    case Kind::Pdf: return "PDFを処理できません: " + text_;
    case Kind::Database: return "データベースエラー: " + text_;
    case Kind::Pool: return "データベース接続エラー: " + text_;
    case Kind::Io: return "ファイル操作エラー: " + text_;
    case Kind::Sidecar: return "外部ツールエラー: " + text_;
    case Kind::NotFound: return "見つかりません: " + text_;
    case Kind::Conflict: return "ファイルが他のアプリで変更されています: " + text_;
    case Kind::ReadOnly: return "読み取り専用のため保存できません: " + text_;
    case Kind::Validation: return "保存データの検証に失敗しました: " + text_;
    case Kind::General: return text_;
    case Kind::Localized: return inner_->fmt();
  }
  return text_;
}

std::string AppError::code() const {
  switch (kind_) {
    case Kind::Pdf: return "pdf";
    case Kind::Database:
    // Pool shares the code and key of Database; only the prefix from fmt() tells the two apart.
    case Kind::Pool: return "database";
    case Kind::Io: return is_permission() ? "permission" : "io";
    case Kind::Sidecar: return "sidecar";
    case Kind::NotFound: return "not_found";
    case Kind::Conflict: return "conflict";
    case Kind::ReadOnly: return "read_only";
    case Kind::Validation: return "validation";
    case Kind::General: return "general";
    case Kind::Localized: return inner_->code();
  }
  return "general";
}

// Unlike code() and fmt(), this does not descend into inner_: the outermost key wins, even while
// the code still names the innermost failure.
std::string AppError::message_key() const {
  switch (kind_) {
    case Kind::Pdf: return "native.error.pdf";
    case Kind::Database:
    case Kind::Pool: return "native.error.database";
    case Kind::Io: return is_permission() ? "native.error.permission" : "native.error.io";
    case Kind::Sidecar: return "native.error.sidecar";
    case Kind::NotFound: return "native.error.notFound";
    case Kind::Conflict: return "native.error.conflict";
    case Kind::ReadOnly: return "native.error.readOnly";
    case Kind::Validation: return "native.error.validation";
    case Kind::General: return "native.error.general";
    case Kind::Localized: return key_;
  }
  return "native.error.general";
}

nlohmann::ordered_json AppError::serialize() const {
  // ordered_json keeps insertion order, so the order of these assignments is the member order on
  // the wire.
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["code"] = code();
  payload["message"] = fmt();
  payload["messageKey"] = message_key();
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  if (kind_ == Kind::Localized) {
    for (const auto& [name, value] : params_) params[name] = value;  // std::map: ascending by name
  }
  // Present as an empty object for non-localized kinds too, so a reader need not test for the
  // member.
  payload["messageParams"] = std::move(params);
  return payload;
}

// The pointer has to outlive the call, so the text is kept in the mutable what_ and stays valid
// until the next what() call or until the error is changed or destroyed. Building the string can
// throw, which would end the program in a noexcept function; hence the literal as fallback.
const char* AppError::what() const noexcept {
  try {
    what_ = fmt();
    return what_.c_str();
  } catch (...) {
    return "AppError";
  }
}

AppError from_engine_error(std::string description) { return AppError::pdf(std::move(description)); }
AppError from_render_error(std::string description) {
  // fmt() adds the Pdf prefix later, so "e" is shown with both: "PDFを処理できません: ページを画像にできません: e".
  return AppError::pdf("ページを画像にできません: " + description);
}
AppError from_engine_error_text(std::string description) { return AppError::pdf("PDFを開けません: " + description); }
AppError from_image_error(std::string description) { return AppError::pdf(std::move(description)); }
AppError from_pdf_object_error(std::string description) { return AppError::pdf(std::move(description)); }
AppError from_poisoned_lock() { return AppError::pdf("poisoned lock: another task failed inside"); }

}  // namespace tavlendo::error
