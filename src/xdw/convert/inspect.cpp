#include "xdw/convert/inspect.hpp"

#include "xdw/convert/input.hpp"

namespace tavlendo::xdw::convert {

Result<nlohmann::json> inspect_document(const std::string& input, api::ApiSlot& api) {
  if (auto missing = check_input_file(input)) return std::move(*missing);
  auto binding = api.get();
  if (!binding.ok()) return std::move(binding.error());
  return XdwError::io(kInspectNotAvailable);
}

}  // namespace tavlendo::xdw::convert
