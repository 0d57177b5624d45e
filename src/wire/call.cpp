#include "wire/call.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "util/text.hpp"

namespace tavlendo::wire {

namespace {

// Error texts may carry raw bytes of paths that are not UTF-8: such bytes become U+FFFD instead of
// making the encoder throw and leave the call unanswered.
template <typename Json>
std::string encode_lossy(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Reply Reply::error(const error::AppError& e) { return {Kind::Reject, encode_lossy(e.serialize()), {}}; }

Reply Reply::shell_text(std::string_view text) {
  return {Kind::Reject, encode_lossy(nlohmann::json(std::string(text))), {}};
}

struct Resolver::Shot {
  std::function<void(Reply)> sink;
  std::atomic<bool> fired{false};
};

Resolver::Resolver(std::function<void(Reply)> sink) : shot_(std::make_shared<Shot>()) { shot_->sink = std::move(sink); }

bool Resolver::answer(Reply reply) const {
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
