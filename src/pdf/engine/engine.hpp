#pragma once
// The native PDF engine: PDFium in resources/libpdfium.so, loaded at run time. PdfEngine and the
// Document, Page and PageObject values it hands out are plain C++; callers never see the engine's
// memory or its raw handles. PDFium is not thread-safe: the engine lives behind one process-wide lock
// (LockedEngine) and every use holds it from opening a document to closing it.
//
// A fault inside the engine (a WebAssembly trap: out-of-bounds access, unreachable code, exhausted
// stack) ends the current operation with a Pdf error. The faulted instance is dropped and a fresh one
// made at once, so one hostile file does not disable later work; documents and pages of the dropped
// instance become dead and their destructors do nothing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/poison_mutex.hpp"

namespace tavlendo::pdf {

namespace pdfium_backend {
struct Library;
}

class PdfEngine;

// left, bottom, right, top in default user space.
struct PageBox {
  float left = 0, bottom = 0, right = 0, top = 0;
};

// a b c d e f: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

enum class ObjectType { Unknown = 0, Text = 1, Path = 2, Image = 3, Shading = 4, Form = 5 };
enum class SegmentType { Unknown = -1, Line = 0, Bezier = 1, Move = 2 };

struct PathSegment {
  std::optional<std::pair<float, float>> point;  // none when the engine cannot read it
  SegmentType type = SegmentType::Unknown;
  bool close = false;
};

// A rendered page: BGRA pixels, rows of `stride` bytes.
struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bgra;
};

// Render flags (PDFium's values).
inline constexpr int kRenderAnnotations = 0x01;
inline constexpr int kRenderLcdText = 0x02;
inline constexpr int kRenderPrinting = 0x800;

// A page object, valid while its page is open.
class PageObject {
 public:
  ObjectType type() const;
  // None when the engine cannot read the matrix.
  std::optional<Matrix> matrix() const;
  // Objects inside a form object (0 for other kinds).
  uint32_t child_count() const;
  PageObject child(uint32_t index) const;
  // Segments of a path object (0 for other kinds).
  uint32_t segment_count() const;
  // Throws AppError (Pdf) when the engine has no such segment.
  PathSegment segment(uint32_t index) const;

 private:
  friend class Page;
  PageObject(PdfEngine* engine, uint64_t generation, uint32_t handle)
      : engine_(engine), generation_(generation), handle_(handle) {}
  PdfEngine* engine_;
  uint64_t generation_;
  uint32_t handle_;
};

class Page {
 public:
  Page(Page&& other) noexcept;
  Page& operator=(Page&&) = delete;
  Page(const Page&) = delete;
  ~Page();

  // Width and height in points (with the page's rotation applied, as PDFium reports them).
  std::pair<float, float> size() const;
  std::optional<PageBox> crop_box() const;
  std::optional<PageBox> media_box() const;
  // The /Rotate of the page in quarter turns clockwise (0..3).
  int rotation() const;
  // Renders onto white; `rotate` in quarter turns. Throws AppError (Pdf) for an impossible size.
  Bitmap render(uint32_t width, uint32_t height, int rotate = 0, int flags = kRenderAnnotations) const;
  // The page's text as UTF-16 code units.
  std::u16string text() const;
  // Whether the text holds any character other than white space.
  bool has_text() const;
  uint32_t object_count() const;
  PageObject object(uint32_t index) const;

 private:
  friend class Document;
  Page(PdfEngine* engine, uint64_t generation, uint32_t handle)
      : engine_(engine), generation_(generation), handle_(handle) {}
  PdfEngine* engine_;
  uint64_t generation_;
  uint32_t handle_;
};

class Document {
 public:
  Document(Document&& other) noexcept;
  Document& operator=(Document&&) = delete;
  Document(const Document&) = delete;
  ~Document();

  uint32_t page_count() const;
  // Width and height in points of page `index` with its rotation applied, read without loading the page
  // (as the viewer's engine lays pages out). Throws AppError (Pdf) when the engine has no such page.
  std::pair<float, float> page_size(uint32_t index) const;
  // Throws AppError (Pdf) "page <n> of <count> does not exist" or the engine's load failure; the
  // caller puts its own words in front.
  Page page(uint32_t index) const;

 private:
  friend class PdfEngine;
  Document(PdfEngine* engine, uint64_t generation, uint32_t handle)
      : engine_(engine), generation_(generation), handle_(handle) {}
  PdfEngine* engine_;
  uint64_t generation_;
  uint32_t handle_;
};

// Failure to open a document: the engine's text (e.g. "password required or incorrect password
// (PDFium error 4)"), thrown as AppError (Pdf) with that text alone; callers put their prefix in front.
class PdfEngine {
 public:
  PdfEngine(std::shared_ptr<pdfium_backend::Library> library, std::vector<std::string> font_roots);
  ~PdfEngine();
  PdfEngine(const PdfEngine&) = delete;
  PdfEngine& operator=(const PdfEngine&) = delete;

  // Opens a copy of `bytes`. A password with a NUL character is refused before the engine is asked.
  Document open_bytes(std::span<const uint8_t> bytes, const std::optional<std::string>& password);
  // Opens a file; the engine reads it block by block through its read-only file view (the file is visible
  // to it only while it opens it). A file that cannot be read fails with the reason in the error text.
  Document open_file(const std::filesystem::path& path, const std::optional<std::string>& password);

  // How many times a fault made the engine start afresh (for tests and logs).
  uint64_t restarts() const { return generation_ - 1; }
  // Makes the engine fault on purpose (tests of the recovery).
  void provoke_fault_for_testing();

 private:
  friend class Document;
  friend class Page;
  friend class PageObject;
  // Checks a call's status: a fault replaces the instance and throws; a refusal throws `refused`.
  void check(int status, const char* what);
  bool alive(uint64_t generation) const { return generation == generation_ && instance_ != nullptr; }
  void require(uint64_t generation) const;
  void restart();

  std::shared_ptr<pdfium_backend::Library> library_;
  std::vector<std::string> font_roots_;
  void* instance_ = nullptr;  // tvp_engine*
  uint64_t generation_ = 1;
};

// The engine behind the process-wide lock. A holder that ends with an AppError leaves the lock
// healthy (see with_engine); any other escape marks it for the rest of the run.
using LockedEngine = util::PoisonMutex<std::unique_ptr<PdfEngine>>;

// Runs `work(PdfEngine&)` under the lock. A lock already marked gives error::from_poisoned_lock(). An
// AppError from the work is an expected failure (a damaged file, a wrong password, an engine fault that
// was recovered from): it is rethrown after the lock was released normally, so it never marks the lock.
template <typename F>
auto with_engine(LockedEngine& locked, F&& work) -> decltype(work(std::declval<PdfEngine&>()));

}  // namespace tavlendo::pdf

#include "pdf/engine/engine_inl.hpp"
