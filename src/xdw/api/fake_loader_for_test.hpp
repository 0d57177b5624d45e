#pragma once
// A stand-in dynamic loader for tests: a "library" whose exports are functions of the test binary.

#include <map>
#include <string>
#include <vector>

#include "xdw/api/xdwapi.hpp"

namespace tavlendo::xdw::api::testing {

// What the fake XDW_GetInformation answers and how often XDW_Finalize was called.
struct FakeLibraryState {
  std::string version = "9.0";
  int size_answer = -2;  // -2: the version's length; other values are answered as given
  int fill_answer = 0;
  int finalize_calls = 0;
  void* finalize_argument = reinterpret_cast<void*>(1);
};

inline FakeLibraryState& fake_state() {
  static FakeLibraryState state;
  return state;
}

inline int fake_get_information(int index, char* buffer, int size, void*) {
  auto& s = fake_state();
  if (index != 1) return -1;
  if (!buffer) return s.size_answer == -2 ? static_cast<int>(s.version.size()) : s.size_answer;
  s.version.copy(buffer, static_cast<size_t>(size));
  return s.fill_answer;
}

inline int fake_finalize(void* reserved) {
  ++fake_state().finalize_calls;
  fake_state().finalize_argument = reserved;
  return 0;
}

inline int fake_other() { return 0; }

class FakeLoader final : public LibraryLoader {
 public:
  // A library with every export present.
  FakeLoader() {
    fake_state() = FakeLibraryState{};
    for (size_t i = 0; i < kExportCount; ++i) {
      symbols[std::string(export_name(static_cast<Export>(i)))] = reinterpret_cast<void*>(&fake_other);
    }
    symbols["XDW_GetInformation"] = reinterpret_cast<void*>(&fake_get_information);
    symbols["XDW_Finalize"] = reinterpret_cast<void*>(&fake_finalize);
  }
  void remove(Export e) { symbols.erase(std::string(export_name(e))); }

  void* open(const std::string& path, bool* reported) override {
    opened.push_back(path);
    if (fail) {
      *reported = fail_reported;
      return nullptr;
    }
    return this;
  }
  void* symbol(void*, const char* name) override {
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
  }
  void close(void*) override { ++closed; }

  std::map<std::string, void*> symbols;
  bool fail = false;
  bool fail_reported = true;
  std::vector<std::string> opened;
  int closed = 0;
};

}  // namespace tavlendo::xdw::api::testing
