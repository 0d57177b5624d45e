/*
 * Checks which font roots a fake environment yields and how names are looked up in real temporary
 * folders. The first test adds variables step by step, so each stronger setting takes over from
 * the one before. The second builds two roots and a folder outside them that links point into.
 */
#include "platform/fonts.hpp"

#include <gtest/gtest.h>

#include "testing/testing.hpp"

namespace tavlendo::platform {
namespace {

namespace fs = std::filesystem;

TEST(FontRoots, SystemThenUserOrTheTestOverride) {
  FakeEnv env{{"HOME", "/home/u"}};
  EXPECT_EQ(default_font_roots(env), (std::vector<std::string>{"/usr/share/fonts", "/home/u/.local/share/fonts"}));
  env.set("XDG_DATA_HOME", "/data");
  EXPECT_EQ(default_font_roots(env), (std::vector<std::string>{"/usr/share/fonts", "/data/fonts"}));
  // Splits into three parts; "relative" is dropped for lack of a leading slash, and the default
  // folders are not added.
  env.set("TAVLENDO_FONT_DIRS", "/a:relative:/b");
  EXPECT_EQ(default_font_roots(env), (std::vector<std::string>{"/a", "/b"}));
}

TEST(FontRoots, FindsAFileInSubfoldersFollowingFileLinksButNotFolderLinks) {
  testing::TempDir sys, user, elsewhere;
  fs::create_directories(sys / "truetype/deep");
  sys.write("truetype/deep/a.ttf", "A");
  elsewhere.write("b.ttf", "B");
  fs::create_symlink(elsewhere / "b.ttf", sys / "truetype/b.ttf");
  fs::create_directories(elsewhere / "hidden");
  elsewhere.write("hidden/c.ttf", "C");
  // c.ttf can be reached from the roots through this folder link alone, so finding nothing proves
  // the link was not entered.
  fs::create_directory_symlink(elsewhere / "hidden", sys / "linked");
  fs::create_directory(sys / "d.ttf");  // a folder of the name is no font file
  user.write("d.ttf", "D");
  std::vector<std::string> roots{sys.str(), user.str()};

  EXPECT_EQ(find_font_file(roots, "a.ttf"), sys / "truetype/deep/a.ttf");
  EXPECT_EQ(find_font_file(roots, "b.ttf"), sys / "truetype/b.ttf");
  EXPECT_EQ(find_font_file(roots, "c.ttf"), std::nullopt);
  EXPECT_EQ(find_font_file(roots, "d.ttf"), user / "d.ttf");
  EXPECT_EQ(find_font_file(roots, "A.ttf"), std::nullopt);
  EXPECT_EQ(find_font_file(roots, "deep/a.ttf"), std::nullopt);
  EXPECT_EQ(find_font_file(roots, ".."), std::nullopt);
  EXPECT_EQ(find_font_file({}, "a.ttf"), std::nullopt);
}

}  // namespace
}  // namespace tavlendo::platform
