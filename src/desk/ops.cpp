/*
 * Renames, creates, moves, imports and trashes items for the desk without overwriting what is
 * there. unique_destination only proposes a free name; the call that follows claims it and refuses
 * a name taken in the meantime, which sends the loops back for the next one. File system calls
 * answer 0 or a descriptor on success and a negative error code otherwise, and these codes become
 * AppErrors. Where a rename cannot do the move, the item is copied first and the source deleted
 * only after the copy is complete.
 */
#include "desk/ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "error/error.hpp"
#include "util/text.hpp"

namespace tavlendo::desk {

using error::AppError;
namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& path) { return util::lossy_utf8(path.string()); }

// "/a/x/" names the item x, as "/a/x" does.
fs::path item_path(const fs::path& path) {
  // The loop ends at the root, since "/" has no relative part, so callers still have to turn the
  // root away.
  fs::path p = path;
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

AppError name_exists(std::string_view name) {
  return AppError::localized(AppError::general("同じ名前のファイルがあります: " + std::string(name)), "native.desk.nameExists")
      .with_param("name", std::string(name));
}

AppError invalid_name() { return AppError::localized(AppError::general("名前が不正です"), "native.desk.invalidName"); }

// The folder must exist as a directory (links followed).
void require_folder(platform::FileSystem& fs, const fs::path& folder) {
  platform::FileInfo info;
  if (fs.stat(folder, info) != 0 || !info.is_dir()) throw AppError::not_found(text_of(folder));
}

// True when `source` lies directly in `folder`: the folders compared by device and inode, so "/a/" and a
// link to /a are the same folder as /a.
bool lies_in(platform::FileSystem& fs, const fs::path& source, const fs::path& folder) {
  platform::FileInfo a, b;
  fs::path parent = source.parent_path();
  // A bare name such as "x" has an empty parent, which means the current folder.
  if (parent.empty()) parent = ".";
  if (fs.stat(parent, a) != 0 || fs.stat(folder, b) != 0) return false;
  return a.dev == b.dev && a.ino == b.ino;
}

// Copies a regular file to a free name in `folder` with an exclusive create and answers the copy's path;
// a copy that fails half way is removed again. Throws Io when the copy fails (a folder is no regular file
// and cannot be copied).
fs::path copy_to_free_name(platform::FileSystem& fs, const fs::path& source, const fs::path& folder,
                           uint64_t* copied) {
  int in = platform::open_regular(fs, source);
  if (in < 0) throw platform::fs_error(in, text_of(source));
  platform::FdGuard in_guard(fs, in);
  platform::FileInfo info;
  // The copy asks for the source's permission bits, or 0666 when they cannot be read.
  unsigned mode = fs.fstat(in, info) == 0 ? (info.mode & 07777) : 0666;
  fs::path dest;
  int out = -1;
  while (true) {
    dest = unique_destination(fs, folder / source.filename());
    // O_EXCL makes the check and the creation one step, so a file that appears after
    // unique_destination looked is not overwritten.
    out = fs.open(dest, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (out >= 0) break;
    if (out != -EEXIST) throw platform::fs_error(out, text_of(dest));  // taken meanwhile: the next name
  }
  platform::FdGuard out_guard(fs, out);
  // Closes and removes the partial copy before the error is built, so no truncated file stays
  // under a proper name.
  auto fail = [&](int rc) {
    out_guard.reset();
    fs.unlink(dest);
    return platform::fs_error(rc, text_of(dest));
  };
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  for (;;) {
    ssize_t n = fs.read(in, buffer.data(), buffer.size());
    // A read interrupted by a signal has moved no data and is simply repeated.
    if (n == -EINTR) continue;
    if (n < 0) throw fail(static_cast<int>(n));
    if (n == 0) break;
    if (int r = platform::write_all(fs, out, buffer.data(), static_cast<size_t>(n)); r != 0) throw fail(r);
    total += static_cast<uint64_t>(n);
  }
  // Callers delete the source once this returns, so the data has to be on the disk first.
  if (int r = fs.fsync(out); r != 0) throw fail(r);
  // The result of closing counts as well, because some file systems, network ones among them,
  // report a failed write only then.
  if (int r = out_guard.reset(); r != 0) throw fail(r);
  if (copied) *copied = total;
  return dest;
}

}  // namespace

void validate_name(std::string_view name) {
  auto invalid = [&] {
    return AppError::localized(AppError::general("名前に使えない文字があります: " + std::string(name)),
                               "native.desk.invalidCharacters")
        .with_param("name", std::string(name));
  };
  // An empty name has to leave here, as front() and back() below need at least one character.
  if (name.empty() || name == "." || name == "..") throw invalid();
  // These are the characters Windows forbids in file names. The slash matters here too: it would
  // let a new name point into another folder.
  if (name.find_first_of("\"*/:<>?\\|") != std::string_view::npos) throw invalid();
  auto cps = util::code_points(name);
  if (util::is_white_space(cps.front()) || util::is_white_space(cps.back())) throw invalid();
}

// Numbers start at 2 and go before the last extension: "a.pdf" becomes "a (2).pdf", "a.tar.gz"
// becomes "a.tar (2).gz". lstat is used so that a broken link also counts as taken.
fs::path unique_destination(platform::FileSystem& fs, const fs::path& path) {
  platform::FileInfo info;
  if (fs.lstat(path, info) != 0) return path;
  std::string stem = path.stem().string();
  std::string ext = path.extension().string();
  fs::path folder = path.parent_path();
  for (uint64_t n = 2;; ++n) {
    fs::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (fs.lstat(candidate, info) != 0) return candidate;
  }
}

std::string desk_rename(platform::FileSystem& fs, const fs::path& given, std::string_view new_name) {
  validate_name(new_name);
  fs::path path = item_path(given);
  fs::path target = path.parent_path() / std::string(new_name);
  platform::FileInfo source_info, target_info;
  int src_rc = fs.lstat(path, source_info);
  if (src_rc != 0) throw platform::fs_error(src_rc, text_of(path));
  bool same_item = false;
  if (fs.lstat(target, target_info) == 0) {
    // Only the item itself may answer to the new name (a case-only rename on a case-insensitive mount).
    same_item = target_info.dev == source_info.dev && target_info.ino == source_info.ino;
    if (!same_item) throw name_exists(new_name);
  }
  // The no-replace call would refuse a case-only rename, because the target name already answers
  // with the item itself; that case needs the plain rename.
  int rc = same_item ? fs.rename(path, target) : fs.rename_noreplace(path, target);
  // The name was free at the check above but has been taken since, and gets the same error.
  if (rc == -EEXIST) throw name_exists(new_name);
  if (rc != 0) throw platform::fs_error(rc, text_of(path));
  return text_of(target);
}

// A taken name is no error here: with "New" present the folder becomes "New (2)", and the path
// returned tells the caller which name was used.
std::string desk_create_folder(platform::FileSystem& fs, const fs::path& parent, std::string_view name) {
  validate_name(name);
  while (true) {
    fs::path target = unique_destination(fs, parent / std::string(name));
    int rc = fs.mkdir(target, 0777);
    if (rc == 0) return text_of(target);
    if (rc != -EEXIST) throw platform::fs_error(rc, text_of(target));
  }
}

std::string move_one(platform::FileSystem& fs, const fs::path& given, const fs::path& folder) {
  require_folder(fs, folder);
  fs::path source = item_path(given);
  if (source.filename().empty() || source == source.root_path()) throw invalid_name();
  // Without this, an item already in the folder would find its own name taken and be renamed to "x
  // (2)".
  if (lies_in(fs, source, folder)) return text_of(source);
  while (true) {
    fs::path dest = unique_destination(fs, folder / source.filename());
    int rc = fs.rename_noreplace(source, dest);
    if (rc == 0) return text_of(dest);
    if (rc == -EEXIST) continue;
    if (rc != -EXDEV) throw platform::fs_error(rc, text_of(source));
    // Another file system: copy, then delete the source; a source that cannot be deleted keeps the move
    // from happening at all.
    fs::path copy = copy_to_free_name(fs, source, folder, nullptr);
    int del = fs.unlink(source);
    if (del != 0) {
      fs.unlink(copy);
      throw platform::fs_error(del, text_of(source));
    }
    return text_of(copy);
  }
}

// Differs from move_one in two ways: a rename that fails for a reason other than a taken name
// leads to a copy, and a source that cannot be deleted afterwards is reported through `removed`
// instead of undoing the import.
DeskImportResult import_one(platform::FileSystem& fs, const fs::path& given, const fs::path& folder) {
  require_folder(fs, folder);
  fs::path source = item_path(given);
  platform::FileInfo info;
  if (fs.lstat(source, info) != 0) throw AppError::not_found(text_of(source));
  if (source.filename().empty() || source == source.root_path()) throw AppError::general("名前が不正です");
  if (lies_in(fs, source, folder)) return {text_of(source), true};
  while (true) {
    fs::path dest = unique_destination(fs, folder / source.filename());
    int rc = fs.rename_noreplace(source, dest);
    if (rc == 0) return {text_of(dest), true};
    if (rc != -EEXIST) break;
  }
  // The earlier lstat gave a link's own size; the comparison below needs the size of the file
  // behind it.
  int st = fs.stat(source, info);
  if (st != 0) throw platform::fs_error(st, text_of(source));
  uint64_t copied = 0;
  fs::path copy = copy_to_free_name(fs, source, folder, &copied);
  // A source that grew or shrank while being copied gives a different count. The copy is then
  // removed and the source left alone.
  if (copied != info.size) {
    fs.unlink(copy);
    throw AppError::general("コピーが途中で終わりました：" + text_of(source));
  }
  // The source is deleted only here, after the sizes matched.
  return {text_of(copy), fs.unlink(source) == 0};
}

// Works through the paths in order and stops at the first failure; items trashed before it stay in
// the trash.
void desk_trash(platform::Trash& trash, const std::vector<fs::path>& paths) {
  for (const auto& path : paths) {
    auto outcome = trash.trash(path);
    using Status = platform::TrashOutcome::Status;
    if (outcome.status == Status::Unsupported) {
      throw AppError::localized(
          AppError::general("この場所にはごみ箱がないため、ごみ箱へ移せません（ネットワークドライブやUSBメモリなど）。"
                            "削除する場合はエクスプローラーで行ってください"),
          "native.desk.trashUnavailable");
    }
    if (outcome.status == Status::Failed) {
      throw AppError::localized(
          AppError::general("ごみ箱へ移せませんでした（コード " + std::to_string(outcome.code) + "）"),
          "native.desk.trashFailed")
          .with_param("code", outcome.code);
    }
  }
}

nlohmann::ordered_json serialize_import_result(const DeskImportResult& result) {
  nlohmann::ordered_json j;
  j["path"] = result.path;
  j["removed"] = result.removed;
  return j;
}

}  // namespace tavlendo::desk
