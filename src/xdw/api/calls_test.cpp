/*
 * Tests the DocuWorks calls against fake entry points, so the real library is not needed.
 * recording_api clears the shared record `rec` and returns a binding that points at the fakes. A
 * test then sets the answers in `rec`, runs a call, and checks both its result and the arguments
 * the fakes noted down. The order matters: answers set before recording_api are lost, and without
 * a fresh call to it the notes of earlier calls remain.
 */
#include "xdw/api/calls.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tavlendo::xdw::api {
namespace {

// Runs check_hresult on both sides of zero: negative results must give the full Api error, others
// must come back unchanged.
TEST(XdwResultCodes, Table) {
  struct Case {
    int32_t result;
    std::string name;
    std::string message;
  };
  // The first case is written in decimal to show the signed form in which the library answers. The
  // two XDW_E_UNKNOWN cases, 0x80004005 and -1 (0xFFFFFFFF), have no row in the table.
  const std::vector<Case> cases = {
      {-2147024894, "XDW_E_FILE_NOT_FOUND", "ファイルが見つかりません"},  // 0x80070002
      {static_cast<int32_t>(0x80070057u), "XDW_E_INVALIDARG", "引数が不正です"},
      {static_cast<int32_t>(0x800E0012u), "XDW_E_PROTECT_MODULE", "セキュリティ（保護）モジュールのエラーです"},
      {static_cast<int32_t>(0x80001156u), "XDW_E_APPLICATION_FAILED", "アプリケーションの処理に失敗しました"},
      {static_cast<int32_t>(0x80004005u), "XDW_E_UNKNOWN", "不明なエラーです"},
      {-1, "XDW_E_UNKNOWN", "不明なエラーです"},
  };
  for (const auto& c : cases) {
    auto r = check_hresult(c.result, "XDW_OpenDocumentHandleW");
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), XdwError::api("XDW_OpenDocumentHandleW", static_cast<uint32_t>(c.result), c.name, c.message));
    EXPECT_EQ(r.error().api_code(), static_cast<uint32_t>(c.result));
  }
  // Covers both ends of the success range, from 0 to the largest 32-bit value.
  for (int32_t ok : {0, 1, 12, 0x7FFFFFFF}) {
    auto r = check_hresult(ok, "F");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), ok);
  }
}

TEST(XdwLibraryText, Utf16BothWays) {
  // The zero unit is added by hand because comparing std::u16string values includes their length.
  EXPECT_EQ(to_library_path("/a/見.xdw"), std::u16string(u"/a/見.xdw") + u'\0');
  EXPECT_EQ(to_library_path("/\xF0\x9F\x98\x80"), std::u16string(u"/\U0001F600") + u'\0');
  // The byte FF cannot occur in valid UTF-8, so it stands for any invalid sequence.
  EXPECT_EQ(to_library_path("/\xFF"), std::u16string(u"/\uFFFD") + u'\0');

  const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
  // The literal is split because "\xBDb" would be read as one hex escape, b being a hex digit.
  EXPECT_EQ(from_library_text(lone_high, 4), "a\xEF\xBF\xBD" "b");
  // No zero unit follows, so the count of 2 is what ends this text.
  const char16_t lone_low_last[] = {u'a', 0xDC00};
  EXPECT_EQ(from_library_text(lone_low_last, 2), "a\xEF\xBF\xBD");
  // The two surrogates together are U+1F600, four bytes in UTF-8; the x after the zero unit must
  // not appear.
  const char16_t pair[] = {0xD83D, 0xDE00, 0, u'x'};
  EXPECT_EQ(from_library_text(pair, 4), "\xF0\x9F\x98\x80");
  const char16_t no_zero[] = {u'a', u'b', u'c'};
  EXPECT_EQ(from_library_text(no_zero, 3), "abc");
}

// A binding whose entries are the recording functions below.
struct Recorded {
  std::vector<std::string> calls;
  // The fake reads return this when the buffer is null, and read_answer when there is one. The two
  // steps of a read can so succeed or fail separately.
  int size_answer = 0;
  int read_answer = 0;
  std::u16string fill;  // written into the buffer of a read (no terminator added)
  // `sizes` and `buffers` get one entry per fake read, in call order, so equal indexes belong to
  // the same call. `convert` adds to neither.
  std::vector<int> sizes;
  std::vector<bool> buffers;
  // These are copies, because the records passed to `convert` are locals of convert_page_to_image
  // and are gone when the test looks at them.
  XdwImageOptionRecord option{};
  XdwPdfDetailRecord pdf{};
  XdwJpegDetailRecord jpeg{};
  // Noted during the call, so a test need not look at the copied pointer, whose target may no
  // longer exist.
  bool detail_null = false;
  std::string name;
};
// The entries of the binding are plain function addresses that cannot carry state, so the fakes
// share this global.
Recorded rec;

int page_text(XdwDocumentHandle, int, char16_t* buffer, int size, void*) {
  rec.calls.push_back("text");
  rec.sizes.push_back(size);
  rec.buffers.push_back(buffer != nullptr);
  if (!buffer) return rec.size_answer;
  // Copies all of `fill` without looking at `size`, so a test must choose a fill that fits the
  // buffer: for a size answer of n, at most 2n + 2 units.
  std::memcpy(buffer, rec.fill.data(), rec.fill.size() * 2);
  return rec.read_answer;
}

int binder_name(XdwDocumentHandle, int, char16_t* buffer, int size, int* text_type, int code_page, void*) {
  rec.calls.push_back("name");
  rec.sizes.push_back(size);
  rec.buffers.push_back(buffer != nullptr);
  // Fails the call unless the text type and code page arrive as 0, which checks both steps of the
  // read.
  if (*text_type != 0 || code_page != 0) return -1;
  if (!buffer) return rec.size_answer;
  std::memcpy(buffer, rec.fill.data(), rec.fill.size() * 2);
  return rec.read_answer;
}

int attribute(XdwAnnotationHandle, const char* name, void* buffer, int size, void*) {
  rec.calls.push_back("attr");
  rec.name = name;
  rec.sizes.push_back(size);
  rec.buffers.push_back(buffer != nullptr);
  if (!buffer) return rec.size_answer;
  // Clears the whole buffer and then sets its first 4 bytes. Read as an integer this is
  // 0x01020304; read as points, the first is (0x01020304, 0) and the rest are (0, 0).
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (size >= 4) {
    const int32_t v = 0x01020304;
    std::memcpy(buffer, &v, 4);
  }
  return rec.read_answer;
}

int attribute_w(XdwAnnotationHandle, const char* name, char16_t* buffer, int size, int* text_type, int code_page,
                void*) {
  rec.calls.push_back("attrW");
  rec.name = name;
  rec.sizes.push_back(size);
  rec.buffers.push_back(buffer != nullptr);
  if (*text_type != 0 || code_page != 0) return -1;
  if (!buffer) return rec.size_answer;
  // Fills the whole buffer the binding made (n + 2 units) when asked to leave no zero unit.
  for (size_t i = 0; i < rec.fill.size(); ++i) buffer[i] = rec.fill[i];
  return rec.read_answer;
}

int convert(XdwDocumentHandle, int, const char16_t*, XdwImageOptionRecord* option) {
  rec.calls.push_back("convert");
  rec.option = *option;
  rec.detail_null = option->detail == nullptr;
  // The type behind `detail` depends on image_type, so each cast is made only after checking it.
  if (option->image_type == XDW_IMAGE_PDF) rec.pdf = *static_cast<XdwPdfDetailRecord*>(option->detail);
  if (option->image_type == XDW_IMAGE_JPEG) rec.jpeg = *static_cast<XdwJpegDetailRecord*>(option->detail);
  return 0;
}

// Sets up five entries by their Export index. Calling it again just to clear `rec` is enough
// between cases, since a binding made earlier holds the same function addresses.
XdwApi recording_api() {
  rec = Recorded{};
  XdwApi api;
  api.entries[static_cast<size_t>(Export::XDW_GetPageTextToMemoryW)] = reinterpret_cast<void*>(&page_text);
  api.entries[static_cast<size_t>(Export::XDW_GetDocumentNameInBinderW)] = reinterpret_cast<void*>(&binder_name);
  api.entries[static_cast<size_t>(Export::XDW_GetAnnotationAttribute)] = reinterpret_cast<void*>(&attribute);
  api.entries[static_cast<size_t>(Export::XDW_GetAnnotationAttributeW)] = reinterpret_cast<void*>(&attribute_w);
  api.entries[static_cast<size_t>(Export::XDW_ConvertPageToImageFileW)] = reinterpret_cast<void*>(&convert);
  return api;
}

TEST(XdwTwoCallReads, PageText) {
  XdwApi api = recording_api();
  XdwDocument doc{&api, nullptr};
  rec.size_answer = 0;
  auto empty = get_page_text(doc, 1);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "");
  EXPECT_EQ(rec.calls, std::vector<std::string>{"text"});  // no second call

  // Clears the call from the first part; otherwise `sizes` and `buffers` below would hold three
  // entries.
  api = recording_api();
  rec.size_answer = 3;
  rec.fill = u"abc";
  auto text = get_page_text(doc, 2);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "abc");
  // The second size is the library's own answer of 3, not the 8 units that were allocated.
  EXPECT_EQ(rec.sizes, (std::vector<int>{0, 3}));
  EXPECT_EQ(rec.buffers, (std::vector<bool>{false, true}));

  api = recording_api();
  rec.size_answer = 4;
  // The size call succeeds and the read fails, so the error must come from the second step. As an
  // int this code is negative, which is what marks it as a failure.
  rec.read_answer = static_cast<int>(0x8007007Au);
  auto failed = get_page_text(doc, 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().api_name(), "XDW_E_INSUFFICIENT_BUFFER");
  EXPECT_EQ(failed.error().api_function(), "XDW_GetPageTextToMemoryW");
}

TEST(XdwTwoCallReads, BinderNameReadsEvenAfterASizeOfZero) {
  XdwApi api = recording_api();
  XdwDocument doc{&api, nullptr};
  rec.size_answer = 0;
  auto name = get_document_name_in_binder(doc, 1);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(name.value(), "");
  // Two entries show that the read took place although the size was 0, and that it passed 0 on
  // with a real buffer.
  EXPECT_EQ(rec.sizes, (std::vector<int>{0, 0}));
  EXPECT_EQ(rec.buffers, (std::vector<bool>{false, true}));

  // An empty entry must give the NotInstalled error naming the export.
  api.entries[static_cast<size_t>(Export::XDW_GetDocumentNameInBinderW)] = nullptr;
  auto missing = get_document_name_in_binder(doc, 1);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), XdwError::not_installed("xdwapi.dllにXDW_GetDocumentNameInBinderWがありません"));
}

// Checks which size answers count as a value: a positive multiple of 8 for points, exactly 4 for
// an integer.
TEST(XdwAttributeReads, SizesDecidePresence) {
  XdwApi api = recording_api();
  struct PointsCase {
    int size;
    std::optional<size_t> count;
  };
  // 12 is positive but not a multiple of 8, and -5 is a failed call; 16 and 8 give two points and
  // one.
  for (const auto& c : std::vector<PointsCase>{{0, std::nullopt}, {12, std::nullopt}, {-5, std::nullopt}, {16, 2}, {8, 1}}) {
    // The returned binding is dropped on purpose: `api` still points at the same fakes, and only
    // `rec` needs clearing.
    recording_api();
    rec.size_answer = c.size;
    auto points = get_attribute_points(api, nullptr, "%Points");
    ASSERT_EQ(points.has_value(), c.count.has_value()) << c.size;
    if (c.count) {
      EXPECT_EQ(points->size(), *c.count);
      EXPECT_EQ(points->front(), std::make_pair(0x01020304, 0));
      EXPECT_EQ(rec.sizes.back(), c.size);
    }
  }
  for (int size : {8, 2, 0, -1}) {
    recording_api();
    rec.size_answer = size;
    EXPECT_EQ(get_attribute_int(api, nullptr, "%FontSize"), std::nullopt) << size;
    // One call means that an unsuitable size ended the read before a buffer was passed.
    EXPECT_EQ(rec.calls.size(), 1u);
  }
  recording_api();
  rec.size_answer = 4;
  EXPECT_EQ(get_attribute_int(api, nullptr, "%FontSize"), 0x01020304);
  EXPECT_EQ(rec.sizes, (std::vector<int>{0, 4}));
  recording_api();
  rec.size_answer = 4;
  // The fake has already written the value when it reports failure, so this checks that the value
  // is dropped.
  rec.read_answer = -1;
  EXPECT_EQ(get_attribute_int(api, nullptr, "%FontSize"), std::nullopt);

  // A name holding a zero byte is not passed at all.
  recording_api();
  rec.size_answer = 4;
  // The length is given because a view made from the literal alone would end at the zero byte: 5
  // characters, the zero and 4 more make 10.
  EXPECT_EQ(get_attribute_int(api, nullptr, std::string_view("%Font\0Size", 10)), std::nullopt);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(XdwAttributeReads, Text) {
  XdwApi api = recording_api();
  rec.size_answer = 0;
  EXPECT_EQ(get_attribute_string(api, nullptr, "%Text"), std::nullopt);
  EXPECT_EQ(rec.calls.size(), 1u);

  // No zero unit in the n + 2 units of the buffer: all of them are the text.
  recording_api();
  rec.size_answer = 3;
  // Five units fill the buffer exactly: a size answer of 3 allocates 3 + 2.
  rec.fill = u"abcde";
  EXPECT_EQ(get_attribute_string(api, nullptr, "%Text"), "abcde");
  EXPECT_EQ(rec.sizes, (std::vector<int>{0, 3}));

  recording_api();
  rec.size_answer = 3;
  // The buffer holds "abc" by the time the read fails, yet the answer must be nothing.
  rec.read_answer = -1;
  rec.fill = u"abc";
  EXPECT_EQ(get_attribute_string(api, nullptr, "%Text"), std::nullopt);

  api.entries[static_cast<size_t>(Export::XDW_GetAnnotationAttributeW)] = nullptr;
  EXPECT_EQ(get_attribute_string(api, nullptr, "%Text"), std::nullopt);
}

TEST(XdwConvertPage, RecordsPerFormat) {
  XdwApi api = recording_api();
  XdwDocument doc{&api, nullptr};
  ASSERT_TRUE(convert_page_to_image(doc, 3, "/w/page3.pdf", 300, true, XdwImageFormat::Pdf, 7).ok());
  // The 24 bytes fit four 4-byte fields and an 8-byte pointer, so this expectation belongs to a
  // 64-bit build.
  EXPECT_EQ(rec.option.size, 24);
  EXPECT_EQ(rec.option.dpi, 300);
  EXPECT_EQ(rec.option.color, 1);
  // The image types are compared with plain numbers, so a changed constant would fail here: 3 for
  // PDF, 2 for JPEG and 0 for DIB.
  EXPECT_EQ(rec.option.image_type, 3);
  EXPECT_EQ(rec.pdf.size, 16);
  EXPECT_EQ(rec.pdf.compress, 7);
  EXPECT_EQ(rec.pdf.reserved, 0);
  EXPECT_EQ(rec.pdf.page, 3);

  ASSERT_TRUE(convert_page_to_image(doc, 1, "/w/page1.jpg", 150, false, XdwImageFormat::Jpeg, 99).ok());
  EXPECT_EQ(rec.option.color, 0);
  EXPECT_EQ(rec.option.image_type, 2);
  EXPECT_EQ(rec.jpeg.size, 8);
  EXPECT_EQ(rec.jpeg.compress, 99);

  // The compression value 5 has no record to go into for a DIB, so the detail pointer must be
  // null.
  ASSERT_TRUE(convert_page_to_image(doc, 1, "/w/page1_annots.bmp", 150, true, XdwImageFormat::Dib, 5).ok());
  EXPECT_EQ(rec.option.image_type, 0);
  EXPECT_TRUE(rec.detail_null);

  api.entries[static_cast<size_t>(Export::XDW_ConvertPageToImageFileW)] = nullptr;
  auto missing = convert_page_to_image(doc, 1, "/w/x.pdf", 150, true, XdwImageFormat::Pdf, 0);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), XdwError::not_installed("xdwapi.dllにXDW_ConvertPageToImageFileWがありません"));
}

}  // namespace
}  // namespace tavlendo::xdw::api
