// The annotation tools the window's viewer gets: its own tools with the own kinds' on top, drawing on
// the millimetre grid while snapping to it is on, and the measure tools.
import type { AnnotationTool, AnnotationToolOverride } from "@embedpdf/plugin-annotation";
import { ownKindsEvents } from "../annotations/own/ownKindsEvents";
import { withOwnTools, type GridPlacement } from "../annotations/own/tools";
import { VIEWER_TOOLS } from "../annotations/tools";
import { gridPoint } from "../measure/grid";
import { measureRuntime } from "../measure/runtime";
import { measureTools } from "../measure/tools";

const onWindowGrid: GridPlacement = (pos, width, height) => {
  const step = measureRuntime.gridStep();
  return step > 0 ? gridPoint(pos, width, height, step) : null;
};

// The measure tools use the window's measuring; one use of the calibrate tool switches it off.
function measureToolDeps() {
  return { ...measureRuntime.toolDeps(), endTool: (documentId: string) => ownKindsEvents.scopeOf(documentId)?.setActiveTool(null) };
}

export function viewerTools(): (AnnotationTool | AnnotationToolOverride)[] {
  return [...withOwnTools(VIEWER_TOOLS, onWindowGrid), ...measureTools(measureToolDeps())];
}
