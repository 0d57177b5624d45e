/*
 * Prints a job through a GTK print operation. start posts begin to the main thread and waits until
 * the operation has started or failed. GTK then asks for each page's setup and drawing, and
 * reports the end to done. Pages are rendered on the blocking pool, but painted on the main
 * thread, where the GTK and cairo objects are used. In test mode the operation exports a PDF
 * instead of showing the print dialog.
 */
#include "shell/printer_linux.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "log/log.hpp"
#include "shell/gtk_shell.hpp"
#include "wire/runtime.hpp"

namespace tavlendo::shell {

namespace {

constexpr std::string_view kLog = "tavlendo::shell::print";
// Vector surfaces (a PDF export, PostScript) report 72 dpi: their pages are drawn at this resolution.
constexpr double kVectorDpi = 300;
// Limits the wait for the operation to start, not the printing itself.
constexpr auto kShowWait = std::chrono::seconds(60);

// One print operation, owned by the operation object (freed with it).
struct PrintRun {
  platform::PrintJob job;
  // Set in test mode only. GTK writes to the first path, and done renames it to the second once
  // the export is complete.
  std::optional<std::filesystem::path> export_part, export_final;
  // Makes sure that the creator's reference to the operation is dropped once, either by done or by
  // the error path in begin.
  bool done = false;
};

PrintRun* run_of(GtkPrintOperation* op) { return static_cast<PrintRun*>(g_object_get_data(G_OBJECT(op), "tv-print-run")); }

// Writes the job's bytes to the first free "print-<n>.in.pdf" and answers n.
int keep_input(const std::filesystem::path& dir, const std::vector<uint8_t>& bytes) {
  for (int n = 1; n < 100000; ++n) {
    auto path = dir / ("print-" + std::to_string(n) + ".in.pdf");
    // O_EXCL finds and claims a free name in one step: if print-1.in.pdf exists, the open fails
    // with EEXIST and the loop tries print-2.in.pdf. Two processes therefore cannot get the same
    // number.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw platform::PrintUnavailable("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    size_t off = 0;
    while (off < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
      // An interrupted write is repeated, and a short one continues at the new offset. Other
      // failures leave the loop and are caught by the size check after the close.
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      off += size_t(w);
    }
    ::close(fd);
    if (off != bytes.size()) throw platform::PrintUnavailable("cannot write " + path.string());
    return n;
  }
  throw platform::PrintUnavailable("no free print file name");
}

void request_page_setup(GtkPrintOperation* op, GtkPrintContext*, gint page_nr, GtkPageSetup* setup, gpointer) {
  PrintRun* run = run_of(op);
  if (!run || page_nr < 0 || size_t(page_nr) >= run->job.pages.size()) return;
  const auto& page = run->job.pages[size_t(page_nr)];
  if (run->export_part) {
    // The exported file gets the pages' own sizes.
    GtkPaperSize* paper = gtk_paper_size_new_custom("tv-page", "page", page.width, page.height, GTK_UNIT_POINTS);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    // Portrait even for wide pages: the custom paper already has the page's own width and height,
    // and landscape would swap them.
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin,
                     gtk_page_setup_set_right_margin})
      set(setup, 0, GTK_UNIT_POINTS);
  } else {
    // The paper stays as the user chose it and is only turned: a page of 842 x 595 prints in
    // landscape, a square one in portrait.
    gtk_page_setup_set_orientation(setup, page.width > page.height ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                   : GTK_PAGE_ORIENTATION_PORTRAIT);
  }
}

// Paints the drawn page centred and as large as fits into the context's area, keeping its proportions.
void paint(GtkPrintContext* context, const platform::PrintBitmap& bitmap) {
  // An empty bitmap would divide by zero in the scale below.
  if (bitmap.width == 0 || bitmap.height == 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(bitmap.width), int(bitmap.height));
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  size_t row = size_t(bitmap.width) * 4;
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    size_t from = size_t(y) * bitmap.stride;
    // Stops at the first row that the buffer does not fully hold, so a short buffer is never read
    // past its end. Rows are copied singly because the two strides may differ.
    if (from + row > bitmap.bgra.size()) break;
    std::memcpy(data + size_t(y) * size_t(stride), bitmap.bgra.data() + from, row);
  }
  // Cairo must be told that the pixels were changed behind its back.
  cairo_surface_mark_dirty(image);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  double cw = gtk_print_context_get_width(context), ch = gtk_print_context_get_height(context);
  // The smaller ratio fits both sides. A 2000 x 1000 bitmap in a 500 x 500 area gets min(0.25,
  // 0.5) = 0.25, is drawn at 500 x 250 and moves down by 125.
  double scale = std::min(cw / bitmap.width, ch / bitmap.height);
  cairo_save(cr);
  cairo_translate(cr, (cw - bitmap.width * scale) / 2, (ch - bitmap.height * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void draw_page(GtkPrintOperation* op, GtkPrintContext* context, gint page_nr, gpointer) {
  PrintRun* run = run_of(op);
  if (!run || page_nr < 0 || size_t(page_nr) >= run->job.pages.size()) return;
  // Lets this handler return before the page is drawn; GTK waits for draw_page_finish.
  gtk_print_operation_set_defer_drawing(op);
  double dpi = gtk_print_context_get_dpi_x(context);
  if (dpi <= 72) dpi = kVectorDpi;
  // Both references keep the objects alive until the callback on the main thread releases them.
  g_object_ref(op);
  g_object_ref(context);
  // Copied so that the pool thread does not touch the PrintRun.
  auto draw = run->job.draw;
  wire::blocking_pool().post([op, context, page_nr, dpi, draw] {
    auto bitmap = std::make_shared<std::optional<platform::PrintBitmap>>();
    std::string failure;
    try {
      *bitmap = draw(size_t(page_nr), dpi);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    GtkShell::run_on_main([op, context, page_nr, bitmap, failure] {
      if (*bitmap) {
        paint(context, **bitmap);
      } else {
        log::error(kLog, "Page {} could not be drawn for printing: {}", page_nr + 1, failure);
        gtk_print_operation_cancel(op);
      }
      // Needed after a failure too, since the deferred page stays open until it is finished.
      gtk_print_operation_draw_page_finish(op);
      g_object_unref(context);
      g_object_unref(op);
    });
  });
}

void done(GtkPrintOperation* op, GtkPrintOperationResult result, gpointer) {
  PrintRun* run = run_of(op);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(op, &error);
    log::error(kLog, "Printing failed: {}", error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
  if (run && run->export_part && run->export_final) {
    std::error_code ec;
    // The final name appears only after a successful export; a cancelled or failed one removes the
    // partial file.
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) std::filesystem::rename(*run->export_part, *run->export_final, ec);
    else std::filesystem::remove(*run->export_part, ec);
    if (ec) log::error(kLog, "The print export could not be moved in place: {}", ec.message());
  }
  if (run && !run->done) {
    run->done = true;
    // Not inside the operation's own signal emission.
    g_idle_add(
        [](gpointer data) -> gboolean {
          // Drops the reference from gtk_print_operation_new. The PrintRun goes with the last one,
          // which a page still being drawn may hold.
          g_object_unref(G_OBJECT(data));
          return G_SOURCE_REMOVE;
        },
        op);
  }
}

// Main thread: makes and runs the operation; throws PrintUnavailable when it cannot start.
void begin(GtkShell& shell, platform::PrintJob job) {
  ShellWindow* window = shell.find_window(job.window);
  if (!window) throw platform::PrintUnavailable("no window " + job.window);
  if (job.pages.empty()) throw platform::PrintUnavailable("nothing to print");
  auto run = std::make_unique<PrintRun>();
  TestMode* test = shell.test_mode();
  if (test) {
    // The number claimed for the input also names the output, so print-3.in.pdf belongs to
    // print-3.pdf. A job without a document leaves an empty input file.
    int n = keep_input(test->dir, job.document ? *job.document : std::vector<uint8_t>{});
    run->export_final = test->dir / ("print-" + std::to_string(n) + ".pdf");
    run->export_part = test->dir / ("print-" + std::to_string(n) + ".pdf.part");
  }
  GtkPrintOperation* op = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(op, gint(std::min<size_t>(job.pages.size(), 100000)));
  gtk_print_operation_set_job_name(op, job.title.c_str());
  // Lets the run call return while the dialog is still open, so start does not wait for the user.
  gtk_print_operation_set_allow_async(op, TRUE);
  gtk_print_operation_set_embed_page_setup(op, TRUE);
  if (run->export_part) {
    gtk_print_operation_set_use_full_page(op, TRUE);
    gtk_print_operation_set_export_filename(op, run->export_part->c_str());
  }
  // Moved only after the title and page count were read from it.
  run->job = std::move(job);
  PrintRun* raw = run.release();
  // Must be attached before the operation runs, because the signal handlers find their job through
  // it.
  g_object_set_data_full(G_OBJECT(op), "tv-print-run", raw, [](gpointer data) { delete static_cast<PrintRun*>(data); });
  g_signal_connect(op, "request-page-setup", G_CALLBACK(request_page_setup), nullptr);
  g_signal_connect(op, "draw-page", G_CALLBACK(draw_page), nullptr);
  g_signal_connect(op, "done", G_CALLBACK(done), nullptr);
  GError* error = nullptr;
  auto action = raw->export_part ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
  GtkPrintOperationResult result = gtk_print_operation_run(op, action, window->window, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    std::string text = error ? error->message : "the print operation failed";
    if (error) g_error_free(error);
    // The done signal may already have been emitted and scheduled the release; the flag tells
    // which side has to do it.
    if (!raw->done) {
      raw->done = true;
      g_object_unref(op);
    }
    throw platform::PrintUnavailable(text);
  }
}

}  // namespace

// Blocks the calling thread until begin returns or the wait runs out. An empty string from the
// promise means started; any other text is thrown as PrintUnavailable.
void LinuxPrinter::start(platform::PrintJob job) {
  // Shared with the posted lambda, so setting the value after a timeout still finds a live
  // promise.
  auto shown = std::make_shared<std::promise<std::string>>();
  auto future = shown->get_future();
  GtkShell& shell = shell_;
  GtkShell::run_on_main([&shell, shown, job = std::move(job)]() mutable {
    try {
      begin(shell, std::move(job));
      shown->set_value("");
    } catch (const std::exception& e) {
      shown->set_value(e.what());
    }
  });
  if (future.wait_for(kShowWait) != std::future_status::ready) throw platform::PrintUnavailable("the print dialog did not open in time");
  std::string failure = future.get();
  if (!failure.empty()) throw platform::PrintUnavailable(failure);
}

platform::Printer& GtkShell::printer() {
  // Creates the printer on first use, and once even if several threads ask together.
  std::call_once(printer_once_, [this] { printer_ = std::make_unique<LinuxPrinter>(*this); });
  return *printer_;
}

}  // namespace tavlendo::shell
