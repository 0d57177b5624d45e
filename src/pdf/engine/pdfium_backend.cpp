/*
 * Loads the PDFium shared library at run time and turns its exported C functions into a working
 * engine. load_pdfium opens the library, checks its interface version, binds the entry points into
 * a shared Library table and builds a PdfEngine on it, answering failures as text instead of
 * throwing. page_count_of_file then shows the pattern for using such an engine through its lock,
 * and describe_load_error puts PDFium's numeric codes into words.
 */
#include "pdf/engine/pdfium_backend.hpp"

#include <dlfcn.h>


#include "error/error.hpp"
#include "log/log.hpp"
#include "pdf/engine/library.hpp"
#include "qpdf/find.hpp"

namespace tavlendo::pdf::pdfium_backend {

using error::AppError;

std::optional<std::filesystem::path> bundled_library_path() {
  auto dir = qpdf::running_executable_dir();
  if (!dir) return std::nullopt;
  return *dir / "resources" / "libpdfium.so";
}

namespace {

template <typename Fn>
void bind(void* handle, Fn& slot, const char* name) {
  // Clears any earlier loader error, so that a later dlerror call does not report an old one.
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) throw std::runtime_error(std::string("missing entry point ") + name);
  // The cast is unchecked: the slot's type must match the signature of the function exported under
  // this name, or calls through it are undefined.
  slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

Library::~Library() {
  // The library stays mapped for the rest of the process: nothing unloads the engine.
}

std::variant<std::unique_ptr<PdfEngine>, std::string> load_pdfium(const std::filesystem::path& library,
                                                                  std::vector<std::string> font_roots) {
  log::info("tavlendo::pdf::pdfium_backend", "Loading PDFium from: {}", library.string());
  try {
    // RTLD_NOW resolves undefined functions at once, so a broken library fails here and not in the
    // middle of a call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      throw std::runtime_error(why ? why : "cannot load the library");
    }
    auto lib = std::make_shared<Library>();
    lib->handle = handle;
    bind(handle, lib->abi_version, "tvp_abi_version");
    // Checked before the other entry points are bound, so a library with another interface is
    // reported as a version mismatch and not as a missing function.
    if (lib->abi_version() != TVP_ABI_VERSION) throw std::runtime_error("the library's interface version does not match");
    bind(handle, lib->create, "tvp_create");
    bind(handle, lib->destroy, "tvp_destroy");
    bind(handle, lib->trap_text, "tvp_trap_text");
    bind(handle, lib->load_document, "tvp_load_document");
    bind(handle, lib->load_file, "tvp_load_file");
    bind(handle, lib->close_document, "tvp_close_document");
    bind(handle, lib->page_count, "tvp_page_count");
    bind(handle, lib->page_size_by_index, "tvp_page_size_by_index");
    bind(handle, lib->load_page, "tvp_load_page");
    bind(handle, lib->close_page, "tvp_close_page");
    bind(handle, lib->page_size, "tvp_page_size");
    bind(handle, lib->page_box, "tvp_page_box");
    bind(handle, lib->page_rotation, "tvp_page_rotation");
    bind(handle, lib->render, "tvp_render");
    bind(handle, lib->page_text, "tvp_page_text");
    bind(handle, lib->object_count, "tvp_object_count");
    bind(handle, lib->object_at, "tvp_object_at");
    bind(handle, lib->object_type, "tvp_object_type");
    bind(handle, lib->object_matrix, "tvp_object_matrix");
    bind(handle, lib->path_segment_count, "tvp_path_segment_count");
    bind(handle, lib->path_segment, "tvp_path_segment");
    bind(handle, lib->provoke_trap, "tvp_provoke_trap");
    return std::make_unique<PdfEngine>(std::move(lib), std::move(font_roots));
  } catch (const AppError& e) {
    return "Failed to load PDFium: " + e.text();
  } catch (const std::exception& e) {
    return std::string("Failed to load PDFium: ") + e.what();
  }
}

uint32_t page_count_of_file(LockedEngine& engine, const std::filesystem::path& path,
                            const std::optional<std::string>& password) {
  return with_engine(engine, [&](PdfEngine& pdfium) -> uint32_t {
    // Lives inside the callback, so the document is destroyed before with_engine returns. Only a
    // failure to open gets the prefix; an error from page_count passes through unchanged.
    std::optional<Document> doc;
    try {
      doc.emplace(pdfium.open_file(path, password));
    } catch (const AppError& e) {
      throw AppError::pdf("PDFiumで開けません: " + e.text());
    }
    return doc->page_count();
  });
}

std::string describe_load_error(uint32_t code) {
  // Codes without a case keep this text, and the number added at the end still tells them apart: 9
  // gives "unknown error (PDFium error 9)".
  const char* text = "unknown error";
  switch (code) {
    case 0: text = "no error reported"; break;
    case 1: text = "unknown error"; break;
    case 2: text = "file not found or could not be opened"; break;
    case 3: text = "file not in PDF format or corrupted"; break;
    case 4: text = "password required or incorrect password"; break;
    case 5: text = "unsupported security scheme"; break;
    case 6: text = "page not found or content error"; break;
    default: break;
  }
  return std::string(text) + " (PDFium error " + std::to_string(code) + ")";
}

}  // namespace tavlendo::pdf::pdfium_backend
