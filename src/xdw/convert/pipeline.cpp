#include "xdw/convert/pipeline.hpp"

#include "xdw/convert/input.hpp"

namespace tavlendo::xdw::convert {

Result<nlohmann::json> convert_document(const std::string& input, const std::string& /*output*/,
                                        const ConvertOptions& /*options*/, api::ApiSlot& api) {
  if (auto missing = check_input_file(input)) return std::move(*missing);
  auto binding = api.get();
  if (!binding.ok()) return std::move(binding.error());
  return XdwError::pdf(kConvertNotAvailable);
}

}  // namespace tavlendo::xdw::convert
