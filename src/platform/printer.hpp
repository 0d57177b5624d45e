#pragma once
// Printing a document whose pages the program draws itself: what the print command needs of the
// desktop. The GTK shell implements it with a print operation and its dialog; FakePrinter serves the
// tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlendo::platform {

// A drawn page: BGRA pixels on white, rows of `stride` bytes.
struct PrintBitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bgra;
};

// A page's size in points as it is to be printed (its own rotation applied).
struct PrintPageSize {
  double width = 0;
  double height = 0;
};

struct PrintJob {
  std::string window;  // label of the window the dialog belongs to
  std::string title;   // the job's name in the print queue
  std::vector<PrintPageSize> pages;
  // The bytes the job was made from (the test mode keeps them beside its output).
  std::shared_ptr<const std::vector<uint8_t>> document;
  // Draws page `index` at `dpi`. Blocks and may take long: call it off the main thread. Throws on
  // failure (the text describes it).
  std::function<PrintBitmap(size_t index, double dpi)> draw;
};

// A print operation that could not start; the text is the desktop's description.
class PrintUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts printing the job for its window: shows the print dialog and returns once it is shown; the
  // pages are drawn later, when the user has chosen a printer. Blocks the calling thread (never call
  // it on the main thread). Throws PrintUnavailable when the operation cannot start.
  virtual void start(PrintJob job) = 0;
};

// Records the jobs it is given; `failure` set makes start() throw PrintUnavailable with that text.
class FakePrinter : public Printer {
 public:
  void start(PrintJob job) override {
    if (!failure.empty()) throw PrintUnavailable(failure);
    jobs.push_back(std::move(job));
  }
  std::vector<PrintJob> jobs;
  std::string failure;
};

}  // namespace tavlendo::platform
