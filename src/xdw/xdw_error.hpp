#pragma once
// The one error type of the bridge mode. Every failing step of the two verbs answers an XdwError value;
// the bridge entry prints its display text, writes it into the failure report under its report code and
// ends the process with the exit code of its kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tavlendo::xdw {

class XdwError {
 public:
  // The kinds in tag order (0..4).
  enum class Kind { NotInstalled, Api, Protected, Io, Pdf };

  // The DocuWorks API cannot be used (library missing, too old, refused version).
  static XdwError not_installed(std::string text);
  // A DocuWorks call failed. `function`, `name` and `message` must be texts of static storage duration
  // (the function's name and the result-code table's name and description); `code` is the result code.
  static XdwError api(std::string_view function, uint32_t code, std::string_view name, std::string_view message);
  // The document is protected and could not be opened.
  static XdwError protected_document(std::string text);
  static XdwError io(std::string text);
  static XdwError pdf(std::string text);

  Kind kind() const { return kind_; }
  // The carried text (empty for Api).
  const std::string& text() const { return text_; }
  // Api fields (empty / 0 for the other kinds).
  std::string_view api_function() const { return function_; }
  uint32_t api_code() const { return code_; }
  std::string_view api_name() const { return name_; }
  std::string_view api_message() const { return message_; }

  // The display text: the kind's sentence around its text (Api: "{function}が失敗しました: {message}（{name} 0x{code}）").
  std::string display() const;
  // "not_installed", "api", "protected", "io" or "pdf".
  std::string_view report_code() const;
  // 3 for NotInstalled, 4 for Protected, 1 for the others.
  int exit_code() const;

  friend bool operator==(const XdwError&, const XdwError&) = default;

 private:
  XdwError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  std::string_view function_;
  uint32_t code_ = 0;
  std::string_view name_;
  std::string_view message_;
};

// A value or the XdwError that stopped it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(XdwError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  XdwError& error() { return std::get<1>(v_); }
  const XdwError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, XdwError> v_;
};

}  // namespace tavlendo::xdw
