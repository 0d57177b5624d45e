/*
 * Builds rejection replies, reads a call's headers and raw body, and lets exactly one answer
 * through per call, however many copies of its resolver exist.
 */
#include "wire/call.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "util/text.hpp"

namespace tavlendo::wire {

Reply Reply::error(const error::AppError& e) { return {Kind::Reject, e.serialize().dump(), {}}; }

Reply Reply::shell_text(std::string_view text) {
  // Invalid UTF-8 is replaced instead of making dump throw, so a refusal can always be sent.
  return {Kind::Reject, nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

struct Resolver::Shot {
  std::function<void(Reply)> sink;
  std::atomic<bool> fired{false};
};

Resolver::Resolver(std::function<void(Reply)> sink) : shot_(std::make_shared<Shot>()) { shot_->sink = std::move(sink); }

bool Resolver::answer(Reply reply) const {
  // The atomic exchange picks one winner when threads answer together; only the winner touches the
  // sink.
  if (!shot_ || shot_->fired.exchange(true)) return false;
  auto sink = std::move(shot_->sink);
  if (sink) sink(std::move(reply));
  return true;
}

bool Resolver::answered() const { return shot_ && shot_->fired.load(); }

std::optional<std::string_view> Call::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (util::ascii_iequals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::vector<uint8_t> Call::take_raw() {
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&body)) return std::move(*bytes);
  return {};
}

}  // namespace tavlendo::wire
