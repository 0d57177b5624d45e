/*
 * Describes a document from a copy in a fresh work folder, so the input itself is only checked and
 * copied. The input check and the binding come before the DocuWorks lock; the remaining steps run
 * under it and return their first error.
 */
#include "xdw/convert/inspect.hpp"

#include <mutex>

#include "xdw/api/calls.hpp"
#include "xdw/convert/errors.hpp"
#include "xdw/convert/input.hpp"
#include "xdw/convert/serialize.hpp"
#include "xdw/convert/workdir.hpp"
#include "xdw/read/document.hpp"

namespace tavlendo::xdw::convert {

Result<read::XdwInspection> inspect_document(const std::string& input, api::ApiSlot& slot) {
  if (auto missing = check_input_file(input)) return std::move(*missing);
  auto binding = slot.get();
  if (!binding.ok()) return std::move(binding.error());
  const api::XdwApi& api = *binding.value();

  std::lock_guard lock(api::docuworks_lock());
  auto folder = create_work_dir();
  if (!folder.ok()) return std::move(folder.error());
  auto copy = copy_source_to_workdir(input, folder.value().path());
  if (!copy.ok()) return std::move(copy.error());

  // Stays 0 when the query fails, which makes map_open_error hand back the open's error unchanged.
  int32_t protect_type = 0;
  if (auto protection = api::get_protection_info(api, copy.value()); protection.ok()) {
    protect_type = protection.value().protect_type;
  }
  auto document = api::open_document(api, copy.value(), false);
  if (!document.ok()) return map_open_error(std::move(document.error()), protect_type);

  // Not checked yet, so that a failed read also closes the document and removes the folder before
  // its error is returned.
  auto result = read::read_document_info(api, document.value(), copy.value());
  api::close_document(document.value());
  folder.value().remove();
  return result;
}

Result<nlohmann::json> inspect_document_json(const std::string& input, api::ApiSlot& api) {
  auto inspection = inspect_document(input, api);
  if (!inspection.ok()) return std::move(inspection.error());
  return serialize_inspection(inspection.value());
}

}  // namespace tavlendo::xdw::convert
