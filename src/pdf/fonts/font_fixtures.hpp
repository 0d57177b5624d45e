#pragma once
// Font folders for tests (header-only, included by *_test.cpp files only): the IPA fonts and DejaVu Sans
// of the build machine saved under the file names of the font-key table, some as two-face collections
// built here, some with another fsType.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/testing.hpp"

namespace tavlendo::pdf::testing {

inline const std::filesystem::path kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const std::filesystem::path kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture font " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}
inline void put_be32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// The font with the OS/2 fsType replaced.
inline std::string with_fs_type(std::string font, uint16_t fs_type) {
  uint16_t tables = static_cast<uint16_t>((uint8_t(font[4]) << 8) | uint8_t(font[5]));
  for (uint16_t i = 0; i < tables; ++i) {
    size_t rec = 12 + 16 * size_t(i);
    if (font.compare(rec, 4, "OS/2") == 0) {
      size_t at = be32(font, rec + 8) + 8;
      font[at] = static_cast<char>(fs_type >> 8);
      font[at + 1] = static_cast<char>(fs_type & 0xFF);
      return font;
    }
  }
  throw std::runtime_error("no OS/2 table");
}

// The font with every name record of the Windows platform moved to the Macintosh platform.
inline std::string with_mac_names_only(std::string font) {
  uint16_t tables = static_cast<uint16_t>((uint8_t(font[4]) << 8) | uint8_t(font[5]));
  for (uint16_t i = 0; i < tables; ++i) {
    size_t rec = 12 + 16 * size_t(i);
    if (font.compare(rec, 4, "name") != 0) continue;
    size_t at = be32(font, rec + 8);
    size_t count = (uint8_t(font[at + 2]) << 8) | uint8_t(font[at + 3]);
    for (size_t r = 0; r < count; ++r) {
      size_t record = at + 6 + 12 * r;
      if (font[record] == 0 && (font[record + 1] == 3 || font[record + 1] == 0)) font[record + 1] = 1;
    }
    return font;
  }
  throw std::runtime_error("no name table");
}

// A TrueType collection of single-face fonts, in order.
inline std::string make_ttc(const std::vector<std::string>& fonts) {
  std::string out = "ttcf";
  out.append("\x00\x01\x00\x00", 4);
  std::string count(4, '\0');
  put_be32(count, 0, static_cast<uint32_t>(fonts.size()));
  out += count;
  size_t header = out.size() + 4 * fonts.size();
  std::vector<size_t> bases;
  size_t at = header;
  for (const auto& f : fonts) {
    bases.push_back(at);
    at += (f.size() + 3) / 4 * 4;
  }
  for (size_t b : bases) {
    std::string v(4, '\0');
    put_be32(v, 0, static_cast<uint32_t>(b));
    out += v;
  }
  for (size_t k = 0; k < fonts.size(); ++k) {
    std::string f = fonts[k];
    uint16_t tables = static_cast<uint16_t>((uint8_t(f[4]) << 8) | uint8_t(f[5]));
    for (uint16_t i = 0; i < tables; ++i) {
      size_t rec = 12 + 16 * size_t(i);
      put_be32(f, rec + 8, static_cast<uint32_t>(be32(f, rec + 8) + bases[k]));
    }
    f.resize((f.size() + 3) / 4 * 4, '\0');
    out += f;
  }
  return out;
}

// One folder for the whole test program (the copies take a moment): under "fonts/",
//   msgothic.ttc           IPAGothic + IPAMincho (two faces)      BIZ-UDGothicR.ttc  IPAMincho + IPAGothic
//   msmincho.ttc           IPAMincho                              meiryo.ttc         IPAGothic, fsType 2
//   yumin.ttf              IPAGothic, fsType 4                    sub/HGRSMP.TTF     IPAGothic, fsType 8
//   HGRSGU.TTC             IPAGothic, fsType 0x0100               UDDigiKyokashoN-R.ttc  DejaVu Sans (composite glyphs)
//   YuGothM.ttc            a link to Noto Sans CJK (CFF outlines)
//   HGRSKP.TTF             IPAGothic with Macintosh name records only
inline const std::filesystem::path& font_fixture_folder() {
  static tavlendo::testing::TempDir dir;
  static bool made = false;
  if (!made) {
    auto root = dir.path() / "fonts";
    std::filesystem::create_directories(root / "sub");
    auto put = [&](const std::string& name, const std::string& data) { std::ofstream(root / name, std::ios::binary) << data; };
    std::string gothic = file_bytes(kIpaGothic), mincho = file_bytes(kIpaMincho);
    put("msgothic.ttc", make_ttc({gothic, mincho}));
    put("BIZ-UDGothicR.ttc", make_ttc({mincho, gothic}));
    put("msmincho.ttc", mincho);
    put("meiryo.ttc", with_fs_type(gothic, 2));
    put("yumin.ttf", with_fs_type(gothic, 4));
    put("sub/HGRSMP.TTF", with_fs_type(gothic, 8));
    put("HGRSGU.TTC", with_fs_type(gothic, 0x0100));
    put("UDDigiKyokashoN-R.ttc", file_bytes(kDejaVuSans));
    put("HGRSKP.TTF", with_mac_names_only(gothic));
    std::filesystem::create_symlink(kNotoCjk, root / "YuGothM.ttc");
    made = true;
  }
  static const std::filesystem::path root = dir.path() / "fonts";
  return root;
}

inline std::vector<std::string> font_fixture_roots() { return {font_fixture_folder().string()}; }

}  // namespace tavlendo::pdf::testing
