#include "pdf/engine/engine.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <thread>

#include "error/error.hpp"
#include "pdf/engine/pdfium_abi.h"
#include "pdf/engine/pdfium_backend.hpp"
#include "pdf/engine/test_support.hpp"
#include "qpdf/runner.hpp"

namespace tavlendo::pdf {
namespace {

using error::AppError;
using namespace testing;

std::string helvetica() { return "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"; }

// A Japanese CID font that is not embedded: PDFium must find a substitute in the font folders.
std::string gothic_resources() {
  return "/Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /UniJIS-UCS2-H "
         "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Gothic "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /DW 1000 "
         "/FontDescriptor << /Type /FontDescriptor /FontName /MS-Gothic /Flags 4 /FontBBox [0 -141 1000 859] "
         "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >> >>] >> >>";
}

size_t dark_pixels(const Bitmap& b) {
  size_t dark = 0;
  for (uint32_t y = 0; y < b.height; ++y)
    for (uint32_t x = 0; x < b.width; ++x) {
      const uint8_t* p = &b.bgra[size_t{y} * b.stride + size_t{x} * 4];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++dark;
    }
  return dark;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = make_engine();
    ASSERT_NE(engine_, nullptr);
  }
  std::unique_ptr<PdfEngine> engine_;
};

TEST_F(EngineTest, CountsPagesAndReadsBoxesAndRotation) {
  auto pdf = pages_pdf({{"", "/MediaBox [0 0 612 792] /CropBox [50 60 300 400]"},
                        {"", "/MediaBox [0 0 200 100] /Rotate 90"},
                        {"", "/MediaBox [0 0 300 300]"}});
  auto doc = engine_->open_bytes(bytes_of(pdf), std::nullopt);
  EXPECT_EQ(doc.page_count(), 3u);

  auto first = doc.page(0);
  auto crop = first.crop_box();
  ASSERT_TRUE(crop.has_value());
  EXPECT_FLOAT_EQ(crop->left, 50);
  EXPECT_FLOAT_EQ(crop->bottom, 60);
  EXPECT_FLOAT_EQ(crop->right, 300);
  EXPECT_FLOAT_EQ(crop->top, 400);
  ASSERT_TRUE(first.media_box().has_value());
  EXPECT_FLOAT_EQ(first.media_box()->top, 792);

  auto second = doc.page(1);
  EXPECT_EQ(second.rotation(), 1);
  EXPECT_FALSE(second.crop_box().has_value());
  auto [w, h] = second.size();
  EXPECT_FLOAT_EQ(w, 100);  // PDFium reports the size with the rotation applied
  EXPECT_FLOAT_EQ(h, 200);
}

TEST_F(EngineTest, PageIndexBeyondCountIsAnError) {
  auto doc = engine_->open_bytes(bytes_of(one_page_pdf("")), std::nullopt);
  try {
    (void)doc.page(1);
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Pdf);
    EXPECT_EQ(e.text(), "page 2 of 1 does not exist");
  }
}

TEST_F(EngineTest, TextPresence) {
  auto text_pdf = one_page_pdf("BT /F1 24 Tf 72 700 Td (Hello) Tj ET", "/MediaBox [0 0 612 792]", helvetica());
  auto doc = engine_->open_bytes(bytes_of(text_pdf), std::nullopt);
  auto page = doc.page(0);
  EXPECT_TRUE(page.has_text());
  EXPECT_EQ(page.text(), u"Hello");

  auto empty = engine_->open_bytes(bytes_of(one_page_pdf("0 0 m 10 10 l S")), std::nullopt);
  EXPECT_FALSE(empty.page(0).has_text());
  EXPECT_EQ(empty.page(0).text(), u"");
}

TEST_F(EngineTest, RendersBgraOntoWhite) {
  auto pdf = one_page_pdf("0 0 0 rg 0 0 50 100 re f", "/MediaBox [0 0 100 100]");
  auto doc = engine_->open_bytes(bytes_of(pdf), std::nullopt);
  auto bitmap = doc.page(0).render(100, 100);
  ASSERT_EQ(bitmap.width, 100u);
  ASSERT_EQ(bitmap.height, 100u);
  ASSERT_EQ(bitmap.bgra.size(), size_t{bitmap.stride} * 100);
  const uint8_t* left = &bitmap.bgra[50 * bitmap.stride + 10 * 4];
  const uint8_t* right = &bitmap.bgra[50 * bitmap.stride + 90 * 4];
  EXPECT_LT(left[0], 10);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[3], 255);
  EXPECT_THROW(doc.page(0).render(0, 10), AppError);
}

TEST_F(EngineTest, RenderedPixelsAreOpaqueAndBlendedOntoWhite) {
  // Black on the left half, then a half-transparent red band across the top half, then anti-aliased text
  // and a rotated square with soft edges.
  auto pdf = one_page_pdf(
      "0 0 0 rg 0 0 50 100 re f /GS1 gs 1 0 0 rg 0 50 100 50 re f "
      "BT /F1 12 Tf 55 20 Td (Hi) Tj ET q 0.7071 0.7071 -0.7071 0.7071 75 5 cm 0 0 1 rg 0 0 10 10 re f Q",
      "/MediaBox [0 0 100 100]", helvetica() + " /ExtGState << /GS1 << /ca 0.5 >> >>");
  auto bitmap = engine_->open_bytes(bytes_of(pdf), std::nullopt).page(0).render(200, 200);
  size_t translucent = 0;
  for (size_t i = 3; i < bitmap.bgra.size(); i += 4) translucent += bitmap.bgra[i] != 255;
  EXPECT_EQ(translucent, 0u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &bitmap.bgra[size_t{y} * bitmap.stride + size_t{x} * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  auto near = [](std::vector<int> got, std::vector<int> want) {
    for (size_t i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 2) return false;
    return true;
  };
  EXPECT_PRED2(near, pixel(150, 50), (std::vector<int>{127, 127, 255}));  // red at half over white
  EXPECT_PRED2(near, pixel(50, 50), (std::vector<int>{0, 0, 127}));       // red at half over black
  EXPECT_PRED2(near, pixel(50, 150), (std::vector<int>{0, 0, 0}));
  EXPECT_PRED2(near, pixel(190, 190), (std::vector<int>{255, 255, 255}));
}

TEST_F(EngineTest, NonEmbeddedJapaneseFontRendersWithSystemFonts) {
  // 日本語 in UTF-16 code units, 72 pt.
  auto pdf = one_page_pdf("BT /F1 72 Tf 20 40 Td <65E5672C8A9E> Tj ET", "/MediaBox [0 0 300 150]",
                          gothic_resources());
  auto doc = engine_->open_bytes(bytes_of(pdf), std::nullopt);
  auto with_fonts = dark_pixels(doc.page(0).render(300, 150));
  EXPECT_GT(with_fonts, 1000u);

  // The same page with no font folder visible: the glyphs have no substitute and stay blank, which shows
  // that the system fonts are what made them appear.
  TempDir empty_fonts;
  auto blind = make_engine({empty_fonts.path().string()});
  ASSERT_NE(blind, nullptr);
  auto blind_doc = blind->open_bytes(bytes_of(pdf), std::nullopt);
  EXPECT_LT(dark_pixels(blind_doc.page(0).render(300, 150)), with_fonts / 4);
}

TEST_F(EngineTest, DamagedAndForeignBytesAreOpenErrors) {
  auto good = one_page_pdf("0 0 m 10 10 l S");
  std::vector<std::string> bad = {"", "not a pdf at all", good.substr(0, 40)};
  for (const auto& b : bad) {
    try {
      (void)engine_->open_bytes(bytes_of(b), std::nullopt);
      FAIL() << "opened " << b.size() << " bytes";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), error::Kind::Pdf);
      EXPECT_NE(e.text().find("PDFium error"), std::string::npos) << e.text();
    }
  }
  // A file that cannot be read at all.
  EXPECT_THROW((void)engine_->open_file("/nonexistent/x.pdf", std::nullopt), AppError);
}

TEST_F(EngineTest, OpensFilesByPath) {
  TempDir dir;
  auto file = dir.write("ファイル with space.pdf", pages_pdf({{""}, {""}, {""}}));
  EXPECT_EQ(engine_->open_file(file, std::nullopt).page_count(), 3u);
  // Two documents of the same file at once, then a folder and a missing file.
  auto a = engine_->open_file(file, std::nullopt);
  auto b = engine_->open_file(file, std::nullopt);
  EXPECT_EQ(a.page_count() + b.page_count(), 6u);
  EXPECT_THROW((void)engine_->open_file(dir.path(), std::nullopt), AppError);
  EXPECT_THROW((void)engine_->open_file(dir.path() / "missing.pdf", std::nullopt), AppError);
}

TEST_F(EngineTest, EncryptedFileNeedsItsPassword) {
  TempDir dir;
  auto plain = dir.write("plain.pdf", pages_pdf({{""}, {""}}));
  auto locked = dir.path() / "locked.pdf";
  qpdf::RunOptions options;
  options.time_limit = std::chrono::seconds(60);
  qpdf::run_qpdf("/usr/bin/qpdf", {"--encrypt", "secret", "owner-pw", "256", "--", plain.string(), locked.string()},
                 options);

  EXPECT_EQ(engine_->open_file(locked, std::string("secret")).page_count(), 2u);
  for (std::optional<std::string> pw : {std::optional<std::string>{}, std::optional<std::string>{"wrong"},
                                        std::optional<std::string>{std::string("sec\0ret", 7)}}) {
    try {
      (void)engine_->open_file(locked, pw);
      FAIL() << "opened without the right password";
    } catch (const AppError& e) {
      EXPECT_NE(e.text().find("password"), std::string::npos) << e.text();
    }
  }
}

TEST_F(EngineTest, FaultIsAnErrorAndTheNextCallWorks) {
  auto pdf = pages_pdf({{""}, {""}});
  auto before = engine_->open_bytes(bytes_of(pdf), std::nullopt);
  try {
    engine_->provoke_fault_for_testing();
    FAIL() << "expected the fault to be reported";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Pdf);
    EXPECT_NE(e.text().find("fault"), std::string::npos);
  }
  EXPECT_EQ(engine_->restarts(), 1u);
  // The document of the dropped instance is dead: using it is an error, closing it is harmless.
  EXPECT_THROW((void)before.page_count(), AppError);
  EXPECT_EQ(engine_->open_bytes(bytes_of(pdf), std::nullopt).page_count(), 2u);
}

TEST_F(EngineTest, SmallNativeStackEndsInAFaultNotACrash) {
  // On a thread with little stack the engine's call depth is cut short: the work fails cleanly.
  struct Job {
    PdfEngine* engine;
    std::vector<uint8_t> pdf;
    std::string failure;
  } job{engine_.get(), bytes_of(one_page_pdf("BT /F1 24 Tf 72 700 Td (Hello) Tj ET", "/MediaBox [0 0 612 792]",
                                              helvetica())),
                 {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 300 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  try {
                    auto doc = j->engine->open_bytes(j->pdf, std::nullopt);
                    (void)doc.page(0).render(200, 200);
                  } catch (const AppError& e) {
                    j->failure = e.text();
                  }
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_NE(job.failure.find("Call stack exhausted"), std::string::npos) << job.failure;
  EXPECT_EQ(engine_->open_bytes(job.pdf, std::nullopt).page(0).text(), u"Hello");
}

// The engine's out-of-bounds accesses fault on inaccessible pages and its SIGSEGV handler turns those
// faults into errors. The process may have other SIGSEGV handlers (a crash reporter, WebKit's), installed
// before or after the engine's: faults that are not the engine's must still reach them, and the engine's
// own must still end as errors. Each case runs in a fresh child process (the engine installs its handler
// once per process), which reports a failed check by its exit code.
namespace faults {

constexpr int kForeignFaultSeen = 42;
constexpr int kCheckFailed = 3;
struct sigaction g_before;
volatile sig_atomic_t g_seen = 0;

void exit_on_fault(int) { _exit(kForeignFaultSeen); }
void exit_on_fault_with_info(int, siginfo_t* info, void*) {
  _exit(info->si_code == SEGV_ACCERR ? kForeignFaultSeen : kCheckFailed);
}

// Like WebKit's handler: looks at every fault first, then hands it to whatever was installed before it.
void count_and_pass_on(int sig, siginfo_t* info, void* context) {
  g_seen = g_seen + 1;
  if (g_before.sa_flags & SA_SIGINFO) {
    g_before.sa_sigaction(sig, info, context);
  } else {
    signal(sig, SIG_DFL);
  }
}

void install(void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
  }
  if (sigaction(SIGSEGV, &sa, &g_before) != 0) _exit(kCheckFailed);
}

// The engine's fault must be an error, and the engine must work again afterwards.
void expect_engine_fault_is_an_error(PdfEngine& engine) {
  try {
    engine.provoke_fault_for_testing();
    _exit(kCheckFailed);
  } catch (const AppError& e) {
    if (e.text().find("Out-of-bounds") == std::string::npos) _exit(kCheckFailed);
  }
  if (engine.open_bytes(bytes_of(pages_pdf({{""}, {""}})), std::nullopt).page_count() != 2u) _exit(kCheckFailed);
}

// A fault of the program itself, outside the engine's memory.
void fault_outside_the_engine() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) _exit(kCheckFailed);
  (void)*static_cast<volatile int*>(page);
}

// An address in the inaccessible part of an engine memory: its reservation is a readable part (at most
// 2 GiB, the module's maximum) followed by the inaccessible rest, 8 GiB in all; 4 GiB into the rest is
// never readable.
uintptr_t engine_guard_address() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uintptr_t open_end = 0;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms;
    in >> range >> perms;
    auto dash = range.find('-');
    uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (perms.rfind("---p", 0) == 0 && start == open_end && end - start >= (6ull << 30)) return start + (4ull << 30);
    open_end = perms.rfind("rw-p", 0) == 0 ? end : 0;
  }
  return 0;
}

}  // namespace faults

TEST(EngineFaults, HandlerInstalledBeforeTheEngineStillGetsOtherFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A plain handler and one that takes the fault's details (as crash reporters and WebKit do).
  for (bool with_info : {false, true}) {
    SCOPED_TRACE(with_info);
    EXPECT_EXIT(
        {
          if (with_info)
            faults::install(nullptr, faults::exit_on_fault_with_info);
          else
            faults::install(faults::exit_on_fault, nullptr);
          auto engine = make_engine();
          if (!engine) _exit(faults::kCheckFailed);
          faults::expect_engine_fault_is_an_error(*engine);
          faults::fault_outside_the_engine();
          _exit(0);
        },
        ::testing::ExitedWithCode(faults::kForeignFaultSeen), "");
  }
}

TEST(EngineFaults, HandlerInstalledAfterTheEngineThatPassesFaultsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto engine = make_engine();
        if (!engine) _exit(faults::kCheckFailed);
        faults::install(nullptr, faults::count_and_pass_on);
        faults::expect_engine_fault_is_an_error(*engine);
        if (faults::g_seen != 1) _exit(faults::kCheckFailed);
        // With nothing installed before the engine, a fault of the program ends it the default way.
        faults::fault_outside_the_engine();
        _exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(EngineFaults, OnlyTheCallingThreadsFaultInTheEnginesMemoryIsTheEngines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Faults during an engine call that are the program's own: the engine's memory touched by another
  // thread, or memory that is not the engine's touched by the calling thread.
  static void* g_target = nullptr;
  const std::vector<std::pair<const char*, void (*)(void*)>> cases = {
      {"engine memory, other thread",
       [](void*) {
         std::thread other([] { (void)*static_cast<volatile int*>(g_target); });
         other.join();
       }},
      {"other memory, calling thread", [](void*) { faults::fault_outside_the_engine(); }},
  };
  for (const auto& [name, during_call] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(
        {
          faults::install(faults::exit_on_fault, nullptr);
          // The C interface itself, to run code of this test inside an engine call.
          void* lib = dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
          if (!lib) _exit(faults::kCheckFailed);
          auto create = reinterpret_cast<tvp_create_fn>(dlsym(lib, "tvp_create"));
          auto run_inside = reinterpret_cast<tvp_run_inside_fn>(dlsym(lib, "tvp_run_inside"));
          if (!create || !run_inside) _exit(faults::kCheckFailed);
          tvp_engine* engine = create(nullptr, 0, nullptr, 0);
          g_target = reinterpret_cast<void*>(faults::engine_guard_address());
          if (!engine || !g_target) _exit(faults::kCheckFailed);
          // On the calling thread, a touch of the engine's inaccessible pages is the engine's fault: an
          // error for that call, which leaves the instance dead.
          auto touch = [](void* address) { (void)*static_cast<volatile int*>(address); };
          if (run_inside(engine, touch, g_target) != TVP_TRAPPED) _exit(faults::kCheckFailed);
          engine = create(nullptr, 0, nullptr, 0);
          g_target = reinterpret_cast<void*>(faults::engine_guard_address());
          if (!engine) _exit(faults::kCheckFailed);
          run_inside(engine, during_call, nullptr);
          _exit(0);
        },
        ::testing::ExitedWithCode(faults::kForeignFaultSeen), "");
  }
}

// Each instance reserves 8 GiB of address space for its memory; destroying it must give all of it back.
TEST(EngineFaults, DestroyedInstancesReleaseTheirAddressSpace) {
  auto inaccessible_bytes = [] {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    uint64_t total = 0;
    while (std::getline(maps, line)) {
      std::istringstream in(line);
      std::string range, perms;
      in >> range >> perms;
      if (perms.rfind("---p", 0) != 0) continue;
      auto dash = range.find('-');
      total += std::stoull(range.substr(dash + 1), nullptr, 16) - std::stoull(range.substr(0, dash), nullptr, 16);
    }
    return total;
  };
  auto before = inaccessible_bytes();
  for (int i = 0; i < 4; ++i) {
    auto engine = make_engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->open_bytes(bytes_of(pages_pdf({{""}})), std::nullopt).page_count(), 1u);
    EXPECT_GT(inaccessible_bytes(), before + (6ull << 30));
  }
  EXPECT_LT(inaccessible_bytes(), before + (1ull << 30));
}

TEST(EngineLock, FaultDoesNotMarkTheLockButOtherEscapesDo) {
  LockedEngine locked(make_engine());
  ASSERT_TRUE(*locked.lock());
  auto pdf = bytes_of(one_page_pdf(""));
  EXPECT_THROW(with_engine(locked, [](PdfEngine& e) { e.provoke_fault_for_testing(); }), AppError);
  EXPECT_THROW(with_engine(locked, [](PdfEngine& e) { (void)e.open_bytes(bytes_of("junk"), std::nullopt); }),
               AppError);
  EXPECT_FALSE(locked.poisoned());
  EXPECT_EQ(with_engine(locked, [&](PdfEngine& e) { return e.open_bytes(pdf, std::nullopt).page_count(); }), 1u);

  // Anything else escaping a holder marks the lock for good.
  EXPECT_THROW(with_engine(locked, [](PdfEngine&) -> int { throw std::runtime_error("bug"); }), std::runtime_error);
  EXPECT_TRUE(locked.poisoned());
  try {
    with_engine(locked, [](PdfEngine&) { return 0; });
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.text(), "poisoned lock: another task failed inside");
  }
}

TEST(EngineLock, TwoUsersRunOneAfterTheOther) {
  LockedEngine locked(make_engine());
  auto pdf = bytes_of(pages_pdf({{""}, {""}, {""}}));
  std::atomic<int> inside{0};
  std::atomic<int> overlap{0};
  auto work = [&] {
    for (int i = 0; i < 20; ++i) {
      with_engine(locked, [&](PdfEngine& e) {
        if (inside.fetch_add(1) != 0) overlap++;
        auto doc = e.open_bytes(pdf, std::nullopt);
        EXPECT_EQ(doc.page_count(), 3u);
        inside.fetch_sub(1);
      });
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(overlap.load(), 0);
}

TEST(PdfiumBackend, MissingOrBrokenLibraryIsNotLoaded) {
  TempDir dir;
  auto missing = pdfium_backend::load_pdfium(dir.path() / "libpdfium.so", {});
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing).rfind("Failed to load PDFium: ", 0), 0u);

  auto broken = dir.write("libpdfium.so", "this is not a shared library");
  auto result = pdfium_backend::load_pdfium(broken, {});
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result).rfind("Failed to load PDFium: ", 0), 0u);
}

TEST(PdfiumBackend, PageCountOfFileWordsOpenFailures) {
  LockedEngine locked(make_engine());
  TempDir dir;
  auto good = dir.write("good.pdf", pages_pdf({{""}, {""}}));
  auto bad = dir.write("bad.pdf", "garbage");
  EXPECT_EQ(pdfium_backend::page_count_of_file(locked, good, std::nullopt), 2u);
  try {
    (void)pdfium_backend::page_count_of_file(locked, bad, std::nullopt);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.text().rfind("PDFiumで開けません: ", 0), 0u) << e.text();
  }
  EXPECT_FALSE(locked.poisoned());
}

}  // namespace
}  // namespace tavlendo::pdf
