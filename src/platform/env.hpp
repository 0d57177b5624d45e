#pragma once
// Environment variables behind an interface, so that tests can set them without touching the process.

#include <map>
#include <optional>
#include <string>

namespace tavlendo::platform {

class Env {
 public:
  virtual ~Env() = default;
  // The variable's value, or nothing when it is unset.
  virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The process environment. Never null.
const Env& process_env();

class FakeEnv : public Env {
 public:
  FakeEnv() = default;
  FakeEnv(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
  std::optional<std::string> get(const std::string& name) const override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& name, std::string value) { vars_[name] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace tavlendo::platform
