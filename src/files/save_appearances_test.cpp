// The save pipeline with the appearance rebuild in place: a document with every own annotation kind.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "db/connection.hpp"
#include "files/save.hpp"
#include "pdf/validate.hpp"
#include "testing/annotation_fixtures.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::save {
namespace {

namespace fs = std::filesystem;

// Counts pages with the object model.
class QpdfValidator : public pdf::PageCountValidator {
 public:
  pdf::PageCheck check_page_count(const fs::path& path, const std::optional<std::string>&) const override {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    return {static_cast<uint32_t>(q.getAllPages().size()), false};
  }
};

struct Fixture {
  testing::TempDir dir;
  std::shared_ptr<const paths::AppPaths> app_paths =
      std::make_shared<const paths::AppPaths>(paths::app_data_layout(dir.path() / "data"));
  db::DbPool pool = [&] {
    fs::create_directories(app_paths->jobs_dir);
    fs::create_directories(app_paths->history_dir);
    return db::connection::open_database(app_paths->db_file);
  }();
  QpdfValidator validator;
  SaveResult save(const std::string& bytes, const fs::path& target) {
    return save_pdf({pool, app_paths, &validator}, bytes, {.targetPath = target.string()});
  }
};

TEST(SaveWithAppearances, OwnKindsAreRebuiltOnceAndOnlyFreeTextIsCounted) {
  Fixture f;
  testing::LogCapture log;
  auto target = f.dir / "own.pdf";
  auto first = f.save(testing::own_kinds_pdf(), target);
  EXPECT_EQ(first.annotationsFixed, 1u) << "the text box; shapes are logged, not counted";
  auto infos = log.records();
  size_t rebuilt = 0;
  for (const auto& r : infos) {
    if (r.target == "tavlendo::pdf::shape_ap") {
      EXPECT_EQ(r.level, spdlog::level::info);
      EXPECT_EQ(r.text, "rebuilt 10 line/bubble appearance(s)");
      ++rebuilt;
    }
  }
  EXPECT_EQ(rebuilt, 1u);

  std::string saved = testing::read_text(target);
  QPDF q;
  q.processMemoryFile("saved.pdf", saved.data(), saved.size());
  QPDFObjectHandle page = q.getAllPages().at(0);
  QPDFObjectHandle annots = page.getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 11);
  for (int i = 0; i < 11; ++i) {
    QPDFObjectHandle n = annots.getArrayItem(i).getKey("/AP").getKey("/N");
    ASSERT_TRUE(n.isStream()) << i;
    EXPECT_EQ(n.getDict().hasKey("/TVAP"), i < 10) << i;
  }
  QPDFObjectHandle box = annots.getArrayItem(10).getKey("/AP").getKey("/N");
  EXPECT_EQ(box.getDict().getKey("/Resources").getKey("/Font").getKey("/TVJY").getKey("/Subtype").getName(), "/Type0");

  // Saving the saved document again rebuilds nothing: the bytes go to disk as they came.
  auto again_target = f.dir / "again.pdf";
  auto second = f.save(saved, again_target);
  EXPECT_EQ(second.annotationsFixed, 0u);
  EXPECT_EQ(testing::read_text(again_target), saved);
}

}  // namespace
}  // namespace tavlendo::files::save
