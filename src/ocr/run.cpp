/*
 * Drives a recognition run as a short pipeline: a page is rendered, made grey, read, has its words
 * cleaned up and their boxes turned into PDF points, and joins a list of page texts. The steps
 * between are plain functions without shared state. recognize_document connects them and owns the
 * threading, in which the render of one page overlaps the reading of the page before it. The text
 * layer is written after the last page, so a failure on the way yields no document.
 */
#include "ocr/run.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <tuple>
#include <limits>
#include <optional>
#include <unordered_set>

#include "ocr/text_layer.hpp"
#include "util/text.hpp"

namespace tavlendo::ocr {

using error::AppError;

namespace {

int32_t saturate(float v) {
  if (std::isnan(v)) return 0;
  // Converting a float outside the integer's range is undefined, so the limits are tested first.
  // 2147483647 is not a float and rounds to 2147483648; the test must be >= to catch that value.
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_dash_like(char32_t c) { return c == 0x2010 || c == 0x2015 || c == 0x30FC || c == 0x4E00 || c == 0xFF0D; }

// A selected page as the recogniser needs it.
struct PreparedPage {
  bool has_text = false;
  float width = 0;  // points, as displayed
  float height = 0;
  int32_t rotation = 0;  // degrees
  GreyImage image;
};

// Loads the page and, when it carries no text, renders it at the recognition scale.
PreparedPage prepare_page(const pdf::Document& doc, uint32_t index) {
  pdf::Page page = doc.page(index);
  PreparedPage out;
  out.has_text = page.has_text();
  // Size and image stay empty here, so has_text must be looked at before anything else in the
  // result.
  if (out.has_text) return out;
  std::tie(out.width, out.height) = page.size();
  RenderSize size = render_size(out.width, out.height);
  // A negative side would turn into a huge number when made unsigned, so it becomes 0 first.
  pdf::Bitmap bitmap = page.render(static_cast<uint32_t>(std::max(size.width, 0)),
                                   static_cast<uint32_t>(std::max(size.height, 0)));
  // The scale is pixels per point and a point is 1/72 inch: 4.1666665 × 72 gives 300 dpi, and a
  // page 4,900 points long, with scale 2, gives 144.
  out.image = grey_image(bitmap, std::max(1, static_cast<int>(std::lround(size.scale * 72.0f))));
  int quarter = page.rotation();
  out.rotation = quarter >= 0 && quarter <= 3 ? quarter * 90 : 0;
  return out;
}

}  // namespace

RenderSize render_size(float w, float h) {
  // An A4 page of 595 × 842 points takes the second limit and becomes 2479 × 3508 pixels. The
  // first takes over once the longer side exceeds about 2,352 points.
  float scale = std::min(9800.0f / std::max(w, h), 4.1666665f);
  return {scale, saturate(std::round(w * scale)), saturate(std::round(h * scale))};
}

std::vector<uint32_t> filter_page_indices(const std::vector<uint32_t>& requested, uint32_t page_count) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  for (uint32_t i : requested) {
    // With 5 pages, the request 3, 0, 3, 9 gives 3, 0.
    if (i < page_count && seen.insert(i).second) out.push_back(i);
  }
  return out;
}

std::vector<RecognizedWord> merge_japanese_words(const std::vector<RecognizedWord>& words) {
  std::vector<RecognizedWord> out;
  for (const auto& c : words) {
    if (!out.empty()) {
      // The comparison is with the word built so far, not with the previous input piece, so a run
      // of touching pieces collapses into one word.
      RecognizedWord& p = out.back();
      float gap = c.x - (p.x + p.width);
      float m = std::max(p.height, c.height);
      // With both heights at 40, the gap must lie between -12 and 24 and the tops must differ by
      // less than 20, which keeps separate lines apart. Two Latin words fail the last condition,
      // however close they are.
      if (gap > -0.3f * p.height && gap < 0.6f * m && std::fabs(p.y - c.y) < 0.5f * m &&
          (has_wide_character(p.text) || has_wide_character(c.text))) {
        float y = std::min(p.y, c.y);
        float right = std::max(p.x + p.width, c.x + c.width);
        float bottom = std::max(p.y + p.height, c.y + c.height);
        p.text += c.text;
        p.width = right - p.x;
        p.height = bottom - y;
        p.y = y;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string normalize_dashes(std::string_view text) {
  std::u32string cps = util::code_points(text);
  bool changed = false;
  // Starts at the second character and stops before the last, so both neighbours exist; writing i
  // + 1 < size also avoids the wrap of size - 1 on empty text. "3ー5ー7" becomes "3-5-7", while two
  // dashes in a row stay as they are.
  for (size_t i = 1; i + 1 < cps.size(); ++i) {
    if (is_dash_like(cps[i]) && is_ascii_alnum(cps[i - 1]) && is_ascii_alnum(cps[i + 1])) {
      cps[i] = U'-';
      changed = true;
    }
  }
  return changed ? util::from_code_points(cps) : std::string(text);
}

std::vector<OcrWord> to_pdf_word_boxes(const std::vector<RecognizedWord>& words, float sx, float sy,
                                       float page_height) {
  std::vector<OcrWord> out;
  out.reserve(words.size());
  for (const auto& w : words) {
    // The bottom edge of the pixel box becomes the PDF y. At 0.24 points per pixel on a page 842
    // high, a box at y 100 with height 40 lands at 842 - 140 × 0.24 = 808.4.
    out.push_back({w.text, w.x * sx, page_height - (w.y + w.height) * sy, w.width * sx, w.height * sy});
  }
  return out;
}

GreyImage grey_image(const pdf::Bitmap& bitmap, int dpi) {
  GreyImage out{bitmap.width, bitmap.height, dpi, {}};
  out.pixels.resize(size_t{bitmap.width} * bitmap.height);
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    // Source rows are stride bytes apart and may be padded; the grey rows are packed.
    const uint8_t* row = bitmap.bgra.data() + size_t{y} * bitmap.stride;
    uint8_t* dst = out.pixels.data() + size_t{y} * bitmap.width;
    for (uint32_t x = 0; x < bitmap.width; ++x) {
      // The fourth byte, alpha, is ignored. The weights add up to 256, so white stays 255, and the
      // 128 rounds to nearest before the shift.
      const uint8_t* p = row + size_t{x} * 4;
      // ITU-R BT.601 luma from B, G, R.
      dst[x] = static_cast<uint8_t>((29u * p[0] + 150u * p[1] + 77u * p[2] + 128u) >> 8);
    }
  }
  return out;
}

std::vector<RecognizedWord> recognize_bitmap(OcrEngine& engine, const pdf::Bitmap& bitmap, int dpi) {
  return recognize_image(engine, grey_image(bitmap, dpi));
}

// The order counts. Blank pieces go first so that they cannot take part in a merge, and dashes
// come last because "A", "ー" and "1" may arrive as three pieces and show a dash between letters or
// digits only once joined.
std::vector<RecognizedWord> recognize_image(OcrEngine& engine, GreyImage image) {
  std::vector<RecognizedWord> words;
  for (auto& w : engine.recognize(image)) {
    if (!util::is_blank(w.text)) words.push_back(std::move(w));
  }
  if (engine.ja()) words = merge_japanese_words(words);
  for (auto& w : words) w.text = normalize_dashes(w.text);
  return words;
}

RunResult recognize_document(pdf::LockedEngine& engine, std::span<const uint8_t> pdf, const OcrOptions& options,
                             const Recognizers& recognizers, const ProgressSink& progress) {
  std::unique_ptr<OcrEngine> recognizer = recognizers.create(options.language);
  RunResult result;
  std::vector<PageText> layer;
  pdf::with_engine(engine, [&](pdf::PdfEngine& pdfium) {
    std::optional<pdf::Document> doc;
    try {
      doc.emplace(pdfium.open_bytes(pdf, options.password));
    } catch (const AppError& e) {
      throw AppError::pdf("PDFを開けません: " + (e.base_kind() == error::Kind::Pdf ? e.text() : e.fmt()));
    }
    uint32_t n = doc->page_count();
    std::vector<uint32_t> selected;
    // An absent list selects every page. An empty one selects none, and the run then returns a
    // copy of the input.
    if (options.pages) {
      selected = filter_page_indices(*options.pages, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) selected.push_back(i);
    }
    const auto total = static_cast<uint32_t>(selected.size());
    // The next page is loaded and rendered while the recogniser reads the current one; only one thread
    // uses the PDF engine at a time (this one does not touch it while a render runs). Pages are still
    // recognised one after the other, and a failure is raised in page order. Declared after the
    // document: a render still running when the run fails is waited for before the document closes.
    std::future<PreparedPage> next;
    auto prepare = [&](uint32_t k) {
      // launch::async forces a real thread; the default policy could put the render off until
      // get(). The page index is copied into the task, while the document is shared by reference
      // and must outlive it.
      next = std::async(std::launch::async, [&doc, index = selected[k]] { return prepare_page(*doc, index); });
    };
    if (total > 0) prepare(0);
    bool encryption_checked = false;
    for (uint32_t k = 0; k < total; ++k) {
      const uint32_t index = selected[k];
      progress({k, total});
      PreparedPage page = next.get();
      // Started only after get() has returned, so two renders never overlap.
      if (k + 1 < total) prepare(k + 1);
      if (page.has_text) {
        if (options.force) throw existing_text_error();
        result.summary.pages.push_back({index, true, 0, 0});
        continue;
      }
      // The layer could not be written into an encrypted document: refuse it before the first page
      // is recognised rather than after the last.
      if (!encryption_checked) {
        // Done once, at the first page without text. A document whose selected pages all have text
        // is therefore not refused for being encrypted.
        encryption_checked = true;
        if (is_encrypted_document(pdf)) throw encrypted_text_layer_error();
      }
      // Taken from the actual image size rather than from the scale, because the sides were
      // rounded: 595 / 2479 is not exactly 1 / 4.1666665.
      float sx = page.width / static_cast<float>(page.image.width);
      float sy = page.height / static_cast<float>(page.image.height);
      auto boxes = to_pdf_word_boxes(recognize_image(*recognizer, std::move(page.image)), sx, sy, page.height);
      uint64_t chars = 0;
      // Counts code points, not UTF-8 bytes: "契約" adds 2, not 6.
      for (const auto& b : boxes) chars += util::code_points(b.text).size();
      result.summary.pages.push_back({index, false, boxes.size(), chars});
      if (!boxes.empty()) layer.push_back({index, page.rotation, std::move(boxes)});
    }
    progress({total, total});
  });
  for (const auto& p : result.summary.pages) result.summary.total_words += p.words;
  recognizer.reset();
  // The writer receives the locked engine itself, so it is called after the block above has let go
  // of it.
  if (layer.empty()) {
    result.pdf.assign(pdf.begin(), pdf.end());
  } else {
    result.pdf = append_text_layer(engine, pdf, layer);
  }
  return result;
}

}  // namespace tavlendo::ocr
