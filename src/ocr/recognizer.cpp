/*
 * Runs Tesseract behind the OcrEngine interface and finds out which languages it can read. A tag
 * is mapped to a model name, the model's file is looked up in the tessdata folder, and the
 * engine's constructor loads it. Recognition then walks the lines and words Tesseract found and
 * has line_words settle the boxes. The factory holds just the folder path, so each engine it
 * creates is independent; the one piece of shared state is the test override, kept under a mutex.
 */
#include "ocr/recognizer.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <system_error>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "util/text.hpp"

namespace tavlendo::ocr {

using error::AppError;
namespace fs = std::filesystem;

namespace {

struct Model {
  std::string_view tag;
  std::string_view model;
};
// Read in both directions, by model_for_tag and tag_for_model, so a tag and a model name may each
// appear once. Tags here are primary subtags, without a region.
constexpr std::array<Model, 2> kModels{{{"ja", "jpn"}, {"en", "eng"}}};

// The API object carries the image and its results from call to call, so one instance must not be
// used by two threads at once.
class TesseractEngine : public OcrEngine {
 public:
  TesseractEngine(std::string tag, const fs::path& tessdata, const std::string& model) : OcrEngine(std::move(tag)) {
    // Tesseract's own diagnostics would go to stderr; failures are reported through the return codes.
    std::vector<std::string> names{"debug_file"}, values{"/dev/null"};
    // The final false matters: with true, Tesseract skips parameters with "debug" in their name,
    // and debug_file would not be set.
    if (api_.Init(tessdata.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
      throw recognizer_error("the model \"" + model + "\" in " + tessdata.string() + " could not be loaded");
    }
    // Whole pages with columns, pictures and stray marks: the layout analysis the tesseract tool uses
    // (the library's own default reads the image as one block of text).
    api_.SetPageSegMode(tesseract::PSM_AUTO);
  }
  ~TesseractEngine() override { api_.End(); }

  std::vector<RecognizedWord> recognize(const GreyImage& image) override {
    // The product is formed in size_t because 32 bits would wrap: 65,536 × 65,536 would give 0 and
    // let an empty buffer through.
    if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height) {
      throw recognizer_error("empty image");
    }
    api_.SetImage(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 1,
                  static_cast<int>(image.width));
    // Must follow SetImage, as it applies to the image already set.
    api_.SetSourceResolution(image.dpi);
    if (api_.Recognize(nullptr) != 0) throw recognizer_error("recognition failed");
    std::vector<RecognizedWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (it) {
      // Lines in reading order, and the words of each line in order.
      do {
        // In a do-while loop, continue jumps to the condition, so the iterator still moves on past
        // an empty line; the same holds for empty words below.
        if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
        PixelBox line;
        it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
        std::vector<LinePiece> pieces;
        // The end of the line is tested before Next. Otherwise Next would step into the following
        // line, and the outer loop would then skip that line.
        do {
          if (it->Empty(tesseract::RIL_WORD)) continue;
          std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
          PixelBox box;
          if (!text || !it->BoundingBox(tesseract::RIL_WORD, &box.left, &box.top, &box.right, &box.bottom)) continue;
          // No confidence threshold: the Japanese model rates some correct words near zero.
          pieces.push_back({text.get(), box});
        } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it->Next(tesseract::RIL_WORD));
        for (auto& w : line_words(pieces, line)) words.push_back(std::move(w));
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_.Clear();
    return words;
  }

 private:
  tesseract::TessBaseAPI api_;
};

// Reads the folder at each call, so a model installed while the program runs is found the next
// time.
class TesseractRecognizers : public Recognizers {
 public:
  explicit TesseractRecognizers(fs::path tessdata) : tessdata_(std::move(tessdata)) {}
  std::vector<std::string> languages() const override { return installed_languages(tessdata_); }
  std::unique_ptr<OcrEngine> create(std::string_view tag) const override { return create_engine(tessdata_, tag); }

 private:
  fs::path tessdata_;
};

std::mutex g_override_mutex;
// Null means Tesseract. Read and written under g_override_mutex.
std::shared_ptr<const Recognizers> g_override;

}  // namespace

bool has_wide_character(std::string_view text) {
  // One such character is enough: "A4判" counts as wide, "A4" does not.
  for (char32_t c : util::code_points(text)) {
    if (c > 0x2FFF) return true;
  }
  return false;
}

// Example: a piece spans 10 to 30 and the next begins at 40. If both are wide, the first is
// stretched to 40; otherwise it stays at 30. Had it reached to 45, it would be cut to 40 in either
// case.
std::vector<RecognizedWord> line_words(const std::vector<LinePiece>& pieces, const PixelBox& line) {
  std::vector<RecognizedWord> out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const PixelBox& b = pieces[i].box;
    int right = std::min(b.right, line.right);
    if (i + 1 < pieces.size()) {
      int next = pieces[i + 1].box.left;
      // A neighbour that begins at or before this piece gives no usable limit, so the piece keeps
      // its own right edge, cut at the line's end.
      if (next > b.left) {
        right = has_wide_character(pieces[i].text) && has_wide_character(pieces[i + 1].text) ? next
                                                                                               : std::min(right, next);
      }
    }
    // Keeps the width at one pixel or more, for instance when a piece begins at 120 in a line that
    // ends at 100.
    if (right <= b.left) right = b.left + 1;
    out.push_back({pieces[i].text, static_cast<float>(b.left), static_cast<float>(line.top),
                   static_cast<float>(right - b.left), static_cast<float>(std::max(line.bottom - line.top, 1))});
  }
  return out;
}

// ja_ is computed from tag_, which works because the class declares tag_ first; members are
// initialised in that order.
OcrEngine::OcrEngine(std::string tag) : tag_(std::move(tag)), ja_(tag_.rfind("ja", 0) == 0) {}

std::optional<std::string> model_for_tag(std::string_view tag) {
  // Without a '-' find returns npos and substr keeps the whole tag. The comparison is
  // case-sensitive.
  std::string_view primary = tag.substr(0, tag.find('-'));
  for (const auto& m : kModels) {
    if (m.tag == primary) return std::string(m.model);
  }
  return std::nullopt;
}

std::optional<std::string> tag_for_model(std::string_view model) {
  for (const auto& m : kModels) {
    if (m.model == model) return std::string(m.tag);
  }
  return std::nullopt;
}

fs::path tessdata_dir(const platform::Env& env) {
  if (auto prefix = env.get("TESSDATA_PREFIX"); prefix && !prefix->empty()) return fs::path(*prefix);
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> installed_languages(const fs::path& tessdata) {
  std::vector<std::string> models;
  std::error_code ec;
  fs::directory_iterator it(tessdata, ec);
  if (ec) return {};
  // increment(ec) reports a failure through ec, where ++ would throw. On failure the iterator
  // becomes the end, so the check after the loop is what tells a broken read from a finished one;
  // a partial list is not returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    // A separate code, so that one file that cannot be examined is left out without making the
    // whole folder count as unreadable.
    std::error_code file_ec;
    if (p.extension() == ".traineddata" && it->is_regular_file(file_ec)) models.push_back(p.stem().string());
  }
  if (ec) return {};
  // Directory order is unspecified. Sorting by model name puts "eng" before "jpn", hence "en"
  // before "ja".
  std::sort(models.begin(), models.end());
  std::vector<std::string> tags;
  for (const auto& m : models) {
    if (auto tag = tag_for_model(m)) tags.push_back(*tag);
  }
  return tags;
}

std::unique_ptr<OcrEngine> create_engine(const fs::path& tessdata, std::string_view tag) {
  auto model = model_for_tag(tag);
  std::error_code ec;
  // Checked before loading, so a missing file gives the message about installing a package, while
  // a file that is there but cannot be loaded gives the constructor's error.
  if (!model || !fs::is_regular_file(tessdata / (*model + ".traineddata"), ec)) throw language_missing_error(tag);
  return std::make_unique<TesseractEngine>(std::string(tag), tessdata, *model);
}

std::shared_ptr<const Recognizers> tesseract_recognizers(fs::path tessdata) {
  return std::make_shared<TesseractRecognizers>(std::move(tessdata));
}

std::shared_ptr<const Recognizers> recognizers() {
  {
    std::lock_guard lock(g_override_mutex);
    // Returns a shared copy, so a caller keeps its recognisers alive even if the override is
    // replaced meanwhile.
    if (g_override) return g_override;
  }
  return tesseract_recognizers(tessdata_dir(platform::process_env()));
}

void set_recognizers_for_testing(std::shared_ptr<const Recognizers> replacement) {
  std::lock_guard lock(g_override_mutex);
  g_override = std::move(replacement);
}

AppError language_missing_error(std::string_view tag) {
  std::string t(tag);
  auto model = model_for_tag(tag);
  // "ja-JP" names the package tesseract-ocr-jpn; an unknown tag gets the general form with an
  // ellipsis.
  std::string package = model ? "「tesseract-ocr-" + *model + "」" : "（tesseract-ocr-…）";
  return AppError::localized(AppError::general("このPCには「" + t + "」のOCRがありません。Tesseractの言語パッケージ" +
                                               package + "をインストールしてください"),
                             "native.ocr.languageMissing")
      .with_param("language", t);
}

AppError recognizer_error(std::string_view text) { return AppError::general("Tesseract OCR: " + std::string(text)); }

}  // namespace tavlendo::ocr
