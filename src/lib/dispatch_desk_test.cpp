// The desk's commands through the command table.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "commands_tools/desk.hpp"
#include "lib/dispatch_test_support.hpp"
#include "imaging/test_images.hpp"
#include "pdf/tools.hpp"

namespace tavlendo::lib {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::App;

// Runs the desk commands against a temporary folder, a fake opener and a fake trash, and checks
// both the replies and what is left on disk. A test builds an App, sends a command by name with
// JSON arguments, and decodes the reply with a reader for JSON results, rejections or PNG bytes.
// The readers report a wrong reply kind without stopping the test, then decode anyway. Calls
// within a test share one App and one folder, so later expectations build on earlier calls. The
// two tests about competing names call the blocking merge directly, because they put their own
// file system seam under it.
ordered_json answer(const wire::Reply& reply) {
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Json) << reply.json;
  return ordered_json::parse(reply.json);
}

// Rejections come in two shapes: an object with a messageKey from a command, or a plain string
// from the shell. The string gets the prefix "shell:", so a test can tell bad arguments from a
// command's own error. An object without a messageKey yields an empty text.
std::string key_of(const wire::Reply& reply) {
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Reject) << reply.json;
  auto j = ordered_json::parse(reply.json);
  return j.is_object() ? j.value("messageKey", "") : "shell:" + j.get<std::string>();
}

// Reads the width straight from the PNG header: 8 signature bytes, 4 length bytes and 4 type bytes
// put it at offset 16, high byte first. A width of 240 is stored as 0, 0, 0, 240. Too short a
// reply gives 0, which matches no width expected here.
uint32_t png_width(const wire::Reply& reply) {
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Raw) << reply.json;
  if (reply.bytes.size() < 24) return 0;
  return (uint32_t(reply.bytes[16]) << 24) | (uint32_t(reply.bytes[17]) << 16) | (uint32_t(reply.bytes[18]) << 8) |
         reply.bytes[19];
}

TEST(DeskCommands, ListKnownFoldersAndServerRoots) {
  App app;
  app.dir.write("docs/b.pdf", "b");
  app.dir.write("docs/A.pdf", "a");
  fs::create_directories(app.docs / "z");
  auto listed = answer(app.json("desk_list", {{"path", app.docs.string()}}));
  ASSERT_EQ(listed.size(), 3u);
  // The folder comes first although "z" sorts after both files by name; the files follow, A.pdf
  // ahead of b.pdf.
  EXPECT_EQ(listed[0]["name"], "z");
  EXPECT_EQ(listed[0]["kind"], "folder");
  EXPECT_EQ(listed[1]["path"], (app.docs / "A.pdf").string());
  // A path that exists but is a file counts as not found for a listing, while a relative path is
  // refused for its form.
  EXPECT_EQ(key_of(app.json("desk_list", {{"path", (app.docs / "A.pdf").string()}})), "native.error.notFound");
  EXPECT_EQ(key_of(app.json("desk_list", {{"path", "relative"}})), "native.command.invalidPath");
  auto shares = app.json("desk_list", {{"path", "\\\\nas\\"}});
  EXPECT_EQ(key_of(shares), "deskNav.error.shares");
  // The raw text is searched because key_of hands back only the message key and drops the other
  // fields.
  EXPECT_NE(shares.json.find("\"code\":50"), std::string::npos) << shares.json;
  EXPECT_EQ(key_of(app.json("desk_list", {{"path", "\\\\.\\"}})), "native.command.invalidPath");
  // The folders depend on the machine, so only the shape of the answer is checked.
  EXPECT_TRUE(answer(app.call("desk_known_folders")).is_array());
}

TEST(DeskCommands, OpenFolder) {
  App app;
  EXPECT_EQ(app.json("desk_open_folder", {{"path", app.docs.string()}}).json, "null");
  // The fake opener logs each request as "folder:" plus the path.
  EXPECT_EQ(app.shell.fake_opener.calls, (std::vector<std::string>{"folder:" + app.docs.string()}));
  auto file = app.dir.write("docs/a.pdf", "");
  EXPECT_EQ(key_of(app.json("desk_open_folder", {{"path", file.string()}})), "native.error.notFound");
  EXPECT_EQ(key_of(app.json("desk_open_folder", {{"path", "\\\\nas"}})), "deskNav.error.openFolder");
  // Still one logged call: the file and the server path were both refused without reaching the
  // opener.
  EXPECT_EQ(app.shell.fake_opener.calls.size(), 1u);
}

TEST(DeskCommands, RenameCreateMoveAndTrash) {
  App app;
  auto a = app.dir.write("docs/a.pdf", "a");
  EXPECT_EQ(answer(app.json("desk_rename", {{"path", a.string()}, {"newName", "b.pdf"}})), (app.docs / "b.pdf").string());
  EXPECT_EQ(key_of(app.json("desk_rename", {{"path", (app.docs / "b.pdf").string()}, {"newName", " b.pdf"}})),
            "native.desk.invalidCharacters");
  // Without newName the arguments cannot be decoded, so the shell's plain text comes back. Here
  // rfind with position 0 means "starts with".
  EXPECT_EQ(key_of(app.json("desk_rename", {{"path", (app.docs / "b.pdf").string()}})).rfind("shell:", 0), 0u);
  auto folder = answer(app.json("desk_create_folder", {{"parent", app.docs.string()}, {"name", "資料"}}));
  EXPECT_EQ(folder, (app.docs / "資料").string());
  // Three items, the second invalid: the first moved, the third left.
  auto c = app.dir.write("docs/c.pdf", "c");
  auto moved = app.json("desk_move", {{"paths", {(app.docs / "b.pdf").string(), "bad", c.string()}},
                                      {"folder", (app.docs / "資料").string()}});
  // The reply carries only the error. The move already made is neither listed nor undone, so a
  // rejection does not mean that nothing changed.
  EXPECT_EQ(key_of(moved), "native.command.invalidPath");
  EXPECT_TRUE(fs::exists(app.docs / "資料" / "b.pdf"));
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(answer(app.json("desk_move", {{"paths", ordered_json::array()}, {"folder", app.docs.string()}})),
            ordered_json::array());
  // The folder is checked even when there is nothing to move: the relative "x" fails, whereas the
  // valid folder above gave an empty list.
  EXPECT_EQ(key_of(app.json("desk_move", {{"paths", ordered_json::array()}, {"folder", "x"}})),
            "native.command.invalidPath");
  EXPECT_EQ(answer(app.json("desk_move", {{"paths", {c.string()}}, {"folder", (app.docs / "資料").string()}})),
            ordered_json::array({(app.docs / "資料" / "c.pdf").string()}));
  // The trash: each path checked and handed over in order; a refusal ends the list.
  EXPECT_EQ(app.json("desk_trash", {{"paths", ordered_json::array()}}).json, "null");
  // The count starts at 1: c is accepted, a is refused but still logged, and "/x" is never handed
  // over. By now neither a nor c exists under its old path, and both reach the trash all the same,
  // so the command checks the form of a path and not its existence.
  app.shell.fake_trash.fail_at = 2;
  app.shell.fake_trash.failing = {platform::TrashOutcome::Status::Unsupported, 15, "none"};
  EXPECT_EQ(key_of(app.json("desk_trash", {{"paths", {c.string(), a.string(), "/x"}}})), "native.desk.trashUnavailable");
  EXPECT_EQ(app.shell.fake_trash.calls, (std::vector<fs::path>{c, a}));
}

// A path with a "." or ".." part is refused before anything acts on it: resolved, keep/sub/.. would be
// keep itself although sub does not exist.
TEST(DeskCommands, PathsWithDotPartsAreRefused) {
  App app;
  fs::create_directories(app.docs / "keep");
  auto kept = app.dir.write("docs/keep/k.pdf", "k");
  const std::string keep = (app.docs / "keep").string();
  const std::string via_sub = keep + "/sub/..";
  // Each case has one dotted path, as the source or as the target folder, among arguments that are
  // otherwise acceptable, so the dotted path is what the refusal answers.
  struct Case {
    const char* command;
    ordered_json args;
  } cases[] = {
      {"desk_trash", {{"paths", {via_sub}}}},
      {"desk_trash", {{"paths", {keep + "/."}}}},
      {"desk_rename", {{"path", via_sub}, {"newName", "renamed"}}},
      {"desk_create_folder", {{"parent", via_sub}, {"name", "new"}}},
      {"desk_move", {{"paths", {via_sub}}, {"folder", app.dir.path().string()}}},
      {"desk_move", {{"paths", {kept.string()}}, {"folder", app.docs.string() + "/./keep/.."}}},
      {"desk_import", {{"paths", {via_sub}}, {"folder", app.dir.path().string()}}},
      {"desk_import", {{"paths", {kept.string()}}, {"folder", app.docs.string() + "/.."}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_of(app.json(c.command, c.args)), "native.command.invalidPath") << c.command << " " << c.args.dump();
  }
  // Together these checks cover every effect the cases could have had: a trash call, a lost or
  // moved k.pdf, and a "renamed" or "new" entry in docs or in keep.
  EXPECT_TRUE(app.shell.fake_trash.calls.empty());
  EXPECT_EQ(tavlendo::testing::read_text(kept), "k");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(app.docs)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"keep"});
  EXPECT_EQ(std::distance(fs::directory_iterator(app.docs / "keep"), fs::directory_iterator()), 1);
  // The same item with repeated and trailing separators is accepted.
  EXPECT_EQ(app.json("desk_trash", {{"paths", {app.docs.string() + "//keep/"}}}).json, "null");
  // The path is handed over as it was spelled. Path comparison goes element by element, so the
  // trailing slash counts as an empty last element and would be missed if it were stripped; the
  // doubled slash makes no difference.
  EXPECT_EQ(app.shell.fake_trash.calls, std::vector<fs::path>{app.docs.string() + "//keep/"});
}

TEST(DeskCommands, Import) {
  App app;
  fs::create_directories(app.dir / "scans");
  auto a = app.dir.write("scans/a.pdf", "a");
  auto b = app.dir.write("scans/b.pdf", "b");
  auto in_place = app.dir.write("docs/here.pdf", "h");
  auto results = answer(app.json("desk_import", {{"paths", {a.string(), in_place.string()}}, {"folder", app.docs.string()}}));
  // A file already in the target folder is reported like an imported one, under its own path.
  // Comparing the dumped text also fixes the order of the keys.
  EXPECT_EQ(results.dump(), ordered_json::array({{{"path", (app.docs / "a.pdf").string()}, {"removed", true}},
                                                 {{"path", in_place.string()}, {"removed", true}}})
                                .dump());
  // As with moving, the import made before the invalid item stays: b.pdf is in docs although the
  // command was rejected.
  EXPECT_EQ(key_of(app.json("desk_import", {{"paths", {b.string(), "nope", a.string()}}, {"folder", app.docs.string()}})),
            "native.command.invalidPath");
  EXPECT_TRUE(fs::exists(app.docs / "b.pdf"));
  // With no paths the missing folder is not reported; the answer is simply empty.
  EXPECT_EQ(answer(app.json("desk_import", {{"paths", ordered_json::array()}, {"folder", "/no/such/folder"}})),
            ordered_json::array());
}

TEST(DeskCommands, Thumbnails) {
  App app;
  auto pdf = app.dir.write("docs/a.pdf", pdf::testing::one_page_pdf("", "/MediaBox [0 0 595 842]"));
  // Widths are held between 64 and 1200: 10 becomes 64 here, and 5000 becomes 1200 below.
  EXPECT_EQ(png_width(app.json("desk_thumbnail", {{"path", pdf.string()}, {"width", 10}})), 64u);
  EXPECT_EQ(png_width(app.json("desk_thumbnail", {{"path", pdf.string()}, {"width", 64}})), 64u);
  fs::path thumbs = app.state()->paths->data_dir / "thumbs";
  // The requests for 10 and 64 share a single cache entry, so the width is limited before the
  // entry is chosen.
  EXPECT_EQ(std::distance(fs::directory_iterator(thumbs), fs::directory_iterator()), 1);
  EXPECT_EQ(png_width(app.json("desk_thumbnail", {{"path", pdf.string()}, {"width", 5000}})), 1200u);
  // a.txt was never created, so the refusal rests on the extension alone.
  EXPECT_EQ(key_of(app.json("desk_thumbnail", {{"path", (app.docs / "a.txt").string()}, {"width", 64}})),
            "native.command.pdfPathRequired");
  // A negative width is not raised to 64; it fails as an argument, with the shell's plain text.
  EXPECT_EQ(key_of(app.json("desk_thumbnail", {{"path", pdf.string()}, {"width", -1}})).rfind("shell:", 0), 0u);
  // Without the engine even an image fails, cached or not.
  auto png = app.dir.write("docs/p.png", imaging::testing::encode(imaging::testing::Raster::solid(8, 8, {1, 2, 3}), ".png"));
  // The PDF was cached at width 64 above and the image never was, so the two calls below cover
  // both situations.
  app.state()->tools->pdfium = nullptr;
  EXPECT_EQ(key_of(app.json("desk_thumbnail", {{"path", png.string()}, {"width", 64}})), "native.pdf.engineMissing");
  EXPECT_EQ(key_of(app.json("desk_thumbnail", {{"path", pdf.string()}, {"width", 64}})), "native.pdf.engineMissing");
}

TEST(DeskCommands, AFolderOfPdfsAndPhotosListsWithThumbnails) {
  App app;
  app.dir.write("docs/a.pdf", pdf::testing::one_page_pdf("", "/MediaBox [0 0 595 842]"));
  // The upper-case extension matters: the file must still be listed as an image.
  app.dir.write("docs/photo.JPG", imaging::testing::encode(imaging::testing::Raster::solid(400, 300, {9, 9, 9}), ".jpg"));
  app.dir.write("docs/notes.txt", "");
  auto entries = answer(app.json("desk_list", {{"path", app.docs.string()}}));
  ASSERT_EQ(entries.size(), 3u);
  int pictures = 0;
  for (const auto& e : entries) {
    if (e["kind"] != "pdf" && e["kind"] != "image") continue;
    EXPECT_EQ(png_width(app.json("desk_thumbnail", {{"path", e["path"]}, {"width", 240}})), 240u) << e.dump();
    ++pictures;
  }
  // Without this count the test would also pass if no entry were recognised as a picture and the
  // loop skipped them all.
  EXPECT_EQ(pictures, 2);
}

TEST(DeskCommands, MergeWritesAFreeNameThroughTheSavePipeline) {
  App app;
  // Normalising removes the ".." part from the path, since the commands tested above refuse dotted
  // paths.
  const fs::path corpus = (fs::path(TAVLENDO_SOURCE_DIR) / ".." / "shared" / "corpus" / "pdfs").lexically_normal();
  std::vector<std::string> files = {(corpus / "pdfjs" / "tracemonkey.pdf").string(),
                                    (corpus / "pdf20examples" / "PDF_2.0_with_page_level_output_intent.pdf").string(),
                                    (corpus / "qpdf" / "c-object-streams.pdf").string()};
  for (const auto& f : files) ASSERT_TRUE(fs::exists(f)) << f;
  app.dir.write("docs/a.pdf", "taken");
  app.dir.write("docs/a (2).pdf", "taken");
  auto saved = answer(app.json("desk_merge", {{"paths", files}, {"target", (app.docs / "a.pdf").string()}}));
  // The target is a wish and not an order to overwrite: "a.pdf" and "a (2).pdf" are taken, so the
  // result goes to "a (3).pdf".
  fs::path out = app.docs / "a (3).pdf";
  ASSERT_TRUE(fs::exists(out)) << saved.dump();
  // The sources have 14, 2 and 30 pages, so the merged file must have 46.
  EXPECT_EQ(pdf::testing::make_engine()->open_file(out, std::nullopt).page_count(), 14u + 2 + 30);
  EXPECT_EQ(tavlendo::testing::read_text(app.docs / "a.pdf"), "taken");
  // A merged file does not enter the list of recent documents.
  EXPECT_EQ(answer(app.call("list_recent")), ordered_json::array());
  // Work folders start with "merge-"; none may remain, whether the merge succeeded or, as further
  // down, was refused.
  for (const auto& e : fs::directory_iterator(app.state()->paths->jobs_dir)) {
    EXPECT_NE(e.path().filename().string().rfind("merge-", 0), 0u) << e.path();
  }
  // A target that is no PDF is refused by the pipeline, after the merge, leaving no work folder.
  EXPECT_EQ(key_of(app.json("desk_merge", {{"paths", files}, {"target", (app.docs / "m.txt").string()}})).empty(), false);
  EXPECT_FALSE(fs::exists(app.docs / "m.txt"));
  for (const auto& e : fs::directory_iterator(app.state()->paths->jobs_dir)) {
    EXPECT_NE(e.path().filename().string().rfind("merge-", 0), 0u) << e.path();
  }
  // One path: too few with qpdf; without qpdf its absence wins.
  EXPECT_EQ(key_of(app.json("desk_merge", {{"paths", {files[0]}}, {"target", (app.docs / "one.pdf").string()}})),
            "native.pdf.mergeNeedsTwo");
  // A single path would also be too few, yet the extension is what gets reported, so it is checked
  // before the count.
  EXPECT_EQ(key_of(app.json("desk_merge", {{"paths", {"/d/x.txt"}}, {"target", (app.docs / "one.pdf").string()}})),
            "native.command.pdfPathRequired");
  // This changes the shared state for the rest of the test, so it has to come after the merges
  // that need qpdf.
  app.state()->tools->qpdf.reset();
  EXPECT_EQ(key_of(app.json("desk_merge", {{"paths", {files[0]}}, {"target", (app.docs / "one.pdf").string()}})),
            "native.pdf.qpdfMissing");
}

// Two generated sources whose pages show their labels, for merges whose page order can be read back.
struct MergeSources {
  // All five page labels differ, so a wrong order or a missing page shows in the text.
  fs::path m1, m2;
  explicit MergeSources(App& app)
      : m1(app.dir.write("docs/m1.pdf", pdf::testing::labelled_pages_pdf({{"a1"}, {"a2"}}))),
        m2(app.dir.write("docs/m2.pdf", pdf::testing::labelled_pages_pdf({{"b1"}, {"b2"}, {"b3"}}))) {}
};

// Returns one text per page, in page order. It opens the file with an engine of its own, apart
// from the state under test.
std::vector<std::string> labels_of(const fs::path& pdf) {
  auto engine = pdf::testing::make_engine();
  return pdf::testing::page_texts(engine->open_file(pdf, std::nullopt));
}

// Three merges to one target whose final renames meet: each has chosen its name before any file is there.
// Each must end in a file of its own, answered with its own path, and none replaced another.
TEST(DeskCommands, MergesRacingForOneNameEachWriteTheirOwnFile) {
  App app;
  MergeSources src(app);
  const fs::path target = app.docs / "merged.pdf";
  platform::FaultyFs faulty;
  platform::FakeClock clock;
  files::Seams seams{&faulty, &clock, &app.env};
  std::mutex mutex;
  std::condition_variable all_there;
  int arrived = 0;
  // The hook runs before the operation it is told about, and an empty result lets that operation
  // go ahead. That makes it a meeting point: each merge stops just short of putting its file in
  // place until all three are there.
  faulty.set_hook([&](platform::FsOp op, const fs::path&, const fs::path& to) -> std::optional<long> {
    // Only renames directly into docs count; those within work folders elsewhere pass freely.
    if ((op == platform::FsOp::Rename || op == platform::FsOp::RenameNoReplace) && to.parent_path() == app.docs) {
      std::unique_lock lock(mutex);
      // A merge that loses the race renames again under the next name. By then arrived is 3 and it
      // passes without waiting. Counting on to 4 would break the wait condition for a thread that
      // has not yet woken.
      if (arrived < 3) {
        ++arrived;
        all_there.notify_all();
        // Only a guard against a merge that never gets here; the test asserts no timing.
        all_there.wait_for(lock, std::chrono::seconds(120), [&] { return arrived == 3; });
      }
    }
    return std::nullopt;
  });
  // Each thread writes only the answer or error of its own entry, and both are read after the
  // join, so they need no lock.
  struct Merge {
    std::vector<fs::path> sources;
    std::vector<std::string> labels;
    ordered_json answer;
    std::string error;
  } merges[] = {
      {{src.m1, src.m2}, {"a1", "a2", "b1", "b2", "b3"}, {}, {}},
      {{src.m2, src.m1}, {"b1", "b2", "b3", "a1", "a2"}, {}, {}},
      {{src.m1, src.m1}, {"a1", "a2", "a1", "a2"}, {}, {}},
  };
  std::vector<std::thread> threads;
  for (auto& m : merges) {
    threads.emplace_back([&app, &m, &target, &seams] {
      // An exception leaving a thread would end the whole test program, so its text is kept and
      // checked on the main thread.
      try {
        m.answer = commands_tools::desk_merge_blocking(*app.state(), m.sources, target, seams);
      } catch (const std::exception& e) {
        m.error = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(arrived, 3);
  std::set<std::string> written;
  for (const auto& m : merges) {
    ASSERT_EQ(m.error, "");
    const std::string path = m.answer["snapshot"]["path"];
    written.insert(path);
    // The labels show that the file at this path holds this merge's pages and not those of a
    // competitor.
    EXPECT_EQ(labels_of(path), m.labels) << path;
    EXPECT_EQ(m.answer["pageCount"], m.labels.size());
    // No merge replaced a file, so none has a backup; the empty version list below says the same.
    EXPECT_TRUE(m.answer["backupVersionId"].is_null());
  }
  // Which merge gets which name is left open. Two merges answering with the same path would leave
  // only two entries in the set.
  EXPECT_EQ(written, (std::set<std::string>{target.string(), (app.docs / "merged (2).pdf").string(),
                                            (app.docs / "merged (3).pdf").string()}));
  EXPECT_EQ(answer(app.json("list_versions", {{"path", target.string()}})), ordered_json::array());
}

// Another program creates the chosen name after the merge picked it and before its file is in place: that
// file stays as it is, and the merge takes the next free name.
TEST(DeskCommands, AMergeNeverReplacesAFileCreatedAfterItsNameWasChosen) {
  App app;
  MergeSources src(app);
  const fs::path target = app.docs / "merged.pdf";
  platform::FaultyFs faulty;
  platform::FakeClock clock;
  files::Seams seams{&faulty, &clock, &app.env};
  // Plays the other program at the last moment: merged.pdf was free when the name was chosen, and
  // the hook creates it just before the rename. The existence check makes it write only while the
  // name is still free.
  faulty.set_hook([&](platform::FsOp op, const fs::path&, const fs::path& to) -> std::optional<long> {
    if ((op == platform::FsOp::Rename || op == platform::FsOp::RenameNoReplace) && to == target &&
        !fs::exists(target)) {
      tavlendo::testing::write_text(target, "the other program's file");
    }
    return std::nullopt;
  });
  auto saved = commands_tools::desk_merge_blocking(*app.state(), {src.m1, src.m2}, target, seams);
  EXPECT_EQ(saved["snapshot"]["path"], (app.docs / "merged (2).pdf").string());
  EXPECT_EQ(labels_of(app.docs / "merged (2).pdf"), (std::vector<std::string>{"a1", "a2", "b1", "b2", "b3"}));
  EXPECT_EQ(tavlendo::testing::read_text(target), "the other program's file");
  EXPECT_TRUE(saved["backupVersionId"].is_null());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(app.docs)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, hence the sort; "merged (2).pdf" comes first because a space
  // sorts before a dot. The exact list also shows that no temporary file stayed behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"m1.pdf", "m2.pdf", "merged (2).pdf", "merged.pdf"}));
}

}  // namespace
}  // namespace tavlendo::lib
