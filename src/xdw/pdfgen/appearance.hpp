#pragma once
// The drawing pieces every annotation of a conversion shares: the common annotation dictionary, the Form
// XObject that carries an appearance and its attaching, border style and dashes, the opacity states, the
// stroke prologue, ellipse, arrow head, one text line in the font "TVJP", and the colour rule. Every
// appearance is drawn from the lower left corner of its annotation's Rect.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xdw/pdfgen/writer.hpp"
#include "xdw/read/records.hpp"

namespace tavlendo::xdw::pdfgen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// "#RRGGBB" (hexadecimal digits of either case) as components 0..1; none for anything else.
std::optional<Rgb> parse_hex_color(const std::optional<std::string>& text);

// A real rounded to three decimals, halves away from zero.
model::Real rounded_real(float value);
// The three components, each rounded to three decimals.
model::Array color_array(const Rgb& color);

// Type, Subtype, Rect (rounded), NM, T (the author, else the writer's author label), M, CreationDate, F 4
// and Contents when a non-empty contents text is given.
model::Dict annotation_base_dict(const XdwPdfWriter& writer, std::string_view subtype, const read::PdfRect& rect,
                                 const std::string& identifier, const std::optional<std::string>& contents,
                                 const std::optional<std::string>& author);

// The stream data and whether they were compressed: Flate at level 9, kept only when more than 19 bytes
// shorter than the data.
std::pair<std::string, bool> pack_stream_data(std::string data);

// Stores a Form XObject with BBox 0 0 max(width, 0.01) max(height, 0.01) under the next object number.
model::Ref form_xobject(XdwPdfWriter& writer, float width, float height, std::string content,
                        model::Dict resources);
// Adds P and AP /N, stores the annotation under the next object number and answers its reference.
model::Ref set_appearance(XdwPdfWriter& writer, model::Dict annotation, model::Ref page, model::Ref appearance);

// Dash lengths of a border type (1 dotted, 2 dashed, 3 dash-dot) for a width of at least 1; none = solid.
std::optional<std::vector<float>> dash_pattern(float width, int32_t border_type);
// W (the width unrounded) and S /S, or S /D with D.
model::Dict border_style_dict(float width, int32_t border_type);
// Empty without transparency; else ExtGState with GS1 (CA 0.5 or 1, ca 1) and GSf (ca 0.5).
model::Dict opacity_ext_gstate(bool stroke_transparent, bool fill_transparent);

// "q", optionally "/GS1 gs", both colours, width, round caps and joins, and the dash of the border type.
std::string stroke_prefix(const Rgb& color, float width, int32_t border_type, bool stroke_opacity);
// A closed path of four Bezier curves, without a painting operator.
std::string ellipse_path(float cx, float cy, float rx, float ry);
// One arrow head at `tip`, coming from `from`; closed and filled for style 2, else two solid strokes.
// Empty when the two points are less than 0.01 apart.
std::string arrow_head_path(float from_x, float from_y, float tip_x, float tip_y, float length, int32_t style);
// One line of text in "TVJP"; Tz only when the scale differs from 100 by more than 0.1; empty for an
// empty text.
std::string text_line(float x, float y, float size, std::string_view text, float scale);
// Resources naming the writer's Japanese font as "TVJP".
model::Dict font_resources(const XdwPdfWriter& writer);

}  // namespace tavlendo::xdw::pdfgen
