/*
 * Pins the rules that start-up takes from names and paths: which arguments are documents, how they
 * become absolute, where the data folder lies and which temporary names are the program's own.
 * These tests work on strings and a fake environment and need no files. The last test, for the
 * private temporary folder, works on the real file system and removes what it made.
 */
#include "lib/startup.hpp"

#include <gtest/gtest.h>

#include "paths/paths.hpp"

namespace tavlendo::lib {
namespace {

// Only the end of the whole argument counts, so "notes.pdf.txt" and "x.pdf/folder" fail, and a
// name that is nothing but ".png" is no image. The Cyrillic name passes with its upper-case
// extension.
TEST(StartupDocuments, DocumentRule) {
  struct Case {
    const char* arg;
    bool document;
  } cases[] = {
      {"/d/Report.PDF", true},   {"/d/photo.JPG", true},     {"/d/a.xdw", true},       {"/d/a.XBD", true},
      {"/d/scan.heic", true},    {"/d/a.dib", true},         {"/d/notes.pdf.txt", false}, {"/d/x.pdf/folder", false},
      {"--XDW-BRIDGE", false},   {"--flag", false},          {"/d/ДОК.PDF", true},     {"/d/file", false},
      {"/d/.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_startup_document(c.arg), c.document) << c.arg;
}

TEST(StartupDocuments, KeptInOrderAndMadeAbsolute) {
  // The program name is skipped and "--x" fails the document rule, which leaves four paths.
  // Lower-casing serves the test alone: "/abs/A.PDF" keeps its case.
  auto docs = collect_startup_documents(
      {"/usr/bin/tavlendo-desktop", "b.pdf", "--x", "/abs/A.PDF", "../c/d.png", "/abs/x/.././e.pdf"}, "/home/u/docs");
  EXPECT_EQ(docs, (std::vector<std::string>{"/home/u/docs/b.pdf", "/abs/A.PDF", "/home/u/c/d.png", "/abs/e.pdf"}));
  EXPECT_TRUE(collect_startup_documents({"/usr/bin/tavlendo-desktop"}, "/").empty());
}

TEST(DataPaths, FoldersAndOwnTempNames) {
  // All three variables are set and then removed one by one, which shows the order of preference:
  // LOCALAPPDATA, XDG_DATA_HOME, then ".local/share" under HOME.
  platform::FakeEnv env{{"LOCALAPPDATA", "/l"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}};
  EXPECT_EQ(paths::log_folder(env), "/l/com.tavlendo.desktop/logs");
  env.unset("LOCALAPPDATA");
  EXPECT_EQ(paths::data_dir(env), "/x/com.tavlendo.desktop");
  env.unset("XDG_DATA_HOME");
  EXPECT_EQ(paths::data_dir(env), "/h/.local/share/com.tavlendo.desktop");
  env.unset("HOME");
  EXPECT_FALSE(paths::log_folder(env).has_value());
  auto layout = paths::app_data_layout("/d");
  EXPECT_EQ(layout.db_file, "/d/tavlendo.db");
  EXPECT_EQ(layout.history_dir, "/d/history");
  EXPECT_EQ(layout.jobs_dir, "/d/jobs");

  // The refused names each break one part: an unknown word after the prefix, text before it, a
  // different case, or no hyphen after "qpdf".
  for (auto [name, own] : std::initializer_list<std::pair<const char*, bool>>{
           {"com.tavlendo.desktop-qpdf-1234.args", true},
           {"com.tavlendo.desktop-xdw-abc", true},
           {"com.tavlendo.desktop-other-abc", false},
           {"x-com.tavlendo.desktop-qpdf-1", false},
           {"Com.tavlendo.desktop-qpdf-1", false},
           {"com.tavlendo.desktop-qpdf", false},
       }) {
    EXPECT_EQ(paths::is_own_temp_name(name), own) << name;
  }
}

}  // namespace
}  // namespace tavlendo::lib

#include <sys/stat.h>

#include "error/error.hpp"
#include "paths/temp.hpp"
#include "util/ids.hpp"

namespace tavlendo::paths {
namespace {

TEST(PrivateTempDir, CreatedPrivateAndNeverThroughALink) {
  namespace fs = std::filesystem;
  fs::path base = fs::temp_directory_path() / ("tv-tmp-" + util::new_uuid_v4());
  fs::create_directories(base);
  platform::FakeEnv env{{"TMPDIR", base.string()}};
  auto dir = private_temp_dir(env);
  struct stat st {};
  // lstat looks at the entry itself, so a link at this name could not pass for the folder.
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(dir.c_str(), 0777);
  private_temp_dir(env);
  ::lstat(dir.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a widened mode is narrowed again";

  // The real folder has to go first, since a link cannot be created over an existing name.
  fs::remove_all(dir);
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", dir);
  EXPECT_THROW(private_temp_dir(env), error::AppError) << "a link planted at our name is refused";
  fs::remove_all(base);
}

}  // namespace
}  // namespace tavlendo::paths
