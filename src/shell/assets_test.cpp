/*
 * Checks the asset table's lookup, the percent decoding and the MIME type choice on small fixed
 * inputs. The lookup cases run against a table of paths alone, so nothing is ever decompressed
 * here.
 */
#include "shell/assets.hpp"

#include <gtest/gtest.h>

namespace tavlendo::shell {
namespace {

// A table without bytes: only the paths matter for the lookup.
const EmbeddedAsset kEntries[] = {
    {"/assets/pdfium-x.wasm", 0, 1, 1}, {"/docs.html", 16, 1, 1},        {"/embedpdf/pdfium.wasm", 0, 1, 1},
    {"/guide/index.html", 32, 1, 1},    {"/index.html", 48, 1, 1},       {"/ja/資料.txt", 64, 1, 1},
};
// The blob pointer is null, so a test on this table may look entries up but must not pass one to
// decompress_asset.
const AssetTable kTable{nullptr, kEntries, std::size(kEntries)};

struct LookupCase {
  const char* request;
  const char* expected;
};

class AssetLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, PicksTheEntryInOrder) {
  const EmbeddedAsset* hit = lookup_asset(kTable, GetParam().request);
  // A fatal check: it ends the test before the next line would read through a null pointer.
  ASSERT_NE(hit, nullptr);
  EXPECT_STREQ(hit->path, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AssetLookup,
    ::testing::Values(LookupCase{"/index.html", "/index.html"}, LookupCase{"/", "/index.html"},
                      LookupCase{"", "/index.html"}, LookupCase{"/docs", "/docs.html"},
                      LookupCase{"/docs/", "/docs.html"}, LookupCase{"/guide", "/guide/index.html"},
                      LookupCase{"/guide/", "/guide/index.html"}, LookupCase{"/no/such", "/index.html"},
                      LookupCase{"/%64ocs.html", "/docs.html"}, LookupCase{"/ja/%E8%B3%87%E6%96%99.txt", "/ja/資料.txt"},
                      // Only one trailing "/" is dropped.
                      LookupCase{"/docs//", "/index.html"}));

TEST(AssetTable, EnginePathsShareOneStoredValue) {
  // Two paths may point at the same offset, so one stored value serves both without being held
  // twice.
  EXPECT_EQ(kTable.find("/embedpdf/pdfium.wasm")->offset, kTable.find("/assets/pdfium-x.wasm")->offset);
}

TEST(PercentDecode, InvalidUtf8BecomesReplacementCharacters) {
  // The expected literal is split because a hex escape takes every hex digit that follows, and the
  // letter b is one.
  EXPECT_EQ(percent_decode("/a%FFb"), "/a\xEF\xBF\xBD" "b");
  EXPECT_EQ(percent_decode("/%E8%B3"), "/\xEF\xBF\xBD");  // truncated sequence: one replacement
  EXPECT_EQ(percent_decode("/100%"), "/100%");             // an incomplete escape stays
  EXPECT_EQ(percent_decode("/%zz"), "/%zz");
  // A decoded slash stays in place as a second slash; it is not merged with the first.
  EXPECT_EQ(percent_decode("/%2F"), "//");
}

TEST(AssetMimeType, ByExtension) {
  EXPECT_EQ(asset_mime_type("/embedpdf/pdfium.wasm"), "application/wasm");
  EXPECT_EQ(asset_mime_type("/assets/index-ByclPGCl.js"), "text/javascript");
  EXPECT_EQ(asset_mime_type("/index.html"), "text/html");
  EXPECT_EQ(asset_mime_type("/embedpdf/fonts/NotoSansJP-Regular.otf"), "font/otf");
  EXPECT_EQ(asset_mime_type("/ocr/core/LICENSE"), "text/plain");
  EXPECT_EQ(asset_mime_type("/ocr/models/eng.traineddata"), "application/octet-stream");
}

}  // namespace
}  // namespace tavlendo::shell
