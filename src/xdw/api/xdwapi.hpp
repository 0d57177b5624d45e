#pragma once
// The DocuWorks API binding. The executable is never linked against xdwapi.dll: the bridge loads it at run
// time from the system folder, by full path only, the first time a verb needs it, checks that it is
// complete and usable, and keeps the outcome for the rest of the process.
//
// On Linux the folder that stands in for the Windows system folder is named by TAVLENDO_SYSTEM_DIR; the
// file keeps its name "xdwapi.dll" and is loaded with dlopen() by its absolute path. Without the variable
// the library counts as missing.

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.hpp"
#include "xdw/api/xdwapi_abi.h"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::api {

// The exports the system uses, in the order they are resolved.
enum class Export : size_t {
  XDW_GetInformation,
  XDW_OpenDocumentHandleW,
  XDW_CloseDocumentHandle,
  XDW_GetDocumentInformation,
  XDW_GetPageInformation,
  XDW_ShowOrHideAnnotations,
  XDW_ConvertPageToImageFileW,
  XDW_GetAnnotationInformation,
  XDW_GetAnnotationAttribute,
  XDW_GetAnnotationAttributeW,
  XDW_GetPageTextToMemoryW,
  XDW_GetDocumentInformationInBinder,
  XDW_GetDocumentNameInBinderW,
  XDW_GetProtectionInformationW,
  XDW_GetDocumentSignatureNumber,
  XDW_Finalize,
};
inline constexpr size_t kExportCount = 16;

// The exact export name ("XDW_GetInformation" ...).
std::string_view export_name(Export e);

// Signatures of the two exports this module calls itself (all sixteen are in xdwapi_abi.h).
using GetInformationFn = XDW_GetInformation_t;
using FinalizeFn = XDW_Finalize_t;

// The environment variable that names the folder holding xdwapi.dll.
inline constexpr const char* kSystemDirVariable = "TAVLENDO_SYSTEM_DIR";
inline constexpr const char* kLibraryFileName = "xdwapi.dll";

// Loading a dynamic library, behind an interface so that tests can stand in libraries of their own.
class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads the library at the absolute `path`, resolving all its symbols now. Answers its handle, or
  // nullptr when it cannot be loaded; then `*reported` says whether the system gave a reason.
  virtual void* open(const std::string& path, bool* reported) = 0;
  // The address of the exported `name`, or nullptr when the library does not export it.
  virtual void* symbol(void* library, const char* name) = 0;
  // Unloads a library that `open` answered.
  virtual void close(void* library) = 0;
};

// The loader of the operating system (dlopen with RTLD_NOW | RTLD_LOCAL). Never null.
LibraryLoader& system_loader();

// A loaded, checked binding. Made once, never changed afterwards; the library it holds is never unloaded.
struct XdwApi {
  // The DocuWorks version the library reports; empty when it reports none.
  std::string version;
  void* library = nullptr;
  // One address per export (nullptr when the library lacks it), indexed by Export.
  std::array<void*, kExportCount> entries{};

  bool has(Export e) const { return entries[static_cast<size_t>(e)] != nullptr; }
  // The entry as a typed function pointer, nullptr when absent. `Fn` must be the export's real signature.
  template <class Fn>
  Fn* entry(Export e) const {
    return reinterpret_cast<Fn*>(entries[static_cast<size_t>(e)]);
  }
};

// The full path of xdwapi.dll: the folder of TAVLENDO_SYSTEM_DIR joined with "xdwapi.dll". Nothing when the
// variable is unset, empty or not an absolute path: the library is then missing (a bare or relative name
// would let the loader pick a library from somewhere else).
std::optional<std::string> library_path(const platform::Env& env);

// Loads and checks the library: full path, every export, the required ones present, the version read and
// 8.0.3 refused. Answers the binding or a NotInstalled error; on failure nothing stays loaded.
// Normally reached only through an ApiSlot.
Result<XdwApi> load_xdwapi(const platform::Env& env, LibraryLoader& loader);

// The slot that holds the outcome of the one load: not loaded, loaded or failed; both outcomes are final.
// Thread-safe: a second request during the load waits for it.
class ApiSlot {
 public:
  // `env` and `loader` must outlive the slot.
  ApiSlot(const platform::Env& env, LibraryLoader& loader) : env_(env), loader_(loader) {}
  ApiSlot(const ApiSlot&) = delete;
  ApiSlot& operator=(const ApiSlot&) = delete;

  // The binding (valid as long as the slot) or a copy of the load error. The first request loads.
  Result<const XdwApi*> get();
  // Finalisation at the bridge's exit: requests the binding (loading it if nothing did yet) and, when it
  // is there and exports XDW_Finalize, calls XDW_Finalize(nullptr) once per slot, ignoring its result.
  void finalize();

 private:
  const platform::Env& env_;
  LibraryLoader& loader_;
  std::once_flag once_;
  std::optional<Result<XdwApi>> outcome_;
  std::once_flag finalize_once_;
};

// The process-wide slot (process environment, system loader).
ApiSlot& process_slot();
// The process-wide binding: process_slot().get().
Result<const XdwApi*> xdwapi();

}  // namespace tavlendo::xdw::api
