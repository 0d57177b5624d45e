/*
 * Turns inspection results into JSON, working from the inspection down through pages to
 * annotations and their children. Each level builds its own object and calls the serializer of the
 * level below, and nothing is kept between calls. Two rules for missing data run side by side: an
 * annotation leaves out absent optional members and empty lists, while pages and inspections
 * always write their arrays. The floats pass through one widening helper.
 */
#include "xdw/convert/serialize.hpp"

#include <array>

namespace tavlendo::xdw::convert {

namespace {

using nlohmann::json;
using read::AnnotationKind;

// The position of a name is the numeric value of its kind, so a new or moved enum value needs the
// same change here. The size is fixed at 14; with fewer names the last entries would be empty
// views.
constexpr std::array<std::string_view, 14> kKindNames = {
    "sticky", "text",    "marker",    "freehand",      "line", "rect",   "ellipse",
    "polygon", "dateStamp", "receivedStamp", "link", "bitmap", "group", "other",
};

// Widening keeps the float's exact value and so shows its rounding: 0.1f is written as
// 0.10000000149011612. NaN and infinities are stored as they are and become null only when the
// JSON is written out.
json widen(float value) { return json(static_cast<double>(value)); }

template <class T>
void put_optional(json& out, const char* key, const std::optional<T>& value) {
  // Presence decides, not content: an empty string or a 0 that is set is still written.
  if (value) out[key] = *value;
}

// For an optional float this non-template overload wins over the template, so the value goes
// through widen like the other floats.
void put_optional(json& out, const char* key, const std::optional<float>& value) {
  if (value) out[key] = widen(*value);
}

}  // namespace

std::string_view serialize_annotation_kind(AnnotationKind kind) {
  // The index is not range checked; the kind must be one of the 14 values named above.
  return kKindNames[static_cast<size_t>(annotation_kind_value(kind))];
}

int annotation_kind_value(AnnotationKind kind) { return static_cast<int>(kind); }

json serialize_pdf_rect(const read::PdfRect& rect) {
  json out = json::object();
  out["x0"] = widen(rect.x0);
  out["y0"] = widen(rect.y0);
  out["x1"] = widen(rect.x1);
  out["y1"] = widen(rect.y1);
  return out;
}

json serialize_date_stamp(const read::DateStampFields& stamp) {
  json out = json::object();
  out["top"] = stamp.top;
  out["date"] = stamp.date;
  out["bottom"] = stamp.bottom;
  return out;
}

json serialize_annotation(const read::XdwAnnotation& a) {
  json out = json::object();
  out["kind"] = serialize_annotation_kind(a.kind);
  out["xdwType"] = a.xdwType;
  out["rect"] = serialize_pdf_rect(a.rect);
  // These four are integers and are written unchanged, next to the float rect above.
  out["xdwRect"] = json::array({a.xdwRect[0], a.xdwRect[1], a.xdwRect[2], a.xdwRect[3]});
  put_optional(out, "text", a.text);
  put_optional(out, "fontName", a.fontName);
  put_optional(out, "fontSize", a.fontSize);
  put_optional(out, "color", a.color);
  put_optional(out, "fillColor", a.fillColor);
  out["fillTransparent"] = a.fillTransparent;
  out["strokeTransparent"] = a.strokeTransparent;
  out["border"] = a.border;
  put_optional(out, "borderWidth", a.borderWidth);
  out["borderType"] = a.borderType;
  // The key is absent when there are no points, so a reader has to test for "points" before using
  // it. Each point becomes a pair, x first.
  if (!a.points.empty()) {
    json points = json::array();
    for (const auto& [x, y] : a.points) points.push_back(json::array({widen(x), widen(y)}));
    out["points"] = std::move(points);
  }
  out["arrowStart"] = a.arrowStart;
  out["arrowEnd"] = a.arrowEnd;
  out["arrowStyle"] = a.arrowStyle;
  out["closed"] = a.closed;
  out["vertical"] = a.vertical;
  out["wordWrap"] = a.wordWrap;
  if (a.margins) {
    const auto& m = *a.margins;
    out["margins"] = json::array({widen(m[0]), widen(m[1]), widen(m[2]), widen(m[3])});
  }
  if (a.stamp) out["stamp"] = serialize_date_stamp(*a.stamp);
  put_optional(out, "url", a.url);
  put_optional(out, "linkType", a.linkType);
  out["invisible"] = a.invisible;
  put_optional(out, "author", a.author);
  if (!a.children.empty()) {
    json children = json::array();
    // Recursion follows the nesting of groups; a child has the same form as a top-level
    // annotation, with its own "children" only if it has some.
    for (const auto& child : a.children) children.push_back(serialize_annotation(child));
    out["children"] = std::move(children);
  }
  return out;
}

json serialize_binder_document(const read::XdwBinderDocument& document) {
  json out = json::object();
  out["name"] = document.name;
  out["firstPage"] = document.firstPage;
  out["pageCount"] = document.pageCount;
  return out;
}

json serialize_page_info(const read::XdwPageInfo& page) {
  json out = json::object();
  out["number"] = page.number;
  out["widthMm"] = widen(page.widthMm);
  out["heightMm"] = widen(page.heightMm);
  out["widthPt"] = widen(page.widthPt);
  out["heightPt"] = widen(page.heightPt);
  out["rotation"] = page.rotation;
  out["pageType"] = page.pageType;
  out["isImagePage"] = page.isImagePage;
  out["hasText"] = page.hasText;
  out["textChars"] = page.textChars;
  // Unlike "children" of an annotation, this array is written even for a page without annotations.
  json annotations = json::array();
  for (const auto& a : page.annotations) annotations.push_back(serialize_annotation(a));
  out["annotations"] = std::move(annotations);
  return out;
}

json serialize_inspection(const read::XdwInspection& inspection) {
  json out = json::object();
  // A value other than xbd is written as "xdw"; there is no null form here, as the inspection's
  // kind is not optional.
  out["kind"] = inspection.kind == read::XdwKind::xbd ? "xbd" : "xdw";
  out["pageCount"] = inspection.pageCount;
  json documents = json::array();
  for (const auto& d : inspection.documents) documents.push_back(serialize_binder_document(d));
  out["documents"] = std::move(documents);
  json pages = json::array();
  for (const auto& p : inspection.pages) pages.push_back(serialize_page_info(p));
  out["pages"] = std::move(pages);
  out["protected"] = inspection.protected_;
  out["protectType"] = inspection.protectType;
  out["signatures"] = inspection.signatures;
  out["annotationsShown"] = inspection.annotationsShown;
  out["hasText"] = inspection.hasText;
  out["docuworksVersion"] = inspection.docuworksVersion;
  return out;
}

}  // namespace tavlendo::xdw::convert
