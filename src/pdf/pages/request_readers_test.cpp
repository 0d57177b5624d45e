/*
 * Feeds JSON text to the overlay and text block readers and compares the error message, or the
 * resulting fields when the text reads. error_of serves both uses: it parses, reads, catches
 * json::Error and cuts off the position. The tables hold mostly refusals with a few accepted
 * forms; the assertions outside them cover defaults, null and the array form.
 */
#include <gtest/gtest.h>

#include "pdf/pages/overlay.hpp"
#include "pdf/pages/text_block.hpp"

namespace tavlendo::pdf {
namespace {

using overlay::EdgeTextKind;
using overlay::OverlayOptions;
using overlay::TextAlign;
using text_block::TextBlock;

// The reader's error text without its position, or "" when the text reads.
template <typename T>
std::string error_of(const std::string& json, T* out = nullptr) {
  // Reading goes into a fresh value that is copied to `out` on success, so fields from one call do
  // not carry over to the next when a test reuses its object.
  T value{};
  try {
    // The right overload is found through the namespace of T, since no using line brings one in.
    from_json_value(json::parse(json), value);
  } catch (const json::Error& e) {
    std::string what = e.what();
    return what.substr(0, what.rfind(" at line "));
  }
  if (out) *out = value;
  return "";
}

TEST(RequestReaders, OverlayOptionsTable) {
  struct Case {
    std::string json;
    std::string error;  // "" = reads
  };
  // The align rows follow read_unit_variant. null, {} and 5 offer no name to look up, so they give
  // "expected value". {"left":1} has a known name but a value that is not null, and with two keys
  // it is the second that is refused.
  const Case cases[] = {
      {R"({"texts":[{"text":"a","align":"left","top":true,"kind":"page"}]})",
       "unknown variant `page`, expected `number` or `text`"},
      {R"({"texts":[{"text":"a","align":"Center","top":true}]})",
       "unknown variant `Center`, expected one of `left`, `center`, `right`"},
      {R"({"texts":[{"text":"a","align":null,"top":true}]})", "expected value"},
      {R"({"texts":[{"text":"a","align":{},"top":true}]})", "expected value"},
      {R"({"texts":[{"text":"a","align":5,"top":true}]})", "expected value"},
      {R"({"texts":[{"text":"a","align":{"up":null},"top":true}]})",
       "unknown variant `up`, expected one of `left`, `center`, `right`"},
      {R"({"texts":[{"text":"a","align":{"left":1},"top":true}]})", "invalid type: integer `1`, expected unit variant"},
      {R"({"texts":[{"text":"a","align":{"left":null,"right":null},"top":true}]})", "expected value"},
      {R"({"texts":[{"text":"a","align":"left","top":null}]})", "invalid type: null, expected a boolean"},
      {R"({"texts":[{"text":"a","top":true}]})", "missing field `align`"},
      {R"({"texts":[{"align":"left"}]})", "missing field `text`"},
      {R"({"watermark":{}})", "missing field `text`"},
      {R"({"startNumber":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"watermark":{"text":"x","color":[1,0]}})", "invalid length 2, expected an array of length 3"},
      {R"({"watermark":{"text":"x","color":[1,0,0,0]}})", "trailing characters"},
      {R"({"watermark":{"text":"x","color":null}})", "invalid type: null, expected an array of length 3"},
      {R"({"fontSize":null})", "invalid type: null, expected f32"},
      {R"([[],null])", "invalid length 2, expected struct OverlayOptions with 7 elements"},
      {R"(null)", "invalid type: null, expected struct OverlayOptions"},
      {R"({"password":"x","startNumber":0})", ""},
  };
  for (const auto& c : cases) {
    std::string got = error_of<OverlayOptions>(c.json);
    // The expected text has to match the start of the message, so a row may state just the part it
    // cares about.
    if (c.error.empty()) EXPECT_EQ(got, "") << c.json;
    else EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.json << " → " << got;
  }
}

TEST(RequestReaders, OverlayDefaultsAndForms) {
  OverlayOptions o;
  ASSERT_EQ(error_of<OverlayOptions>("{}", &o), "");
  EXPECT_TRUE(o.texts.empty());
  EXPECT_FALSE(o.watermark);
  EXPECT_EQ(o.font_size, 10);
  EXPECT_EQ(o.margin, 24);
  EXPECT_EQ(o.start_number, 1u);
  EXPECT_FALSE(o.pages);
  EXPECT_EQ(o.date, "");

  // An empty pages list stays distinct from an absent one: the optional is set and holds no
  // entries. The text entry leaves out kind, which falls back to Text, and names its alignment in
  // the object form.
  ASSERT_EQ(error_of<OverlayOptions>(
                R"({"texts":[{"text":"{page}","align":{"right":null},"top":false}],"watermark":{"text":"x"},"pages":[],"password":"p"})",
                &o),
            "");
  ASSERT_EQ(o.texts.size(), 1u);
  EXPECT_EQ(o.texts[0].align, TextAlign::Right);
  EXPECT_EQ(o.texts[0].kind, EdgeTextKind::Text);
  ASSERT_TRUE(o.watermark);
  EXPECT_EQ(o.watermark->font_size, 60);
  EXPECT_FLOAT_EQ(o.watermark->opacity, 0.2f);
  EXPECT_EQ(o.watermark->angle, 45);
  EXPECT_EQ(o.watermark->color, (std::array<float, 3>{0.8f, 0.1f, 0.1f}));
  ASSERT_TRUE(o.pages);
  EXPECT_TRUE(o.pages->empty());

  // The array form goes by position: one text, no watermark, font size 12, and the start number 5
  // in fifth place. Six of the seven elements are given and the date stays empty, while the list
  // of two in the table above is refused.
  ASSERT_EQ(error_of<OverlayOptions>(R"([[["n","center",true,"number"]],null,12,30,5,null])", &o), "");
  EXPECT_EQ(o.texts[0].kind, EdgeTextKind::Number);
  EXPECT_EQ(o.font_size, 12);
  EXPECT_EQ(o.start_number, 5u);
  EXPECT_EQ(o.date, "");
  // null reads like an absent watermark; contrast fontSize, where the table above refuses null.
  ASSERT_EQ(error_of<OverlayOptions>(R"({"watermark":null,"pages":null})", &o), "");
  EXPECT_FALSE(o.watermark);
}

TEST(RequestReaders, TextBlockTable) {
  struct Case {
    std::string json;
    std::string error;
  };
  // Seven elements are the least the array form takes: six stop short of the font size and are
  // refused, while the baseline, colour and font after it may be left out.
  const Case cases[] = {
      {R"({"pageIndex":0,"x":1,"y":2,"width":3,"height":4,"text":"t"})", "missing field `fontSize`"},
      {R"({"y":2,"width":3,"height":4,"text":"t","fontSize":5})", "missing field `pageIndex`"},
      {R"({"pageIndex":0,"x":1,"y":2,"width":3,"height":4,"text":null,"fontSize":5})", "invalid type: null"},
      {R"({"pageIndex":0,"x":1,"y":2,"width":3,"height":4,"text":"t","fontSize":5,"color":[1,2]})",
       "invalid length 2, expected an array of length 3"},
      {R"([0,1,2,3,4,"t"])", "invalid length 6, expected struct TextBlock with 10 elements"},
      {R"([0,1,2,3,4,"t",5])", ""},
      {R"([0,1,2,3,4,"t",5,null,[0,0,1],"gothic"])", ""},
  };
  for (const auto& c : cases) {
    std::string got = error_of<TextBlock>(c.json);
    if (c.error.empty()) EXPECT_EQ(got, "") << c.json;
    else EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.json << " → " << got;
  }
  TextBlock b;
  // null leaves the two optional fields unset, unlike text, for which the table above refuses it.
  ASSERT_EQ(error_of<TextBlock>(R"({"pageIndex":2,"x":1,"y":2,"width":3,"height":4,"text":"t","fontSize":5,"baseline":null,"font":null})", &b), "");
  EXPECT_EQ(b.page_index, 2u);
  EXPECT_FALSE(b.baseline);
  EXPECT_FALSE(b.font);
  EXPECT_EQ(b.color, (std::array<float, 3>{0, 0, 0}));
  ASSERT_EQ(error_of<TextBlock>(R"([0,1,2,3,4,"t",5,7.5,[0,0,1],"gothic"])", &b), "");
  // 7.5 is exact in binary, so plain equality holds.
  EXPECT_EQ(b.baseline, 7.5f);
  EXPECT_EQ(b.font, "gothic");
  EXPECT_EQ(b.color, (std::array<float, 3>{0, 0, 1}));
}

}  // namespace
}  // namespace tavlendo::pdf
