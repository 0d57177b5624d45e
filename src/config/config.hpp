#pragma once
// The application configuration's values that the back end reads, in one place.

#include <string_view>

namespace tavlendo::config {

inline constexpr std::string_view kIdentifier = "com.tavlendo.desktop";
inline constexpr std::string_view kProductName = "Tavlendo";
inline constexpr std::string_view kVersion = "0.3.9";

// The updater plugin settings: no feed is configured.
inline constexpr std::string_view kUpdaterSettings =
    R"({"endpoints":[],"pubkey":"RWRUYXZsZW5kb1VwZGF0ZVNpZ25pbmdLZXkAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==","windows":{"installMode":"passive"}})";

}  // namespace tavlendo::config
