/*
 * Gives access to PDFium through objects that check every library call and outlive its faults.
 * Documents, pages and page objects carry a raw handle, a plain pointer to the engine and the
 * generation they were made in, so the engine must outlive them. A call goes through require, then
 * the library, then check. A refusal leaves the instance as it is, while a trap makes restart
 * replace it and raise the generation before the error is thrown. From then on older objects fail
 * in require, and their destructors skip the close.
 */
#include "pdf/engine/engine.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>


#include "error/error.hpp"
#include "log/log.hpp"
#include "pdf/engine/library.hpp"
#include "pdf/engine/pdfium_backend.hpp"

namespace tavlendo::pdf {

using error::AppError;

namespace {

tvp_engine* as_engine(void* p) { return static_cast<tvp_engine*>(p); }

// Larger renders are refused: 20,000 × 20,000 pixels is far beyond any page the program shows.
constexpr uint64_t kMaxRenderPixels = 400'000'000;

}  // namespace

PdfEngine::PdfEngine(std::shared_ptr<pdfium_backend::Library> library, std::vector<std::string> font_roots)
    : library_(std::move(library)), font_roots_(std::move(font_roots)) {
  // The pointers borrow from the member, not from the parameter, which was moved from above. The
  // member is kept because restart builds the same list again.
  std::vector<const char*> roots;
  for (const auto& r : font_roots_) roots.push_back(r.c_str());
  char err[256] = {0};
  instance_ = library_->create(roots.data(), roots.size(), err, sizeof err);
  if (!instance_) throw AppError::pdf(std::string("cannot start the engine: ") + err);
}

PdfEngine::~PdfEngine() {
  // The instance is null when the last restart failed.
  if (instance_) library_->destroy(as_engine(instance_));
}

// Leaves instance_ null if no new engine can be made, and does not throw; callers that need an
// instance must look at it afterwards.
void PdfEngine::restart() {
  if (instance_) library_->destroy(as_engine(instance_));
  instance_ = nullptr;
  // Raised before the new instance is tried, so documents of the old one stay dead even if this
  // attempt fails and a later one succeeds. The first restart takes it from 1 to 2, and restarts()
  // then gives 1.
  ++generation_;
  std::vector<const char*> roots;
  for (const auto& r : font_roots_) roots.push_back(r.c_str());
  char err[256] = {0};
  instance_ = library_->create(roots.data(), roots.size(), err, sizeof err);
  // Logging is enough here: check throws its own error right after, and the next open tries a
  // restart again.
  if (!instance_) log::error("tavlendo::pdf::pdfium_backend", "PDFium could not be restarted after a fault: {}", err);
}

// Also covers the time without an instance, since alive() wants one as well as the right
// generation. Callers can use instance_ after it without a null test.
void PdfEngine::require(uint64_t generation) const {
  if (!alive(generation)) throw AppError::pdf("the document was closed after an engine fault");
}

void PdfEngine::check(int status, const char* what) {
  if (status == TVP_OK) return;
  if (status == TVP_TRAPPED) {
    // The reason has to be read before restart, which destroys the instance it is asked from.
    std::string reason = instance_ ? library_->trap_text(as_engine(instance_)) : "";
    log::warn("tavlendo::pdf::pdfium_backend", "PDFium fault ({}) while it was asked for {}; starting a fresh engine",
              reason, what);
    // The restart comes before the throw, so whoever catches the error already finds the
    // replacement in place.
    restart();
    throw AppError::pdf("PDFium stopped on a fault (" + reason + ")");
  }
  // Any other status is a plain refusal. The instance and generation stay, so documents that are
  // already open remain usable.
  throw AppError::pdf(std::string("PDFium could not give ") + what);
}

Document PdfEngine::open_bytes(std::span<const uint8_t> bytes, const std::optional<std::string>& password) {
  // The password goes on as a C string, which ends at the first NUL: "abc", NUL, "x" would be
  // tried as "abc". Such a password gets the wrong-password text instead.
  if (password && password->find('\0') != std::string::npos)
    throw AppError::pdf(pdfium_backend::describe_load_error(4));
  // The instance is missing only after a failed restart, so this is a second attempt. It needs the
  // test below because restart reports failure just by leaving the pointer null.
  if (!instance_) restart();
  if (!instance_) throw AppError::pdf("the engine is not available after a fault");
  tvp_handle doc = 0;
  uint32_t code = 0;
  int status = library_->load_document(as_engine(instance_), bytes.data(), bytes.size(),
                                       password ? password->c_str() : nullptr, &doc, &code);
  // Handled ahead of check because the load code gives a precise reason, such as a wrong password,
  // where check would only say that the document could not be had. A trap still goes to check.
  if (status == TVP_FAILED) throw AppError::pdf(pdfium_backend::describe_load_error(code));
  check(status, "the document");
  // check has thrown if there was a trap, so generation_ is still that of the instance which
  // issued the handle.
  return Document(this, generation_, doc);
}

Document PdfEngine::open_file(const std::filesystem::path& path, const std::optional<std::string>& password) {
  if (password && password->find('\0') != std::string::npos)
    throw AppError::pdf(pdfium_backend::describe_load_error(4));
  {
    // Say why a file cannot be read before the engine tries.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      // Copied at once, since building the message may change errno. If the stream left it at 0,
      // the text falls back to "no such file".
      int e = errno;
      throw AppError::pdf("cannot read " + path.string() + ": " + std::strerror(e ? e : ENOENT));
    }
  }
  if (!instance_) restart();
  if (!instance_) throw AppError::pdf("the engine is not available after a fault");
  // The engine reads the file itself, block by block: a page count of a large file reads little of it.
  tvp_handle doc = 0;
  uint32_t code = 0;
  int status = library_->load_file(as_engine(instance_), path.c_str(), password ? password->c_str() : nullptr, &doc,
                                   &code);
  if (status == TVP_FAILED) throw AppError::pdf(pdfium_backend::describe_load_error(code));
  check(status, "the document");
  return Document(this, generation_, doc);
}

void PdfEngine::provoke_fault_for_testing() {
  if (!instance_) restart();
  // The trap status takes the ordinary way through check, so this call ends in an AppError with a
  // restart already done.
  check(library_->provoke_trap(as_engine(instance_)), "a deliberate fault");
}

// ---------- Document ----------

Document::Document(Document&& other) noexcept
    : engine_(other.engine_), generation_(other.generation_), handle_(other.handle_) {
  // Marks the source as empty; otherwise both destructors would close the same handle.
  other.engine_ = nullptr;
}

Document::~Document() {
  // A handle from a dropped instance must not be closed in the new one, which never issued it.
  if (engine_ && engine_->alive(generation_))
    engine_->library_->close_document(as_engine(engine_->instance_), handle_);
}

uint32_t Document::page_count() const {
  engine_->require(generation_);
  uint32_t count = 0;
  // The const covers this object only: a trap here still replaces the instance behind the shared
  // engine pointer.
  engine_->check(engine_->library_->page_count(as_engine(engine_->instance_), handle_, &count), "the page count");
  return count;
}

std::pair<float, float> Document::page_size(uint32_t index) const {
  engine_->require(generation_);
  float w = 0, h = 0;
  engine_->check(engine_->library_->page_size_by_index(as_engine(engine_->instance_), handle_, index, &w, &h),
                 "the page size");
  return {w, h};
}

Page Document::page(uint32_t index) const {
  // page_count also does the require for this method, so the instance is known to be alive below.
  uint32_t count = page_count();
  // Indexes count from 0 and the message from 1. The sum is made in 64 bits so that index
  // 4294967295 reads as page 4294967296, not as page 0.
  if (index >= count)
    throw AppError::pdf("page " + std::to_string(uint64_t{index} + 1) + " of " + std::to_string(count) +
                        " does not exist");
  tvp_handle page = 0;
  int status = engine_->library_->load_page(as_engine(engine_->instance_), handle_, index, &page);
  // load_page returns no error code, so a refusal takes the fixed text for code 6.
  if (status == TVP_FAILED) throw AppError::pdf(pdfium_backend::describe_load_error(6));
  engine_->check(status, "the page");
  return Page(engine_, generation_, page);
}

// ---------- Page ----------

Page::Page(Page&& other) noexcept : engine_(other.engine_), generation_(other.generation_), handle_(other.handle_) {
  other.engine_ = nullptr;
}

Page::~Page() {
  if (engine_ && engine_->alive(generation_))
    engine_->library_->close_page(as_engine(engine_->instance_), handle_);
}

std::pair<float, float> Page::size() const {
  engine_->require(generation_);
  float w = 0, h = 0;
  engine_->check(engine_->library_->page_size(as_engine(engine_->instance_), handle_, &w, &h), "the page size");
  return {w, h};
}

namespace {

// Hands the status back instead of checking it, because check is private to the engine and its
// friend classes. An empty result can mean a failed call or an absent box; the caller's check
// sorts out the first, so users of crop_box and media_box see none only for an absent box.
std::optional<PageBox> read_box(const pdfium_backend::Library& lib, void* instance, uint32_t page, int which,
                                int& status) {
  float box[4] = {0, 0, 0, 0};
  int present = 0;
  status = lib.page_box(as_engine(instance), page, which, box, &present);
  if (status != TVP_OK || !present) return std::nullopt;
  return PageBox{box[0], box[1], box[2], box[3]};
}

}  // namespace

std::optional<PageBox> Page::crop_box() const {
  engine_->require(generation_);
  int status = TVP_OK;
  auto box = read_box(*engine_->library_, engine_->instance_, handle_, TVP_BOX_CROP, status);
  engine_->check(status, "the crop box");
  return box;
}

std::optional<PageBox> Page::media_box() const {
  engine_->require(generation_);
  int status = TVP_OK;
  auto box = read_box(*engine_->library_, engine_->instance_, handle_, TVP_BOX_MEDIA, status);
  engine_->check(status, "the media box");
  return box;
}

int Page::rotation() const {
  engine_->require(generation_);
  int32_t turns = 0;
  engine_->check(engine_->library_->page_rotation(as_engine(engine_->instance_), handle_, &turns), "the rotation");
  // Anything outside 0..3 counts as unrotated: 2 stays 2, while -1 and 4 give 0.
  return turns < 0 || turns > 3 ? 0 : turns;
}

Bitmap Page::render(uint32_t width, uint32_t height, int rotate, int flags) const {
  engine_->require(generation_);
  // Limiting each side keeps the casts to int32_t and the stride in range; the product is made in
  // 64 bits so it cannot wrap. 20,000 × 20,000 is exactly the limit and passes, 100,000 × 4,001 is
  // refused.
  if (width == 0 || height == 0 || width > 100'000 || height > 100'000 ||
      uint64_t{width} * height > kMaxRenderPixels)
    throw AppError::pdf("cannot render a page of " + std::to_string(width) + " × " + std::to_string(height) +
                        " pixels");
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.stride = width * 4;
  // Four bytes a pixel with no padding between rows. The largest permitted render takes 1.6
  // billion bytes, hence the size_t.
  bitmap.bgra.resize(size_t{bitmap.stride} * height);
  // Masking with 3 folds any number of quarter turns into 0..3: 5 becomes 1 and -1 becomes 3.
  engine_->check(engine_->library_->render(as_engine(engine_->instance_), handle_, static_cast<int32_t>(width),
                                           static_cast<int32_t>(height), rotate & 3, flags, bitmap.bgra.data(),
                                           bitmap.stride),
                 "a rendering");
  return bitmap;
}

std::u16string Page::text() const {
  engine_->require(generation_);
  size_t length = 0;
  // The first call passes no buffer and only asks for the length; the second fills a string of
  // that size. The length counts UTF-16 units, so a character outside the basic plane takes two.
  engine_->check(engine_->library_->page_text(as_engine(engine_->instance_), handle_, nullptr, 0, &length),
                 "the page text");
  std::u16string text(length, u'\0');
  if (length == 0) return text;
  engine_->check(engine_->library_->page_text(as_engine(engine_->instance_), handle_,
                                              reinterpret_cast<uint16_t*>(text.data()), length, &length),
                 "the page text");
  return text;
}

bool Page::has_text() const {
  // Fetches the whole text, then stops at the first unit that is not a space. NUL counts as space;
  // U+200B, just past the listed range, counts as text. Single units are enough, as no space in
  // the list needs a surrogate pair.
  for (char16_t c : text()) {
    bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0 ||
                 c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                 c == 0x202F || c == 0x205F || c == 0x3000 || c == 0x85;
    if (!space) return true;
  }
  return false;
}

uint32_t Page::object_count() const {
  engine_->require(generation_);
  uint32_t count = 0;
  // The 0 says that handle_ is a page; child_count passes 1 to the same call for a form object.
  engine_->check(engine_->library_->object_count(as_engine(engine_->instance_), handle_, 0, &count),
                 "the object count");
  return count;
}

PageObject Page::object(uint32_t index) const {
  engine_->require(generation_);
  tvp_handle object = 0;
  engine_->check(engine_->library_->object_at(as_engine(engine_->instance_), handle_, 0, index, &object),
                 "a page object");
  // A PageObject has no destructor and closes nothing, so it can be copied freely.
  return PageObject(engine_, generation_, object);
}

// ---------- PageObject ----------

ObjectType PageObject::type() const {
  engine_->require(generation_);
  int32_t type = 0;
  engine_->check(engine_->library_->object_type(as_engine(engine_->instance_), handle_, &type), "an object type");
  // Checked before the cast so that a number the enum does not name, such as 6, becomes Unknown.
  return type >= 1 && type <= 5 ? static_cast<ObjectType>(type) : ObjectType::Unknown;
}

std::optional<Matrix> PageObject::matrix() const {
  engine_->require(generation_);
  float m[6] = {1, 0, 0, 1, 0, 0};
  int ok = 0;
  engine_->check(engine_->library_->object_matrix(as_engine(engine_->instance_), handle_, m, &ok), "a matrix");
  // Without this test an unreadable matrix would pass for the identity that m starts with.
  if (!ok) return std::nullopt;
  return Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

uint32_t PageObject::child_count() const {
  engine_->require(generation_);
  uint32_t count = 0;
  engine_->check(engine_->library_->object_count(as_engine(engine_->instance_), handle_, 1, &count),
                 "the form's object count");
  return count;
}

PageObject PageObject::child(uint32_t index) const {
  engine_->require(generation_);
  tvp_handle object = 0;
  // The index is not compared with child_count here; a refusal by the library becomes an AppError
  // in check.
  engine_->check(engine_->library_->object_at(as_engine(engine_->instance_), handle_, 1, index, &object),
                 "a form object");
  return PageObject(engine_, generation_, object);
}

uint32_t PageObject::segment_count() const {
  engine_->require(generation_);
  uint32_t count = 0;
  engine_->check(engine_->library_->path_segment_count(as_engine(engine_->instance_), handle_, &count),
                 "the segment count");
  return count;
}

PathSegment PageObject::segment(uint32_t index) const {
  engine_->require(generation_);
  float x = 0, y = 0;
  int has_point = 0;
  int32_t type = -1, close = 0;
  engine_->check(engine_->library_->path_segment(as_engine(engine_->instance_), handle_, index, &x, &y, &has_point,
                                                 &type, &close),
                 "a path segment");
  PathSegment segment;
  // Set only when the library reports a point, so a real (0, 0) differs from one that could not be
  // read.
  if (has_point) segment.point = std::make_pair(x, y);
  // -1 to 2 are the enum's own values; a 3 would become Unknown.
  segment.type = type >= -1 && type <= 2 ? static_cast<SegmentType>(type) : SegmentType::Unknown;
  segment.close = close != 0;
  return segment;
}

}  // namespace tavlendo::pdf
