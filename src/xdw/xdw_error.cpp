/*
 * Builds error values by kind and turns them into a display sentence, a report code and an exit
 * code. Four kinds carry one owned text; an Api error leaves that empty and carries the call's
 * function, code, name and message. The three readers each choose their answer by the kind.
 */
#include "xdw/xdw_error.hpp"

#include <fmt/format.h>

namespace tavlendo::xdw {

XdwError XdwError::not_installed(std::string text) { return XdwError(Kind::NotInstalled, std::move(text)); }

XdwError XdwError::api(std::string_view function, uint32_t code, std::string_view name, std::string_view message) {
  XdwError e(Kind::Api, {});
  // Only views are stored here, so a temporary string passed in would leave the error dangling.
  e.function_ = function;
  e.code_ = code;
  e.name_ = name;
  e.message_ = message;
  return e;
}

XdwError XdwError::protected_document(std::string text) { return XdwError(Kind::Protected, std::move(text)); }
XdwError XdwError::io(std::string text) { return XdwError(Kind::Io, std::move(text)); }
XdwError XdwError::pdf(std::string text) { return XdwError(Kind::Pdf, std::move(text)); }

std::string XdwError::display() const {
  switch (kind_) {
    case Kind::NotInstalled:
      return "DocuWorksがインストールされていないため、XDW/XBDを変換できません（" + text_ +
             "）。DocuWorks Viewer Lightで表示するか、DocuWorksがインストールされたPCで変換してください。";
    case Kind::Api:
      // The code is zero-padded to eight upper-case hex digits: 0x1A prints as 0x0000001A.
      return fmt::format("{}が失敗しました: {}（{} 0x{:08X}）", function_, message_, name_, code_);
    case Kind::Protected:
      return "保護（パスワード・電子証明書など）された文書のため変換できません: " + text_;
    case Kind::Io:
      return "ファイル操作エラー: " + text_;
    case Kind::Pdf:
      return "PDFの作成に失敗しました: " + text_;
  }
  return text_;
}

std::string_view XdwError::report_code() const {
  switch (kind_) {
    case Kind::NotInstalled: return "not_installed";
    case Kind::Api: return "api";
    case Kind::Protected: return "protected";
    case Kind::Io: return "io";
    case Kind::Pdf: return "pdf";
  }
  return "io";
}

int XdwError::exit_code() const {
  switch (kind_) {
    case Kind::NotInstalled: return 3;
    case Kind::Protected: return 4;
    // Api, Io and Pdf share 1, so the exit code alone cannot tell them apart.
    default: return 1;
  }
}

}  // namespace tavlendo::xdw
