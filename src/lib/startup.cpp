/*
 * Picks the documents out of a command line by extension and turns each into an absolute, folded
 * path.
 */
#include "lib/startup.hpp"

#include "pdf/image_pdf.hpp"
#include "util/unicode.hpp"

namespace tavlendo::lib {

bool is_startup_document(std::string_view argument) {
  std::string lower = util::to_lower_unicode(argument);
  for (std::string_view ext : {".pdf", ".xdw", ".xbd"}) {
    if (lower.ends_with(ext)) return true;
  }
  return pdf::image_pdf::is_supported_image_extension(lower);
}

std::vector<std::string> collect_startup_documents(const std::vector<std::string>& args,
                                                   const std::filesystem::path& cwd) {
  std::vector<std::string> documents;
  // Index 0 is the program's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_startup_document(arg)) continue;
    // With cwd "/home/u/docs", "../c/d.png" becomes "/home/u/docs/../c/d.png" and is folded to
    // "/home/u/c/d.png".
    std::filesystem::path path = !arg.empty() && arg[0] == '/' ? std::filesystem::path(arg) : cwd / arg;
    documents.push_back(path.lexically_normal().string());
  }
  return documents;
}

}  // namespace tavlendo::lib
