#pragma once
// The OCR commands: both give a scanned document an invisible text layer.
//   ocr_document:    the document as raw bytes, options in "x-ocr-options" (OcrOptions). The back end
//                    recognises the pages, sends "ocr-progress" to the calling window, writes the new
//                    PDF as a job output and answers the ticket {token, report}.
//   append_ocr_text: a length-prefixed body (the words the front end recognised, then the document);
//                    answers the new PDF as raw bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/types.hpp"
#include "pdf/engine/engine.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"
#include "wire/state.hpp"

namespace tavlendo::commands_tools {

void ocr_document_future(wire::Shell& shell, wire::Call call);
void append_ocr_text_future(wire::Shell& shell, wire::Call call);

struct OcrTicket {
  std::string token;
  ocr::OcrSummary report;
};

// The run on owned bytes: recognises, writes <token>.pdf into the jobs folder and answers the ticket.
// Progress goes to the window `window` through the shell (a failed send is ignored). Errors: the
// engine not loaded ("native.pdf.engineUnavailable"), the run's errors unchanged, the job file (Io).
OcrTicket ocr_document_blocking(wire::Shell& shell, const wire::AppState& state, std::vector<uint8_t> pdf,
                                const ocr::OcrOptions& options, const std::string& window);

// Checks the body and writes the layer. The engine not loaded is answered before the body is looked at.
std::vector<uint8_t> append_ocr_text_blocking(std::shared_ptr<pdf::LockedEngine> engine, std::vector<uint8_t> body);

}  // namespace tavlendo::commands_tools
