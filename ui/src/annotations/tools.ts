// The annotation tools handed to the viewer: the viewer's own tools with the program's defaults
// merged over theirs, and which tool an existing annotation belongs to (highest score wins).
import {
  PdfAnnotationBorderStyle,
  PdfAnnotationLineEnding,
  PdfAnnotationSubtype,
  PdfBlendMode,
  PdfStandardFont,
  PdfTextAlignment,
  PdfVerticalAlignment,
  type PdfAnnotationObject,
  type PdfFreeTextAnnoObject,
} from "@embedpdf/models";
import { patching, type AnnotationTool, type AnnotationToolOverride, type TransformContext } from "@embedpdf/plugin-annotation";
import { isOwnBubble, isOwnText, isStickyTag, measureDataOf, type AnnotationLike } from "./extraData";
import { toolDefaults, type ToolDefaultsStore } from "./toolDefaults";

export const RED = "#E44234";
export const YELLOW = "#FFCD45";
export const LINK_BLUE = "#1565C0";

type Scorer = (a: AnnotationLike & { inReplyToId?: unknown }) => number;

const S = PdfAnnotationSubtype;
const is = (type: PdfAnnotationSubtype, score = 1): Scorer => (a) => (a.type === type ? score : 0);
const measure = (kind: string): Scorer => (a) => (measureDataOf(a)?.kind === kind ? 30 : 0);

// How well each tool matches an annotation; 0 is no match.
export const TOOL_SCORES: Readonly<Record<string, Scorer>> = {
  highlight: is(S.HIGHLIGHT),
  underline: is(S.UNDERLINE),
  strikeout: is(S.STRIKEOUT),
  squiggly: is(S.SQUIGGLY),
  circle: is(S.CIRCLE),
  square: is(S.SQUARE),
  polyline: is(S.POLYLINE),
  polygon: is(S.POLYGON),
  stamp: is(S.STAMP),
  link: is(S.LINK),
  textComment: (a) => (a.type === S.TEXT && !a.inReplyToId ? 1 : 0),
  ink: (a) => (a.type === S.INK && a.intent !== "InkHighlight" ? 5 : 0),
  inkHighlighter: (a) => (a.type === S.INK && a.intent === "InkHighlight" ? 10 : 0),
  line: (a) => (a.type === S.LINE && a.intent !== "LineArrow" ? 5 : 0),
  lineArrow: (a) => (a.type === S.LINE && a.intent === "LineArrow" ? 10 : 0),
  freeText: (a) => (a.type === S.FREETEXT && a.intent !== "FreeTextCallout" ? 1 : 0),
  freeTextCallout: (a) => (a.type === S.FREETEXT && a.intent === "FreeTextCallout" ? 10 : 0),
  bubble: (a) => (isOwnBubble(a) ? 20 : 0),
  tag: (a) => (a.type === S.FREETEXT && isStickyTag(a) ? 12 : 0),
  foreignText: (a) => (a.type === S.FREETEXT && !isOwnText(a) ? 15 : 0),
  redact: is(S.REDACT, 10),
  measureDistance: measure("distance"),
  measurePerimeter: measure("perimeter"),
  measureArea: measure("area"),
  measureAngle: measure("angle"),
};

export function toolScore(toolId: string, annotation: AnnotationLike): number {
  return TOOL_SCORES[toolId]?.(annotation) ?? 0;
}

// The tool of the highest score among `toolIds` (the first on a tie); undefined when none matches.
export function bestTool(annotation: AnnotationLike, toolIds: readonly string[]): string | undefined {
  let best: string | undefined;
  let bestScore = 0;
  for (const id of toolIds) {
    const score = toolScore(id, annotation);
    if (score > bestScore) {
      best = id;
      bestScore = score;
    }
  }
  return best;
}

// A style change made to an annotation becomes the default of the tool that owns it; answers that
// tool's id (none when no tool matches).
export function rememberAnnotationStyle(
  annotation: AnnotationLike,
  style: Record<string, unknown>,
  toolIds: readonly string[],
  store: Pick<ToolDefaultsStore, "save"> = toolDefaults,
): string | undefined {
  const id = bestTool(annotation, toolIds);
  if (id) store.save(id, style);
  return id;
}

// Pen and highlighter cursors (32 × 32, hot spot at the tip); crosshair where images fail.
function cursor(svg: string, x: number, y: number): string {
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${x} ${y}, crosshair`;
}

const PEN_CURSOR = cursor(
  `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"><path d="M2 30 L5 22 L23 4 L28 9 L10 27 Z" fill="#fff" stroke="#1e2b32" stroke-width="1.6" stroke-linejoin="round"/><path d="M5 22 L10 27" stroke="#1e2b32" stroke-width="1.6"/><path d="M2 30 L4 25 L7 28 Z" fill="#1e2b32"/></svg>`,
  2,
  30,
);

const HIGHLIGHTER_CURSOR = cursor(
  `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"><path d="M9 19 L21 7 L27 13 L15 25 Z" fill="#fff" stroke="#1e2b32" stroke-width="1.6" stroke-linejoin="round"/><path d="M3 29 L6 20 L9 19 L15 25 L14 28 Z" fill="${YELLOW}" stroke="#1e2b32" stroke-width="1.6" stroke-linejoin="round"/></svg>`,
  3,
  29,
);

const scored = (id: string) => (a: PdfAnnotationObject) => toolScore(id, a);

const noClick = { enabled: false, defaultSize: { width: 0, height: 0 } };

const shapeDefaults = { color: "transparent", opacity: 1, strokeWidth: 2, strokeColor: RED, strokeStyle: PdfAnnotationBorderStyle.SOLID };
const lineDefaults = { strokeWidth: 2, strokeColor: RED, color: RED, custom: { tvArrow: 1 } };

// Each tool's default style, merged key by key over the viewer's own tool of the same id.
export const VIEWER_TOOLS: (AnnotationToolOverride | AnnotationTool)[] = [
  { id: "highlight", matchScore: scored("highlight"), defaults: { color: YELLOW, strokeColor: YELLOW, opacity: 1, blendMode: PdfBlendMode.Multiply } },
  { id: "underline", matchScore: scored("underline"), defaults: { color: RED, strokeColor: RED } },
  { id: "strikeout", matchScore: scored("strikeout"), defaults: { color: RED, strokeColor: RED } },
  {
    id: "ink",
    matchScore: scored("ink"),
    defaults: { color: RED, strokeColor: RED, strokeWidth: 2, opacity: 1 },
    interaction: { exclusive: false, cursor: PEN_CURSOR },
    behavior: { commitDelay: 400 },
  },
  {
    id: "inkHighlighter",
    matchScore: scored("inkHighlighter"),
    defaults: { color: YELLOW, strokeColor: YELLOW, strokeWidth: 12, blendMode: PdfBlendMode.Multiply },
    interaction: { exclusive: false, cursor: HIGHLIGHTER_CURSOR },
    behavior: { commitDelay: 800, smartLineRecognition: true, smartLineThreshold: 0.15 },
  },
  { id: "textComment", matchScore: scored("textComment"), defaults: { color: YELLOW, strokeColor: YELLOW }, behavior: { selectAfterCreate: true } },
  {
    id: "freeText",
    matchScore: scored("freeText"),
    defaults: {
      fontSize: 12,
      fontColor: RED,
      fontFamily: PdfStandardFont.Helvetica,
      textAlign: PdfTextAlignment.Left,
      verticalAlign: PdfVerticalAlignment.Top,
      color: "transparent",
      backgroundColor: "transparent",
      contents: "",
      custom: { tvFont: null },
    },
    clickBehavior: { enabled: true, defaultSize: { width: 55, height: 18 }, defaultContent: "" },
    behavior: { useAppearanceStream: false },
  },
  { id: "freeTextCallout", matchScore: scored("freeTextCallout"), behavior: { useAppearanceStream: false } },
  {
    id: "foreignText",
    name: "Text",
    matchScore: scored("foreignText"),
    defaults: { type: PdfAnnotationSubtype.FREETEXT },
    interaction: {
      exclusive: false,
      isDraggable: true,
      isResizable: (a: PdfAnnotationObject) => a.type === S.FREETEXT && a.intent !== "FreeTextCallout",
      isRotatable: false,
    },
    behavior: { useAppearanceStream: true },
    transform: ((original: PdfFreeTextAnnoObject, context: TransformContext<PdfFreeTextAnnoObject>) =>
      original.intent === "FreeTextCallout"
        ? patching.patchCalloutFreeText(original, context)
        : patching.patchFreeText(original, context)) as unknown as AnnotationTool["transform"],
  } as AnnotationTool,
  {
    id: "link",
    matchScore: scored("link"),
    defaults: { strokeColor: LINK_BLUE, strokeWidth: 1, strokeStyle: PdfAnnotationBorderStyle.SOLID, custom: { tvLink: true } },
    clickBehavior: { enabled: true, defaultSize: { width: 120, height: 24 } },
    behavior: { selectAfterCreate: false, deactivateToolAfterCreate: true },
  },
  { id: "square", matchScore: scored("square"), defaults: { ...shapeDefaults }, clickBehavior: noClick },
  { id: "circle", matchScore: scored("circle"), defaults: { ...shapeDefaults } },
  { id: "polygon", matchScore: scored("polygon"), defaults: { strokeWidth: 2, strokeColor: RED, color: "transparent" } },
  { id: "line", matchScore: scored("line"), defaults: { ...lineDefaults }, clickBehavior: { enabled: false, defaultLength: 0 } },
  {
    id: "lineArrow",
    matchScore: scored("lineArrow"),
    defaults: { ...lineDefaults, lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.OpenArrow } },
    clickBehavior: { enabled: false, defaultLength: 0 },
  },
  { id: "polyline", matchScore: scored("polyline"), defaults: { ...lineDefaults } },
  { id: "stamp", matchScore: scored("stamp"), behavior: { selectAfterCreate: false, showGhost: true } },
] as (AnnotationToolOverride | AnnotationTool)[];
