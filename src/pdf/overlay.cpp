/*
 * Reads an overlay request from JSON and stamps page numbers, edge texts and a watermark onto the
 * pages of a PDF. apply_overlay checks the request, loads the document and measures the fullest
 * page before it touches any page; then, for each chosen page, it builds one stream per kind,
 * drops earlier overlays of the same kinds and sets the new content list. The streams and the page
 * resources are tied together by the names /TVOV for the font and /TVGS for the opacity. The
 * marker line written at the head of each stream is what a later run recognises, so writer and
 * recogniser must change together.
 */
#include "pdf/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "pdf/freetext_ap.hpp"
#include "pdf/request_readers.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::overlay {

using error::AppError;
using json::Presence;
using json::Value;

TextAlign read_edge_align(const Value& v) {
  // The result is cast straight to the enum, so the names must stay in the order in which
  // TextAlign declares its values; the same holds for read_edge_kind.
  return static_cast<TextAlign>(read_unit_variant(v, {"left", "center", "right"}));
}

EdgeTextKind read_edge_kind(const Value& v) { return static_cast<EdgeTextKind>(read_unit_variant(v, {"number", "text"})); }

EdgeText deserialize_edge_text(const Value& v) {
  // Starts from the defaults of the struct; a field marked Defaulted that is absent leaves its
  // member untouched, so an edge text without a kind is plain text.
  EdgeText out;
  json::read_struct(v, "EdgeText",
                    {
                        {"text", [&](const Value& x) { out.text = json::read_string(x); }},
                        {"align", [&](const Value& x) { out.align = read_edge_align(x); }},
                        {"top", [&](const Value& x) { out.top = json::read_bool(x); }},
                        {"kind", [&](const Value& x) { out.kind = read_edge_kind(x); }, Presence::Defaulted},
                    });
  return out;
}

Watermark deserialize_watermark(const Value& v) {
  Watermark out;
  json::read_struct(v, "Watermark",
                    {
                        {"text", [&](const Value& x) { out.text = json::read_string(x); }},
                        {"fontSize", [&](const Value& x) { out.font_size = json::read_f32(x); }, Presence::Defaulted},
                        {"opacity", [&](const Value& x) { out.opacity = json::read_f32(x); }, Presence::Defaulted},
                        {"angle", [&](const Value& x) { out.angle = json::read_f32(x); }, Presence::Defaulted},
                        {"color", [&](const Value& x) { out.color = read_color(x); }, Presence::Defaulted},
                    });
  return out;
}

// One field of the request by name; unknown names are skipped by read_struct.
std::vector<json::Field> overlay_options_field(OverlayOptions& out) {
  // The readers hold a reference to `out`, so the list must not outlive it;
  // deserialize_overlay_options uses it up at once.
  return {
      {"texts",
       [&](const Value& x) { out.texts = json::read_list<EdgeText>(x, [](const Value& t) { return deserialize_edge_text(t); }); },
       Presence::Defaulted},
      {"watermark",
       [&](const Value& x) {
         // Null means the same as leaving the field out: no watermark.
         if (x.is_null()) out.watermark.reset();
         else out.watermark = deserialize_watermark(x);
       },
       Presence::Optional},
      {"fontSize", [&](const Value& x) { out.font_size = json::read_f32(x); }, Presence::Defaulted},
      {"margin", [&](const Value& x) { out.margin = json::read_f32(x); }, Presence::Defaulted},
      {"startNumber", [&](const Value& x) { out.start_number = json::read_u32(x); }, Presence::Defaulted},
      {"pages",
       [&](const Value& x) {
         // Null selects every page. An empty list is different: it stays set, matches no page
         // index, and nothing is stamped.
         if (x.is_null()) out.pages.reset();
         else out.pages = json::read_list<uint32_t>(x, [](const Value& n) { return json::read_u32(n); });
       },
       Presence::Optional},
      {"date", [&](const Value& x) { out.date = json::read_string(x); }, Presence::Defaulted},
  };
}

OverlayOptions deserialize_overlay_options(const Value& v) {
  OverlayOptions out;
  json::read_struct(v, "OverlayOptions", overlay_options_field(out));
  return out;
}

void from_json_value(const Value& v, OverlayOptions& out) { out = deserialize_overlay_options(v); }

namespace {

// The kind word follows the colon directly, without a space, both where it is written and where it
// is read back.
constexpr std::string_view kMarker = "% Tavlendo overlay:";
// In bytes as stored. Larger streams are taken for page content and kept without being decoded.
constexpr size_t kExaminedLimit = 65536;

// These words end up in saved documents. If one changed, overlays written before would no longer
// match and a new run would add to them instead of replacing them.
const char* word_of(Kind kind) {
  switch (kind) {
    case Kind::Watermark: return "watermark";
    case Kind::Number: return "number";
    default: return "text";
  }
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains the
  // placeholder, such as a date of "{date}", cannot loop forever. `from` must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Looks at the text before filling. "{date}" counts as text even when the date is empty;
// build_overlay_stream then finds it blank and draws nothing.
bool has_text(const OverlayOptions& o, EdgeTextKind kind) {
  return std::any_of(o.texts.begin(), o.texts.end(), [&](const EdgeText& t) { return t.kind == kind && !util::is_blank(t.text); });
}

// Characters of UTF-8 text: the bytes that do not continue a sequence.
uint64_t char_count(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx. "あ" is E3 81 82: only E3 passes the test, so it
  // counts as one.
  return static_cast<uint64_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

size_t count_of(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Characters of the fullest page, counted from the request without filling anything in: every edge
// text with its placeholders as the last page fills them (its number is the widest) and the watermark.
// The fillings are digits or the date, so they neither make nor break another placeholder and the
// counts of the raw text hold. Counting stops past the limit, so the sum cannot overflow.
uint64_t fullest_page_text(const OverlayOptions& o, uint32_t page_count) {
  // Without pages there is no last page, and with a start number of 0 the subtraction below would
  // wrap around.
  if (page_count == 0) return 0;
  // Added in 64 bits, because a start number near the 32-bit limit would overflow. Starting at 1
  // with 120 pages, the last number is 120, three digits.
  const uint64_t digits = std::to_string(uint64_t{o.start_number} + page_count - 1).size();
  const uint64_t date = char_count(o.date);
  // The watermark is drawn as given, without filling placeholders, so its raw length is exact.
  uint64_t total = o.watermark ? char_count(o.watermark->text) : 0;
  for (const auto& t : o.texts) {
    if (total > kMaxPageText) break;
    uint64_t pages = count_of(t.text, "{page}"), totals = count_of(t.text, "{total}"), dates = count_of(t.text, "{date}");
    // 6, 7 and 6 are the lengths of the placeholders themselves. "{page} / {total}" has 16
    // characters; with three digits that gives 16 - 6 - 7 + 2 × 3 = 9, the length of "120 / 120".
    // The matches do not overlap, so the subtraction cannot go below zero.
    total += char_count(t.text) - 6 * pages - 7 * totals - 6 * dates + (pages + totals) * digits + dates * date;
  }
  return total;
}

// A number for the content stream within [low, high]; one that is not a number becomes `low`.
float limited(float value, float low, float high) { return std::isnan(value) ? low : std::max(low, std::min(value, high)); }

// The stream's data (decoded when its filters allow, else as stored), or none for an entry that is not
// examined: no stream, or more than kExaminedLimit bytes stored.
std::optional<std::string> small_stream_data(QPDFObjectHandle entry) {
  if (!entry.isIndirect() || !entry.isStream()) return std::nullopt;
  // Two levels of failure: when only decoding fails, the stored bytes are examined instead; when
  // even those cannot be read, the entry counts as not examined and the caller keeps it.
  try {
    auto raw = entry.getRawStreamData();
    if (raw->getSize() > kExaminedLimit) return std::nullopt;
    try {
      auto decoded = entry.getStreamData(qpdf_dl_generalized);
      return std::string(reinterpret_cast<const char*>(decoded->getBuffer()), decoded->getSize());
    } catch (const std::exception&) {
      return std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool is_lone_q(const std::string& data) {
  auto ws = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  size_t b = 0, e = data.size();
  while (b < e && ws(data[b])) ++b;
  while (e > b && ws(data[e - 1])) --e;
  // Empty or blank data leaves b equal to e, and the length test then stops before data[b] is
  // read.
  return e - b == 1 && data[b] == 'q';
}

// The old content list without the overlays of the kinds being added (and, when page numbers are added,
// without streams of the older page-number form together with one lone "q" stream each).
std::vector<QPDFObjectHandle> without_earlier_overlays(const std::vector<QPDFObjectHandle>& old, const std::vector<Kind>& kinds) {
  bool adds_number = std::find(kinds.begin(), kinds.end(), Kind::Number) != kinds.end();
  std::vector<QPDFObjectHandle> kept;
  size_t older_numbers = 0;
  for (const auto& entry : old) {
    auto data = small_stream_data(entry);
    // What cannot be examined is kept, so page content is not lost through a doubt.
    if (!data) {
      kept.push_back(entry);
      continue;
    }
    // The marker and the longest kind word take 19 + 9 = 28 bytes, so 64 are enough. A character
    // cut at the end does no harm, as only the ASCII beginning is compared.
    std::string head = util::lossy_utf8(std::string_view(*data).substr(0, 64));
    if (head.rfind(kMarker, 0) == 0) {
      size_t end = head.find_first_of(" \t\n\r\f\v", kMarker.size());
      std::string word = head.substr(kMarker.size(), end == std::string::npos ? std::string::npos : end - kMarker.size());
      // The whole word is compared, and a kind not being added stays: a run that adds numbers
      // leaves an existing watermark alone.
      bool drop = std::any_of(kinds.begin(), kinds.end(), [&](Kind k) { return word == word_of(k); });
      if (!drop) kept.push_back(entry);
      continue;
    }
    if (adds_number) {
      std::string text = util::lossy_utf8(*data);
      // The older form has no marker and is known by its shape: it begins by closing a state, uses
      // the overlay font, sets no /TVGS opacity as a watermark does, and draws exactly one text.
      if (text.rfind("Q\nq ", 0) == 0 && text.find("/TVOV ") != std::string::npos &&
          text.find("/TVGS gs") == std::string::npos && count_of(text, "BT ") == 1) {
        ++older_numbers;
        continue;
      }
    }
    kept.push_back(entry);
  }
  // Each removed stream began with a Q that closed a state opened by a separate "q" stream. One
  // such stream is removed for each, or the saves and restores would no longer balance.
  for (; older_numbers > 0; --older_numbers) {
    auto lone = std::find_if(kept.begin(), kept.end(), [](const QPDFObjectHandle& e) {
      auto data = small_stream_data(e);
      return data && is_lone_q(*data);
    });
    if (lone == kept.end()) break;
    kept.erase(lone);
  }
  return kept;
}

}  // namespace

std::optional<std::string> build_overlay_stream(Kind kind, uint32_t page_index, uint32_t page_count, int64_t rotation,
                                                const PlacementBox& box, const OverlayOptions& options) {
  // The remainder keeps the sign in C++, so -90 is brought to 270.
  int64_t r = rotation % 360;
  if (r < 0) r += 360;
  const float w = box.width, h = box.height, x0 = box.x0, y0 = box.y0;
  // W and H are the sides as the reader sees them. A 595 × 842 page turned by 90 is laid out as
  // 842 × 595, and everything below works in that upright space.
  const bool turned = r % 180 == 90;
  const float W = turned ? h : w;
  const float H = turned ? w : h;
  float a = 1, b = 0, c = 0, d = 1, e = x0, f = y0;
  if (r == 90) {
    // For a page shown turned by 90, the layout point (X, Y) goes to (x0 + w - Y, y0 + X): the
    // lower left corner the reader sees is the lower right corner of the unturned page. The other
    // two cases move the origin to the matching corner in the same way.
    a = 0, b = 1, c = -1, d = 0, e = x0 + w, f = y0;
  } else if (r == 180) {
    a = -1, b = 0, c = 0, d = -1, e = x0 + w, f = y0 + h;
  } else if (r == 270) {
    a = 0, b = -1, c = 1, d = 0, e = x0, f = y0 + h;
  }

  std::string body;
  if (kind == Kind::Watermark) {
    if (!options.watermark) return std::nullopt;
    const Watermark& wm = *options.watermark;
    const float s = limited_font_size(wm.font_size);
    const float angle = std::isfinite(wm.angle) ? wm.angle : 0.0f;
    const std::array<float, 3> color{limited(wm.color[0], 0, 1), limited(wm.color[1], 0, 1), limited(wm.color[2], 0, 1)};
    float tw = freetext_ap::text_width(wm.text, s);
    float rad = angle * 0.017453292f;
    float sn = std::sin(rad), cs = std::cos(rad);
    // Text is placed by the start of its baseline, so the turned offset from there to the text's
    // middle, (tw / 2, 0.35 s) before turning, is taken off the page centre. At angle 0 with W =
    // 595, H = 842, tw = 200 and s = 60, that gives x = 197.5 and y = 400.
    float x = W * 0.5f - (tw * cs * 0.5f - s * sn * 0.35f);
    float y = H * 0.5f - (s * cs * 0.35f + tw * sn * 0.5f);
    // The first four Tm numbers are the counter-clockwise turn. The text goes in as a hex string,
    // so brackets and backslashes in it need no escaping, and the q and Q pair keeps the opacity
    // from reaching anything drawn later.
    body = "q /TVGS gs BT /TVOV " + plain_number(s) + " Tf " + plain_number(color[0]) + " " +
           plain_number(color[1]) + " " + plain_number(color[2]) + " rg " + fixed_number(cs, 4) + " " +
           fixed_number(sn, 4) + " " + fixed_number(-sn, 4) + " " + fixed_number(cs, 4) + " " + fixed_number(x, 2) +
           " " + fixed_number(y, 2) + " Tm <" + utf16_hex(wm.text) + "> Tj ET Q\n";
  } else {
    EdgeTextKind wanted = kind == Kind::Number ? EdgeTextKind::Number : EdgeTextKind::Text;
    const float size = limited_font_size(options.font_size);
    const float margin = limited(options.margin, 0, std::min(W, H) * 0.5f);
    for (const auto& t : options.texts) {
      if (t.kind != wanted) continue;
      std::string text = t.text;
      replace_all(text, "{page}", std::to_string(uint64_t{options.start_number} + page_index));
      // "{total}" is the number of the last page, not the count: starting at 5 with 10 pages it
      // becomes 14, so the last page reads "14 / 14".
      replace_all(text, "{total}", std::to_string(uint64_t{options.start_number} + page_count - 1));
      replace_all(text, "{date}", options.date);
      // Tested again after filling, since a text may consist only of a placeholder that became
      // empty.
      if (util::is_blank(text)) continue;
      float tw = freetext_ap::text_width(text, size);
      // With W = 595, a text 60 wide and a margin of 24, x is 24 on the left, 267.5 in the centre
      // and 511 on the right.
      float x = t.align == TextAlign::Left ? margin : t.align == TextAlign::Center ? (W - tw) * 0.5f : (W - margin) - tw;
      // y is the baseline. At the top it is lowered by 0.88 of the size so that the letters hang
      // below the margin: 842 - 24 - 8.8 = 809.2 for size 10. At the bottom the baseline itself
      // sits on the margin.
      float y = t.top ? size * -0.88f + (H - margin) : margin;
      // Each text has its own BT and ET, because Td moves relative to the last position and a new
      // BT starts again from the origin.
      body += "BT /TVOV " + plain_number(size) + " Tf 0 0 0 rg " + fixed_number(x, 2) + " " + fixed_number(y, 2) + " Td <" +
              utf16_hex(text) + "> Tj ET\n";
    }
  }
  if (body.empty()) return std::nullopt;
  // The marker is a PDF comment, which readers ignore; the line break ends both the comment and
  // the kind word. The matrix set by cm applies to the whole body and is undone by the closing Q.
  return std::string(kMarker) + word_of(kind) + "\nq " + plain_number(a) + " " + plain_number(b) + " " + plain_number(c) +
         " " + plain_number(d) + " " + plain_number(e) + " " + plain_number(f) + " cm\n" + body + "Q\n";
}

std::vector<uint8_t> apply_overlay(std::span<const uint8_t> pdf, const OverlayOptions& options) {
  bool has_number = has_text(options, EdgeTextKind::Number);
  bool has_plain = has_text(options, EdgeTextKind::Text);
  if (!has_number && !has_plain && !options.watermark) {
    throw AppError::localized(AppError::general("追加する文字がありません"), "native.pdf.emptyOverlay");
  }
  auto doc = load_document(pdf, AppError::localized(AppError::pdf("暗号化されたPDFには追加できません"), "native.pdf.encryptedOverlay"));
  QPDF& q = *doc.qpdf;
  const uint32_t page_count = static_cast<uint32_t>(doc.pages.size());
  if (fullest_page_text(options, page_count) > kMaxPageText) {
    throw AppError::localized(AppError::general("1ページに入れる文字が多すぎます（" + std::to_string(kMaxPageText) + "文字まで）"),
                              "native.pdf.overlayTooLong")
        .with_param("max", kMaxPageText);
  }

  // Font, opacity state and the q and Q streams are made once as indirect objects, and the stamped
  // pages refer to the same ones.
  QPDFObjectHandle font = q.makeIndirectObject(freetext_ap::cid_font_object(freetext_ap::kDefaultFamily, {}));
  float opacity = options.watermark ? options.watermark->opacity : 1.0f;
  // NaN is tested first because std::clamp would pass it through: each of its comparisons is
  // false. A watermark of opacity 0 is raised to 0.02.
  opacity = std::isnan(opacity) ? 0.02f : std::clamp(opacity, 0.02f, 1.0f);
  QPDFObjectHandle gs = q.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /ExtGState /ca " + plain_number(opacity) + " /CA " + plain_number(opacity) + " >>"));
  QPDFObjectHandle open = new_stream(q, "q\n");
  QPDFObjectHandle close = new_stream(q, "Q\n");

  // This is also the drawing order: the watermark comes first, so numbers and texts lie on top of
  // it.
  std::vector<Kind> kinds;
  if (options.watermark) kinds.push_back(Kind::Watermark);
  if (has_number) kinds.push_back(Kind::Number);
  if (has_plain) kinds.push_back(Kind::Text);
  // Repeated page numbers fall together in the set, so a page is stamped once; indexes past the
  // end match no page and are ignored without an error.
  std::set<uint32_t> chosen;
  if (options.pages) chosen.insert(options.pages->begin(), options.pages->end());

  for (uint32_t index = 0; index < page_count; ++index) {
    if (options.pages && !chosen.count(index)) continue;
    QPDFObjectHandle page = doc.pages[index];
    PlacementBox box = page_box(page);
    int64_t rotation = page_rotate(page);
    std::vector<std::string> streams;
    for (Kind k : kinds) {
      if (auto s = build_overlay_stream(k, index, page_count, rotation, box, options)) streams.push_back(std::move(*s));
    }
    QPDFObjectHandle resources = page_resources(page).value_or(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle fonts = resource_subdictionary(resources, "/Font");
    QPDFObjectHandle states = resource_subdictionary(resources, "/ExtGState");
    // The name is the same in each run, so an earlier overlay of another kind that stays on the
    // page is drawn with this font too.
    fonts.replaceKey("/TVOV", font);
    // Without a watermark in this run, a graphics state kept from an earlier one stays: replacing it
    // with opacity 1 would turn that watermark opaque.
    if (options.watermark || !states.hasKey("/TVGS")) states.replaceKey("/TVGS", gs);
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/ExtGState", states);
    if (!page.isDictionary()) throw error::from_pdf_object_error("page " + std::to_string(index + 1) + " is no dictionary");
    // The old content runs between q and Q, so a matrix, clip or colour it leaves set does not
    // shift or hide the overlays, which come after it and therefore on top.
    std::vector<QPDFObjectHandle> contents{open};
    // Runs even when no stream was built for this page, so an earlier overlay of a requested kind
    // goes away there as well.
    for (auto& kept : without_earlier_overlays(content_list(page), kinds)) contents.push_back(kept);
    contents.push_back(close);
    for (const auto& s : streams) contents.push_back(new_stream(q, s));
    set_page_content(page, resources, contents);
  }
  return write_document(q);
}

}  // namespace tavlendo::pdf::overlay
