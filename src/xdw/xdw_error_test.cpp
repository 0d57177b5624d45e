/*
 * Pins the texts and codes an error gives for each kind, and how the convert helpers build and
 * reclassify errors. Two small builders supply access errors that the tables reuse. Whole errors
 * are compared with the defaulted equality, so kind, text and Api fields must all match.
 */
#include "xdw/xdw_error.hpp"

#include <gtest/gtest.h>

#include "xdw/convert/errors.hpp"

namespace tavlendo::xdw {
namespace {

// String literals have static storage, so the views inside the returned error stay valid.
XdwError access_denied() {
  return XdwError::api("XDW_OpenDocumentHandleW", 0x80070005u, "XDW_E_ACCESSDENIED", "アクセスが拒否されました");
}
XdwError invalid_access() {
  return XdwError::api("XDW_OpenDocumentHandleW", 0x80040003u, "XDW_E_INVALID_ACCESS", "この操作をする権限がありません");
}

TEST(XdwError, DisplayReportCodeAndExitCodeOfEveryKind) {
  struct Case {
    XdwError error;
    std::string display;
    std::string code;
    int exit;
  };
  // The row with code 0x1A is the one that proves the zero padding, since the other codes already
  // fill eight digits.
  const std::vector<Case> cases = {
      {XdwError::not_installed("理由"),
       "DocuWorksがインストールされていないため、XDW/XBDを変換できません（理由）。DocuWorks Viewer "
       "Lightで表示するか、DocuWorksがインストールされたPCで変換してください。",
       "not_installed", 3},
      {access_denied(), "XDW_OpenDocumentHandleWが失敗しました: アクセスが拒否されました（XDW_E_ACCESSDENIED 0x80070005）",
       "api", 1},
      {XdwError::api("XDW_GetPageInformation", 0x8007000Eu, "XDW_E_OUTOFMEMORY", "メモリが足りません"),
       "XDW_GetPageInformationが失敗しました: メモリが足りません（XDW_E_OUTOFMEMORY 0x8007000E）", "api", 1},
      {XdwError::api("F", 0x1Au, "N", "M"), "Fが失敗しました: M（N 0x0000001A）", "api", 1},
      {XdwError::protected_document("t"), "保護（パスワード・電子証明書など）された文書のため変換できません: t", "protected", 4},
      {XdwError::io("t"), "ファイル操作エラー: t", "io", 1},
      {XdwError::pdf("t"), "PDFの作成に失敗しました: t", "pdf", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.report_code(), c.code) << c.display;
    EXPECT_EQ(c.error.exit_code(), c.exit) << c.display;
  }
}

TEST(XdwError, MapOpenError) {
  const std::string protected_prefix = "保護（パスワード・電子証明書など）された文書のため変換できません: ";
  struct Case {
    XdwError error;
    int32_t protect_type;
    XdwError expected;
  };
  // Protection type 0 leaves the error as it was; the nonzero types, -1 included, make it
  // Protected with the old display as its text. The type is appended for the access-denied,
  // invalid-access and protect-module codes, but not for the sharing violation or the Io error.
  const std::vector<Case> cases = {
      {access_denied(), 0, access_denied()},
      {XdwError::io("x"), 0, XdwError::io("x")},
      {invalid_access(), 1,
       XdwError::protected_document("XDW_OpenDocumentHandleWが失敗しました: この操作をする権限がありません"
                                    "（XDW_E_INVALID_ACCESS 0x80040003）（保護の種類 1）")},
      {access_denied(), -1, XdwError::protected_document(access_denied().display() + "（保護の種類 -1）")},
      {XdwError::api("F", 0x800E0012u, "XDW_E_PROTECT_MODULE", "m"), 2,
       XdwError::protected_document("Fが失敗しました: m（XDW_E_PROTECT_MODULE 0x800E0012）（保護の種類 2）")},
      {XdwError::api("F", 0x80070020u, "XDW_E_SHARING_VIOLATION", "m"), 3,
       XdwError::protected_document("Fが失敗しました: m（XDW_E_SHARING_VIOLATION 0x80070020）")},
      {XdwError::io("x"), 5, XdwError::protected_document("ファイル操作エラー: x")},
  };
  for (const auto& c : cases) {
    const XdwError mapped = convert::map_open_error(c.error, c.protect_type);
    EXPECT_EQ(mapped, c.expected) << mapped.display();
  }
  // Checks the nesting end to end: the protection sentence comes first, then the complete original
  // display, then the type.
  EXPECT_EQ(convert::map_open_error(invalid_access(), 1).display(),
            protected_prefix + invalid_access().display() + "（保護の種類 1）");
}

TEST(XdwError, SharedBuilders) {
  // Error number 2 is ENOENT on Linux; its system text is expected with the number repeated after
  // it.
  EXPECT_EQ(convert::io_error(2).display(), "ファイル操作エラー: No such file or directory (os error 2)");
  EXPECT_EQ(convert::io_error(std::string("壊れた")).display(), "ファイル操作エラー: 壊れた");
  EXPECT_EQ(convert::bmp_unreadable_error().display(), "PDFの作成に失敗しました: BMPを読めません");
  EXPECT_EQ(convert::reread_failed_error("bad xref").display(),
            "PDFの作成に失敗しました: 作成したPDFを読み直せません: bad xref");
}

}  // namespace
}  // namespace tavlendo::xdw
