/*
 * Unpacks one Brotli-compressed asset from the table's blob into a buffer of its recorded raw
 * size, and throws unless the result fills that buffer exactly.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace tavlendo::shell {

std::vector<uint8_t> decompress_asset(const AssetTable& table, const EmbeddedAsset& asset) {
  std::vector<uint8_t> out(asset.raw_size);
  size_t out_size = out.size();
  if (BrotliDecoderDecompress(asset.size, table.blob + asset.offset, &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != asset.raw_size) {
    throw std::runtime_error("damaged embedded asset " + std::string(asset.path));
  }
  return out;
}

}  // namespace tavlendo::shell
