#pragma once
// The OCR wire types: the options of a document run, the words of a page, the run's report and its
// progress event. Readers take the object or the array form (every field in the array form); writers
// emit the keys in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/reader.hpp"

namespace tavlendo::ocr {

// The request of a document run ("x-ocr-options").
struct OcrOptions {
  std::string language = "ja";                // a tag as ocr_languages answers it
  std::optional<std::vector<uint32_t>> pages;  // 0-based, in this order; none: every page
  bool force = false;                          // a selected page with text fails the run instead of being skipped
  std::optional<std::string> password;
};

// One word in PDF points, origin at the lower-left corner of the page as displayed.
struct OcrWord {
  std::string text;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// The words of one page; rotation is the page's display rotation in degrees.
struct PageText {
  uint32_t page_index = 0;
  int32_t rotation = 0;
  std::vector<OcrWord> words;
};

// A word as the recogniser found it: bitmap pixels, origin at the top-left corner, y downward.
struct RecognizedWord {
  std::string text;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct OcrPageResult {
  uint32_t page_index = 0;
  bool skipped_has_text = false;
  uint64_t words = 0;
  uint64_t chars = 0;  // Unicode scalar values in the words' texts
};

struct OcrSummary {
  std::vector<OcrPageResult> pages;
  uint64_t total_words = 0;
};

struct Progress {
  uint32_t done = 0;
  uint32_t total = 0;
};

// Readers; each throws json::Error naming the field and the position.
OcrOptions deserialize_ocr_options(const json::Value& v);
void from_json_value(const json::Value& v, OcrOptions& out);
OcrWord deserialize_ocr_word(const json::Value& v);
PageText deserialize_page_text(const json::Value& v);
// An array of PageText.
std::vector<PageText> deserialize_page_texts(const json::Value& v);

// Writers (keys in the order of the fields above, camelCase).
nlohmann::ordered_json serialize_progress(const Progress& p);
nlohmann::ordered_json serialize_ocr_page_result(const OcrPageResult& r);
nlohmann::ordered_json serialize_ocr_summary(const OcrSummary& s);
// The job ticket of a run: {token, report}.
nlohmann::ordered_json serialize_ocr_ticket(const std::string& token, const OcrSummary& report);

}  // namespace tavlendo::ocr
