/*
 * Converts between JSON values and the OCR wire types. Each struct reader default-constructs its
 * result and hands json::read_struct a table of keys and callbacks; the callbacks write into that
 * local through a reference capture. The readers nest: a page list runs the page reader per
 * element, which runs the word reader per word. The writers fill an ordered_json, which keeps
 * insertion order, so the order of the assignments is the order on the wire.
 */
#include "ocr/types.hpp"

namespace tavlendo::ocr {

using json::Presence;
using json::Value;

// A key whose callback does not run leaves the member's initial value, so an object naming only
// "force" still yields language "ja" and no page list.
OcrOptions deserialize_ocr_options(const Value& v) {
  OcrOptions out;
  // Every key may be left out of the object form; the array form names them all.
  json::read_struct(
      v, "OcrOptions",
      {
          {"language", [&](const Value& x) { out.language = json::read_string(x); }, Presence::Optional},
          {"pages",
           [&](const Value& x) {
             // null clears the list, which stands for every page. An empty array is not null and
             // goes to read_list, so the two inputs stay distinct.
             if (x.is_null()) out.pages.reset();
             else out.pages = json::read_list<uint32_t>(x, [](const Value& i) { return json::read_u32(i); });
           },
           Presence::Optional},
          {"force", [&](const Value& x) { out.force = json::read_bool(x); }, Presence::Optional},
          {"password",
           [&](const Value& x) {
             // null means no password at all; an empty string still goes through read_string and
             // is stored as a present value.
             if (x.is_null()) out.password.reset();
             else out.password = json::read_string(x);
           },
           Presence::Optional},
      });
  return out;
}

// Replaces the whole of `out`, so earlier field values do not survive. The reader finishes before
// the assignment starts, so when it throws `out` keeps what it had.
void from_json_value(const Value& v, OcrOptions& out) { out = deserialize_ocr_options(v); }

OcrWord deserialize_ocr_word(const Value& v) {
  OcrWord out;
  json::read_struct(v, "OcrWord",
                    {
                        {"text", [&](const Value& x) { out.text = json::read_string(x); }},
                        {"x", [&](const Value& x) { out.x = json::read_f32(x); }},
                        {"y", [&](const Value& x) { out.y = json::read_f32(x); }},
                        {"width", [&](const Value& x) { out.width = json::read_f32(x); }},
                        {"height", [&](const Value& x) { out.height = json::read_f32(x); }},
                    });
  return out;
}

PageText deserialize_page_text(const Value& v) {
  PageText out;
  json::read_struct(v, "PageText",
                    {
                        {"pageIndex", [&](const Value& x) { out.page_index = json::read_u32(x); }},
                        {"rotation", [&](const Value& x) { out.rotation = json::read_i32(x); }},
                        {"words",
                         [&](const Value& x) { out.words = json::read_list<OcrWord>(x, deserialize_ocr_word); }},
                    });
  return out;
}

std::vector<PageText> deserialize_page_texts(const Value& v) {
  return json::read_list<PageText>(v, deserialize_page_text);
}

nlohmann::ordered_json serialize_progress(const Progress& p) {
  nlohmann::ordered_json j;
  j["done"] = p.done;
  j["total"] = p.total;
  return j;
}

nlohmann::ordered_json serialize_ocr_page_result(const OcrPageResult& r) {
  nlohmann::ordered_json j;
  j["pageIndex"] = r.page_index;
  j["skippedHasText"] = r.skipped_has_text;
  j["words"] = r.words;
  j["chars"] = r.chars;
  return j;
}

nlohmann::ordered_json serialize_ocr_summary(const OcrSummary& s) {
  nlohmann::ordered_json j;
  // Created before the loop so that a run without pages still writes "pages": []; otherwise the
  // key would be missing.
  j["pages"] = nlohmann::ordered_json::array();
  for (const auto& r : s.pages) j["pages"].push_back(serialize_ocr_page_result(r));
  // Taken from the summary as given, not added up from the pages.
  j["totalWords"] = s.total_words;
  return j;
}

nlohmann::ordered_json serialize_ocr_ticket(const std::string& token, const OcrSummary& report) {
  nlohmann::ordered_json j;
  j["token"] = token;
  j["report"] = serialize_ocr_summary(report);
  return j;
}

}  // namespace tavlendo::ocr
