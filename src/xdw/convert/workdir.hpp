#pragma once
// The private work folder of one bridge run and the work copy of the input in it: DocuWorks only ever
// opens that copy, never the user's file.

#include <filesystem>
#include <string>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "xdw/api/calls.hpp"
#include "xdw/pdfgen/annotations.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// A work folder, removed with everything in it when the owner goes (errors ignored, links not followed).
class WorkFolder {
 public:
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  // Removes the folder now (once).
  void remove();

 private:
  std::filesystem::path path_;
};

// A new, empty work folder "com.tavlendo.desktop-xdw-{uuid}" in the private temporary folder, created
// with mode 0700 by a mkdir that fails when the name exists. Io error when it cannot be made.
Result<WorkFolder> create_work_dir(const platform::Env& env = platform::process_env());

// The work copy's file name: "source.xbd" for an input whose extension is "xbd" in any letter case,
// "source.xdw" for every other input.
std::string work_copy_name(const std::string& input);

// Copies `input` into `folder` under work_copy_name(input), readable and writable by its owner, and answers
// its path. The input must be a regular file (links followed): anything else (a FIFO, a device) is refused
// with the Io error "ファイルが見つかりません: {input}" before a byte is read. Other failures: Io error.
Result<std::string> copy_source_to_workdir(const std::string& input, const std::filesystem::path& folder);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read in blocks of 65,536 bytes. Io error
// when it cannot be opened or read.
Result<std::string> hash_source_file(const std::string& path);

// Writes `bytes` to `target` through "~${name}.{uuid}.tmp" beside it (created exclusively, links not
// followed, synced), then moves it into place without replacing anything: a target that appeared
// meanwhile fails with Io "File exists (os error 17)" and the temporary file is removed. Missing parent
// folders are created. Every call goes through `fs`.
Result<bool> write_output_file(const std::string& target, const std::string& bytes,
                               platform::FileSystem& fs = platform::real_fs());

// The name of a page file in the work folder: "page{n}.pdf", "page{n}.jpg", "page{n}_annots.bmp".
std::filesystem::path page_file(const std::filesystem::path& folder, uint64_t page, std::string_view suffix);

// Renders page `page` with its annotations shown at `dpi` in colour as a bitmap, hides the annotations
// again and decodes the bitmap. The raster carries `page_width` × `page_height` points as given.
Result<pdfgen::AnnotationRaster> render_annotation_layer(const api::XdwDocument& document,
                                                         const std::filesystem::path& folder, uint64_t page,
                                                         uint32_t dpi, float page_width, float page_height);

// The whole file, or the Io error of the read.
Result<std::string> read_work_file(const std::filesystem::path& path);

}  // namespace tavlendo::xdw::convert
