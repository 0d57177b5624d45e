/*
 * Turns a folder named in the environment into a checked XdwApi, or into a not-installed error.
 * load_xdwapi takes the path from library_path, opens it through the given LibraryLoader, fills
 * the entry table, and only then tests the required exports and the version, closing the handle
 * before it answers either refusal. ApiSlot runs that load under a once flag and hands out
 * pointers into its stored outcome, which process_slot shares across the process.
 */
#include "xdw/api/xdwapi.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "xdw/utf8.hpp"

namespace tavlendo::xdw::api {

namespace {

// Indexed by the numeric value of Export, so the order here must match the enum; a swapped pair
// would bind an address to the wrong signature.
constexpr std::array<std::string_view, kExportCount> kExportNames = {
    "XDW_GetInformation",
    "XDW_OpenDocumentHandleW",
    "XDW_CloseDocumentHandle",
    "XDW_GetDocumentInformation",
    "XDW_GetPageInformation",
    "XDW_ShowOrHideAnnotations",
    "XDW_ConvertPageToImageFileW",
    "XDW_GetAnnotationInformation",
    "XDW_GetAnnotationAttribute",
    "XDW_GetAnnotationAttributeW",
    "XDW_GetPageTextToMemoryW",
    "XDW_GetDocumentInformationInBinder",
    "XDW_GetDocumentNameInBinderW",
    "XDW_GetProtectionInformationW",
    "XDW_GetDocumentSignatureNumber",
    "XDW_Finalize",
};

// Checked in this order; only the first absent one is named.
constexpr std::array<Export, 9> kRequired = {
    Export::XDW_OpenDocumentHandleW,      Export::XDW_CloseDocumentHandle,
    Export::XDW_GetDocumentInformation,   Export::XDW_GetPageInformation,
    Export::XDW_ConvertPageToImageFileW,  Export::XDW_ShowOrHideAnnotations,
    Export::XDW_GetAnnotationInformation, Export::XDW_GetAnnotationAttributeW,
    Export::XDW_GetAnnotationAttribute,
};

// A version text longer than this is not a version; the query then counts as failed.
constexpr int kMaxVersionBytes = 64 * 1024;

constexpr int kVersionIndex = 1;

class DlLoader final : public LibraryLoader {
 public:
  void* open(const std::string& path, bool* reported) override {
    // Clears any older error, so that the dlerror() after a failed dlopen speaks of this call
    // alone.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) *reported = dlerror() != nullptr;
    return handle;
  }
  void* symbol(void* library, const char* name) override { return dlsym(library, name); }
  void close(void* library) override { dlclose(library); }
};

XdwError load_failed(bool reported) {
  return XdwError::not_installed(std::string("xdwapi.dll（x64）を読み込めません: ") +
                                 (reported ? "LoadLibraryExW failed"
                                           : "LoadLibraryExW failed, but system did not report the error"));
}

// The version text of the library, or "" when it reports none. Never fails the load.
std::string read_version(const XdwApi& api) {
  auto* get_information = api.entry<GetInformationFn>(Export::XDW_GetInformation);
  if (!get_information) return {};
  // A null buffer asks for the length only; the second call below fetches the text.
  const int n = get_information(kVersionIndex, nullptr, 0, nullptr);
  if (n < 0 || n > kMaxVersionBytes) return {};
  // For "9.0" n is 3 and the buffer holds 4 zero bytes; for n = 0 it holds 2, so data() is still a
  // real address.
  std::vector<char> buffer(static_cast<size_t>(std::max(n, 1)) + 1, '\0');
  // The size passed is n itself; the extra byte keeps the text terminated whatever the library writes.
  if (get_information(kVersionIndex, buffer.data(), n, nullptr) < 0) return {};
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  return utf8::lossy(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.begin())));
}

}  // namespace

std::string_view export_name(Export e) { return kExportNames[static_cast<size_t>(e)]; }

LibraryLoader& system_loader() {
  static DlLoader loader;
  return loader;
}

std::optional<std::string> library_path(const platform::Env& env) {
  auto folder = env.get(kSystemDirVariable);
  if (!folder || folder->empty() || folder->front() != '/') return std::nullopt;
  std::string path = *folder;
  if (path.back() != '/') path += '/';
  return path + kLibraryFileName;
}

Result<XdwApi> load_xdwapi(const platform::Env& env, LibraryLoader& loader) {
  const auto path = library_path(env);
  if (!path) return load_failed(true);  // as the system reports a module that is not there

  bool reported = false;
  void* library = loader.open(*path, &reported);
  if (!library) return load_failed(reported);

  XdwApi api;
  api.library = library;
  for (size_t i = 0; i < kExportCount; ++i) {
    // The names are string literals, so data() is null-terminated as the loader's C string
    // parameter needs.
    api.entries[i] = loader.symbol(library, kExportNames[i].data());
  }
  for (Export e : kRequired) {
    if (!api.has(e)) {
      loader.close(library);
      return XdwError::not_installed("xdwapi.dllが古いため" + std::string(export_name(e)) +
                                     "がありません（DocuWorks 8以降が必要です）");
    }
  }
  api.version = read_version(api);
  // The match is exact: "8.0.30" and an empty version both pass.
  if (api.version == "8.0.3") {
    loader.close(library);
    return XdwError::not_installed("DocuWorks 8.0.3は重大な不具合があるため使用しません。更新してください");
  }
  return api;
}

Result<const XdwApi*> ApiSlot::get() {
  // A failed load also sets the flag and is not tried again; only an exception leaves it unset,
  // and then the next call loads afresh.
  std::call_once(once_, [this] { outcome_.emplace(load_xdwapi(env_, loader_)); });
  if (outcome_->ok()) return &outcome_->value();
  return outcome_->error();
}

void ApiSlot::finalize() {
  auto api = get();
  if (!api.ok()) return;
  auto* finalize_fn = api.value()->entry<FinalizeFn>(Export::XDW_Finalize);
  if (!finalize_fn) return;
  // Has its own flag because get() has already used up once_.
  std::call_once(finalize_once_, [finalize_fn] { finalize_fn(nullptr); });
}

ApiSlot& process_slot() {
  // The loader is constructed before the slot that refers to it, so at exit it is destroyed after
  // it.
  static ApiSlot slot(platform::process_env(), system_loader());
  return slot;
}

Result<const XdwApi*> xdwapi() { return process_slot().get(); }

}  // namespace tavlendo::xdw::api
