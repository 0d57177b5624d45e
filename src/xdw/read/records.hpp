#pragma once
// What the readers make of a DocuWorks document: the whole file (XdwInspection) with its binder documents,
// pages and annotation trees. Annotations already speak PDF (points from the bottom-left corner, colours
// as "#RRGGBB", font sizes in points) but keep the DocuWorks type id, rectangle and tree shape.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavlendo::xdw::read {

// 1/100 mm to PDF points: the single-precision float nearest to 72/2540.
inline constexpr float kPointsPer100thMm = 0.028346457f;

// The value is the position (0..13).
enum class AnnotationKind {
  sticky,
  text,
  marker,
  freehand,
  line,
  rect,
  ellipse,
  polygon,
  dateStamp,
  receivedStamp,
  link,
  bitmap,
  group,
  other,
};

// PDF points, origin bottom left: (x0, y0) lower left, (x1, y1) upper right.
struct PdfRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PdfRect&, const PdfRect&) = default;
};

// The three lines of a date or received stamp.
struct DateStampFields {
  std::string top, date, bottom;
  friend bool operator==(const DateStampFields&, const DateStampFields&) = default;
};

struct XdwAnnotation {
  AnnotationKind kind = AnnotationKind::other;
  int32_t xdwType = 0;
  PdfRect rect;
  // x, y, width, height in 1/100 mm; x, y absolute on the page, from its top-left corner, y downwards.
  std::array<int32_t, 4> xdwRect{};
  std::optional<std::string> text;
  std::optional<std::string> fontName;
  std::optional<float> fontSize;
  std::optional<std::string> color;
  std::optional<std::string> fillColor;
  bool fillTransparent = false;
  bool strokeTransparent = false;
  bool border = false;
  std::optional<float> borderWidth;
  int32_t borderType = 0;
  std::vector<std::pair<float, float>> points;
  bool arrowStart = false;
  bool arrowEnd = false;
  int32_t arrowStyle = 0;
  bool closed = true;
  bool vertical = false;
  bool wordWrap = false;
  // left, top, right, bottom in points.
  std::optional<std::array<float, 4>> margins;
  std::optional<DateStampFields> stamp;
  std::optional<std::string> url;
  std::optional<int32_t> linkType;
  bool invisible = false;
  std::optional<std::string> author;
  std::vector<XdwAnnotation> children;

  friend bool operator==(const XdwAnnotation&, const XdwAnnotation&) = default;
};

enum class XdwKind { xdw, xbd };

struct XdwBinderDocument {
  std::string name;
  uint64_t firstPage = 1;
  uint64_t pageCount = 0;
};

struct XdwPageInfo {
  uint64_t number = 0;
  float widthMm = 0, heightMm = 0, widthPt = 0, heightPt = 0;
  int32_t rotation = 0;
  std::string pageType;
  bool isImagePage = false;
  bool hasText = false;
  uint64_t textChars = 0;
  std::vector<XdwAnnotation> annotations;
};

struct XdwInspection {
  XdwKind kind = XdwKind::xdw;
  uint64_t pageCount = 0;
  std::vector<XdwBinderDocument> documents;
  std::vector<XdwPageInfo> pages;
  bool protected_ = false;
  int32_t protectType = 0;
  int32_t signatures = 0;
  bool annotationsShown = false;
  bool hasText = false;
  std::string docuworksVersion;
};

}  // namespace tavlendo::xdw::read
