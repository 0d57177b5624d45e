/*
 * Builds one PDF from several images and answers a ticket for it. The command resolves the
 * incoming texts to paths first, then images_to_pdf_blocking builds the document in memory, stores
 * it as a job output and describes it by token, report and optional path.
 */
#include "commands_tools/images.hpp"

#include "commands/wire.hpp"
#include "files/jobs.hpp"
#include "imaging/imaging.hpp"
#include "pdf/images/image_pdf.hpp"
#include "util/text.hpp"

namespace tavlendo::commands_tools {

nlohmann::ordered_json images_to_pdf_blocking(const std::filesystem::path& jobs_dir,
                                              const std::vector<std::filesystem::path>& paths, bool keep) {
  auto built = pdf::image_pdf::build_image_pdf(paths);
  std::string token = files::jobs::write_job_output(jobs_dir, built.bytes);
  nlohmann::ordered_json ticket;
  ticket["token"] = token;
  ticket["report"] = pdf::image_pdf::serialize_images_result(built.result);
  // Rebuilds the name <token>.pdf under which the job output was written, so the two must stay in
  // step.
  ticket["path"] = keep ? nlohmann::ordered_json(util::lossy_utf8((jobs_dir / (token + ".pdf")).string())) : nullptr;
  return ticket;
}

void images_to_pdf_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = commands::require_state(shell, call);
    commands::Args args(call);
    auto texts = args.strings("paths");
    bool keep = args.optional_boolean("keep").value_or(false);
    std::vector<std::filesystem::path> paths;
    paths.reserve(texts.size());
    for (const auto& text : texts) paths.push_back(imaging::next_image_path(text));
    // Only the jobs folder is copied out of the state; the task needs nothing else from it.
    auto ticket = wire::run_blocking([jobs_dir = state->paths->jobs_dir, paths = std::move(paths), keep] {
      return images_to_pdf_blocking(jobs_dir, paths, keep);
    });
    return commands::json_reply(ticket);
  });
}

}  // namespace tavlendo::commands_tools
