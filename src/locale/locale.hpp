#pragma once
// What the front end needs to choose its display language: whether the profile existed before this start
// and the system's preferred UI languages.

#include <string>
#include <vector>

namespace tavlendo::locale {

struct LocaleBootstrap {
  bool existingProfile = false;
  std::vector<std::string> preferredLanguages;
};

}  // namespace tavlendo::locale
