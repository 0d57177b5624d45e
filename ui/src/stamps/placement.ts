// Placing an image with the viewer's stamp tool: the tool follows the pointer with a ghost of the
// image, and a click puts it there at the given size in points.
import type { AnnotationCapability } from "@embedpdf/plugin-annotation";
import type { PdfAnnotationObject } from "@embedpdf/models";

type ToolLike = NonNullable<ReturnType<AnnotationCapability["getTool"]>> & { behavior?: Record<string, unknown> };

// The stamp tool, and a signature tool like it that no existing annotation belongs to, both showing
// the ghost image.
export function ensurePlacementTool(annotation: AnnotationCapability, id: "stamp" | "signature"): void {
  const existing = annotation.getTool(id) as ToolLike | undefined;
  if (existing?.behavior?.showGhost) return;
  const base = annotation.getTool("stamp") as ToolLike | undefined;
  if (!base) return;
  annotation.addTool({
    ...base,
    ...(existing ?? {}),
    id,
    matchScore: id === "signature" ? () => 0 : base.matchScore,
    behavior: { ...(base.behavior ?? {}), ...(existing?.behavior ?? {}), showGhost: true },
  } as never);
}

export interface Placement {
  imageSrc: string;
  width: number;
  height: number;
  custom?: Record<string, unknown>;
}

// Switches the tool off and clears the selection, sets the tool's image and size, and activates it
// on the next tick.
export function startPlacing(annotation: AnnotationCapability, documentId: string, id: "stamp" | "signature", placement: Placement): void {
  const scope = annotation.forDocument(documentId);
  scope.setActiveTool(null);
  scope.deselectAnnotation();
  ensurePlacementTool(annotation, id);
  annotation.setToolDefaults(id, {
    imageSrc: placement.imageSrc,
    imageSize: { width: placement.width, height: placement.height },
    ...(placement.custom ? { custom: placement.custom } : {}),
  } as Partial<PdfAnnotationObject> & Record<string, unknown>);
  setTimeout(() => scope.setActiveTool(id), 0);
}
