#pragma once
// The font folders of the system and the user, and the lookup of a font file by name inside them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"

namespace tavlendo::platform {

// The font folders, system first: TAVLENDO_FONT_DIRS (colon-separated, absolute entries only) when set,
// else /usr/share/fonts and the user's fonts folder ($XDG_DATA_HOME/fonts, else ~/.local/share/fonts).
// Read from `env` at each call.
std::vector<std::string> default_font_roots(const Env& env = process_env());

// The first regular file named exactly `name` in the roots, in order; inside each root its own entries
// come before those of its subfolders. Links to files are followed, links to folders are not. None when
// no root holds one. `name` must be a plain file name (no separator).
std::optional<std::filesystem::path> find_font_file(const std::vector<std::string>& roots, std::string_view name);

}  // namespace tavlendo::platform
