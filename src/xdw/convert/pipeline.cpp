/*
 * Converts one DocuWorks file to PDF: it works on a copy, reads the document's structure, places
 * the pages one by one into a PDF writer, then finishes, corrects, reads back and writes the
 * bytes. Through the ConversionContext, place_page fills the writer and the annotation tally,
 * which is moved into the report at the end. A step that cannot be made good returns its error at
 * once, while a loss the conversion can live with becomes a warning. Pages must be placed before
 * the document is closed.
 */
#include "xdw/convert/pipeline.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "error/error.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "xdw/api/calls.hpp"
#include "xdw/convert/errors.hpp"
#include "xdw/convert/input.hpp"
#include "xdw/convert/place.hpp"
#include "xdw/convert/workdir.hpp"
#include "xdw/pdfgen/page.hpp"
#include "util/text.hpp"
#include "xdw/read/document.hpp"

namespace tavlendo::xdw::convert {

namespace {

// Counts a parent as well as its children: a group holding two annotations gives 3.
uint64_t count_annotations(const std::vector<read::XdwAnnotation>& list) {
  uint64_t n = 0;
  for (const auto& a : list) n += 1 + count_annotations(a.children);
  return n;
}

// Closes the document when it goes, unless closed before.
struct OpenDocument {
  api::XdwDocument document;
  bool open = true;
  void close() {
    if (open) api::close_document(document);
    // Makes a second close harmless, as the destructor runs after the explicit close too.
    open = false;
  }
  // A copy of an open object would close the same document twice, so keep a single one.
  ~OpenDocument() { close(); }
};

// {1, 3} becomes "1, 3"; an empty list gives an empty string.
std::string join(const std::vector<uint64_t>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
  return out;
}

// The input's file name without its last extension; none when it is not valid text.
std::optional<std::string> title_of(const std::string& input) {
  std::string stem = std::filesystem::path(input).stem().string();
  if (!util::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

}  // namespace

std::string default_author_label() { return "DocuWorks"; }

// An empty answer tells the caller to keep the bytes it has. An AppError is not caught here but by
// convert_document_report.
FreeTextPass default_freetext_pass() {
  return [](std::string_view pdf) -> std::optional<std::string> {
    auto fixed = pdf::freetext_ap::fix_freetext_appearances(pdf);
    if (!fixed) return std::nullopt;
    return std::move(fixed->bytes);
  };
}

Result<ConversionReport> convert_document_report(const std::string& input, const std::string& output,
                                                 const ConvertOptions& options, api::ApiSlot& slot,
                                                 const FreeTextPass& freetext) {
  const auto start = std::chrono::steady_clock::now();
  if (auto missing = check_input_file(input)) return std::move(*missing);
  auto binding = slot.get();
  if (!binding.ok()) return std::move(binding.error());
  const api::XdwApi& api = *binding.value();
  std::lock_guard lock(api::docuworks_lock());

  ConversionReport report;
  report.source = input;
  report.output = output;
  report.docuworksVersion = api.version;
  // Hashed before the copy is made, so that a change during copying also shows in the comparison
  // at the end.
  auto hash = hash_source_file(input);
  if (!hash.ok()) return std::move(hash.error());
  report.sourceSha256 = hash.value();

  auto folder = create_work_dir();
  if (!folder.ok()) return std::move(folder.error());
  const std::filesystem::path& work = folder.value().path();
  auto copy = copy_source_to_workdir(input, work);
  if (!copy.ok()) return std::move(copy.error());

  int32_t protect_type = 0;
  if (auto protection = api::get_protection_info(api, copy.value()); protection.ok()) {
    protect_type = protection.value().protect_type;
  }
  bool update = true;
  // Update mode is tried first because hiding the annotations is attempted only with it.
  auto opened = api::open_document(api, copy.value(), true);
  if (!opened.ok()) {
    auto read_only = api::open_document(api, copy.value(), false);
    // When both opens fail, the second error is the one reported.
    if (!read_only.ok()) return map_open_error(std::move(read_only.error()), protect_type);
    // Must come before the assignment below, which replaces the error quoted here.
    push_warning(report, "更新モードで開けないため注釈を非表示にできません: " + opened.error().display(),
                 warning_with_detail(new_warning_message("openReadOnly"), opened.error()));
    opened = std::move(read_only);
    update = false;
  }
  // Declared after the folder and so destroyed before it: an early return closes the document
  // first.
  OpenDocument doc{opened.value()};

  auto inspection = read::read_document_info(api, doc.document, copy.value());
  if (!inspection.ok()) return std::move(inspection.error());
  const read::XdwInspection& info = inspection.value();
  report.kind = info.kind;
  report.pages = info.pageCount;
  report.protected_ = info.protected_;
  report.signatures = info.signatures;
  report.hasText = info.hasText;
  for (const auto& page : info.pages) {
    if (page.hasText) report.pagesWithText.push_back(page.number);
    report.annotationsTotal += count_annotations(page.annotations);
  }

  bool hidden = false;
  if (update) {
    auto hide = api::show_or_hide_annotations(doc.document, false);
    if (hide.ok()) {
      hidden = true;
    } else {
      push_warning(report, "注釈を非表示にできません: " + hide.error().display(),
                   warning_with_detail(new_warning_message("hideAnnotationsFailed"), hide.error()));
    }
  }
  bool flattened = false;
  // Annotations that could not be hidden stay visible in the page images. A document without
  // annotations loses nothing, so it is not marked as flattened.
  if (!hidden && report.annotationsTotal != 0) {
    flattened = true;
    push_warning(report, "注釈はページ画像に焼き込まれました（PDF注釈としては作成していません）",
                 new_warning_message("annotationsFlattened"));
  }
  report.annotationsFlattened = flattened;
  if (info.hasText) {
    const std::string pages = join(report.pagesWithText);
    push_warning(report,
                 "本文テキストのあるページ（[" + pages + "]）は画像化で文字情報が失われます。検索できるようにするにはOCRが必要です",
                 warning_with_param(new_warning_message("textLost"), "pages", std::string_view(pages)));
  }
  if (info.signatures > 0) {
    push_warning(report, "DocuWorksの電子署名 " + std::to_string(info.signatures) + " 件はPDFへ引き継げません",
                 warning_with_param(new_warning_message("signaturesNotTransferred"), "signatures", info.signatures));
  }
  // This was read before the hide call above, so it reflects the document's own setting.
  if (!info.annotationsShown) {
    push_warning(report, "文書は注釈を非表示にする設定でしたが、PDFでは注釈を表示します",
                 new_warning_message("hiddenAnnotationsShown"));
  }

  auto writer = pdfgen::new_pdf_writer(options.authorLabel.value_or(default_author_label()));
  pdfgen::AnnotationTally tally;
  // Raises the resolution to at least 50: 20 becomes 50, 300 stays. The annotation layer may be
  // rendered only when hiding succeeded.
  ConversionContext context{doc.document, work,  options, std::max<uint32_t>(options.dpi, 50), flattened,
                            hidden && options.annotationsAsPdf, writer, tally, report};
  for (const auto& page : info.pages) {
    auto placed = place_page(context, page);
    if (!placed.ok()) return std::move(placed.error());
  }
  doc.close();

  if (info.kind == read::XdwKind::xbd) {
    for (const auto& part : info.documents) {
      // firstPage counts from 1, and 0 would wrap around as an index. With 3 pages, a part
      // starting at 4 gets no bookmark and is not counted.
      if (part.firstPage < 1 || part.firstPage > writer.pages.size()) continue;
      pdfgen::add_outline_item(writer, part.name, writer.pages[part.firstPage - 1]);
      ++report.bookmarks;
    }
  }
  // Takes the writer over, so bookmarks have to be added before this.
  auto finished = pdfgen::finish_document(std::move(writer), title_of(input));
  if (!finished.ok()) return std::move(finished.error());
  std::string bytes = std::move(finished.value());

  try {
    // bytes is replaced only after a successful pass; after an AppError the uncorrected PDF is
    // carried on.
    if (auto fixed = freetext(bytes)) bytes = std::move(*fixed);
  } catch (const error::AppError& e) {
    push_warning(report, "FreeTextの外観補正に失敗しました: " + e.fmt(),
                 warning_with_app_detail(new_warning_message("freeTextAppearanceFailed"), e));
  }

  // Tests the final bytes, after the correction, so an unreadable PDF is never written to the
  // output.
  if (auto unreadable = pdfgen::read_back_error(bytes)) return reread_failed_error(*unreadable);
  auto written = write_output_file(output, bytes);
  if (!written.ok()) return std::move(written.error());

  report.converted = std::move(tally.converted);
  report.pdfAnnotations = std::move(tally.pdfAnnotations);
  report.rasterized = tally.rasterized;
  report.skipped = std::move(tally.skipped);
  // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
  // have the same length.
  for (size_t i = 0; i < tally.warnings.size(); ++i) {
    push_warning(report, std::move(tally.warnings[i]), std::move(tally.warningMessages[i]));
  }
  report.outputBytes = bytes.size();

  // Compares content, not timestamps; a difference only adds a warning, as the output is already
  // written.
  auto after = hash_source_file(input);
  if (!after.ok()) return std::move(after.error());
  if (after.value() != report.sourceSha256) {
    push_warning(report, "警告：変換中に元ファイルが変更されました（他のアプリによる変更の可能性）",
                 new_warning_message("sourceChanged"));
  }
  // Counted from before the lock was taken, so time spent waiting for it is included.
  report.elapsedMs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  return report;
}

Result<nlohmann::json> convert_document(const std::string& input, const std::string& output,
                                        const ConvertOptions& options, api::ApiSlot& api) {
  auto report = convert_document_report(input, output, options, api);
  if (!report.ok()) return std::move(report.error());
  return serialize_conversion_report(report.value());
}

}  // namespace tavlendo::xdw::convert
