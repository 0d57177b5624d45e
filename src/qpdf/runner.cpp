#include "qpdf/runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "error/error.hpp"
#include "config/config.hpp"
#include "paths/temp.hpp"
#include "platform/child.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::qpdf {

using error::AppError;

namespace {

// Removes the argument file when the run ends, whichever way.
struct ArgumentFile {
  std::filesystem::path path;
  ~ArgumentFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Output of one pipe, read to its end by its own thread. Shared with the thread so that a run that
// stops waiting (time-out) can leave the thread to finish by itself.
struct PipeReader {
  std::string data;
  int fd = -1;
  static void run(std::shared_ptr<PipeReader> self) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(self->fd, buf, sizeof buf);
      if (n > 0) {
        self->data.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // end of output, or a read error: keep what was read
      }
    }
    ::close(self->fd);
    self->fd = -1;
  }
};

std::string trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

void write_all(int fd, const std::string& text, const std::filesystem::path& path) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw AppError::io(e, path.string());
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string argument_file_name() {
  return std::string(config::kIdentifier) + "-qpdf-" + util::new_uuid_v4() + ".args";
}

QpdfOutput run_qpdf(const std::filesystem::path& qpdf, const std::vector<std::string>& arguments,
                    const RunOptions& options) {
  // 1. Arguments: checked before anything is written or started.
  std::string text;
  for (const auto& arg : arguments) {
    if (!util::is_valid_utf8(arg))
      throw AppError::localized(AppError::sidecar("qpdfに渡せない文字を含む引数です"), "native.pdf.invalidArgument");
    if (arg.find('\n') != std::string::npos || arg.find('\r') != std::string::npos)
      throw AppError::localized(AppError::sidecar("qpdfに渡せない文字（改行）を含む引数です"),
                                "native.pdf.argumentNewline");
    text += arg;
    text += '\n';
  }

  // 2. The argument file: owner-only, created exclusively (never an existing file or a planted link).
  const platform::Env& env = options.env ? *options.env : platform::process_env();
  ArgumentFile argfile;
  {
    std::filesystem::path path = paths::private_temp_dir(env) / argument_file_name();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw AppError::io(errno, path.string());
    argfile.path = path;
    write_all(fd, text, path);
    if (::close(fd) != 0) throw AppError::io(errno, path.string());
  }

  // 3. The child: one argument "@<file>", no shell, standard input from nothing, output into pipes.
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw AppError::io(errno, "pipe");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    throw AppError::io(e, "pipe");
  }
  std::string program = qpdf.string();
  pid_t pid = -1;
  try {
    pid = platform::spawn_child(program, {program, "@" + argfile.path.string()},
                                platform::ChildStreams{true, out_pipe[1], err_pipe[1]});
  } catch (const std::system_error& e) {
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw AppError::sidecar("qpdfを起動できません (" + program + "): " + std::strerror(e.code().value()));
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  // 4. One reader per pipe, so the child never waits on a full pipe.
  auto out_reader = std::make_shared<PipeReader>();
  auto err_reader = std::make_shared<PipeReader>();
  out_reader->fd = out_pipe[0];
  err_reader->fd = err_pipe[0];
  std::thread out_thread, err_thread;
  auto kill_and_reap = [pid] { platform::kill_and_reap(pid); };
  try {
    out_thread = std::thread(PipeReader::run, out_reader);
    err_thread = std::thread(PipeReader::run, err_reader);
  } catch (const std::exception& e) {
    // The standard-output reader may have started; the error reader has not.
    kill_and_reap();
    if (out_thread.joinable()) {
      out_thread.detach();
    } else {
      ::close(out_reader->fd);
    }
    ::close(err_reader->fd);
    throw AppError::sidecar(std::string("qpdfの出力を読めません: ") + e.what());
  }

  // 5. Poll until it ends or runs out of time.
  platform::ChildEnd end;
  try {
    end = platform::wait_child(pid, options.time_limit, options.poll_interval);
  } catch (const std::system_error& e) {
    out_thread.detach();
    err_thread.detach();
    throw AppError::io(e.code().value());
  }
  if (end.timed_out) {
    // A grandchild may still hold the pipes open: the readers end by themselves when they close.
    out_thread.detach();
    err_thread.detach();
    auto minutes = (options.time_limit.count() + 59'999) / 60'000;  // whole minutes, rounded up
    throw AppError::localized(AppError::sidecar("qpdfが" + std::to_string(minutes) +
                                                "分以内に終わらなかったため止めました（PDFが壊れている可能性があります）"),
                              "native.pdf.qpdfTimeout")
        .with_param("minutes", static_cast<int64_t>(minutes));
  }
  out_thread.join();
  err_thread.join();
  QpdfOutput output{util::lossy_utf8(out_reader->data), util::lossy_utf8(err_reader->data), false};
  const int status = end.status;
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code == 0) return output;
    if (code == 3) {
      output.warnings = true;
      return output;
    }
    throw AppError::sidecar("qpdfが失敗しました (code " + std::to_string(code) + "): " + trim(output.stderr_text));
  }
  int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  throw AppError::sidecar("qpdfが失敗しました (signal " + std::to_string(sig) + "): " + trim(output.stderr_text));
}

QpdfOutput check_pdf(const std::filesystem::path& qpdf, const std::filesystem::path& file,
                     const std::optional<std::string>& password, const RunOptions& options) {
  std::vector<std::string> args{"--check"};
  if (password) args.push_back("--password=" + *password);
  args.push_back(file.string());
  return run_qpdf(qpdf, args, options);
}

}  // namespace tavlendo::qpdf
