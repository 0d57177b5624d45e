#pragma once
// Small PDF files written by hand for tests (header-only, included by *_test.cpp files only).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavlendo::testing {

// A stream object body: the dictionary entries `dict` plus /Length, then the data.
inline std::string stream_object(const std::string& dict, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data + "\nendstream";
}

// A PDF file of the given object bodies (object 1 is the catalog), with a correct cross-reference table.
inline std::string build_pdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

struct PageSpec {
  PageSpec(std::string c, std::string extra = "/MediaBox [0 0 612 792]", std::string res = "")
      : content(std::move(c)), page_extra(std::move(extra)), resources(std::move(res)) {}
  std::string content;
  std::string page_extra;
  std::string resources;  // entries inside /Resources << >>
};

// A document with one page per PageSpec; `extra` objects are numbered after the pages' objects, starting at
// 3 + 2 × pages.size().
inline std::string pages_pdf(const std::vector<PageSpec>& pages, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R " + pages[i].page_extra + " /Resources << " +
                      pages[i].resources + " >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objects.push_back(stream_object("", pages[i].content));
  }
  for (const auto& e : extra) objects.push_back(e);
  return build_pdf(objects);
}

inline std::string one_page_pdf(const std::string& content, const std::string& page_extra = "/MediaBox [0 0 612 792]",
                                const std::string& resources = "", const std::vector<std::string>& extra = {}) {
  return pages_pdf({PageSpec{content, page_extra, resources}}, extra);
}

// A document whose pages show their label in Helvetica (read back with the engine's page text), each page
// with its own page-dictionary entries (default: a US Letter media box).
struct LabelledPage {
  std::string label;
  std::string page_extra = "/MediaBox [0 0 612 792]";
};
inline std::string labelled_pages_pdf(const std::vector<LabelledPage>& pages) {
  std::vector<PageSpec> specs;
  const std::string font = std::to_string(3 + 2 * pages.size());
  for (const auto& p : pages) {
    specs.emplace_back("BT /F1 24 Tf 72 72 Td (" + p.label + ") Tj ET", p.page_extra, "/Font << /F1 " + font + " 0 R >>");
  }
  return pages_pdf(specs, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

inline std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace tavlendo::testing
