#include "commands/page_geometry.hpp"

#include "commands/wire.hpp"
#include "ipc/ipc.hpp"
#include "pdf/engine/geometry.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::commands {

using error::AppError;

void page_geometry_invoke(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    if (!call.is_raw()) throw AppError::general("PDFはバイナリで送ってください");
    auto request = ipc::read_json_header<pdf::geometry::GeometryRequest>(call, "x-page-geometry");
    auto task_state = clone_state_for_task(*state);
    auto values = wire::run_blocking([body = call.take_raw(), request, tools = task_state.tools] {
      if (!tools || !tools->pdfium) throw AppError::pdf("PDFiumを読み込めていません");
      return pdf::with_engine(*tools->pdfium, [&](pdf::PdfEngine& engine) {
        return pdf::geometry::page_geometry(engine, body, request.page_index, request.password);
      });
    });
    return wire::Reply::raw(pdf::geometry::to_le_bytes(values));
  });
}

}  // namespace tavlendo::commands
