/*
 * Tests the path rule, the load checks, the version query and the slot against FakeLoader, and the
 * system loader against real files in a temporary folder. The fake exports read and write one
 * global state, which each FakeLoader constructor resets; a test therefore builds its loader
 * first, adjusts the state next and loads last. Loader calls are checked through the recorded
 * paths and the close count.
 */
#include "xdw/api/xdwapi.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "xdw/api/fake_loader_for_test.hpp"
#include "testing/testing.hpp"

namespace tavlendo::xdw::api {
namespace {

using testing::FakeLoader;
using testing::fake_state;

// The text for a failure the system gave a reason for; the unreported case appends its suffix to
// this.
const std::string kLoadFailed =
    "xdwapi.dll（x64）を読み込めません: LoadLibraryExW failed";

// Callers keep the result in a local variable, since an ApiSlot stores only a reference to its
// environment.
platform::FakeEnv system_dir(const std::string& dir) { return platform::FakeEnv{{kSystemDirVariable, dir}}; }

TEST(XdwApiLoad, LibraryPathComesFromTheSystemFolderVariable) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"relative/dir", std::nullopt},
      {"xdwapi.dll", std::nullopt},
      {"/opt/dw", "/opt/dw/xdwapi.dll"},
      {"/opt/dw/", "/opt/dw/xdwapi.dll"},
      {"/", "/xdwapi.dll"},
  };
  for (const auto& [dir, path] : cases) {
    platform::FakeEnv env;
    // A case without a folder leaves the variable unset, which is a different input from the empty
    // string.
    if (dir) env.set(kSystemDirVariable, *dir);
    EXPECT_EQ(library_path(env), path) << dir.value_or("(unset)");
  }
}

TEST(XdwApiLoad, WithoutAUsableFolderNothingIsLoaded) {
  for (const char* dir : {"", "lib"}) {
    FakeLoader loader;
    auto env = system_dir(dir);
    auto result = load_xdwapi(env, loader);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), XdwError::not_installed(kLoadFailed));
    // The path is refused before the loader is asked, so no open is recorded.
    EXPECT_TRUE(loader.opened.empty());
  }
}

TEST(XdwApiLoad, LoaderFailureTexts) {
  for (bool reported : {true, false}) {
    FakeLoader loader;
    loader.fail = true;
    loader.fail_reported = reported;
    auto env = system_dir("/sys32");
    auto result = load_xdwapi(env, loader);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(),
              reported ? kLoadFailed : kLoadFailed + ", but system did not report the error");
    EXPECT_EQ(loader.opened, std::vector<std::string>{"/sys32/xdwapi.dll"});
  }
}

TEST(XdwApiLoad, FirstMissingRequiredExportIsNamedAndTheLibraryReleased) {
  struct Case {
    std::vector<Export> missing;
    std::string named;
  };
  // The first two cases list their exports against the order of the required table, or remove two
  // at once, to show that the table decides which name is reported. With both attribute exports
  // gone, the W variant is named because it is checked first.
  const std::vector<Case> cases = {
      {{Export::XDW_ConvertPageToImageFileW, Export::XDW_ShowOrHideAnnotations}, "XDW_ConvertPageToImageFileW"},
      {{Export::XDW_GetAnnotationAttribute, Export::XDW_GetAnnotationAttributeW}, "XDW_GetAnnotationAttributeW"},
      {{Export::XDW_OpenDocumentHandleW}, "XDW_OpenDocumentHandleW"},
      {{Export::XDW_GetAnnotationAttribute}, "XDW_GetAnnotationAttribute"},
  };
  for (const auto& c : cases) {
    FakeLoader loader;
    for (Export e : c.missing) loader.remove(e);
    auto env = system_dir("/sys32");
    auto result = load_xdwapi(env, loader);
    ASSERT_FALSE(result.ok()) << c.named;
    EXPECT_EQ(result.error(),
              XdwError::not_installed("xdwapi.dllが古いため" + c.named + "がありません（DocuWorks 8以降が必要です）"));
    // One close balances the one successful open.
    EXPECT_EQ(loader.closed, 1);
  }
}

TEST(XdwApiLoad, OptionalExportsMayBeAbsent) {
  FakeLoader loader;
  // None of these is in the required table, so the load succeeds; without XDW_GetInformation the
  // version stays empty.
  for (Export e : {Export::XDW_GetInformation, Export::XDW_GetPageTextToMemoryW, Export::XDW_Finalize,
                   Export::XDW_GetProtectionInformationW, Export::XDW_GetDocumentNameInBinderW}) {
    loader.remove(e);
  }
  auto env = system_dir("/sys32");
  auto result = load_xdwapi(env, loader);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().version, "");
  EXPECT_FALSE(result.value().has(Export::XDW_GetPageTextToMemoryW));
  EXPECT_TRUE(result.value().has(Export::XDW_GetDocumentInformationInBinder));
  EXPECT_EQ(loader.closed, 0);
}

TEST(XdwApiLoad, VersionQueryAndTheRefusedVersion) {
  struct Case {
    std::string version;
    int size_answer;
    int fill_answer;
    std::optional<std::string> loaded_version;  // nothing: refused
  };
  // A size answer of -2 makes the fake report the real length. The refused text loads when either
  // query fails, because the version is then empty and no longer equals "8.0.3". The embedded NUL
  // needs the explicit length 8, and the text is cut there to "9.1". The lone byte FF becomes the
  // three-byte replacement character. The size 1 << 30 is above the 65536-byte limit, so no buffer
  // of that size is allocated.
  const std::vector<Case> cases = {
      {"9.0", -2, 0, "9.0"},
      {"8.0.3", -2, 0, std::nullopt},
      {"8.0.30", -2, 0, "8.0.30"},
      {"8.0.3.1", -2, 0, "8.0.3.1"},
      {" 8.0.3", -2, 0, " 8.0.3"},
      {"8.0.3", -1, 0, ""},            // size query fails: empty version, loads
      {"8.0.3", -2, -5, ""},           // fill fails
      {std::string("9.1\0junk", 8), -2, 0, "9.1"},
      {"9\xFF", -2, 0, "9\xEF\xBF\xBD"},
      {"", 0, 0, ""},
      {"9.0", 1 << 30, 0, ""},         // an absurd size is no version
  };
  for (const auto& c : cases) {
    // Must come before the state is set, as the constructor would overwrite these answers with the
    // defaults.
    FakeLoader loader;
    fake_state().version = c.version;
    fake_state().size_answer = c.size_answer;
    fake_state().fill_answer = c.fill_answer;
    auto env = system_dir("/sys32");
    auto result = load_xdwapi(env, loader);
    if (c.loaded_version) {
      ASSERT_TRUE(result.ok()) << c.version;
      EXPECT_EQ(result.value().version, *c.loaded_version);
      EXPECT_EQ(loader.closed, 0);
    } else {
      ASSERT_FALSE(result.ok()) << c.version;
      EXPECT_EQ(result.error(),
                XdwError::not_installed("DocuWorks 8.0.3は重大な不具合があるため使用しません。更新してください"));
      EXPECT_EQ(loader.closed, 1);
    }
  }
}

TEST(XdwApiSlot, LoadsOnceAndAnswersTheStoredOutcome) {
  {
    FakeLoader loader;
    loader.fail = true;
    auto env = system_dir("/sys32");
    ApiSlot slot(env, loader);
    auto first = slot.get();
    auto second = slot.get();
    ASSERT_FALSE(first.ok());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(first.error(), second.error());
    // Two requests, one open: the failure is stored and not retried.
    EXPECT_EQ(loader.opened.size(), 1u);
  }
  {
    FakeLoader loader;
    auto env = system_dir("/sys32");
    ApiSlot slot(env, loader);
    auto first = slot.get();
    auto second = slot.get();
    ASSERT_TRUE(first.ok());
    // Compares addresses: both answers point at the one binding inside the slot.
    EXPECT_EQ(first.value(), second.value());
    EXPECT_EQ(loader.opened.size(), 1u);
  }
}

TEST(XdwApiSlot, FinalizeCallsXdwFinalizeOnceWithNull) {
  FakeLoader loader;
  auto env = system_dir("/sys32");
  ApiSlot slot(env, loader);
  // No get() came before, so this call has to load the library itself.
  slot.finalize();  // loads on the way
  slot.finalize();
  EXPECT_EQ(loader.opened.size(), 1u);
  EXPECT_EQ(fake_state().finalize_calls, 1);
  // The state starts with a non-null argument, so null here proves that the call passed it.
  EXPECT_EQ(fake_state().finalize_argument, nullptr);

  // Building this second loader resets the global state, so the zero count below covers slot2
  // alone.
  FakeLoader without;
  without.remove(Export::XDW_Finalize);
  ApiSlot slot2(env, without);
  slot2.finalize();
  EXPECT_EQ(fake_state().finalize_calls, 0);
  // A missing XDW_Finalize skips the call but leaves the binding usable.
  EXPECT_TRUE(slot2.get().ok());
}

TEST(XdwApiSystemLoader, MissingOrInvalidLibraryIsNotInstalled) {
  tavlendo::testing::TempDir temp;
  const auto& dir = temp.path();
  // One folder gets a file that dlopen cannot accept as a library, the other stays without a file;
  // both must give the same text, with dlerror() supplying a reason each time.
  std::filesystem::create_directories(dir / "invalid");
  std::filesystem::create_directories(dir / "empty");
  std::ofstream(dir / "invalid" / "xdwapi.dll") << "MZ this is not a shared library";
  for (const char* sub : {"invalid", "empty"}) {
    auto env = system_dir((dir / sub).string());
    auto result = load_xdwapi(env, system_loader());
    ASSERT_FALSE(result.ok()) << sub;
    EXPECT_EQ(result.error(), XdwError::not_installed(kLoadFailed)) << sub;
  }
}

}  // namespace
}  // namespace tavlendo::xdw::api
