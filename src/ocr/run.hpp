#pragma once
// Recognising the pages of a document and laying the words over them as an invisible text layer.
// The run renders each selected page that has no text, has the recogniser read it, turns the word
// boxes into PDF points and hands the words to the text-layer writer.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/recognizer.hpp"
#include "ocr/types.hpp"
#include "pdf/engine/engine.hpp"

namespace tavlendo::ocr {

// The render of a page displayed w × h points: at most 300 dots per inch and 9,800 pixels on the
// longer side. Each side is rounded and saturated to a 32-bit integer (NaN gives 0).
struct RenderSize {
  float scale = 0;
  int32_t width = 0;
  int32_t height = 0;
};
RenderSize render_size(float w, float h);

// The requested indexes below `page_count`, in the order given, each index once (its first place).
std::vector<uint32_t> filter_page_indices(const std::vector<uint32_t>& requested, uint32_t page_count);

// One pass that joins touching pieces of a Japanese line back into words (no space between them);
// words of Latin script keep their separation.
std::vector<RecognizedWord> merge_japanese_words(const std::vector<RecognizedWord>& words);

// U+2010, U+2015, U+30FC, U+4E00 and U+FF0D between two ASCII letters or digits become "-" (part
// numbers that the recogniser read with a long vowel mark or the ideograph for one).
std::string normalize_dashes(std::string_view text);

// Pixel boxes (top-left origin) to PDF points (lower-left origin of the displayed page).
std::vector<OcrWord> to_pdf_word_boxes(const std::vector<RecognizedWord>& words, float sx, float sy,
                                       float page_height);

// The BGRA render as 8-bit grey (a quarter of the memory), for the recogniser.
GreyImage grey_image(const pdf::Bitmap& bitmap, int dpi);

// Recognises a rendered page: blank words dropped, Japanese pieces merged when the engine's tag is
// Japanese, dashes normalised. Recogniser failures pass through.
std::vector<RecognizedWord> recognize_bitmap(OcrEngine& engine, const pdf::Bitmap& bitmap, int dpi);
// The same on an image already made grey.
std::vector<RecognizedWord> recognize_image(OcrEngine& engine, GreyImage image);

// Receives the run's progress; must not throw.
using ProgressSink = std::function<void(const Progress&)>;

struct RunResult {
  std::vector<uint8_t> pdf;  // the new document, or a copy of the input when no page gave a word
  OcrSummary summary;
};

// The whole run. The recogniser is created first (a missing language fails before the document is
// touched). The engine lock is then held from opening the document until every selected page has been
// recognised (the next page renders on a second thread while the current one is read); progress
// {done, total} is sent before each page and once more at the end. Errors:
// languageMissing, recogniser errors, a poisoned lock, "PDFを開けません: " + the engine's text, page
// and render failures (Pdf), existingText (force), encryptedTextLayer (before the first page is
// recognised), and the text-layer writer's errors.
RunResult recognize_document(pdf::LockedEngine& engine, std::span<const uint8_t> pdf, const OcrOptions& options,
                             const Recognizers& recognizers, const ProgressSink& progress);

}  // namespace tavlendo::ocr
