#pragma once
// The text recogniser behind a small interface: Tesseract (LSTM models from the tessdata folder) in the
// program, a fake in tests. A recogniser is made for one language tag, used by one thread and dropped
// when its run ends.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"
#include "ocr/types.hpp"
#include "platform/env.hpp"

namespace tavlendo::ocr {

// An 8-bit grey image, rows of `width` bytes, scanned at `dpi`.
struct GreyImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int dpi = 300;
  std::vector<uint8_t> pixels;
};

class OcrEngine {
 public:
  explicit OcrEngine(std::string tag);
  virtual ~OcrEngine() = default;
  // The words in reading order (lines in order, each line's words in order), boxes in image pixels.
  // Failures: AppError (General "Tesseract OCR: …").
  virtual std::vector<RecognizedWord> recognize(const GreyImage& image) = 0;
  const std::string& tag() const { return tag_; }
  // The tag begins with "ja": the recogniser's pieces of Japanese lines are merged into words.
  bool ja() const { return ja_; }

 private:
  std::string tag_;
  bool ja_;
};

// The recognisers installed on this machine.
class Recognizers {
 public:
  virtual ~Recognizers() = default;
  // The language tags that have a recogniser; [] when none can be found. Never throws.
  virtual std::vector<std::string> languages() const = 0;
  // A recogniser for the tag. No model for it: "native.ocr.languageMissing" (see language_missing_error).
  virtual std::unique_ptr<OcrEngine> create(std::string_view tag) const = 0;
};

// True when the text holds a character above U+2FFF (kana, CJK ideographs, full-width forms).
bool has_wide_character(std::string_view text);

// A piece of a recognised line as Tesseract boxes it: pixels, edges from the top-left corner.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct LinePiece {
  std::string text;
  PixelBox box;
};
// The words of one recognised line. The LSTM recogniser places word edges only roughly (a piece of a
// Japanese line may reach into the next piece, or stop short of it), while its line boxes are exact.
// So every word takes the line's top and height, which keeps one baseline per line, and a word ends
// where the next one begins: exactly there when both hold wide characters (Japanese has no spaces
// between them), else no later than there. The pieces of a Japanese line then touch, as the merge of
// Japanese words expects.
std::vector<RecognizedWord> line_words(const std::vector<LinePiece>& pieces, const PixelBox& line);

// The model name for a tag, by its primary subtag ("ja-JP" → "jpn", "en" → "eng"); none when unknown.
std::optional<std::string> model_for_tag(std::string_view tag);
// The tag for a model name ("jpn" → "ja"); none for "osd" and unknown names.
std::optional<std::string> tag_for_model(std::string_view model);

// The tessdata folder: TESSDATA_PREFIX when set and not empty, else Debian's folder of Tesseract 5.
std::filesystem::path tessdata_dir(const platform::Env& env);

// The tags of the models in the folder (files "<model>.traineddata" with a known model name), in the
// order of the model names; [] when the folder cannot be read.
std::vector<std::string> installed_languages(const std::filesystem::path& tessdata);

// Tesseract with the models of `tessdata`. create_engine loads the model (LSTM only) at once.
std::unique_ptr<OcrEngine> create_engine(const std::filesystem::path& tessdata, std::string_view tag);
std::shared_ptr<const Recognizers> tesseract_recognizers(std::filesystem::path tessdata);

// The recognisers the commands use: Tesseract in the tessdata folder of the process environment, or
// what a test put in place.
std::shared_ptr<const Recognizers> recognizers();
// Replaces the recognisers for the rest of the process (tests); null restores Tesseract.
void set_recognizers_for_testing(std::shared_ptr<const Recognizers> replacement);

// Localized "native.ocr.languageMissing" {language: tag} around General, telling which Tesseract
// language package to install.
error::AppError language_missing_error(std::string_view tag);
// General "Tesseract OCR: " + the recogniser's text.
error::AppError recognizer_error(std::string_view text);

}  // namespace tavlendo::ocr
