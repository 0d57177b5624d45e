#include "pdf/qpdf_doc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

namespace tavlendo::pdf {

using error::AppError;

LoadedDocument load_document(std::span<const uint8_t> bytes, const AppError& encrypted) {
  LoadedDocument doc;
  doc.qpdf = std::make_unique<QPDF>();
  doc.qpdf->setSuppressWarnings(true);
  try {
    doc.qpdf->processMemoryFile("document.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) throw encrypted;
    throw AppError::pdf(std::string("PDFの解析に失敗しました: ") + e.what());
  } catch (const std::exception& e) {
    throw AppError::pdf(std::string("PDFの解析に失敗しました: ") + e.what());
  }
  if (is_encrypted(*doc.qpdf)) throw encrypted;
  // The reader rebuilds damaged files as far as it can; one left without a catalog would be written
  // out as a file no viewer opens.
  QPDFObjectHandle root = doc.qpdf->getTrailer().getKey("/Root");
  if (!root.isDictionary()) throw AppError::pdf("PDFの解析に失敗しました: no document catalog (/Root)");
  if (!root.isIndirect()) doc.qpdf->getTrailer().replaceKey("/Root", doc.qpdf->makeIndirectObject(root));
  try {
    // Walking the page tree can fail after a successful load (a /Pages loop, say).
    doc.pages = doc.qpdf->getAllPages();
  } catch (const std::exception& e) {
    throw AppError::pdf(std::string("PDFの解析に失敗しました: ") + e.what());
  }
  return doc;
}

std::optional<LoadedDocument> load_unless_encrypted(std::span<const uint8_t> bytes) {
  // A marker error no reader produces: thrown only for an encrypted document.
  static const AppError kEncrypted = AppError::general("encrypted");
  try {
    return load_document(bytes, kEncrypted);
  } catch (const AppError& e) {
    if (e.kind() == error::Kind::General && e.text() == kEncrypted.text()) return std::nullopt;
    throw;
  }
}

bool needs_password(std::span<const uint8_t> bytes) {
  QPDF probe;
  probe.setSuppressWarnings(true);
  try {
    probe.processMemoryFile("document.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const QPDFExc& e) {
    return e.getErrorCode() == qpdf_e_password;
  } catch (const std::exception&) {
    return false;
  }
  return false;
}

bool is_encrypted(QPDF& doc) { return doc.getTrailer().getKey("/Encrypt").isDictionary(); }

AppError write_failed(std::string_view what) {
  return AppError::pdf("PDFの書き出しに失敗しました: " + std::string(what));
}

namespace {

void configure(QPDFWriter& writer) {
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setObjectStreamMode(qpdf_o_preserve);
}

}  // namespace

std::string write_document_string(QPDF& doc, size_t reserve) {
  std::string out;
  out.reserve(reserve);
  try {
    Pl_Discard end;
    Pl_String sink("document", &end, out);
    QPDFWriter writer(doc);
    writer.setOutputPipeline(&sink);
    configure(writer);
    writer.write();
  } catch (const std::exception& e) {
    throw write_failed(e.what());
  }
  return out;
}

std::vector<uint8_t> write_document(QPDF& doc) {
  try {
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    configure(writer);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::vector<uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
  } catch (const std::exception& e) {
    throw write_failed(e.what());
  }
}

namespace {

// Direct dictionaries and arrays copied all the way down; references stay references.
QPDFObjectHandle deep_copy(QPDFObjectHandle obj) {
  if (obj.isIndirect()) return obj;
  if (obj.isDictionary()) {
    QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : obj.getDictAsMap()) out.replaceKey(key, deep_copy(value));
    return out;
  }
  if (obj.isArray()) {
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    for (const auto& item : obj.getArrayAsVector()) out.appendItem(deep_copy(item));
    return out;
  }
  return obj;
}

// The resolved parent of a dictionary, or none when Parent is absent, no reference, already walked or
// no dictionary.
std::optional<QPDFObjectHandle> parent_of(QPDFObjectHandle dict, std::set<QPDFObjGen>& seen) {
  QPDFObjectHandle parent = dict.getKey("/Parent");
  if (!parent.isIndirect()) return std::nullopt;
  if (!seen.insert(parent.getObjGen()).second) return std::nullopt;
  if (!parent.isDictionary()) return std::nullopt;
  return parent;
}

float number_of(QPDFObjectHandle n) {
  if (n.isInteger()) return static_cast<float>(n.getIntValue());
  return static_cast<float>(n.getNumericValue());
}

}  // namespace

std::optional<QPDFObjectHandle> page_resources(QPDFObjectHandle page) {
  try {
    if (!page.isDictionary()) return std::nullopt;
    std::set<QPDFObjGen> seen;
    if (page.isIndirect()) seen.insert(page.getObjGen());
    QPDFObjectHandle current = page;
    while (true) {
      QPDFObjectHandle res = current.getKey("/Resources");
      if (res.isIndirect()) {
        if (!res.isDictionary()) return std::nullopt;
        return deep_copy(QPDFObjectHandle::newDictionary(res.getDictAsMap()));
      }
      if (res.isDictionary()) return deep_copy(res);
      auto parent = parent_of(current, seen);
      if (!parent) return std::nullopt;
      current = *parent;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<PlacementBox> read_box(QPDFObjectHandle box) {
  if (!box.isArray()) return std::nullopt;  // a reference is resolved; a broken one reads as null
  std::vector<float> n;
  for (auto item : box.getArrayAsVector()) {
    if (item.isNumber()) n.push_back(number_of(item));
  }
  if (n.size() != 4) return std::nullopt;
  auto smaller = [](float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
  return PlacementBox{smaller(n[0], n[2]), smaller(n[1], n[3]), std::fabs(n[2] - n[0]), std::fabs(n[3] - n[1])};
}

PlacementBox page_box(QPDFObjectHandle page) {
  std::optional<PlacementBox> crop, media;
  std::set<QPDFObjGen> seen;
  try {
    if (page.isIndirect()) seen.insert(page.getObjGen());
    std::optional<QPDFObjectHandle> current = page;
    while (current && current->isDictionary()) {
      if (!crop) crop = read_box(current->getKey("/CropBox"));
      if (!media) media = read_box(current->getKey("/MediaBox"));
      current = parent_of(*current, seen);
    }
  } catch (const std::exception&) {
    // A damaged ancestor ends the walk with what was found.
  }
  if (crop) return *crop;
  if (media) return *media;
  return PlacementBox{};
}

int64_t page_rotate(QPDFObjectHandle page) {
  std::set<QPDFObjGen> seen;
  try {
    if (page.isIndirect()) seen.insert(page.getObjGen());
    std::optional<QPDFObjectHandle> current = page;
    while (current && current->isDictionary()) {
      QPDFObjectHandle rotate = current->getKey("/Rotate");
      if (rotate.isInteger()) return rotate.getIntValue();
      current = parent_of(*current, seen);
    }
  } catch (const std::exception&) {
  }
  return 0;
}

QPDFObjectHandle resource_subdictionary(QPDFObjectHandle resources, const std::string& key) {
  QPDFObjectHandle sub = resources.isDictionary() ? resources.getKey(key) : QPDFObjectHandle::newNull();
  if (!sub.isDictionary()) return QPDFObjectHandle::newDictionary();
  return QPDFObjectHandle::newDictionary(sub.getDictAsMap());
}

std::vector<QPDFObjectHandle> content_list(QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isArray()) return contents.getArrayAsVector();
  if (contents.isIndirect()) return {contents};
  return {};
}

void set_page_content(QPDFObjectHandle page, QPDFObjectHandle resources, const std::vector<QPDFObjectHandle>& contents) {
  try {
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));
    page.replaceKey("/Resources", resources);
  } catch (const std::exception& e) {
    throw error::from_pdf_object_error(e.what());
  }
}

QPDFObjectHandle new_stream(QPDF& doc, const std::string& data) { return QPDFObjectHandle::newStream(&doc, data); }

std::string plain_number(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string fixed_number(float value, int decimals) {
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

float limited_font_size(float size) { return std::isnan(size) ? 2.0f : std::clamp(size, 2.0f, 200.0f); }

}  // namespace tavlendo::pdf
