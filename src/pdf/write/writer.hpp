#pragma once
// A small PDF object model and serialiser for new files whose object numbers and byte form we fix
// ourselves (libqpdf renumbers objects on write): the caller numbers every object, the serialiser writes
// them in ascending order with a classic cross-reference table. Dictionaries keep their entries in the
// order given. Nothing is compressed. Numbers are either given by the caller or taken as the next free
// one (the highest number used or reserved so far, plus one; no scan).
//
//   writer::Document doc;
//   doc.add(1, writer::Dict{{"Type", writer::Name{"Catalog"}}, {"Pages", writer::Ref{2}}});
//   doc.trailer().set("Root", writer::Ref{1});
//   std::string bytes = doc.serialise();

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavlendo::pdf::writer {

class Object;

// An indirect reference to object `number`, generation 0.
struct Ref {
  uint32_t number = 0;
  friend bool operator==(const Ref&, const Ref&) = default;
};

// A name, given without its slash; bytes outside the regular characters are written as #XX.
struct Name {
  std::string text;
};

// A real number, written in its shortest decimal form that reads back as the same value, always with a
// decimal point and never with an exponent (612 as 612.0, 595.28f as 595.28). `single` marks a 32-bit
// float, whose shortest form is the float's rather than the double's.
struct Real {
  double value = 0;
  bool single = false;
  static Real of(float v) { return Real{v, true}; }
  static Real of(double v) { return Real{v, false}; }
};

// A string of bytes, written as a literal string ((…) with \, ( and ) escaped) or in hexadecimal (<…>).
struct String {
  std::string bytes;
  bool hex = false;
};

struct Array {
  std::vector<Object> items;
};

// A dictionary whose entries stay in the order they were set.
class Dict {
 public:
  Dict() = default;
  Dict(std::initializer_list<std::pair<std::string, Object>> entries);
  // Sets `key` (without its slash), replacing an existing entry in its place.
  Dict& set(std::string key, Object value);
  // The value under `key`, or nullptr.
  const Object* get(std::string_view key) const;
  Object* get(std::string_view key);
  // Removes `key` when present.
  void erase(std::string_view key);
  const std::vector<std::pair<std::string, Object>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, Object>> entries_;
};

class Object {
 public:
  using Value = std::variant<std::nullptr_t, bool, int64_t, Real, Name, String, Ref, Array, Dict>;
  Object() : value_(nullptr) {}
  Object(std::nullptr_t) : value_(nullptr) {}
  Object(bool b) : value_(b) {}
  Object(int v) : value_(int64_t{v}) {}
  Object(int64_t v) : value_(v) {}
  Object(Real v) : value_(v) {}
  Object(Name v) : value_(std::move(v)) {}
  Object(String v) : value_(std::move(v)) {}
  Object(Ref v) : value_(v) {}
  Object(Array v) : value_(std::move(v)) {}
  Object(Dict v) : value_(std::move(v)) {}
  const Value& value() const { return value_; }
  Value& value() { return value_; }
  // The dictionary this object is, or nullptr.
  const Dict* dict() const { return std::get_if<Dict>(&value_); }
  Dict* dict() { return std::get_if<Dict>(&value_); }

 private:
  Value value_;
};

// Appends the object's PDF syntax to `out`. Throws AppError (Pdf) for a non-finite real.
void write_object(const Object& object, std::string& out);

// The shortest form of a real as described at Real.
std::string format_real(const Real& real);

// A new PDF file: numbered objects, streams and a trailer.
class Document {
 public:
  // `version` goes into the header ("%PDF-1.7"); `binary_marker` follows "%" on the second line.
  explicit Document(std::string version = "1.7", std::string binary_marker = "\xE2\xE3\xCF\xD3")
      : version_(std::move(version)), marker_(std::move(binary_marker)) {}

  // Object `number` (at least 1). Throws AppError (Pdf) when the number is 0 or already taken.
  void add(uint32_t number, Object object);
  // A stream object: `dict` plus /Length (set here; an entry already there keeps its place), then
  // `data` unchanged.
  void add_stream(uint32_t number, Dict dict, std::string data);

  // The number the next reserve() or add() without a number takes.
  uint32_t next_number() const { return highest_ + 1; }
  // Takes the next free number without an object yet; add() fills it later. A number reserved and never
  // filled is written as a free entry.
  uint32_t reserve() { return ++highest_; }
  // Adds the object under the next free number and answers it.
  uint32_t add(Object object);
  uint32_t add_stream(Dict dict, std::string data);

  // The object under `number` (for a stream, its dictionary), or nullptr.
  Object* find(uint32_t number);
  const Object* find(uint32_t number) const;
  size_t object_count() const { return objects_.size(); }

  // The trailer dictionary; /Size is set by serialise().
  Dict& trailer() { return trailer_; }

  // The whole file: header with a binary comment, the objects in ascending number order, the
  // cross-reference table of objects 0 to the highest number (numbers not added are free entries),
  // trailer, startxref and %%EOF. Throws AppError (Pdf) for a non-finite real.
  std::string serialise() const;

 private:
  struct Entry {
    Object object;
    bool stream = false;
    std::string data;
  };
  std::string version_;
  std::string marker_;
  uint32_t highest_ = 0;
  std::map<uint32_t, Entry> objects_;
  Dict trailer_;
};

}  // namespace tavlendo::pdf::writer
