/*
 * Extracts the line geometry of one PDF page, either from bytes the window sends or from a file on
 * disk. Both handlers check their input first, then run the slow part in run_blocking, where
 * geometry_of enters the engine, and finally pack the floats into bytes. The file route wraps its
 * read in two stamp checks and then joins the same path.
 */
#include "commands/page_geometry.hpp"

#include "commands/validate.hpp"
#include "commands/wire.hpp"
#include "files/snapshot.hpp"
#include "ipc/ipc.hpp"
#include "pdf/engine/geometry.hpp"
#include "pdf/engine/tools.hpp"
#include "platform/fs.hpp"

namespace tavlendo::commands {

using error::AppError;

namespace {

std::vector<float> geometry_of(const std::shared_ptr<pdf::PdfTools>& tools, std::span<const uint8_t> body,
                               uint16_t page_index, const std::optional<std::string>& password) {
  // Either pointer may be null, so this test has to come before the dereference below.
  if (!tools || !tools->pdfium) throw AppError::pdf("PDFiumを読み込めていません");
  return pdf::with_engine(*tools->pdfium, [&](pdf::PdfEngine& engine) {
    return pdf::geometry::page_geometry(engine, body, page_index, password);
  });
}

// The file's bytes while it still carries `expected`: the stamp is read before and after the bytes, and
// either differing is a Conflict naming the file.
std::string read_at_stamp(const std::filesystem::path& path, const files::snapshot::FileStamp& expected) {
  // Reads the stamp afresh at each call, so the two checks see the file at two different moments.
  auto same = [&] { return files::snapshot::read_open_file(path).stamp == expected; };
  if (!same()) throw AppError::conflict(path.string());
  std::string bytes;
  if (int rc = platform::read_file(platform::real_fs(), path, bytes); rc != 0) throw platform::fs_error(rc, path.string());
  if (!same()) throw AppError::conflict(path.string());
  return bytes;
}

}  // namespace

void page_geometry_invoke(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    if (!call.is_raw()) throw AppError::general("PDFはバイナリで送ってください");
    // Parsed before take_raw moves the body out, so a bad header is refused before any engine work
    // starts.
    auto request = ipc::read_json_header<pdf::geometry::GeometryRequest>(call, "x-page-geometry");
    auto task_state = clone_state_for_task(*state);
    auto values = wire::run_blocking([body = call.take_raw(), request, tools = task_state.tools] {
      return geometry_of(tools, body, request.page_index, request.password);
    });
    return wire::Reply::raw(pdf::geometry::to_le_bytes(values));
  });
}

void file_page_geometry_invoke(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    Args args(call);
    auto path = validate_pdf_path(args.string("path"));
    files::snapshot::FileStamp stamp;
    stamp.size = args.u64("size");
    stamp.modified_ms = args.i64("modifiedMs");
    uint32_t page_index = args.u32("pageIndex");
    auto password = args.optional_string("password");
    // geometry_of takes a 16-bit index: without this test 65536 would narrow to 0 below and answer
    // with the first page's lines. 65535 still passes.
    if (page_index > 0xFFFF) throw AppError::pdf("ページがありません: " + std::to_string(page_index));
    auto task_state = clone_state_for_task(*state);
    auto values = wire::run_blocking([path, stamp, page_index, password, tools = task_state.tools] {
      std::string bytes = read_at_stamp(path, stamp);
      // A view, not a copy: bytes must stay in scope until geometry_of has returned its own
      // vector.
      auto body = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      return geometry_of(tools, body, static_cast<uint16_t>(page_index), password);
    });
    return wire::Reply::raw(pdf::geometry::to_le_bytes(values));
  });
}

}  // namespace tavlendo::commands
