#pragma once
// Documents with the editor's own annotation kinds, their extra data (EPDFCustom) written as the viewer
// engine writes it: a literal string in PDFDocEncoding, or UTF-16BE with a byte-order mark when the
// JSON holds characters outside PDFDocEncoding (header-only, for tests and benchmarks).

#include <cstdint>
#include <string>
#include <vector>

#include "testing/pdf_fixtures.hpp"

namespace tavlendo::testing {

// A PDF literal string of the bytes: backslash escapes for ( ) \ and the line-end bytes, every other
// byte as it is (zero bytes included).
inline std::string pdf_literal(const std::string& bytes) {
  std::string out = "(";
  for (char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + ")";
}

// UTF-8 text as UTF-16BE with a byte-order mark.
inline std::string utf16be_with_bom(const std::string& utf8) {
  std::string out = "\xFE\xFF";
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = static_cast<uint8_t>(utf8[i]);
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    cp &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    auto unit = [&](uint32_t u) {
      out += static_cast<char>(u >> 8);
      out += static_cast<char>(u & 0xFF);
    };
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// The EPDFCustom entry as the engine writes it: PDFDocEncoding when the JSON is ASCII, else UTF-16BE.
inline std::string custom_entry(const std::string& json) {
  bool ascii = true;
  for (char c : json) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  return "/EPDFCustom " + pdf_literal(ascii ? json : utf16be_with_bom(json));
}

// A text string entry (Contents) in UTF-16BE.
inline std::string text_entry(const std::string& key, const std::string& utf8) {
  return key + " " + pdf_literal(utf16be_with_bom(utf8));
}

// One annotation of each own kind, as dictionary bodies (without << >>): an arrow, a dashed polyline
// with two endings, the four measurements (the area labelled in square metres), a bubble of each
// shape and a text box. The first bubble's tail points down-left, the others to the side.
inline std::vector<std::string> own_kind_annotations() {
  const std::string da = "/DA (/Helv 11 Tf 0 0 0.6 rg)";
  auto bubble = [&](const std::string& shape, double x0, double y0, const std::string& text, const std::string& cl) {
    // Body 150 x 70 with the tail inside Rect; RD holds the margins.
    char rect[200];
    std::snprintf(rect, sizeof rect, "/Rect [%g %g %g %g] /RD [10 40 10 10]", x0 - 10, y0 - 40, x0 + 160, y0 + 80);
    return "/Type /Annot /Subtype /FreeText /IT /FreeTextCallout " + std::string(rect) + " /CL [" + cl + "] " + da +
           " /C [1 1 0.85] /BS << /W 1.5 >> /LE /None " + text_entry("/Contents", text) + " " +
           custom_entry(R"({"tvFont":null,"tvBubble":")" + shape + R"("})");
  };
  return {
      "/Type /Annot /Subtype /Line /Rect [40 680 210 720] /L [50 700 200 700] /LE [/None /OpenArrow] /C [0.9 0.1 0.1]"
      " /BS << /W 2 >> " + custom_entry(R"({"tvArrow":2})"),
      "/Type /Annot /Subtype /PolyLine /Rect [40 590 210 660] /Vertices [50 650 120 600 200 650]"
      " /LE [/Circle /ClosedArrow] /C [0 0.4 0] /IC [0.2 0.8 0.2] /BS << /W 1.5 /S /D /D [4 2] >> " +
          custom_entry(R"({"tvArrow":1})"),
      "/Type /Annot /Subtype /Line /Rect [40 520 270 580] /L [50 540 250 540] /C [0.08 0.4 0.75] /BS << /W 1 >> " +
          custom_entry(R"({"tvMeasure":{"kind":"distance","mmPerPt":0.35277777777777775,"scale":"1:1","unit":"mm","areaUnit":"m2","fs":10,"text":"70.6 mm","lx":100,"ly":-12,"rot":0,"w":44,"h":14}})"),
      "/Type /Annot /Subtype /PolyLine /Rect [290 600 420 720] /Vertices [300 710 400 710 400 620 300 640]"
      " /C [0.6 0 0.6] /BS << /W 1 >> " +
          custom_entry(R"({"tvMeasure":{"kind":"perimeter","mmPerPt":0.35277777777777775,"scale":"1:1","unit":"mm","areaUnit":"m2","fs":10,"text":"120 mm","lx":50,"ly":45,"rot":0,"w":40,"h":14}})"),
      "/Type /Annot /Subtype /PolyLine /Rect [290 450 420 570] /Vertices [400 560 310 470 400 470]"
      " /C [0.08 0.4 0.75] /BS << /W 1 >> " +
          custom_entry(R"({"tvMeasure":{"kind":"angle","mmPerPt":0.35277777777777775,"scale":"1:1","unit":"mm","areaUnit":"m2","fs":10,"text":"45°","lx":-40,"ly":80,"rot":0,"w":30,"h":14}})"),
      "/Type /Annot /Subtype /Polygon /Rect [440 600 580 720] /Vertices [450 710 570 710 570 610 450 610]"
      " /C [0.8 0.3 0] /CA 0.8 /BS << /W 1 >> " +
          custom_entry(R"({"tvMeasure":{"kind":"area","mmPerPt":0.35277777777777775,"scale":"1:100","unit":"m","areaUnit":"m2","fs":10,"text":"1.23 ㎡","lx":60,"ly":50,"rot":0,"w":40,"h":14}})"),
      bubble("roundRect", 60, 330, "吹き出しの文字", "30 250 60 330 60 330"),
      bubble("rect", 330, 330, "四角い吹き出し", "300 300 330 350 330 350"),
      bubble("oval", 60, 160, "楕円の吹き出し", "260 140 210 190 210 190"),
      bubble("cloud", 330, 160, "雲の吹き出し", "310 100 340 160 340 160"),
      "/Type /Annot /Subtype /FreeText /Rect [440 460 580 560] /DA (/Helv 12 Tf 0 0 0 rg) /BS << /W 1 >> /C [0.9 0.95 1] " +
          text_entry("/Contents", "テキストボックスの日本語") + " " + custom_entry(R"({"tvFont":"meiryo"})"),
  };
}

// A one-page US Letter document whose page draws a frame, with the annotations stored as their own
// objects (5, 6, …) and then the further objects given, numbered after them.
inline std::string annotated_pdf(const std::vector<std::string>& annotations,
                                 const std::vector<std::string>& more_objects = {}) {
  std::string refs;
  std::vector<std::string> extra;
  for (size_t i = 0; i < annotations.size(); ++i) {
    refs += std::to_string(5 + i) + " 0 R ";
    extra.push_back("<< " + annotations[i] + " >>");
  }
  extra.insert(extra.end(), more_objects.begin(), more_objects.end());
  return pages_pdf({PageSpec("0.5 w 20 20 572 752 re S", "/MediaBox [0 0 612 792] /Annots [" + refs + "]")}, extra);
}

inline std::string own_kinds_pdf() { return annotated_pdf(own_kind_annotations()); }

}  // namespace tavlendo::testing
