/*
 * Turns JSON text into a PageOpsRequest, checking shape and number types but not whether a page,
 * size or angle makes sense. parse_page_ops_request parses the text and hands the value to the
 * request reader, which calls the page reader for each page, which in turn calls the source
 * reader. A source comes as an object tagged by `kind` or as an array whose first item is the tag.
 * A json::Error thrown at any level passes up to the caller, so no partly read request is
 * returned.
 */
#include "pdf/pages/page_ops_request.hpp"

namespace tavlendo::pdf::page_ops {

using json::Value;

namespace {

// The position in this list is the number read_kind answers, and both forms of PageSource choose
// the variant by it, so reordering the names changes what is read.
const std::vector<std::string_view> kKinds = {"current", "file", "blank"};

int read_kind(const Value& v) {
  if (v.type != Value::Type::String) json::invalid_type(v, "variant identifier");
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (v.string == kKinds[k]) return static_cast<int>(k);
  }
  throw json::Error("unknown variant `" + v.string + "`, expected one of `current`, `file`, `blank`", v.end);
}

// A variant's fields are checked after its entries were collected, so their errors point at the end of
// the source's object.
template <typename F>
void at_end_of(const Value& source, F&& read) {
  try {
    read();
  } catch (const json::Error& e) {
    // The text already carries a position, which is cut off before the new one is added. Searching
    // from the end keeps an earlier " at line " that came from the input; if none is found, the
    // whole text stays.
    std::string what = e.what();
    throw json::Error(what.substr(0, what.rfind(" at line ")), source.end);
  }
}

}  // namespace

void from_json_value(const Value& v, PageSource& out) {
  if (v.type == Value::Type::Object) {
    const Value* kind = nullptr;
    // `kind` may stand after the fields it governs, so this pass settles it and the fields wait
    // for a second one. With {"kind":"x","kind":"file"} the unknown x is reported, not the
    // duplicate.
    for (const auto& [key, member] : v.members) {
      if (key != "kind") continue;
      if (kind) throw json::Error("duplicate field `kind`", member.start);
      kind = &member;
      read_kind(member);  // checked at once, wherever it stands
    }
    if (!kind) throw json::Error("missing field `kind`", v.end);
    switch (read_kind(*kind)) {
      case 0: out.value = PageSource::Current{}; return;
      case 1: {
        PageSource::File file;
        bool seen = false;
        for (const auto& [key, member] : v.members) {
          if (key != "path") continue;
          if (seen) throw json::Error("duplicate field `path`", v.end);
          seen = true;
          at_end_of(v, [&] { file.path = json::read_string(member); });
        }
        if (!seen) throw json::Error("missing field `path`", v.end);
        // `out` is assigned after the last check, so a failed read leaves its previous value in
        // place.
        out.value = std::move(file);
        return;
      }
      default: {
        PageSource::Blank blank;
        bool has_width = false, has_height = false;
        for (const auto& [key, member] : v.members) {
          // Other keys, `kind` among them, give a null pointer and are passed over.
          bool* seen = key == "width" ? &has_width : key == "height" ? &has_height : nullptr;
          if (!seen) continue;
          if (*seen) throw json::Error("duplicate field `" + key + "`", v.end);
          *seen = true;
          at_end_of(v, [&] { (key == "width" ? blank.width : blank.height) = json::read_f32(member); });
        }
        if (!has_width) throw json::Error("missing field `width`", v.end);
        if (!has_height) throw json::Error("missing field `height`", v.end);
        out.value = blank;
        return;
      }
    }
  }
  if (v.type == Value::Type::Array) {
    if (v.items.empty()) throw json::Error("missing field `kind`", v.end);
    int kind = read_kind(v.items[0]);
    size_t expected = kind == 0 ? 1 : kind == 1 ? 2 : 3;
    if (v.items.size() != expected) {
      std::string variant = kind == 0 ? "unit variant PageSource::Current"
                            : kind == 1 ? "struct variant PageSource::File with 1 element"
                                        : "struct variant PageSource::Blank with 2 elements";
      // The tag is not counted: ["blank", 10] has two items where three are needed and reports
      // length 1.
      throw json::Error("invalid length " + std::to_string(v.items.size() - 1) + ", expected " + variant, v.end);
    }
    if (kind == 0) {
      out.value = PageSource::Current{};
    } else if (kind == 1) {
      out.value = PageSource::File{json::read_string(v.items[1])};
    } else {
      out.value = PageSource::Blank{json::read_f32(v.items[1]), json::read_f32(v.items[2])};
    }
    return;
  }
  json::invalid_type(v, "internally tagged enum PageSource");
}

// A rotate of 45 reads without error here; apply_page_operations refuses it later.
void from_json_value(const Value& v, PageSpec& out) {
  json::read_struct(v, "PageSpec",
                    {
                        {"source", [&](const Value& x) { from_json_value(x, out.source); }},
                        {"index", [&](const Value& x) { out.index = json::read_u32(x); }, json::Presence::Defaulted},
                        {"rotate", [&](const Value& x) { out.rotate = json::read_i32(x); }, json::Presence::Defaulted},
                    });
}

void from_json_value(const Value& v, PageOpsRequest& out) {
  json::read_struct(
      v, "PageOpsRequest",
      {
          {"pages",
           [&](const Value& x) {
             // A fresh PageSpec for each item keeps an omitted index or rotate at 0 instead of the
             // previous page's number.
             out.pages = json::read_list<PageSpec>(x, [](const Value& item) {
               PageSpec spec;
               from_json_value(item, spec);
               return spec;
             });
           }},
          {"password", [&](const Value& x) { out.password = json::read_string(x); }, json::Presence::OptionalOrNull},
      });
}

PageOpsRequest parse_page_ops_request(std::string_view text) {
  PageOpsRequest request;
  from_json_value(json::parse(text), request);
  return request;
}

}  // namespace tavlendo::pdf::page_ops
