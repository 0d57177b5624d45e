#pragma once
// The annotation reader: walks the annotation tree of one page and turns every annotation into an
// XdwAnnotation. Attributes that are missing, of the wrong size or unreadable fall back to fixed
// defaults; only a failing XDW_GetAnnotationInformation fails the read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xdw/api/calls.hpp"
#include "xdw/read/records.hpp"

namespace tavlendo::xdw::read {

// Where one annotation's attributes come from (the library, or a table in tests).
class AttributeSource {
 public:
  virtual ~AttributeSource() = default;
  virtual std::optional<int32_t> integer(std::string_view name) const = 0;
  // Nothing when missing, empty or unreadable.
  virtual std::optional<std::string> text(std::string_view name) const = 0;
  virtual std::optional<std::vector<std::pair<int32_t, int32_t>>> points(std::string_view name) const = 0;
};

// The attributes of annotation `handle` through the binding.
class ApiAttributes final : public AttributeSource {
 public:
  ApiAttributes(const api::XdwApi& api, XdwAnnotationHandle handle) : api_(api), handle_(handle) {}
  std::optional<int32_t> integer(std::string_view name) const override;
  std::optional<std::string> text(std::string_view name) const override;
  std::optional<std::vector<std::pair<int32_t, int32_t>>> points(std::string_view name) const override;

 private:
  const api::XdwApi& api_;
  XdwAnnotationHandle handle_;
};

// The deepest level whose annotations still get their children read (page level is 0).
inline constexpr int kMaxAnnotationDepth = 8;

// Reads the annotations 1..count under `parent` (null: page level) of page `page` and appends them to
// `list`, children included down to kMaxAnnotationDepth. `offset_x`, `offset_y` are the parent's absolute
// position and `page_height` the page height, all in 1/100 mm. Answers the error that stopped the read.
std::optional<XdwError> read_annotations(const api::XdwApi& api, const api::XdwDocument& document, int32_t page,
                              XdwAnnotationHandle parent, int32_t count, int32_t offset_x, int32_t offset_y,
                              int32_t page_height, std::vector<XdwAnnotation>& list, int depth);

// The record of one annotation from its attributes; `rect` is its absolute x, y, width, height. No children,
// no sticky-note text (read_annotations adds both).
XdwAnnotation read_annotation(const AttributeSource& attributes, int32_t type, std::array<int32_t, 4> rect,
                              int32_t offset_x, int32_t offset_y, int32_t page_height);

// The PDF rectangle of the absolute rectangle x, y, w, h on a page of height h_page (all 1/100 mm).
PdfRect pdf_rect(std::array<int32_t, 4> rect, int32_t page_height);

// The points of a line, marker, freehand or polygon in 1/100 mm, absolute on the page: the first of the
// four readings (relative to the first point, the same moved by the parent's position, as read, as read
// moved) that lies inside the rectangle widened by 2, else the first reading centred on the rectangle.
std::vector<std::pair<int64_t, int64_t>> place_points(const std::vector<std::pair<int32_t, int32_t>>& raw,
                                                      std::array<int32_t, 4> rect, int32_t offset_x,
                                                      int32_t offset_y);

// "#RRGGBB" of a colour attribute: nothing when unread, negative or 0x010101 (no colour).
std::optional<std::string> colour_text(std::optional<int32_t> value);

// The stamp lines and the composed text of a date or received stamp from its fields: year, month, day,
// date format, date order, first character of the date line, top and bottom lines.
std::pair<DateStampFields, std::string> date_stamp_texts(const std::string& year, const std::string& month,
                                                         const std::string& day, const std::string& format,
                                                         int32_t order, const std::string& first_char,
                                                         const std::string& top, const std::string& bottom);

// "Jan".."Dec" for the month numbers 1..12 (optional "+", digits only); any other text unchanged.
std::string month_abbreviation(const std::string& month);

// "mailto:" followed by the address, unchanged.
std::string mailto_url(const std::string& address);

// Gives a sticky note the text, font and margins of its text children (when it has any).
void apply_sticky_text(XdwAnnotation& sticky);

}  // namespace tavlendo::xdw::read
