// A pointer handler's context as the viewer hands it to a tool, for tests: a page at zoom 1 whose
// previews and commits are recorded.
import type { PdfAnnotationObject } from "@embedpdf/models";
import type { AnnotationTool, HandlerContext } from "@embedpdf/plugin-annotation";
import { vi } from "vitest";

export function fakeHandlerContext(tool: AnnotationTool | undefined, pageSize: { width: number; height: number }): HandlerContext<PdfAnnotationObject> {
  return {
    getTool: () => tool,
    getToolContext: () => undefined,
    pageIndex: 0,
    pageSize,
    pageRotation: 0,
    scale: 1,
    services: {},
    onPreview: vi.fn(),
    onCommit: vi.fn(),
  } as unknown as HandlerContext<PdfAnnotationObject>;
}
