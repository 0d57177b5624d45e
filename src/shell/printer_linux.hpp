#pragma once
// Printing on GTK 3: a GtkPrintOperation for the calling window whose pages the job draws. The dialog
// is asynchronous and drawing deferred: each page is drawn on the blocking pool and painted on the main
// loop when ready. In test mode no dialog is shown: the operation exports the drawn pages to
// "print-<n>.pdf" in the test folder (written as "print-<n>.pdf.part" and renamed when done), and the
// bytes the job was made from are kept as "print-<n>.in.pdf".

#include "platform/printer.hpp"

namespace tavlendo::shell {

class GtkShell;

class LinuxPrinter : public platform::Printer {
 public:
  explicit LinuxPrinter(GtkShell& shell) : shell_(shell) {}
  void start(platform::PrintJob job) override;

 private:
  GtkShell& shell_;
};

}  // namespace tavlendo::shell
