/*
 * Checks how AppError renders itself. A table fixes code, key and message for the non-localized
 * kinds, and the remaining tests cover wrapping, parameters, nesting and copying. Payloads are
 * often compared as dumped strings, so member order and value types count as well as contents. The
 * I/O rows rely on the English strerror wording.
 */
#include "error/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace tavlendo::error {
namespace {

// One error with its three expected strings. Code and key may repeat between rows: database and
// pool differ only in the message.
struct KindCase {
  AppError error;
  const char* code;
  const char* key;
  const char* message;
};

// EACCES and EPERM have separate rows because each must turn into "permission", while ENOENT and
// an error without errno stay "io". The render and engine-text rows make sure that the Pdf prefix
// and the conversion's own prefix both appear.
TEST(AppError, CodesKeysAndMessagesOfEveryKind) {
  const KindCase cases[] = {
      {AppError::pdf("x"), "pdf", "native.error.pdf", "PDFを処理できません: x"},
      {AppError::database("database is locked"), "database", "native.error.database", "データベースエラー: database is locked"},
      {AppError::pool("timed out waiting for connection"), "database", "native.error.database",
       "データベース接続エラー: timed out waiting for connection"},
      {AppError::io(EACCES), "permission", "native.error.permission", "ファイル操作エラー: Permission denied (os error 13)"},
      {AppError::io(EPERM), "permission", "native.error.permission", "ファイル操作エラー: Operation not permitted (os error 1)"},
      {AppError::io(ENOENT), "io", "native.error.io", "ファイル操作エラー: No such file or directory (os error 2)"},
      {AppError::io_other("boom"), "io", "native.error.io", "ファイル操作エラー: boom"},
      {AppError::sidecar("x"), "sidecar", "native.error.sidecar", "外部ツールエラー: x"},
      {AppError::not_found("x"), "not_found", "native.error.notFound", "見つかりません: x"},
      {AppError::conflict("x"), "conflict", "native.error.conflict", "ファイルが他のアプリで変更されています: x"},
      {AppError::read_only("x"), "read_only", "native.error.readOnly", "読み取り専用のため保存できません: x"},
      {AppError::validation("x"), "validation", "native.error.validation", "保存データの検証に失敗しました: x"},
      {AppError::general("x"), "general", "native.error.general", "x"},
      {from_poisoned_lock(), "pdf", "native.error.pdf", "PDFを処理できません: poisoned lock: another task failed inside"},
      {from_render_error("e"), "pdf", "native.error.pdf", "PDFを処理できません: ページを画像にできません: e"},
      {from_engine_error_text("e"), "pdf", "native.error.pdf", "PDFを処理できません: PDFを開けません: e"},
  };
  for (const auto& c : cases) {
    auto payload = c.error.serialize();
    EXPECT_EQ(payload["code"], c.code) << c.message;
    EXPECT_EQ(payload["messageKey"], c.key) << c.message;
    EXPECT_EQ(payload["message"], c.message);
    EXPECT_EQ(payload["messageParams"].dump(), "{}") << "non-localized errors carry no parameters";
  }
}

TEST(AppError, LocalizedPayloadIsOrderedAndComplete) {
  auto e = AppError::localized(AppError::general("表示言語が不正です"), "native.locale.invalid");
  EXPECT_EQ(e.serialize().dump(),
            R"({"code":"general","message":"表示言語が不正です","messageKey":"native.locale.invalid","messageParams":{}})");
}

TEST(AppError, ParametersAreOrderedByNameReplacedAndTyped) {
  // "path" is set twice, so "/b" must replace "/a". "code" is added later than "path" but printed
  // first, since the map sorts by name, and its 8 must stay an unquoted number.
  auto e = AppError::localized(AppError::general("t"), "native.x.y")
               .with_param("path", "/a")
               .with_param("code", int64_t{8})
               .with_param("path", "/b");
  EXPECT_EQ(e.serialize()["messageParams"].dump(), R"({"code":8,"path":"/b"})");
  // Parameters on other kinds are dropped.
  auto plain = AppError::not_found("x").with_param("path", "/a");
  EXPECT_EQ(plain.serialize()["messageParams"].dump(), "{}");
}

TEST(AppError, NestingUsesInnermostTextAndOutermostKeyAndParams) {
  // The parameter sits on the inner wrapper. serialize() reads only the outer wrapper's map, so
  // "p" must not show up, whereas code and message still come from the not_found error two levels
  // down.
  auto e = AppError::localized(AppError::localized(AppError::not_found("x"), "native.first").with_param("p", "v"),
                               "native.second");
  auto payload = e.serialize();
  EXPECT_EQ(payload["code"], "not_found");
  EXPECT_EQ(payload["message"], "見つかりません: x");
  EXPECT_EQ(payload["messageKey"], "native.second");
  EXPECT_EQ(payload["messageParams"].dump(), "{}");
  EXPECT_EQ(e.base_kind(), Kind::NotFound);
  // Copies are deep.
  AppError copy = e;
  // Rendering the copy walks its whole inner_ chain, so equal payloads show that both nested
  // levels were cloned.
  EXPECT_EQ(copy.serialize(), payload);
}

TEST(AppError, LocalizedPermissionIoKeepsPermissionCode) {
  // Wrapping replaces the key but not the code, which is still decided by the EACCES held in the
  // inner error.
  auto e = AppError::localized(AppError::io(EACCES, "/x"), "native.desk.trashFailed");
  EXPECT_EQ(e.code(), "permission");
  EXPECT_EQ(e.message_key(), "native.desk.trashFailed");
}

}  // namespace
}  // namespace tavlendo::error
