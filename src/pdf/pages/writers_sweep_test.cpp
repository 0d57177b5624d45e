// Sweep of the page writers (text blocks, overlays) over the shared corpus of real-world PDFs: neither
// may crash or hang; each answers either a document that the engine opens with the page count it had,
// or an error of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <qpdf/QPDFWriter.hh>

#include "pdf/fonts/font_fixtures.hpp"
#include "pdf/pages/overlay.hpp"
#include "pdf/appearance/shape_ap.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/pages/text_block.hpp"

namespace tavlendo::pdf {
namespace {

using error::AppError;

const std::filesystem::path kCorpus = std::filesystem::path(TAVLENDO_SOURCE_DIR) / ".." / "shared" / "corpus";

// Files whose page tree PDFium and qpdf read differently (see the engine's corpus sweep): the rewritten
// tree is qpdf's reading.
const std::set<std::string> kKnownDisagreements = {
    "pdfs/pdfjs/issue21436.pdf",
    "pdfs/qpdf/pages-is-page.pdf",
};

std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  std::ifstream in(kCorpus / "manifest.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) files.push_back(line.substr(0, line.find('\t')));
  return files;
}

TEST(WritersSweep, NeverCrashAndAnswerReadableDocumentsOrErrors) {
  auto files = corpus_files();
  ASSERT_GT(files.size(), 100u) << "corpus not found at " << kCorpus;
  auto engine = testing::make_engine();
  ASSERT_NE(engine, nullptr);
  auto roots = testing::font_fixture_roots();

  text_block::TextBlock block;
  block.x = 40;
  block.y = 40;
  block.width = 200;
  block.height = 40;
  block.text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text";
  block.font_size = 12;
  block.font = "gothic";
  overlay::OverlayOptions options;
  options.texts.push_back({"{page} / {total}", overlay::TextAlign::Center, false, overlay::EdgeTextKind::Number});
  options.texts.push_back({"\xE3\x83\x98\xE3\x83\x83\xE3\x83\x80", overlay::TextAlign::Left, true, overlay::EdgeTextKind::Text});
  options.watermark = overlay::Watermark{};
  options.watermark->text = "COPY";

  size_t written = 0, refused = 0;
  std::vector<std::string> faults;
  for (const auto& name : files) {
    SCOPED_TRACE(name);
    std::ifstream in(kCorpus / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<uint32_t> pages;
    try {
      pages = engine->open_bytes(bytes, std::nullopt).page_count();
    } catch (const AppError&) {
    }
    for (int writer = 0; writer < 2; ++writer) {
      auto started = std::chrono::steady_clock::now();
      std::vector<uint8_t> out;
      try {
        out = writer == 0 ? text_block::draw_text_block(bytes, block, roots) : overlay::apply_overlay(bytes, options);
      } catch (const AppError& e) {
        ++refused;
        if (e.base_kind() != error::Kind::Pdf && e.base_kind() != error::Kind::NotFound) {
          faults.push_back(name + ": unexpected error " + e.fmt());
        }
        continue;
      } catch (const std::exception& e) {
        faults.push_back(name + ": escaped " + e.what());
        continue;
      }
      ++written;
      auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (seconds > 20) faults.push_back(name + ": took " + std::to_string(seconds) + " s");
      try {
        uint32_t after = engine->open_bytes(out, std::nullopt).page_count();
        if (pages && after != *pages && !kKnownDisagreements.count(name)) {
          faults.push_back(name + ": " + std::to_string(*pages) + " pages became " + std::to_string(after));
        }
      } catch (const AppError& e) {
        faults.push_back(name + ": the result does not open: " + e.fmt());
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_GT(written, 150u);
  std::cout << "writers over " << files.size() << " files: " << written << " written, " << refused << " refused\n";
}

// The file with an own arrow and an own bubble added to its first page (written by the object model),
// or none when the object model cannot load or write it.
std::optional<std::string> with_own_annotations(const std::vector<uint8_t>& bytes) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("in.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (q.getTrailer().hasKey("/Encrypt")) return std::nullopt;
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle arrow = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Line /Rect [40 40 200 60] /L [50 50 190 50] /LE [/None /OpenArrow]"
        " /EPDFCustom ({\"tvArrow\":2}) >>"));
    QPDFObjectHandle bubble = QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [40 80 200 160] /CL [30 60 40 90 40 90]"
        " /DA (/Helv 10 Tf 0 g) /Contents <FEFF65E5672C> /EPDFCustom ({\"tvFont\":null,\"tvBubble\":\"cloud\"}) >>");
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray()) {
      annots.appendItem(arrow);
      annots.appendItem(bubble);
    } else {
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({arrow, bubble}));
    }
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setObjectStreamMode(qpdf_o_preserve);
    w.write();
    auto buffer = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TEST(WritersSweep, AppearanceRebuildNeverFailsAndKeepsPages) {
  auto files = corpus_files();
  ASSERT_GT(files.size(), 100u) << "corpus not found at " << kCorpus;
  auto engine = testing::make_engine();
  ASSERT_NE(engine, nullptr);
  size_t rebuilt = 0, with_own = 0;
  std::vector<std::string> faults;
  for (const auto& name : files) {
    std::ifstream in(kCorpus / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::string> own = with_own_annotations(bytes);
    std::vector<std::string> inputs{std::string(bytes.begin(), bytes.end())};
    if (own) inputs.push_back(*own);
    for (size_t k = 0; k < inputs.size(); ++k) {
      std::optional<uint32_t> pages;
      try {
        pages = engine->open_bytes(std::vector<uint8_t>(inputs[k].begin(), inputs[k].end()), std::nullopt).page_count();
      } catch (const AppError&) {
      }
      shape_ap::AppearanceFix fix;
      try {
        fix = shape_ap::fix_annotation_appearances(inputs[k]);
      } catch (const std::exception& e) {
        faults.push_back(name + ": escaped " + e.what());
        continue;
      }
      if (k == 1 && !fix.bytes) faults.push_back(name + ": own annotations not rebuilt");
      if (!fix.bytes) continue;
      ++(k == 0 ? rebuilt : with_own);
      try {
        uint32_t after = engine->open_bytes(std::vector<uint8_t>(fix.bytes->begin(), fix.bytes->end()), std::nullopt)
                             .page_count();
        if (pages && after != *pages && !kKnownDisagreements.count(name)) {
          faults.push_back(name + ": " + std::to_string(*pages) + " pages became " + std::to_string(after));
        }
      } catch (const AppError& e) {
        faults.push_back(name + ": the result does not open: " + e.fmt());
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_GT(with_own, 100u);
  std::cout << "appearances over " << files.size() << " files: " << rebuilt << " rebuilt as they are, " << with_own
            << " with own annotations added\n";
}

}  // namespace
}  // namespace tavlendo::pdf
