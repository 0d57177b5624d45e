// The FreeText appearance fix: a new normal appearance, drawn with a non-embedded Japanese CID font,
// for every FreeText that needs a Japanese-capable or editor font. Callout FreeTexts are left to the
// shape rebuild; an appearance that already uses a Type0 font is kept.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <variant>

#include "error/error.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/write/qpdf_doc.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::freetext_ap {

using error::AppError;

namespace {

// The whole token must be a number: "12pt" gives nullopt rather than 12.
std::optional<float> parse_float(const std::string& token) {
  if (token.empty()) return std::nullopt;
  char* end = nullptr;
  float v = std::strtof(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return std::nullopt;
  return v;
}

}  // namespace

// Splits the string at white space, then reads operands backwards from each operator. Later
// operators overwrite earlier ones, and an operand that does not parse leaves the value before it
// in force.
DefaultAppearance parse_default_appearance(std::string_view da) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : da) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
      // A moved-from string has no defined content, so it is cleared before the next token is
      // gathered.
      if (!current.empty()) tokens.push_back(std::move(current)), current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  DefaultAppearance out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "g" && i >= 1) {
      if (auto v = parse_float(tokens[i - 1])) out.color = {*v, *v, *v};
    } else if (t == "Tf" && i >= 1) {
      // Size 0 or less is ignored and keeps the earlier or default size, but the font name before
      // it is still taken.
      if (auto v = parse_float(tokens[i - 1]); v && *v > 0) out.size = *v;
      if (i >= 2) {
        std::string_view name = tokens[i - 2];
        while (!name.empty() && name.front() == '/') name.remove_prefix(1);
        out.font_name = std::string(name);
      }
    } else if (t == "rg" && i >= 3) {
      auto r = parse_float(tokens[i - 3]), g = parse_float(tokens[i - 2]), b = parse_float(tokens[i - 1]);
      if (r && g && b) out.color = {*r, *g, *b};
    }
  }
  return out;
}

// One Type0 font in the normal appearance is enough. A dictionary of appearance states, a missing
// part or a read error gives false, so the annotation can still be rebuilt.
bool appearance_uses_type0_font(QPDFObjectHandle annotation) {
  try {
    QPDFObjectHandle ap = annotation.getKey("/AP");
    if (!ap.isDictionary()) return false;
    QPDFObjectHandle n = ap.getKey("/N");
    if (!n.isStream()) return false;
    QPDFObjectHandle res = n.getDict().getKey("/Resources");
    if (!res.isDictionary()) return false;
    QPDFObjectHandle fonts = res.getKey("/Font");
    if (!fonts.isDictionary()) return false;
    for (auto [name, font] : fonts.getDictAsMap()) {
      if (font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0")) return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

// A double beyond float's range has no defined conversion, so 1e300 becomes the largest float. NaN
// bypasses the clamp, whose comparisons need ordered values.
float pdf_float(QPDFObjectHandle number) {
  double v = number.isInteger() ? static_cast<double>(number.getIntValue()) : number.getNumericValue();
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::isnan(v) ? v : std::clamp(v, -kMax, kMax));
}

// Finds an annotation that has no object number of its own, by its place in a holder: an array
// object, or a page with a direct Annots array. The index stays right because the fix replaces
// keys but never adds or removes array items.
std::optional<QPDFObjectHandle> annotation_ref_at(QPDF& doc, QPDFObjGen holder, size_t index) {
  QPDFObjectHandle container = doc.getObjectByObjGen(holder);
  QPDFObjectHandle array;
  if (container.isArray()) {
    array = container;
  } else if (container.isDictionary()) {
    array = container.getKey("/Annots");
    if (array.isIndirect() || !array.isArray()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (index >= static_cast<size_t>(array.getArrayNItems())) return std::nullopt;
  QPDFObjectHandle item = array.getArrayItem(static_cast<int>(index));
  if (!item.isDictionary()) return std::nullopt;
  return item;
}

namespace {

// What one annotation needs for drawing, copied out before the document is changed. The target is
// the annotation's own object id or, for a direct dictionary, its holder and index; qualify leaves
// it for the caller to set.
struct FreeTextJob {
  std::variant<QPDFObjGen, std::pair<QPDFObjGen, size_t>> target;
  std::string text;
  float width = 0;
  float height = 0;
  DefaultAppearance da;
  float border = 0;
  FontStyle style;
  uint8_t family = kDefaultFamily;
  std::optional<std::array<float, 3>> background;
  int64_t align = 0;
  int64_t valign = 0;
};

float number_value(QPDFObjectHandle n) { return pdf_float(n); }

// The numbers of a direct array, other elements skipped.
std::vector<float> direct_numbers(QPDFObjectHandle array) {
  // Skipping other elements means the count is that of the numbers: [1 /X 2 30 40] passes as a
  // rectangle of four.
  std::vector<float> out;
  if (array.isIndirect() || !array.isArray()) return out;
  for (auto item : array.getArrayAsVector()) {
    if (item.isNumber()) out.push_back(number_value(item));
  }
  return out;
}

// A number in BS /W decides even when it is 0; Border is read just in its absence. Negative widths
// become 0, and so does a missing border, so nothing is stroked unless a width is stated.
float border_width(QPDFObjectHandle annotation) {
  QPDFObjectHandle bs = annotation.getKey("/BS");
  if (bs.isDictionary()) {
    QPDFObjectHandle w = bs.getKey("/W");
    if (w.isNumber()) return std::max(number_value(w), 0.0f);
  }
  QPDFObjectHandle border = annotation.getKey("/Border");
  if (!border.isIndirect() && border.isArray() && border.getArrayNItems() >= 3) {
    QPDFObjectHandle third = border.getArrayItem(2);
    if (third.isNumber()) return std::max(number_value(third), 0.0f);
  }
  return 0;
}

bool has_wide_character(std::string_view text) {
  for (char32_t c : util::code_points(text)) {
    if (c > 0xFF) return true;
  }
  return false;
}

// Text above U+00FF qualifies by itself. Other text needs the custom font entry plus something to
// show for it: a family other than the default, a border or a three-part colour.
std::optional<FreeTextJob> qualify(QPDFObjectHandle annot) {
  if (!annot.getKey("/Subtype").isNameAndEquals("/FreeText")) return std::nullopt;
  QPDFObjectHandle contents = annot.getKey("/Contents");
  if (contents.isIndirect() || !contents.isString()) return std::nullopt;
  FreeTextJob job;
  job.text = decode_text_string(contents.getStringValue());
  if (annot.hasKey("/CL")) return std::nullopt;
  if (annot.getKey("/IT").isNameAndEquals("/FreeTextCallout")) return std::nullopt;
  job.border = border_width(annot);
  job.family = custom_font_index(annot);
  QPDFObjectHandle c = annot.getKey("/C");
  bool background = !c.isIndirect() && c.isArray() && c.getArrayNItems() == 3;
  bool wanted = has_wide_character(job.text) ||
                (has_custom_font(annot) && (job.family != kDefaultFamily || job.border > 0 || background));
  if (!wanted) return std::nullopt;
  // This also makes the fix repeatable: its own result uses a Type0 font, so a second run passes
  // it over.
  if (appearance_uses_type0_font(annot)) return std::nullopt;
  std::vector<float> rect = direct_numbers(annot.getKey("/Rect"));
  if (rect.size() != 4) return std::nullopt;
  // The corners may come in either order, hence the absolute difference. The cap turns an overflow
  // to infinity back into a finite float.
  job.width = std::min(std::abs(rect[2] - rect[0]), std::numeric_limits<float>::max());
  job.height = std::min(std::abs(rect[3] - rect[1]), std::numeric_limits<float>::max());
  QPDFObjectHandle da = annot.getKey("/DA");
  job.da = parse_default_appearance(!da.isIndirect() && da.isString() ? util::lossy_utf8(da.getStringValue()) : "");
  if (std::vector<float> bg = direct_numbers(c); bg.size() == 3) {
    job.background = std::array<float, 3>{bg[0], bg[1], bg[2]};
  }
  QPDFObjectHandle q = annot.getKey("/Q");
  if (!q.isIndirect() && q.isInteger()) job.align = q.getIntValue();
  QPDFObjectHandle va = annot.getKey("/EPDF:VerticalAlignment");
  if (!va.isIndirect() && va.isInteger()) job.valign = va.getIntValue();
  // The style is read from the font name in the default appearance, so it has to follow the
  // parsing of that string.
  job.style = classify_font_name(job.da.font_name);
  return job;
}

std::string rgb(const std::array<float, 3>& c) {
  return plain_number(c[0]) + " " + plain_number(c[1]) + " " + plain_number(c[2]);
}

// Paints in order: background, border, then text clipped to the box. Coordinates start at 0 0,
// matching the BBox set by the caller.
std::string content_of(const FreeTextJob& job, const std::string& resource) {
  const float w = job.width, h = job.height, b = job.border, s = job.da.size;
  std::string out;
  if (job.background) out += rgb(*job.background) + " rg 0 0 " + plain_number(w) + " " + plain_number(h) + " re f\n";
  // A stroke lies half on each side of its path. Moving the path in by half the width keeps the
  // line inside the box: width 2 in a 50 by 30 box gives 1 1 48 28.
  if (b > 0) {
    out += rgb(job.da.color) + " RG " + plain_number(b) + " w " + fixed_number(b / 2, 2) + " " +
           fixed_number(b / 2, 2) + " " + fixed_number(std::max(w - b, 0.0f), 2) + " " +
           fixed_number(std::max(h - b, 0.0f), 2) + " re S\n";
  }
  out += "q 0 0 " + plain_number(w) + " " + plain_number(h) + " re W n\n";
  out += "BT /" + resource + " " + plain_number(s) + " Tf " + rgb(job.da.color) + " rg\n";
  // Text keeps 2 units from the border on both sides. The lower bound of one font size leaves a
  // very narrow box room to wrap.
  auto lines = wrap_text_lines(job.text, std::max(w - 2 * (b + 2.0f), s), s);
  const float lh = 1.18f * s;
  // Free height is never negative, so text too tall for the box starts at the top and is clipped
  // at the bottom. Alignment 2 moves it down by all of the slack, 1 by half.
  float slack = std::max(h - 2 * (b + 1.0f) - lh * static_cast<float>(lines.size()), 0.0f);
  float offset = job.valign == 2 ? slack : job.valign == 1 ? slack / 2.0f : 0.0f;
  float y = h - b - 1.0f - 0.97f * s - offset;
  for (const auto& line : lines) {
    float lw = text_width(line, s);
    // Centring uses the full box width, while left and right alignment keep the padding.
    float x = job.align == 1 ? (w - lw) / 2.0f : job.align == 2 ? w - (b + 2.0f) - lw : b + 2.0f;
    // Tm sets an absolute position, so each line is placed without regard to the one before.
    out += "1 0 0 1 " + fixed_number(x, 2) + " " + fixed_number(y, 2) + " Tm <" + utf16_hex(line) + "> Tj\n";
    y -= lh;
  }
  out += "ET Q\n";
  return out;
}

}  // namespace

// Works in two passes: the first reads the pages and collects jobs, the second draws them.
// Encrypted input and a document with nothing to rebuild both give nullopt.
std::optional<FreeTextFix> fix_freetext_appearances(std::string_view pdf) {
  auto loaded = load_unless_encrypted({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()});
  if (!loaded) return std::nullopt;
  QPDF& doc = *loaded->qpdf;
  std::vector<FreeTextJob> jobs;
  for (QPDFObjectHandle page : loaded->pages) {
    // The try covers a whole page: after an error the jobs already collected from it stay, and the
    // loop goes on with the next page.
    try {
      if (!page.isDictionary()) continue;
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      // An indirect Annots array is its own holder, otherwise the page is; annotation_ref_at
      // expects this same choice.
      QPDFObjGen container = annots.isIndirect() ? annots.getObjGen() : page.getObjGen();
      int n = annots.getArrayNItems();
      for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = annots.getArrayItem(i);
        if (!item.isDictionary()) continue;
        auto job = qualify(item);
        if (!job) continue;
        if (item.isIndirect()) {
          job->target = item.getObjGen();
        } else {
          job->target = std::pair{container, static_cast<size_t>(i)};
        }
        jobs.push_back(std::move(*job));
      }
    } catch (const std::exception&) {
      // A page or annotation that cannot be read is passed over.
    }
  }
  if (jobs.empty()) return std::nullopt;

  std::map<std::tuple<bool, bool, uint8_t>, QPDFObjectHandle> fonts;
  uint64_t count = 0;
  try {
    for (const FreeTextJob& job : jobs) {
      // Size and colour are written in the content stream, so they are not part of the key. Jobs
      // alike in serif, bold and family share one font object.
      auto key = std::tuple{job.style.serif, job.style.bold, job.family};
      auto found = fonts.find(key);
      if (found == fonts.end()) {
        found = fonts.emplace(key, doc.makeIndirectObject(cid_font_object(job.family, job.style))).first;
      }
      std::string resource = font_resource_name(job.family, job.style);
      QPDFObjectHandle stream = new_stream(doc, content_of(job, resource));
      QPDFObjectHandle dict = stream.getDict();
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
      bbox.appendItem(QPDFObjectHandle::newInteger(0));
      bbox.appendItem(QPDFObjectHandle::newInteger(0));
      bbox.appendItem(QPDFObjectHandle::newReal(plain_number(job.width)));
      bbox.appendItem(QPDFObjectHandle::newReal(plain_number(job.height)));
      dict.replaceKey("/BBox", bbox);
      QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
      font_dict.replaceKey("/" + resource, found->second);
      QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/Font", font_dict);
      dict.replaceKey("/Resources", resources);

      std::optional<QPDFObjectHandle> annot;
      if (const auto* ref = std::get_if<QPDFObjGen>(&job.target)) {
        QPDFObjectHandle obj = doc.getObjectByObjGen(*ref);
        if (obj.isDictionary()) annot = obj;
      } else {
        const auto& [holder, index] = std::get<std::pair<QPDFObjGen, size_t>>(job.target);
        annot = annotation_ref_at(doc, holder, index);
      }
      if (!annot) continue;
      // A new AP dictionary replaces the old one entirely, so rollover and down appearances with
      // the former look go too.
      QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
      ap.replaceKey("/N", stream);
      annot->replaceKey("/AP", ap);
      ++count;
    }
  } catch (const AppError&) {
    // Caught first so that an AppError keeps its own kind and text instead of being wrapped again
    // below.
    throw;
  } catch (const std::exception& e) {
    throw AppError::pdf(e.what());
  }
  return FreeTextFix{write_document_string(doc, pdf.size() + 4096), count};
}

}  // namespace tavlendo::pdf::freetext_ap
