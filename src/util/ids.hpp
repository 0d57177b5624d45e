#pragma once
// Identifiers and hashes: version-4 UUIDs in hyphenated lower case, SHA-256 in lower-case hex.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tavlendo::util {

// A fresh version-4 UUID from the system's CSPRNG, e.g. "3f2b…-…".
std::string new_uuid_v4();

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, size_t size);
  // Finishes and gives the digest as 64 lower-case hex characters.
  std::string hex_digest();

 private:
  void* ctx_;
};

std::string sha256_hex(std::span<const uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

}  // namespace tavlendo::util
