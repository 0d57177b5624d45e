#pragma once
// images_to_pdf: image files into one new PDF, handed out as a job output.
//   arguments: paths (array of strings), keep (bool, optional);
//   answer: {token, report: {images, pages, skipped}, path: the output's full path with keep, else null}.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands_tools {

void images_to_pdf_future(wire::Shell& shell, wire::Call call);

// Builds the PDF from the checked paths, writes it as <token>.pdf in `jobs_dir` and answers the ticket.
nlohmann::ordered_json images_to_pdf_blocking(const std::filesystem::path& jobs_dir,
                                              const std::vector<std::filesystem::path>& paths, bool keep);

}  // namespace tavlendo::commands_tools
