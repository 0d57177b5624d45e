/*
 * Runs the folder listing and the start locations against real temporary folders, with a fake
 * environment in place of the process's own. Listing tests create files, folders and links and
 * then look up rows by name. The start-location tests share a fixture whose HOME lies inside the
 * temporary folder, so the user's own folders cannot leak in. Parser and server-root tests are
 * tables of inputs and results that need no disk.
 */
#include "desk/listing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "error/error.hpp"
#include "testing/testing.hpp"

namespace tavlendo::desk {
namespace {

namespace fs = std::filesystem;
using tavlendo::testing::TempDir;

// Reduces rows to their names so that one comparison checks the order and also that nothing extra
// was listed.
std::vector<std::string> names(const std::vector<DeskEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// The reference points into the given vector, which has to outlive it. A missing name throws, so a
// test fails there instead of reading a wrong row.
const DeskEntry& entry(const std::vector<DeskEntry>& entries, const std::string& name) {
  for (const auto& e : entries) {
    if (e.name == name) return e;
  }
  throw std::runtime_error("no entry " + name);
}

// Upper and lower case are mixed on purpose: plain byte order would also put "Y" before "z" and
// "A" before "b", but folders must come ahead of files, and the "~$" file must vanish.
TEST(DeskListing, SortsFoldersFirstThenByLowerCasedNameAndSkipsOfficeLocks) {
  TempDir dir;
  dir.write("b.pdf", "b");
  dir.write("A.pdf", "a");
  dir.write("~$A.docx", "lock");
  fs::create_directory(dir / "z");
  fs::create_directory(dir / "Y");
  EXPECT_EQ(names(list_folder(dir.path())), (std::vector<std::string>{"Y", "z", "A.pdf", "b.pdf"}));
}

// Puts the special cases in one folder so that a single listing covers them; the table then checks
// kinds, and the lines after it check size, time, flags, path and JSON.
TEST(DeskListing, KindsLinksHiddenTimesAndNamesThatAreNotUtf8) {
  TempDir dir;
  dir.write("Report.PDF", "12345");
  dir.write("scan.JFIF", "");
  dir.write("notes.txt", "");
  dir.write("README", "");
  dir.write("doc.xdw", "");
  dir.write("bind.XBD", "");
  dir.write(".profile", "");
  fs::create_directory(dir / "folder");
  // A link to a folder must come out as Other, and a link to a file must take its kind from its
  // own name.
  fs::create_directory_symlink(dir / "folder", dir / "folder-link");
  fs::create_symlink(dir / "Report.PDF", dir / "link.pdf");
  dir.write("old.pdf", "");
  // One day before the epoch, in seconds. The listing has to report 0 for it, not a negative time.
  struct utimbuf before_1970 {-86400, -86400};
  ASSERT_EQ(::utime((dir / "old.pdf").c_str(), &before_1970), 0);
  // The byte E9 is "é" in Latin-1 but no valid UTF-8 when a dot follows it. The table below
  // expects the replacement character, bytes EF BF BD, in its place, and the kind must still be
  // Pdf.
  std::string latin1 = "caf\xe9.pdf";
  dir.write(latin1, "");
  auto entries = list_folder(dir.path());

  struct Case {
    std::string name;
    DeskKind kind;
  };
  for (const Case& c : std::vector<Case>{{"Report.PDF", DeskKind::Pdf},
                                         {"scan.JFIF", DeskKind::Image},
                                         {"notes.txt", DeskKind::Other},
                                         {"README", DeskKind::Other},
                                         {"doc.xdw", DeskKind::Xdw},
                                         {"bind.XBD", DeskKind::Xbd},
                                         {"folder", DeskKind::Folder},
                                         {"folder-link", DeskKind::Other},
                                         {"link.pdf", DeskKind::Pdf},
                                         {"caf\xEF\xBF\xBD.pdf", DeskKind::Pdf}}) {
    EXPECT_EQ(entry(entries, c.name).kind, c.kind) << c.name;
  }
  // The five bytes written above; a folder reports 0 whatever size the file system gives it.
  EXPECT_EQ(entry(entries, "Report.PDF").size, 5u);
  EXPECT_EQ(entry(entries, "folder").size, 0u);
  // The bound is a moment in September 2020 in milliseconds. A value left in seconds would be
  // about a thousand times too small and fail.
  EXPECT_GT(entry(entries, "Report.PDF").modified_ms, 1'600'000'000'000);
  EXPECT_EQ(entry(entries, "old.pdf").modified_ms, 0);
  EXPECT_TRUE(entry(entries, ".profile").hidden);
  EXPECT_FALSE(entry(entries, "notes.txt").hidden);
  EXPECT_FALSE(entry(entries, "notes.txt").cloud_only);
  EXPECT_EQ(entry(entries, "README").path, (dir / "README").string());
  // Compares the whole text, so a renamed key or a changed key order fails here. Only the time is
  // taken from the entry, as it varies from run to run.
  EXPECT_EQ(serialize_desk_entry(entry(entries, "Report.PDF")).dump(),
            "{\"name\":\"Report.PDF\",\"path\":\"" + (dir / "Report.PDF").string() +
                "\",\"kind\":\"pdf\",\"size\":5,\"modifiedMs\":" +
                std::to_string(entry(entries, "Report.PDF").modified_ms) + ",\"cloudOnly\":false,\"hidden\":false}");
}

// A path that does not exist and a path that names a file fail with different system errors,
// ENOENT and ENOTDIR, yet both have to arrive as NotFound with the bare path as text.
TEST(DeskListing, MissingFolderOrFileIsNotFound) {
  TempDir dir;
  auto file = dir.write("a.pdf", "");
  for (const auto& path : {dir / "missing", file}) {
    try {
      list_folder(path);
      // Reached only when nothing was thrown.
      FAIL() << path;
    } catch (const error::AppError& e) {
      EXPECT_EQ(e.kind(), error::Kind::NotFound);
      EXPECT_EQ(e.text(), path.string());
    }
  }
}

// Mixed trailing separators are stripped, while a share after the server, a device prefix, a lone
// pair of backslashes or a Linux path gives nothing. Each backslash is doubled in the source, so
// the first case is \\nas.
TEST(DeskListing, ServerRoots) {
  struct Case {
    std::string path;
    std::optional<std::string> server;
  };
  for (const Case& c : std::vector<Case>{{"\\\\nas", "nas"},
                                         {"\\\\nas\\", "nas"},
                                         {"\\\\nas\\/\\", "nas"},
                                         {"\\\\nas\\docs", std::nullopt},
                                         {"\\\\.", std::nullopt},
                                         {"\\\\?\\", std::nullopt},
                                         {"\\\\", std::nullopt},
                                         {"\\\\\\", std::nullopt},
                                         {"/home", std::nullopt}}) {
    EXPECT_EQ(unc_server_root(c.path), c.server) << c.path;
  }
}

TEST(DeskListing, ServerSharesAreNotSupported) {
  try {
    list_server_shares("nas");
    FAIL();
  } catch (const error::AppError& e) {
    // Checks key and parameters instead of the message, so the Japanese wording can change without
    // breaking the test.
    EXPECT_EQ(e.message_key(), "deskNav.error.shares");
    EXPECT_EQ(e.params().at("server"), "nas");
    EXPECT_EQ(e.params().at("code"), 50);
  }
}

class KnownFolders : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  fs::path home = dir / "home";
  platform::FakeEnv env;
  void SetUp() override {
    // Creates .config too, so a test can write user-dirs.dirs there without further setup.
    fs::create_directories(home / ".config");
    env.set("HOME", home.string());
  }
  // Joins key and path into one string per row, so a comparison covers the order, the label key
  // and the folder together.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& f : known_folders(env)) out.push_back(f.label_key + "=" + f.path);
    return out;
  }
};

// With no user-dirs.dirs, each folder falls back to its English name under HOME. Desktop is not
// created, so its row must be absent.
TEST_F(KnownFolders, DefaultsWhenNoUserDirsFileAndOnlyExistingFolders) {
  fs::create_directories(home / "Documents");
  fs::create_directories(home / "Downloads");
  EXPECT_EQ(paths(), (std::vector<std::string>{"native.folder.pcDocuments=" + (home / "Documents").string(),
                                               "native.folder.downloads=" + (home / "Downloads").string()}));
  auto folders = known_folders(env);
  EXPECT_EQ(serialize_known_folder(folders[0]).dump(),
            "{\"label\":\"ドキュメント（このPC）\",\"labelKey\":\"native.folder.pcDocuments\",\"path\":\"" +
                (home / "Documents").string() + "\"}");
}

// The desktop is set to "$HOME/", which equals HOME once the slash is gone and so means disabled,
// even though a Desktop folder exists. "shared" is both the company folder and the download
// folder; the company row is pushed first and is the one that stays.
TEST_F(KnownFolders, UserDirsWithJapaneseNamesADisabledFolderAndDuplicates) {
  fs::create_directories(home / "ドキュメント");
  fs::create_directories(home / "Desktop");
  fs::create_directories(dir / "shared");
  tavlendo::testing::write_text(home / ".config" / "user-dirs.dirs",
                                "# written by xdg-user-dirs-update\n"
                                "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n"
                                "XDG_DOWNLOAD_DIR=\"" + (dir / "shared").string() + "\"\n");
  // OneDrive folders only through their variables; the same folder twice appears once.
  env.set("OneDriveCommercial", (dir / "shared").string());
  EXPECT_EQ(paths(), (std::vector<std::string>{"native.folder.companyOneDrive=" + (dir / "shared").string(),
                                               "native.folder.pcDocuments=" + (home / "ドキュメント").string()}));
}

// The file is read from XDG_CONFIG_HOME instead of ~/.config. Documents exists, "Gone" does not,
// and the unset download folder falls back to a Downloads that was never created, so one row is
// left.
TEST_F(KnownFolders, XdgConfigHomeAndMissingFolders) {
  fs::create_directories(dir / "cfg");
  fs::create_directories(home / "Docs");
  env.set("XDG_CONFIG_HOME", (dir / "cfg").string());
  tavlendo::testing::write_text(dir / "cfg" / "user-dirs.dirs",
                                "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
  EXPECT_EQ(paths(), (std::vector<std::string>{"native.folder.pcDocuments=" + (home / "Docs").string()}));
  // Without HOME the local folders are skipped altogether, although the config folder is still
  // set.
  env.unset("HOME");
  EXPECT_TRUE(paths().empty());
}

// Of five pushes two remain: the repeated "a", the absent value and the missing folder add
// nothing, while "A" differs from "a" and counts as its own path.
TEST(KnownFolderRows, DuplicatesCompareExactly) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "A");
  std::vector<KnownFolder> list;
  push_known_folder(list, "x", "k", (dir / "a").string());
  push_known_folder(list, "x", "k", (dir / "a").string());
  push_known_folder(list, "x", "k", (dir / "A").string());
  push_known_folder(list, "x", "k", std::nullopt);
  push_known_folder(list, "x", "k", (dir / "missing").string());
  EXPECT_EQ(list.size(), 2u);
}

// The home "/h" need not exist, because the parser works on text alone. The cases cover blanks
// round the "=", escaped quotes, a comment, a relative path, a longer key, an unclosed quote and a
// repeated key, where the last one wins.
TEST(UserDirsParser, Lines) {
  struct Case {
    std::string text;
    std::optional<std::string> path;
  };
  for (const Case& c : std::vector<Case>{{"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/h/Docs"},
                                         {"  XDG_DOCUMENTS_DIR = \"/abs/d\"  ", "/abs/d"},
                                         {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"D\\\"\"", "/h/My \"D\""},
                                         {"#XDG_DOCUMENTS_DIR=\"/x\"", std::nullopt},
                                         {"XDG_DOCUMENTS_DIR=\"relative\"", std::nullopt},
                                         {"XDG_DOCUMENTS_DIRX=\"/x\"", std::nullopt},
                                         {"XDG_DOCUMENTS_DIR=\"/x", std::nullopt},
                                         {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"", "/b"},
                                         {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/h"}}) {
    EXPECT_EQ(parse_user_dir(c.text, "XDG_DOCUMENTS_DIR", "/h"), c.path) << c.text;
  }
}

}  // namespace
}  // namespace tavlendo::desk
