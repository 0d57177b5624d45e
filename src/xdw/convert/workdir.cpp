/*
 * Handles the files of a conversion: a private folder, a copy of the source in it, the source's
 * hash, the pages rendered there and the final PDF. The folder has to exist before the copy or the
 * annotation layer can be made, while hashing and writing the output do not use it. Direct system
 * calls report through errno and the platform layer through negative codes; both end up as an
 * error result. The output is written under a temporary name and renamed last, so its final name
 * does not appear before the bytes are complete.
 */
#include "xdw/convert/workdir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/config.hpp"
#include "error/error.hpp"
#include "paths/paths.hpp"
#include "paths/temp.hpp"
#include "util/ids.hpp"
#include "xdw/pdfgen/page.hpp"
#include "xdw/convert/errors.hpp"

namespace tavlendo::xdw::convert {

namespace {

// Closes a descriptor when it goes.
struct Fd {
  // -1 means nothing is held, after a failed open or once the caller has closed the descriptor
  // itself.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes all of `data`; answers 0 or the errno of the failure.
int write_all(int fd, const char* data, size_t size) {
  // A write may take fewer bytes than offered: if 40,000 of 65,536 are taken, the next round
  // starts at 40,000 with 25,536 left.
  for (size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0) {
      // Interrupted by a signal before any byte was written; the same range is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(w);
  }
  return 0;
}

// Reads the descriptor to its end in blocks of 65,536 bytes, handing each block to `take`; answers 0 or
// the errno of a failed read or of `take` (which answers 0 or an errno).
template <class Take>
int read_blocks(int fd, Take take) {
  // One buffer serves all rounds, so `take` must use or copy the bytes before it returns.
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (const int e = take(buffer.data(), static_cast<size_t>(n))) return e;
  }
}

}  // namespace

void WorkFolder::remove() {
  // A cleared path marks a folder that is already gone, so a second call does nothing. Removal is
  // best effort: its errors are dropped and the path is cleared all the same.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

Result<WorkFolder> create_work_dir(const platform::Env& env) {
  std::filesystem::path base;
  // The temp folder lookup reports by exception; it is turned into a result here, as callers
  // expect.
  try {
    base = paths::private_temp_dir(env);
  } catch (const error::AppError& e) {
    return io_error(e.text());
  }
  const std::filesystem::path folder =
      base / (std::string(config::kIdentifier) + "-xdw-" + util::new_uuid_v4());
  // mkdir fails if the name exists, so success means a new folder, and mode 0700 gives access to
  // its owner alone.
  if (::mkdir(folder.c_str(), 0700) != 0) return io_error(errno);
  return WorkFolder(folder);
}

// "Plan.XBD" gives source.xbd; any other extension, or none, gives source.xdw. Nothing of the
// input's own name enters the folder.
std::string work_copy_name(const std::string& input) {
  const auto ext = paths::path_extension(input);
  if (ext && ext->size() == 3) {
    std::string lower(*ext);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "xbd") return "source.xbd";
  }
  return "source.xdw";
}

Result<std::string> copy_source_to_workdir(const std::string& input, const std::filesystem::path& folder) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the regular-file test below refuses it.
  Fd in{::open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (in.fd < 0) return io_error(errno);
  // The test looks at the open descriptor, not the path, so the file checked is the file read even
  // if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return io_error(errno);
  if (!S_ISREG(st.st_mode)) return XdwError::io("ファイルが見つかりません: " + input);
  // Non-blocking mode was wanted only for the open; the reads go back to normal mode.
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags >= 0) ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);

  // The name is fixed and O_EXCL refuses an existing file, so a folder takes one copy per kind.
  const std::string target = (folder / work_copy_name(input)).string();
  // The copy is the owner's to read and write (a read-only input gives a writable copy).
  Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return io_error(errno);
  // A failed read and a failed write come back through the same errno value.
  if (const int e = read_blocks(in.fd, [&](const char* data, size_t size) { return write_all(out.fd, data, size); })) {
    return io_error(e);
  }
  // Closed by hand because close can still report a write error, which the destructor would
  // ignore. Setting fd to -1 on both paths keeps the destructor from closing the number again.
  if (::close(out.fd) != 0) {
    out.fd = -1;
    return io_error(errno);
  }
  out.fd = -1;
  return target;
}

Result<std::string> hash_source_file(const std::string& path) {
  // Non-blocking open and a regular-file test: a FIFO put in the input's place must not stall the run.
  Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (in.fd < 0) return io_error(errno);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return io_error(errno);
  if (!S_ISREG(st.st_mode)) return XdwError::io("ファイルが見つかりません: " + path);
  // The file is hashed block by block, so its size does not matter for memory; an empty file gives
  // the digest of no bytes.
  util::Sha256 digest;
  if (const int e = read_blocks(in.fd, [&](const char* data, size_t size) {
        digest.update(data, size);
        return 0;
      })) {
    return io_error(e);
  }
  return digest.hex_digest();
}

Result<bool> write_output_file(const std::string& target, const std::string& bytes, platform::FileSystem& fs) {
  const std::filesystem::path path(target);
  if (path.has_parent_path()) {
    if (const int rc = platform::create_directories(fs, path.parent_path()); rc != 0) return io_error(-rc);
  }
  std::string name = path.filename().string();
  if (name.empty()) name = "out.pdf";
  // The temporary file sits beside the target, so the rename stays within one file system.
  // "out/a.pdf" is first written as "out/~$a.pdf." plus a fresh UUID and ".tmp".
  const std::filesystem::path temp = path.parent_path() / ("~$" + name + "." + util::new_uuid_v4() + ".tmp");
  const int fd = fs.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return io_error(-fd);
  platform::FdGuard out(fs, fd);
  int rc = platform::write_all(fs, fd, bytes.data(), bytes.size());
  // Flushed before the rename; otherwise a crash could leave the final name on incomplete data.
  if (rc == 0) rc = fs.fsync(fd);
  // An earlier error is kept over one from close, and an interrupted close does not count as a
  // failure.
  if (const int closed = out.reset(); rc == 0 && closed != -EINTR) rc = closed;
  if (rc == 0) rc = fs.rename_noreplace(temp, path);
  if (rc != 0) {
    // Every failure after the open comes through here, so no temporary file is meant to stay
    // behind.
    fs.unlink(temp);
    return io_error(-rc);
  }
  return true;
}

// Page 3 with "_annots.bmp" gives page3_annots.bmp; the number keeps files of different pages
// apart.
std::filesystem::path page_file(const std::filesystem::path& folder, uint64_t page, std::string_view suffix) {
  return folder / ("page" + std::to_string(page) + std::string(suffix));
}

Result<std::string> read_work_file(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
  Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (in.fd < 0) return io_error(errno);
  std::string out;
  if (const int e = read_blocks(in.fd, [&](const char* data, size_t size) {
        out.append(data, size);
        return 0;
      })) {
    return io_error(e);
  }
  return out;
}

Result<pdfgen::AnnotationRaster> render_annotation_layer(const api::XdwDocument& document,
                                                         const std::filesystem::path& folder, uint64_t page,
                                                         uint32_t dpi, float page_width, float page_height) {
  const std::filesystem::path path = page_file(folder, page, "_annots.bmp");
  auto shown = api::show_or_hide_annotations(document, true);
  if (!shown.ok()) return std::move(shown.error());
  auto rendered = api::convert_page_to_image(document, static_cast<int32_t>(page), path.string(),
                                             static_cast<int32_t>(dpi), true, api::XdwImageFormat::Dib, 0);
  // Annotations are hidden again before the render result is looked at, so a failed render does
  // not leave them shown for later page renders. If both calls fail, the error from hiding is the
  // one returned.
  auto hidden = api::show_or_hide_annotations(document, false);
  if (!hidden.ok()) return std::move(hidden.error());
  if (!rendered.ok()) return std::move(rendered.error());
  auto bytes = read_work_file(path);
  if (!bytes.ok()) return std::move(bytes.error());
  // The bitmap is in memory by now, so its file goes before decoding; a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  auto image = pdfgen::decode_bmp(bytes.value());
  if (!image) return bmp_unreadable_error();
  // The page size is passed on unchanged, to go with the pixels.
  return pdfgen::AnnotationRaster{std::move(*image), page_width, page_height};
}

}  // namespace tavlendo::xdw::convert
