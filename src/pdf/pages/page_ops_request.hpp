#pragma once
// The request of apply_page_ops ("x-page-ops"): the pages of the document to produce, each from the
// request's body document, another PDF file or made blank, plus the body document's password.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/reader.hpp"

namespace tavlendo::pdf::page_ops {

struct PageSource {
  struct Current {};
  struct File {
    std::string path;
  };
  struct Blank {
    float width = 0;
    float height = 0;
  };
  std::variant<Current, File, Blank> value;
};

struct PageSpec {
  PageSource source;
  uint32_t index = 0;
  int32_t rotate = 0;
};

struct PageOpsRequest {
  std::vector<PageSpec> pages;
  std::optional<std::string> password;
};

// Readers (object or array form); throw json::Error.
void from_json_value(const json::Value& v, PageSource& out);
void from_json_value(const json::Value& v, PageSpec& out);
void from_json_value(const json::Value& v, PageOpsRequest& out);

// Reads a PageOpsRequest from decoded JSON text.
PageOpsRequest parse_page_ops_request(std::string_view text);

}  // namespace tavlendo::pdf::page_ops
