/*
 * Checks the JSON of a nearly empty report and the cleaning of warning texts. Warnings are built
 * and pushed by the same functions a conversion uses, then compared as exact text, so a changed
 * key, number type or member order shows up here.
 */
#include "xdw/convert/report.hpp"

#include <gtest/gtest.h>

namespace tavlendo::xdw::convert {
namespace {

TEST(ConversionReportJson, EmptyReportAndWarnings) {
  ConversionReport r;
  push_warning(r, "t", new_warning_message("annotationsFlattened"));
  push_warning(r, "u", warning_with_param(warning_with_param(new_warning_message("dpiReduced"), "page", uint64_t{2}),
                                          "dpi", uint32_t{299}));
  const auto j = serialize_conversion_report(r);
  EXPECT_EQ(j["kind"], nullptr);
  EXPECT_EQ(j["converted"], nlohmann::json::object());
  EXPECT_EQ(j["pdfAnnotations"], nlohmann::json::object());
  EXPECT_EQ(j["skipped"], nlohmann::json::array());
  EXPECT_EQ(j["rasterized"], 0);
  EXPECT_EQ(j["warningMessages"][0].dump(),
            R"({"messageKey":"native.docuworks.warning.annotationsFlattened","messageParams":{}})");
  // The JSON object sorts its keys, so "dpi" comes before "page" although it was set second.
  EXPECT_EQ(j["warningMessages"][1]["messageParams"].dump(), R"({"dpi":299,"page":2})");
  EXPECT_EQ(j["warnings"].size(), j["warningMessages"].size());
  // 0xC02F is 49199; it must come out as that positive number.
  const auto skipped = serialize_skipped_annotation({3, read::AnnotationKind::link, static_cast<int32_t>(0xC02F), "x"});
  EXPECT_EQ(skipped.dump(), R"({"kind":"link","page":3,"reason":"x","xdwType":49199})");
}

TEST(ConversionReportJson, ParameterTextCleaning) {
  // The literal is split because a hex escape takes in every hex digit after it, and c and d are
  // hex digits. C2 85 is the UTF-8 form of U+0085.
  EXPECT_EQ(clean_param_text("a\nb\r\x7f" "c\xC2\x85" "d"), "abcd");
  const std::string long_text(600, 'x');
  EXPECT_EQ(clean_param_text(long_text).size(), 512u);
  std::string japanese;
  for (int i = 0; i < 600; ++i) japanese += "あ";
  EXPECT_EQ(clean_param_text(japanese).size(), 512u * 3);
  auto m = warning_with_param(new_warning_message("x"), "detail", std::string_view("first"));
  // Setting "detail" again must replace the first text, and the new one is cleaned as well.
  m = warning_with_param(std::move(m), "detail", std::string_view("second\n"));
  EXPECT_EQ(std::get<std::string>(m.messageParams.at("detail")), "second");
}

}  // namespace
}  // namespace tavlendo::xdw::convert
