/*
 * Pins down the path validators. Two table tests run paths through the Windows predicate and
 * through the PDF and JSON validators, and a third test compares the serialized errors. The
 * Windows rule is tested as a pure string function, so it needs no Windows host.
 */
#include "paths/validate.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"

namespace tavlendo::paths {
namespace {

using error::AppError;

TEST(PathRules, WindowsRuleForAWindowsBuild) {
  struct Case {
    // std::string rather than a char pointer, because one row holds a NUL. Its explicit length of
    // 9 keeps the text after the NUL; cut there, the path would be the valid "C:\a".
    std::string path;
    bool valid;
  } cases[] = {
      {R"(C:\a.pdf)", true},         {"c:/a.PDF", true},           {R"(\\server\share\a.pdf)", true},
      {"//server/share", true},      {"a.pdf", false},             {R"(Docs\a.pdf)", false},
      {"C:a.pdf", false},            {R"(\a.pdf)", false},         {R"(\\server)", false},
      {R"(\\server\)", false},       {R"(\\?\C:\a.pdf)", false},  {R"(\\.\C:\a.pdf)", false},
      {"//?/C:/a.pdf", false},       {"//./C:/a.pdf", false},      {std::string("C:\\a\0.pdf", 9), false},
  };
  // The path is streamed so that a failure names its row.
  for (const auto& c : cases) EXPECT_EQ(is_valid_windows_path(c.path), c.valid) << c.path;
}

TEST(PathRules, PosixValidatorsAndTheirErrors) {
  struct Case {
    std::string path;
    const char* pdf;   // expected messageKey of validate_pdf_path, or "" when it passes
    const char* json;  // the same for validate_json_path
  } cases[] = {
      {"/docs/a.pdf", "", "native.settings.jsonRequired"},
      {"/docs/a.PDF", "", "native.settings.jsonRequired"},
      {"/docs/a.pdf/", "", "native.settings.jsonRequired"},
      {"/docs/settings.JSON", "native.command.pdfPathRequired", ""},
      {"a.pdf", "native.command.invalidPath", "native.command.invalidPath"},
      {"./a.pdf", "native.command.invalidPath", "native.command.invalidPath"},
      {"", "native.command.invalidPath", "native.command.invalidPath"},
      {std::string("/a\0.pdf", 7), "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/.pdf", "native.command.pdfPathRequired", "native.settings.jsonRequired"},
      {"/docs/a.pdf.bak", "native.command.pdfPathRequired", "native.settings.jsonRequired"},
      {"/docs/a.pdf.", "native.command.pdfPathRequired", "native.settings.jsonRequired"},
      {"/", "native.command.pdfPathRequired", "native.settings.jsonRequired"},
      // Repeated and trailing separators name the same item; "." and ".." parts are refused, since the
      // file calls would resolve them before acting.
      {"//docs///a.pdf", "", "native.settings.jsonRequired"},
      {"/docs/.a.pdf", "", "native.settings.jsonRequired"},
      {"/docs/..a/b...pdf", "", "native.settings.jsonRequired"},
      {"/docs/./a.pdf", "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/x/../a.pdf", "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/a.pdf/.", "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/keep/sub/..", "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/keep/sub/../", "native.command.invalidPath", "native.command.invalidPath"},
      {"/docs/..", "native.command.invalidPath", "native.command.invalidPath"},
      {"/.", "native.command.invalidPath", "native.command.invalidPath"},
      {"/../a.json", "native.command.invalidPath", "native.command.invalidPath"},
  };
  // Turns the outcome of a validator into one comparable string: the message key of the AppError,
  // or "" when nothing was thrown. An exception of another type is not caught here and fails the
  // test.
  auto key_of = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const AppError& e) {
      return e.message_key();
    }
    return "";
  };
  for (const auto& c : cases) {
    // Every row goes through both validators. A malformed path gives the same key from both, since
    // validate_path runs first; a well-formed one shows the extension rules apart, as
    // "/docs/a.pdf" passes here and fails as JSON.
    EXPECT_EQ(key_of([&] { validate_pdf_path(c.path); }), c.pdf) << c.path;
    EXPECT_EQ(key_of([&] { validate_json_path(c.path); }), c.json) << c.path;
  }
}

TEST(PathRules, ErrorsCarryThePathAsSent) {
  try {
    // The extension is right, so it is the missing leading "/" that causes the refusal.
    validate_pdf_path("docs/a.pdf");
    // Reached when the validator returns without throwing; FAIL ends the test there.
    FAIL();
  } catch (const AppError& e) {
    // Comparing the whole dump fixes the code, the text, the parameters and the key order
    // together.
    EXPECT_EQ(e.serialize().dump(),
              R"({"code":"general","message":"使えないパスです: docs/a.pdf","messageKey":"native.command.invalidPath","messageParams":{"path":"docs/a.pdf"}})");
  }
  try {
    // Well-formed but with the wrong extension, so the error comes from the second step of
    // validate_pdf_path.
    validate_pdf_path("/x/a.txt");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.serialize().dump(),
              R"({"code":"general","message":"PDFファイルのパスではありません: /x/a.txt","messageKey":"native.command.pdfPathRequired","messageParams":{"path":"/x/a.txt"}})");
  }
  try {
    validate_json_path("/x/settings.txt");
    FAIL();
  } catch (const AppError& e) {
    // The JSON extension error is built without with_param, so its parameters are an empty object,
    // unlike the PDF one.
    EXPECT_EQ(e.serialize()["messageParams"].dump(), "{}");
  }
  // The doubled and the trailing separator must both survive in the returned path.
  EXPECT_EQ(validate_path("/x//y/").string(), "/x//y/") << "not normalised";
  try {
    validate_path("/x/../y");
    FAIL();
  } catch (const AppError& e) {
    // The parameter holds the ".." as sent, not a resolved form.
    EXPECT_EQ(e.serialize()["messageParams"].dump(), R"({"path":"/x/../y"})");
  }
}

}  // namespace
}  // namespace tavlendo::paths
