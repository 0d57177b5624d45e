// A stand-in for the DocuWorks API library, for tests only: a shared object named xdwapi.dll that exports
// the sixteen functions the bridge calls, with the records of xdwapi_abi.h, and serves synthetic documents
// described by small JSON fixtures (README.md beside this file). It checks every size field, option and
// record it receives and answers XDW_E_INVALIDARG (0x80070057) to a wrong one. Each call is written as one
// JSON line to the file named by XDWAPI_STANDIN_LOG when that variable is set.
//
// Built with XDWAPI_STANDIN_MINIMAL it lacks the seven optional exports.

#include <algorithm>
#include <array>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <jpeglib.h>

#include <nlohmann/json.hpp>

#include "testing/pdf_fixtures.hpp"
#include "util/text.hpp"
#include "xdw/api/xdwapi_abi.h"

// C linkage keeps the exported names unmangled so a loader can look them up by plain text, and
// default visibility exports them even when the library is built with hidden symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Results share one int: zero or more means success, often a byte count, while the codes below
// have the top bit set and so turn negative in the cast. Checks such as `result >= 0` depend on
// that split.
constexpr int kOk = 0;
constexpr int E_INFO_NOT_FOUND = static_cast<int>(0x80040002u);
constexpr int E_INVALID_OPERATION = static_cast<int>(0x80040004u);
constexpr int E_FILE_NOT_FOUND = static_cast<int>(0x80070002u);
constexpr int E_BAD_FORMAT = static_cast<int>(0x8007000Bu);
constexpr int E_INVALIDARG = static_cast<int>(0x80070057u);
constexpr int E_INSUFFICIENT_BUFFER = static_cast<int>(0x8007007Au);
constexpr int E_UNEXPECTED = static_cast<int>(0x8000FFFFu);

// The version text XDW_GetInformation answers for index 1.
constexpr const char* kVersion = "9.1.0 stand-in";

// Each export holds this lock from its first line to its return, so it covers the registries, the
// document counter and the log file. A fixture's delay is slept while holding it, so a slow call
// also holds up calls from other threads.
std::recursive_mutex g_lock;

// ---- text ----

std::string utf16_to_utf8(const char16_t* s) {
  // A null path becomes an empty string, which lets the exports build their log arguments before
  // they have checked the pointer.
  if (!s) return {};
  size_t n = 0;
  while (s[n]) ++n;
  return tavlendo::util::utf16_to_utf8(s, n);
}

using tavlendo::util::utf8_to_utf16;

std::vector<uint8_t> hex_bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes two digits at a time, so "0aFF" gives the bytes 0x0A and 0xFF; a single digit left at
  // the end is dropped by the bound.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// A result code or type id given as a number or as a hexadecimal text "0x…".
int32_t fixture_int(const json& v) {
  // The text is read as an unsigned number first because a code such as "0x80040002" does not fit
  // a signed 32-bit integer; the cast then gives the negative value that callers see.
  if (v.is_string()) return static_cast<int32_t>(std::stoul(v.get<std::string>(), nullptr, 16));
  // The JSON library stores non-negative integers as unsigned, so 2147942487 passes through
  // uint32_t and becomes the negative code 0x80070057. Negative numbers take the last line.
  if (v.is_number_unsigned()) return static_cast<int32_t>(v.get<uint32_t>());
  return v.get<int32_t>();
}

// ---- the served model ----

struct Annotation {
  std::string label;  // the fixture's "id", else "a{n}"
  // Counted from 1 over the whole document; a child carries the page of its parent.
  int page = 0;
  // Positions and sizes are in hundredths of a millimetre from the top left of the page, 2540 to
  // the inch, as the conversions in page_pdf and page_raster show.
  int32_t type = 0, x = 0, y = 0, width = 0, height = 0;
  // Kept as JSON and turned into bytes only when read, since the two attribute exports encode the
  // same value differently.
  json attributes = json::object();
  // Not owned: the nodes belong to the document's flat `annotations` list.
  std::vector<Annotation*> children;
};

// One page of the served document. The default size is 210 by 297 mm, which is A4 upright, and the
// sizes use the same unit as the annotations.
struct Page {
  int32_t width = 21000, height = 29700, page_type = 2, rotation = 0;
  std::string text;
  // Top-level annotations only, not owned; nested ones are reached through `children`.
  std::vector<Annotation*> annotations;
  double pdf_scale_x = 1, pdf_scale_y = 1;  // the page PDF's MediaBox against the page size
  std::string pdf_file;                      // a page PDF served as is instead of the written one
};

// A rule from the fixture that disturbs matching calls. Each optional condition that is set must
// match, and one left unset matches anything, so a rule with only `call` hits every call of that
// export.
struct Fault {
  std::string call;
  // Without a result the rule only delays or appends and the call goes on. A result of 0 still
  // counts as an answer: the call reports success but its normal work is skipped and no output is
  // filled in.
  std::optional<int32_t> result;
  std::optional<int> image_type;
  std::optional<int> open_option;
  std::string append_to;  // a file that gets one more byte whenever the fault matches
  std::optional<int> page, position;
  std::optional<std::string> annotation, attribute;
  int delay_ms = 0;
};

// An opened fixture. Its address is the document handle, valid from a successful open until a
// close that is served.
struct Document {
  std::string label;
  std::string path;  // the file that was opened
  // Set when the file was opened with option 1; XDW_ShowOrHideAnnotations refuses to change the
  // display without it.
  bool update = false;
  bool binder = false;
  // Decides whether rendered pages carry the annotation boxes, and is reported by the information
  // exports.
  bool annotations_shown = true;
  int32_t signatures = 0;
  std::vector<std::pair<std::string, int>> parts;  // binder documents: name, page count
  // For a binder, the pages of all parts one after another, so page numbers run on across parts.
  std::vector<Page> pages;
  // Owns every annotation, nested ones included, in the order they were created. Holding them by
  // unique_ptr keeps their addresses stable while the vector grows, which the raw pointers and
  // handles depend on.
  std::vector<std::unique_ptr<Annotation>> annotations;
  std::vector<Fault> faults;
};

// The open documents, owned through these raw pointers from open to close. A handle is looked up
// here before it is dereferenced, so a stale or foreign pointer is turned away.
std::set<Document*> g_documents;
// Maps each annotation handle to its document and node, since the attribute exports receive no
// document handle. The entries go when the document closes.
std::map<const void*, std::pair<Document*, Annotation*>> g_annotations;
// Goes up with each successful open and is never reset, so labels d1, d2 and so on stay distinct
// in the log even if a closed document's address is used again.
int g_document_counter = 0;

// The call's circumstances, matched against the fixture's faults.
struct CallContext {
  // The defaults stand for circumstances the call does not have, so a fault limited to page 2 does
  // not match a call that passes no page. Callers fill this record by position, as in {page, 0,
  // a}, so the order of the fields must not change.
  int page = 0, position = 0;
  const Annotation* annotation = nullptr;
  const char* attribute = nullptr;
  int image_type = -1;
  int open_option = -1;
};

std::optional<json> load_fixture(const std::string& path, int* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = E_FILE_NOT_FOUND;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Parsing with exceptions turned off gives a discarded value for malformed text, which the next
  // check reports as a bad format together with valid JSON that is not an object.
  json root = json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    *error = E_BAD_FORMAT;
    return std::nullopt;
  }
  return root;
}

std::vector<Fault> read_faults(const json& root) {
  std::vector<Fault> out;
  for (const auto& f : root.value("faults", json::array())) {
    Fault fault;
    // The one key that a fault must have. It is compared with the full export name, including the
    // ending W where there is one.
    fault.call = f.at("call").get<std::string>();
    if (f.contains("result")) fault.result = fixture_int(f["result"]);
    if (f.contains("page")) fault.page = f["page"].get<int>();
    if (f.contains("position")) fault.position = f["position"].get<int>();
    if (f.contains("annotation")) fault.annotation = f["annotation"].get<std::string>();
    if (f.contains("attribute")) fault.attribute = f["attribute"].get<std::string>();
    fault.delay_ms = f.value("delayMs", 0);
    if (f.contains("imageType")) fault.image_type = f["imageType"].get<int>();
    if (f.contains("openOption")) fault.open_option = f["openOption"].get<int>();
    fault.append_to = f.value("appendTo", std::string());
    out.push_back(std::move(fault));
  }
  return out;
}

Annotation* add_annotation(Document& doc, const json& a, int page) {
  auto node = std::make_unique<Annotation>();
  // The raw pointer is taken before the move, because `node` is empty once the document owns the
  // annotation.
  Annotation* raw = node.get();
  doc.annotations.push_back(std::move(node));
  // The size is read after the node was added, so numbering starts at 1, and a parent is numbered
  // before its children. If the first annotation has two children and no ids are given, the parent
  // is a1 and the children are a2 and a3. Annotations with an id still use up a number.
  raw->label = a.contains("id") ? a["id"].get<std::string>() : "a" + std::to_string(doc.annotations.size());
  raw->page = page;
  raw->type = fixture_int(a.at("type"));
  raw->x = a.value("x", 0);
  raw->y = a.value("y", 0);
  raw->width = a.value("width", 0);
  raw->height = a.value("height", 0);
  raw->attributes = a.value("attributes", json::object());
  // The recursion adds to `doc.annotations` while `raw` is in use; this works because growing the
  // vector moves only the owning pointers, not the nodes.
  for (const auto& child : a.value("children", json::array())) raw->children.push_back(add_annotation(doc, child, page));
  return raw;
}

void add_page(Document& doc, const json& p) {
  Page page;
  page.width = p.value("width", page.width);
  page.height = p.value("height", page.height);
  page.page_type = p.value("pageType", page.page_type);
  page.rotation = p.value("rotation", page.rotation);
  page.text = p.value("text", std::string());
  // Accepts one number for both axes or a pair, horizontal first.
  if (p.contains("pdfScale")) {
    const json& scale = p["pdfScale"];
    page.pdf_scale_x = scale.is_array() ? scale.at(0).get<double>() : scale.get<double>();
    page.pdf_scale_y = scale.is_array() ? scale.at(1).get<double>() : scale.get<double>();
  }
  page.pdf_file = p.value("pdfFile", std::string());
  // The page is appended only at the end of the function, so its own number is the current count
  // plus one.
  const int number = static_cast<int>(doc.pages.size()) + 1;
  for (const auto& a : p.value("annotations", json::array())) page.annotations.push_back(add_annotation(doc, a, number));
  doc.pages.push_back(std::move(page));
}

std::unique_ptr<Document> build_document(const json& root) {
  auto doc = std::make_unique<Document>();
  doc->binder = root.value("kind", std::string("document")) == "binder";
  doc->annotations_shown = root.value("annotationsShown", true);
  doc->signatures = root.value("signatures", 0);
  doc->faults = read_faults(root);
  if (doc->binder) {
    // Flattens the parts into one page list and keeps only name and page count for each. With
    // parts of 2 and 3 pages, pages 3 to 5 of the binder are those of the second part.
    for (const auto& part : root.value("documents", json::array())) {
      const auto pages = part.value("pages", json::array());
      doc->parts.emplace_back(part.value("name", std::string()), static_cast<int>(pages.size()));
      for (const auto& p : pages) add_page(*doc, p);
    }
  } else {
    for (const auto& p : root.value("pages", json::array())) add_page(*doc, p);
  }
  return doc;
}

// ---- the call log ----

json handle_label(const void* handle) {
  // The pointer is only compared with the registries and never followed, so any value a caller
  // passes can be logged. Handles that were closed or never given out show up as "unknown".
  if (!handle) return nullptr;
  for (Document* d : g_documents) {
    if (d == handle) return d->label;
  }
  auto it = g_annotations.find(handle);
  if (it != g_annotations.end()) return it->second.second->label;
  return "unknown";
}

void log_call(const char* name, ojson args, int result) {
  // Read on each call, so logging can be switched on, off or to another file while the library
  // stays loaded.
  const char* path = std::getenv("XDWAPI_STANDIN_LOG");
  if (!path || !*path) return;
  // The ordered JSON type keeps the keys in the order they were added, which gives each export's
  // log lines a steady layout.
  ojson line;
  line["export"] = name;
  line["args"] = std::move(args);
  line["result"] = result;
  // The file is opened and closed for each line, so a line has left the process's buffers when the
  // call returns and a test can read it at once.
  if (FILE* f = std::fopen(path, "a")) {
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// The first fault of `doc` that names `call` and matches the context; its delay is served here.
std::optional<int32_t> fault_for(const std::vector<Fault>& faults, const char* call, const CallContext& c) {
  // A matching rule without a result does not end the search, so effects add up. With a rule of 50
  // ms delay followed by one with result "0x80040002" for the same call, the call sleeps 50 ms and
  // then fails with that code.
  for (const auto& f : faults) {
    if (f.call != call) continue;
    if (f.page && *f.page != c.page) continue;
    if (f.position && *f.position != c.position) continue;
    // A fault names its annotation by label, so it can target an explicit id or a counted one such
    // as "a3". A call with no annotation cannot match it.
    if (f.annotation && (!c.annotation || c.annotation->label != *f.annotation)) continue;
    if (f.attribute && (!c.attribute || *f.attribute != c.attribute)) continue;
    if (f.image_type && *f.image_type != c.image_type) continue;
    if (f.open_option && *f.open_option != c.open_option) continue;
    // Happens at each match, before the delay, so a file can be made to change in the middle of a
    // caller's sequence of calls.
    if (!f.append_to.empty()) {
      if (FILE* out = std::fopen(f.append_to.c_str(), "ab")) {
        std::fputc('x', out);
        std::fclose(out);
      }
    }
    if (f.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.delay_ms));
    if (f.result) return f.result;
  }
  return std::nullopt;
}

Document* find_document(void* handle) {
  auto* d = static_cast<Document*>(handle);
  // The cast pointer serves only as a search key here; null and unknown handles both give null.
  return g_documents.count(d) ? d : nullptr;
}

bool all_zero(const void* p, size_t from, size_t to) {
  const auto* b = static_cast<const uint8_t*>(p);
  // Covers the bytes from `from` up to but not including `to`. The exports use it to insist that a
  // caller clears a record before passing it.
  for (size_t i = from; i < to; ++i) {
    if (b[i]) return false;
  }
  return true;
}

// A record of 32-bit words as received: its size and whether everything after it was zero.
ojson info_record(const void* record, size_t bytes, size_t zero_from) {
  if (!record) return nullptr;
  int32_t size = 0;
  // Reads the size field as the first four bytes, so one function serves the different info
  // records; the caller says where the area that must be zero begins.
  std::memcpy(&size, record, 4);
  return ojson{{"size", size}, {"zeroed", all_zero(record, zero_from, bytes)}};
}

// Writes UTF-16 text with its terminating zero: the size query answers its bytes (0 for an empty text
// when `empty_is_zero`), the read needs a size of at least that many.
int serve_text(const std::u16string& text, char16_t* buffer, int size, bool empty_is_zero) {
  // Sizes count bytes, not characters. For "ab" this is (2 + 1) * 2 = 6: a query with a null
  // buffer answers 6, a size of 4 is too small, and a size of 6 stores the text with its zero and
  // answers 6 again.
  const int bytes = static_cast<int>((text.size() + 1) * 2);
  if (!buffer) {
    if (size != 0) return E_INVALIDARG;
    // Applies to the size query only. An empty text read into a buffer still stores its
    // terminating zero and answers 2.
    return text.empty() && empty_is_zero ? 0 : bytes;
  }
  if (size < bytes) return E_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, text.data(), text.size() * 2);
  buffer[text.size()] = u'\0';
  return bytes;
}

// ---- page images ----

int write_file(const std::string& path, const std::string& bytes) {
  // An existing file at the path is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return static_cast<int>(0x8007001Du);  // XDW_E_WRITE_FAULT
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? kOk : static_cast<int>(0x8007001Du);
}

// The colour of the n-th annotation of a document (from 0): a box in it marks where the annotation is
// drawn while annotations are shown.
std::array<uint8_t, 3> annotation_colour(size_t n) {
  static constexpr std::array<std::array<uint8_t, 3>, 6> kColours{
      {{220, 40, 40}, {40, 170, 40}, {40, 40, 220}, {220, 140, 0}, {160, 40, 200}, {0, 170, 170}}};
  // The colours repeat after six, so annotations 0 and 6 of a document look the same.
  return kColours[n % kColours.size()];
}

// The page's top-level annotations with their colours, in document order.
std::vector<std::pair<const Annotation*, std::array<uint8_t, 3>>> shown_boxes(const Document& doc, const Page& page) {
  std::vector<std::pair<const Annotation*, std::array<uint8_t, 3>>> out;
  if (!doc.annotations_shown) return out;
  for (const Annotation* a : page.annotations) {
    // Looks up the position in the document's flat list, where nested annotations count too. If
    // the first top-level annotation has one child, the second top-level one is at index 2 and is
    // drawn in the third colour.
    for (size_t i = 0; i < doc.annotations.size(); ++i) {
      if (doc.annotations[i].get() == a) out.emplace_back(a, annotation_colour(i));
    }
  }
  return out;
}

std::string read_whole(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // Copying through the stream buffer leaves the state of `in` as the open set it. A file that
  // cannot be opened is reported as failed, while an empty one counts as read.
  text << in.rdbuf();
  *ok = static_cast<bool>(in);
  return text.str();
}

// A one-page PDF of the page's size (scaled as the fixture says) with a small blue mark and the shown
// annotations as filled boxes; or the fixture's own page PDF, as is.
int page_pdf(const Document& doc, const Page& page, std::string* out) {
  // Bytes from a fixture file are passed on unchanged, so the scale, the page size and the
  // annotation setting have no effect on them.
  if (!page.pdf_file.empty()) {
    bool ok = false;
    *out = read_whole(page.pdf_file, &ok);
    return ok ? kOk : E_FILE_NOT_FOUND;
  }
  // Converts to PDF points, 72 to the inch: 21000 by 29700 becomes about 595.28 by 841.89. The
  // contents are placed with these unscaled values and only the MediaBox takes the scale, so a
  // scale of 2 enlarges the page around marks that stay the same.
  const double w = page.width * 72.0 / 2540.0, h = page.height * 72.0 / 2540.0;
  std::string content = "0 0 1 rg 10 10 20 20 re f";
  for (const auto& [a, c] : shown_boxes(doc, page)) {
    char box[160];
    // PDF measures upwards from the bottom edge, so the box's lower edge is the page height minus
    // its bottom as measured from the top. A box at y 0 with height 2540 on the default page
    // starts at 841.89 - 72 = 769.89. Colours are brought to the range 0 to 1.
    std::snprintf(box, sizeof box, "\n%.3f %.3f %.3f rg %.3f %.3f %.3f %.3f re f", c[0] / 255.0, c[1] / 255.0,
                  c[2] / 255.0, a->x * 72.0 / 2540.0, h - (a->y + a->height) * 72.0 / 2540.0, a->width * 72.0 / 2540.0,
                  a->height * 72.0 / 2540.0);
    content += box;
  }
  *out = tavlendo::testing::pages_pdf({tavlendo::testing::PageSpec(
      content, "/MediaBox [0 0 " + std::to_string(w * page.pdf_scale_x) + " " + std::to_string(h * page.pdf_scale_y) + "]")});
  return kOk;
}

// The page at `dpi` as RGB rows from the top: white, with the shown annotations as filled boxes.
struct Raster {
  // Sizes are in pixels. `rgb` holds three bytes per pixel with no padding between rows, so pixel
  // (x, y) starts at (y * width + x) * 3.
  int64_t width = 1, height = 1;
  std::vector<uint8_t> rgb;
};
Raster page_raster(const Document& doc, const Page& page, int dpi) {
  Raster r;
  // The division rounds down and at least one pixel remains. The default page at 100 dpi is 826 by
  // 1169 pixels. Widening to 64 bits before the multiplication keeps large pages at high dpi from
  // overflowing.
  r.width = std::max<int64_t>(1, static_cast<int64_t>(page.width) * dpi / 2540);
  r.height = std::max<int64_t>(1, static_cast<int64_t>(page.height) * dpi / 2540);
  r.rgb.assign(static_cast<size_t>(r.width * r.height * 3), 0xFF);
  for (const auto& [a, c] : shown_boxes(doc, page)) {
    // Each edge is converted from its own page position and then limited to the raster. At 100 dpi
    // an annotation at x 2540 with width 1270 covers columns 100 to 149. One that lies fully off
    // the page leaves an empty range, and later annotations paint over earlier ones.
    const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(a->x) * dpi / 2540, 0, r.width);
    const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(a->y) * dpi / 2540, 0, r.height);
    const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(a->x + a->width) * dpi / 2540, 0, r.width);
    const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(a->y + a->height) * dpi / 2540, 0, r.height);
    for (int64_t y = y0; y < y1; ++y) {
      for (int64_t x = x0; x < x1; ++x) std::memcpy(&r.rgb[static_cast<size_t>((y * r.width + x) * 3)], c.data(), 3);
    }
  }
  return r;
}

// A 24-bit bottom-up BMP of the page at `dpi`.
std::string page_bmp(const Document& doc, const Page& page, int dpi) {
  const Raster r = page_raster(doc, page, dpi);
  // BMP rows are padded to a multiple of four bytes. A width of 826 needs 2478 bytes, which is
  // rounded up to 2480.
  const int64_t row = (r.width * 3 + 3) / 4 * 4;
  const int64_t pixels = row * r.height;
  // Room for the 14-byte file header and the 40-byte info header. Starting from zeros leaves the
  // fields not set below, such as compression, at 0.
  std::string out(54, '\0');
  // Writes a value in little-endian order, as the format asks, whatever the byte order of the
  // machine.
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(54 + pixels));
  // Where the pixel data begins, directly after both headers.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(r.width));
  // A positive height declares the rows to be stored from the bottom up, which is why the loop
  // below starts at the last row. Both must change together.
  put32(22, static_cast<uint32_t>(r.height));
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(pixels));
  out.reserve(out.size() + static_cast<size_t>(pixels));
  for (int64_t y = r.height - 1; y >= 0; --y) {
    const uint8_t* src = &r.rgb[static_cast<size_t>(y * r.width * 3)];
    for (int64_t x = 0; x < r.width; ++x) {
      // BMP stores blue, green, red, the reverse of the raster's order.
      out += static_cast<char>(src[x * 3 + 2]);
      out += static_cast<char>(src[x * 3 + 1]);
      out += static_cast<char>(src[x * 3]);
    }
    out.append(static_cast<size_t>(row - r.width * 3), '\0');
  }
  return out;
}

// The page at `dpi` as a baseline JPEG, grey when `color` is 0.
std::string page_jpeg(const Document& doc, const Page& page, int dpi, bool color) {
  const Raster r = page_raster(doc, page, dpi);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The error manager has to be in place before the compressor is created, because creating it can
  // already report errors.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes the library allocate the output and enlarge it as needed;
  // the memory then belongs to this function.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(r.width);
  cinfo.image_height = static_cast<JDIMENSION>(r.height);
  cinfo.input_components = color ? 3 : 1;
  cinfo.in_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
  // Derives its settings from the input colour space, so that must be set first, and it would
  // overwrite a quality chosen earlier.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Large enough for a colour row; a grey row uses only the first third.
  std::vector<uint8_t> line(static_cast<size_t>(r.width * 3));
  // The library advances next_scanline as each row is written, so the loop has no counter of its
  // own.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = &r.rgb[static_cast<size_t>(cinfo.next_scanline * r.width * 3)];
    if (color) {
      std::memcpy(line.data(), src, line.size());
    } else {
      // Weighs red, green and blue as 3, 6 and 1 tenths. White stays (765 + 1530 + 255) / 10 =
      // 255, and the first annotation colour, 220, 40, 40, becomes 94.
      for (int64_t x = 0; x < r.width; ++x) line[static_cast<size_t>(x)] = static_cast<uint8_t>((src[x * 3] * 3 + src[x * 3 + 1] * 6 + src[x * 3 + 2]) / 10);
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress, so the copy has to come after
  // it.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor does not release the output memory, so it is freed separately once
  // it has been copied.
  std::free(buffer);
  return out;
}

// The attribute's bytes as XDW_GetAnnotationAttribute answers them: an integer as 4 bytes, points as 8
// bytes each, a text as UTF-8 with its zero, {"bytes": hex} as given.
std::optional<std::vector<uint8_t>> attribute_bytes(const json& value) {
  std::vector<uint8_t> out;
  if (value.is_number_integer()) {
    // Stored in the machine's own byte order, as a caller reading an int from the buffer expects.
    const int32_t v = value.get<int32_t>();
    out.resize(4);
    std::memcpy(out.data(), &v, 4);
  } else if (value.is_string()) {
    const auto s = value.get<std::string>();
    out.assign(s.begin(), s.end());
    // The zero is part of the reported size, so "ab" takes 3 bytes and an empty text takes 1.
    out.push_back(0);
  } else if (value.is_array()) {
    // Each point is a pair of 32-bit numbers, so [[1, 2], [3, 4]] gives 16 bytes. An empty array
    // gives an attribute that exists with size 0.
    for (const auto& p : value) {
      const int32_t xy[2] = {p.at(0).get<int32_t>(), p.at(1).get<int32_t>()};
      const auto* b = reinterpret_cast<const uint8_t*>(xy);
      out.insert(out.end(), b, b + 8);
    }
  } else if (value.is_object() && value.contains("bytes")) {
    out = hex_bytes(value["bytes"].get<std::string>());
  } else {
    // Other kinds, such as true or 1.5, have no byte form here; XDW_GetAnnotationAttribute reports
    // them as not found.
    return std::nullopt;
  }
  return out;
}

// An export that takes only a document handle and a reserved argument: checks both, serves a fault or
// `serve`, logs the call (with "fileExists": whether the opened file is still there, when `log_file`).
template <class Serve>
int document_call(const char* name, XdwDocumentHandle handle, void* reserved, Serve serve, bool log_file = false) {
  std::lock_guard guard(g_lock);
  // The arguments are recorded before `serve` runs because closing deletes the document, after
  // which its label could no longer be found.
  ojson args{{"handle", handle_label(handle)}, {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  struct stat st {};
  // Checked ahead of `serve` for the same reason: the path lives in the document. It shows whether
  // the caller kept its file until the close.
  if (doc && log_file) args["fileExists"] = ::stat(doc->path.c_str(), &st) == 0;
  int result = kOk;
  if (!doc || reserved) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, name, {})) {
    result = *f;
  } else {
    result = serve(doc);
  }
  log_call(name, std::move(args), result);
  return result;
}

}  // namespace

// ---- the exports ----

STANDIN_EXPORT int XDW_OpenDocumentHandleW(const char16_t* path, XdwDocumentHandle* handle, XdwOpenModeRecord* mode) {
  std::lock_guard guard(g_lock);
  const std::string file = utf16_to_utf8(path);
  ojson args{{"path", path ? json(file) : json(nullptr)},
             {"handleIsNull", handle ? json(*handle == nullptr) : json(nullptr)},
             {"mode", mode ? ojson{{"size", mode->size}, {"option", mode->option}, {"authMode", mode->auth_mode}}
                           : ojson(nullptr)}};
  struct stat st {};
  // Records the permission bit of the file at the time of the call, even for calls that are
  // refused below.
  if (path && ::stat(file.c_str(), &st) == 0) args["ownerWritable"] = (st.st_mode & S_IWUSR) != 0;
  int result = kOk;
  int error = 0;
  std::optional<json> root;
  // The handle variable must hold null on entry, the option must be 0 or 1 and the authentication
  // mode exactly 1. This runs before the file is read, so a bad argument takes precedence over a
  // missing file.
  if (!path || !handle || *handle != nullptr || !mode || mode->size != sizeof(XdwOpenModeRecord) ||
      (mode->option != 0 && mode->option != 1) || mode->auth_mode != 1) {
    result = E_INVALIDARG;
  } else if (!(root = load_fixture(file, &error))) {
    result = error;
  } else {
    // Read straight from the fixture because no document exists yet. Later calls use the copy that
    // build_document stores in the document.
    const auto faults = read_faults(*root);
    // The fixture's own delay for opening comes on top of the delay of any matching fault.
    if (root->value("delayMs", 0) > 0) std::this_thread::sleep_for(std::chrono::milliseconds((*root)["delayMs"].get<int>()));
    // Passing the open option lets a fixture refuse only opens for update, or only read-only ones.
    if (auto f = fault_for(faults, "XDW_OpenDocumentHandleW", CallContext{0, 0, nullptr, nullptr, -1, mode->option})) {
      result = *f;
    } else {
      auto doc = build_document(*root);
      doc->update = mode->option == 1;
      doc->path = file;
      doc->label = "d" + std::to_string(++g_document_counter);
      // Ownership passes from the smart pointer to the registry here; XDW_CloseDocumentHandle
      // deletes the document.
      Document* raw = doc.release();
      g_documents.insert(raw);
      // The flat list includes nested annotations, so each has a valid handle from the start,
      // before any call has answered it.
      for (const auto& a : raw->annotations) g_annotations[a.get()] = {raw, a.get()};
      *handle = raw;
      // Links this line to later ones, where the same label stands for the handle.
      args["opened"] = raw->label;
    }
  }
  log_call("XDW_OpenDocumentHandleW", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_CloseDocumentHandle(XdwDocumentHandle handle, void* reserved) {
  return document_call(
      "XDW_CloseDocumentHandle", handle, reserved,
      [](Document* doc) {
        // The annotation entries are removed while the document still exists, since the loop walks
        // its list. Deleting first would leave the map with dangling handles.
        for (const auto& a : doc->annotations) g_annotations.erase(a.get());
        g_documents.erase(doc);
        delete doc;
        return kOk;
      },
      true);
}

STANDIN_EXPORT int XDW_GetDocumentInformation(XdwDocumentHandle handle, XdwDocumentInfoRecord* info) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"info", info_record(info, sizeof *info, 4)}};
  Document* doc = find_document(handle);
  int result = kOk;
  // Besides the right size, everything after the size field must be zero, so reusing a filled
  // record without clearing it is refused.
  if (!doc || !info || info->size != sizeof *info || !all_zero(info, 4, sizeof *info)) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_GetDocumentInformation", {})) {
    result = *f;
  } else {
    info->pages = static_cast<int32_t>(doc->pages.size());
    info->document_type = doc->binder ? XDW_DOCUMENT_TYPE_BINDER : 0;
    info->annotations_shown = doc->annotations_shown ? 1 : 0;
    // A plain document counts as one document; a binder reports its number of parts, which is also
    // the highest valid position in the binder exports.
    info->documents = doc->binder ? static_cast<int32_t>(doc->parts.size()) : 1;
  }
  log_call("XDW_GetDocumentInformation", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetPageInformation(XdwDocumentHandle handle, int page, XdwPageInfoRecord* info) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"page", page}, {"info", info_record(info, sizeof *info, 4)}};
  Document* doc = find_document(handle);
  int result = kOk;
  // Pages count from 1 to the total, and in a binder they run across all parts.
  if (!doc || !info || info->size != sizeof *info || !all_zero(info, 4, sizeof *info) || page < 1 ||
      page > static_cast<int>(doc->pages.size())) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_GetPageInformation", {page})) {
    result = *f;
  } else {
    const Page& p = doc->pages[static_cast<size_t>(page - 1)];
    info->width = p.width;
    info->height = p.height;
    info->page_type = p.page_type;
    // Counts top-level annotations only. It is the highest index that XDW_GetAnnotationInformation
    // takes for this page when no parent is given.
    info->annotations = static_cast<int32_t>(p.annotations.size());
    info->rotation = p.rotation;
  }
  log_call("XDW_GetPageInformation", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_ShowOrHideAnnotations(XdwDocumentHandle handle, int show, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"show", show}, {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  int result = kOk;
  if (!doc || (show != 0 && show != 1) || reserved) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_ShowOrHideAnnotations", {})) {
    result = *f;
  } else if (!doc->update) {
    result = E_INVALID_OPERATION;  // a document opened read-only keeps its display settings
  } else {
    // Changes the open document only, not the fixture file. Later page images and information
    // calls follow it, and a new open starts from the fixture's setting again.
    doc->annotations_shown = show == 1;
  }
  log_call("XDW_ShowOrHideAnnotations", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_ConvertPageToImageFileW(XdwDocumentHandle handle, int page, const char16_t* path,
                                               XdwImageOptionRecord* option) {
  std::lock_guard guard(g_lock);
  ojson opt = nullptr;
  if (option) {
    opt = ojson{{"size", option->size}, {"dpi", option->dpi}, {"color", option->color},
                {"imageType", option->image_type}, {"detail", nullptr}};
    // The detail pointer has no type of its own; the image type says which record it points to.
    // For a type not known here its layout is unknown, so only its presence is logged.
    if (option->detail && option->image_type == XDW_IMAGE_PDF) {
      const auto* d = static_cast<const XdwPdfDetailRecord*>(option->detail);
      opt["detail"] = ojson{{"size", d->size}, {"compress", d->compress}, {"reserved", d->reserved}, {"page", d->page}};
    } else if (option->detail && option->image_type == XDW_IMAGE_JPEG) {
      const auto* d = static_cast<const XdwJpegDetailRecord*>(option->detail);
      opt["detail"] = ojson{{"size", d->size}, {"compress", d->compress}};
    } else if (option->detail) {
      opt["detail"] = "set";
    }
  }
  const std::string file = utf16_to_utf8(path);
  ojson args{{"handle", handle_label(handle)}, {"page", page}, {"path", path ? json(file) : json(nullptr)},
             {"option", opt}};
  Document* doc = find_document(handle);
  // The tests stop at the first failure, so the later ones can rely on a document and an option
  // record. The switch below is entered only when all of them hold.
  bool valid = doc && path && option && option->size == sizeof *option && option->dpi > 0 &&
               (option->color == 0 || option->color == 1) && page >= 1 &&
               page <= static_cast<int>(doc->pages.size());
  if (valid) {
    switch (option->image_type) {
      case XDW_IMAGE_PDF: {
        const auto* d = static_cast<const XdwPdfDetailRecord*>(option->detail);
        // The page is given twice, as an argument and in the PDF record, and both must agree.
        valid = d && d->size == sizeof *d && d->reserved == 0 && d->page == page;
        break;
      }
      case XDW_IMAGE_JPEG: {
        const auto* d = static_cast<const XdwJpegDetailRecord*>(option->detail);
        valid = d && d->size == sizeof *d;
        break;
      }
      // Bitmaps take no detail record, so a pointer here is an error and not merely ignored.
      case XDW_IMAGE_DIB: valid = option->detail == nullptr; break;
      default: valid = false;
    }
  }
  int result = kOk;
  if (!valid) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_ConvertPageToImageFileW",
                                 CallContext{page, 0, nullptr, nullptr, option->image_type})) {
    result = *f;
  } else {
    const Page& p = doc->pages[static_cast<size_t>(page - 1)];
    if (option->image_type == XDW_IMAGE_PDF) {
      std::string bytes;
      result = page_pdf(*doc, p, &bytes);
      // The target file is written only after the page was produced, so a missing fixture PDF
      // leaves an existing file at the path untouched.
      if (result == kOk) result = write_file(file, bytes);
    } else if (option->image_type == XDW_IMAGE_DIB) {
      // The colour option is checked for bitmaps but does not change them: they are written as
      // 24-bit colour either way. For PDF neither the colour nor the dpi has an effect.
      result = write_file(file, page_bmp(*doc, p, option->dpi));
    } else {
      // Only JPEG is left here, since the switch above has refused other types.
      result = write_file(file, page_jpeg(*doc, p, option->dpi, option->color == 1));
    }
  }
  log_call("XDW_ConvertPageToImageFileW", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetAnnotationInformation(XdwDocumentHandle handle, int page, XdwAnnotationHandle parent,
                                                int index, XdwAnnotationInfoRecord* info, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"page", page},   {"parent", handle_label(parent)},
             {"index", index},                {"info", info_record(info, sizeof *info, 8)},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  int result = kOk;
  // Stays null when the document, page or parent is wrong, so one test below covers all three.
  const std::vector<Annotation*>* list = nullptr;
  if (doc && page >= 1 && page <= static_cast<int>(doc->pages.size())) {
    if (!parent) {
      list = &doc->pages[static_cast<size_t>(page - 1)].annotations;
    } else if (auto it = g_annotations.find(parent);
               it != g_annotations.end() && it->second.first == doc && it->second.second->page == page) {
      list = &it->second.second->children;
    }
  }
  // The zero check starts at byte 8 here and not at byte 4 as for the other info records.
  if (!list || !info || info->size != sizeof *info || !all_zero(info, 8, sizeof *info) || reserved || index < 1 ||
      index > static_cast<int>(list->size())) {
    result = E_INVALIDARG;
  } else {
    const Annotation* a = (*list)[static_cast<size_t>(index - 1)];
    // The fault is looked up after the index is resolved because it may name an annotation. An
    // index out of range is therefore refused before any fault can act.
    if (auto f = fault_for(doc->faults, "XDW_GetAnnotationInformation", {page, 0, a})) {
      result = *f;
    } else {
      // The address handed out is the key under which the annotation was registered at open. The
      // const is removed only to fit the record's handle type.
      info->handle = const_cast<Annotation*>(a);
      info->x = a->x;
      info->y = a->y;
      info->width = a->width;
      info->height = a->height;
      info->type = a->type;
      // Tells the caller how far to count when it passes this handle as the parent to go one level
      // down.
      info->children = static_cast<int32_t>(a->children.size());
      args["answered"] = a->label;
    }
  }
  log_call("XDW_GetAnnotationInformation", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetAnnotationAttribute(XdwAnnotationHandle annotation, const char* name, void* buffer,
                                              int size, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"annotation", handle_label(annotation)}, {"name", name ? json(name) : json(nullptr)},
             {"buffer", buffer != nullptr}, {"size", size}, {"reserved", reserved ? json("set") : json(nullptr)}};
  auto it = g_annotations.find(annotation);
  int result = kOk;
  // A null buffer is a size query and must come with size 0. A buffer with size 0 passes this
  // check and is then answered as too small unless the attribute is empty.
  if (it == g_annotations.end() || !name || reserved || (!buffer && size != 0) || size < 0) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(it->second.first->faults, "XDW_GetAnnotationAttribute",
                                {it->second.second->page, 0, it->second.second, name})) {
    result = *f;
  } else {
    const json& attributes = it->second.second->attributes;
    std::optional<std::vector<uint8_t>> bytes;
    if (attributes.contains(name)) bytes = attribute_bytes(attributes[name]);
    if (!bytes) {
      result = E_INFO_NOT_FOUND;
    } else if (!buffer) {
      result = static_cast<int>(bytes->size());
    } else if (size < static_cast<int>(bytes->size())) {
      result = E_INSUFFICIENT_BUFFER;
    } else {
      std::memcpy(buffer, bytes->data(), bytes->size());
      result = static_cast<int>(bytes->size());
    }
  }
  log_call("XDW_GetAnnotationAttribute", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetAnnotationAttributeW(XdwAnnotationHandle annotation, const char* name, char16_t* buffer,
                                               int size, int* text_type, int code_page, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"annotation", handle_label(annotation)},
             {"name", name ? json(name) : json(nullptr)},
             {"buffer", buffer != nullptr},
             {"size", size},
             {"textType", text_type ? json(*text_type) : json(nullptr)},
             {"codePage", code_page},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  auto it = g_annotations.find(annotation);
  int result = kOk;
  // The text type is an output, but it must hold 0 on entry, and the code page must be 0 as well.
  if (it == g_annotations.end() || !name || !text_type || *text_type != 0 || code_page != 0 || reserved ||
      (!buffer && size != 0) || size < 0) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(it->second.first->faults, "XDW_GetAnnotationAttributeW",
                                {it->second.second->page, 0, it->second.second, name})) {
    result = *f;
  } else {
    const json& attributes = it->second.second->attributes;
    const json* value = attributes.contains(name) ? &attributes[name] : nullptr;
    if (value && value->is_string()) {
      // Sizes are bytes of UTF-16 with the zero, so "ab" answers 6 here against 3 from
      // XDW_GetAnnotationAttribute. An empty text answers 2, not 0.
      result = serve_text(utf8_to_utf16(value->get<std::string>()), buffer, size, false);
    } else if (value && value->is_object() && value->contains("bytes")) {
      // Raw bytes as UTF-16 units, without a terminating zero.
      const auto bytes = hex_bytes((*value)["bytes"].get<std::string>());
      // The size is the plain byte count: "41004200" answers 4 and puts the letters AB in the
      // buffer with nothing after them, so the caller has to go by the returned length.
      if (!buffer) {
        result = static_cast<int>(bytes.size());
      } else if (size < static_cast<int>(bytes.size())) {
        result = E_INSUFFICIENT_BUFFER;
      } else {
        std::memcpy(buffer, bytes.data(), bytes.size());
        result = static_cast<int>(bytes.size());
      }
    } else {
      // Integers and point lists land here too: they exist as attributes but have no text form.
      result = E_INFO_NOT_FOUND;
    }
    // Set by a size query as well as by a read. Errors are negative and leave it at 0, and so does
    // a fault, whatever its result.
    if (result >= 0) *text_type = 1;
  }
  log_call("XDW_GetAnnotationAttributeW", std::move(args), result);
  return result;
}

#ifndef XDWAPI_STANDIN_MINIMAL

STANDIN_EXPORT int XDW_GetInformation(int index, char* buffer, int size, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"index", index}, {"buffer", buffer != nullptr}, {"size", size},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  // The version text has 14 characters, so the answer is 15 with the terminating zero.
  const int bytes = static_cast<int>(std::strlen(kVersion)) + 1;
  // Starts from the successful answer, so a size query matches none of the branches below and
  // returns it as is. With no document or fixture involved, this export takes no faults.
  int result = bytes;
  if (index != 1 || reserved || (!buffer && size != 0)) {
    result = E_INVALIDARG;
  } else if (buffer && size < bytes) {
    result = E_INSUFFICIENT_BUFFER;
  } else if (buffer) {
    std::memcpy(buffer, kVersion, static_cast<size_t>(bytes));
  }
  log_call("XDW_GetInformation", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetPageTextToMemoryW(XdwDocumentHandle handle, int page, char16_t* buffer, int size,
                                            void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"page", page}, {"buffer", buffer != nullptr}, {"size", size},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  int result = kOk;
  if (!doc || reserved || page < 1 || page > static_cast<int>(doc->pages.size()) || size < 0) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_GetPageTextToMemoryW", {page})) {
    result = *f;
  } else {
    // A page without text answers 0 to the size query, unlike an empty attribute or name, which
    // answers 2. A null buffer with a size other than 0 is refused inside serve_text.
    result = serve_text(utf8_to_utf16(doc->pages[static_cast<size_t>(page - 1)].text), buffer, size, true);
  }
  log_call("XDW_GetPageTextToMemoryW", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetDocumentInformationInBinder(XdwDocumentHandle handle, int position,
                                                      XdwDocumentInfoRecord* info, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)}, {"position", position}, {"info", info_record(info, sizeof *info, 4)},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  int result = kOk;
  if (!doc || !info || info->size != sizeof *info || !all_zero(info, 4, sizeof *info) || reserved) {
    result = E_INVALIDARG;
  } else if (!doc->binder) {
    result = E_INVALID_OPERATION;
  } else if (position < 1 || position > static_cast<int>(doc->parts.size())) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_GetDocumentInformationInBinder", {0, position})) {
    result = *f;
  } else {
    // Only these two fields are filled; the document type and the number of documents stay zero as
    // received.
    info->pages = doc->parts[static_cast<size_t>(position - 1)].second;
    info->annotations_shown = doc->annotations_shown ? 1 : 0;
  }
  log_call("XDW_GetDocumentInformationInBinder", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetDocumentNameInBinderW(XdwDocumentHandle handle, int position, char16_t* buffer, int size,
                                                int* text_type, int code_page, void* reserved) {
  std::lock_guard guard(g_lock);
  ojson args{{"handle", handle_label(handle)},
             {"position", position},
             {"buffer", buffer != nullptr},
             {"size", size},
             {"textType", text_type ? json(*text_type) : json(nullptr)},
             {"codePage", code_page},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  Document* doc = find_document(handle);
  int result = kOk;
  if (!doc || !text_type || *text_type != 0 || code_page != 0 || reserved || size < 0) {
    result = E_INVALIDARG;
  } else if (!doc->binder) {
    result = E_INVALID_OPERATION;
  } else if (position < 1 || position > static_cast<int>(doc->parts.size())) {
    result = E_INVALIDARG;
  } else if (auto f = fault_for(doc->faults, "XDW_GetDocumentNameInBinderW", {0, position})) {
    result = *f;
  } else {
    // A part without a name still answers 2 bytes for its terminating zero.
    result = serve_text(utf8_to_utf16(doc->parts[static_cast<size_t>(position - 1)].first), buffer, size, false);
    // serve_text answers negative codes on failure, so the text type changes only when a size or a
    // text was delivered.
    if (result >= 0) *text_type = 1;
  }
  log_call("XDW_GetDocumentNameInBinderW", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetProtectionInformationW(const char16_t* path, XdwProtectionRecord* info, void* reserved) {
  std::lock_guard guard(g_lock);
  const std::string file = utf16_to_utf8(path);
  ojson args{{"path", path ? json(file) : json(nullptr)},
             {"info", info ? ojson{{"size", info->size}, {"protectType", info->protect_type},
                                   {"permission", info->permission}}
                           : ojson(nullptr)},
             {"reserved", reserved ? json("set") : json(nullptr)}};
  int result = kOk;
  int error = 0;
  std::optional<json> root;
  // Both output fields must be zero on entry, so a record left over from an earlier call is
  // refused.
  if (!path || !info || info->size != sizeof *info || info->protect_type != 0 || info->permission != 0 || reserved) {
    result = E_INVALIDARG;
  } else if (!(root = load_fixture(file, &error))) {
    result = error;
  } else if (auto f = fault_for(read_faults(*root), "XDW_GetProtectionInformationW", {})) {
    result = *f;
  } else {
    // A fixture that does not mention protection reports 0 for both values.
    info->protect_type = root->value("protectType", 0);
    info->permission = root->value("permission", 0);
  }
  log_call("XDW_GetProtectionInformationW", std::move(args), result);
  return result;
}

STANDIN_EXPORT int XDW_GetDocumentSignatureNumber(XdwDocumentHandle handle, void* reserved) {
  // The count is itself the result, so 0 means that there are no signatures, not merely that the
  // call succeeded.
  return document_call("XDW_GetDocumentSignatureNumber", handle, reserved,
                       [](Document* doc) { return doc->signatures; });
}

STANDIN_EXPORT int XDW_Finalize(void* reserved) {
  std::lock_guard guard(g_lock);
  // Nothing is released here: documents still open stay registered and their handles go on
  // working.
  const int result = reserved ? E_INVALIDARG : kOk;
  log_call("XDW_Finalize", ojson{{"reserved", reserved ? json("set") : json(nullptr)}}, result);
  return result;
}

#endif
