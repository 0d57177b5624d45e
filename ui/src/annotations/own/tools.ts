// The tools of the own kinds (bubble, sticky tag, link, text box) and the pointer handling the line
// and shape tools get on top of the viewer's: 45° snapping (or the millimetre grid while snapping to
// it is on), closing a polygon near its first point, the ellipse from its centre, own-line rectangles
// that hold scaled heads.
import {
  PdfAnnotationBorderStyle,
  PdfAnnotationLineEnding,
  PdfAnnotationSubtype,
  PdfStandardFont,
  PdfTextAlignment,
  PdfVerticalAlignment,
  uuidV4,
  type PdfAnnotationObject,
  type PdfCircleAnnoObject,
  type PdfFreeTextAnnoObject,
  type Position,
} from "@embedpdf/models";
import {
  AnnotationPlugin,
  type AnnotationTool,
  type AnnotationToolOverride,
  type HandlerContext,
  type HandlerFactory,
  type SelectionHandlerFactory,
  type TransformOptions,
} from "@embedpdf/plugin-annotation";
import { bubbleShapeOf, isOwnBubble, type BubbleShape } from "../extraData";
import { toolScore } from "../tools";
import { bubbleFields, bubbleGeometry, clickBody, defaultTip, dragBody, movedBubble, readBubble, type Body } from "./bubble";
import type { Pt } from "./geometry";
import { needsOwnLineDrawing, ownLineRect, type LineLike } from "./lines";
import { clampToPage, CLICK_SLOP, closesPolygon, ellipseRadius, EllipseGesture, snap45 } from "./pointer";
import { clickBoxSize } from "./text";
import { ownKindsEvents } from "./ownKindsEvents";
import { stepUnderline, underlineSegments, unionRect } from "./underline";

// The viewer's own handler for an annotation type.
function baseFactory(type: PdfAnnotationSubtype): HandlerFactory<PdfAnnotationObject> {
  const map = (AnnotationPlugin as unknown as { defaultHandlerFactories: Map<PdfAnnotationSubtype, HandlerFactory<PdfAnnotationObject>> }).defaultHandlerFactories;
  const factory = map.get(type);
  if (!factory) throw new Error(`no pointer handler for annotation type ${type}`);
  return factory;
}

/**
 * Where the millimetre grid puts a drawing tool's pointer position on a page of `width` × `height`
 * points; null while snapping to the grid is off. Asked at every position, so a change of the grid
 * setting applies to a shape being drawn.
 */
export type GridPlacement = (pos: Position, width: number, height: number) => Pt | null;

// Where a pointer position of a drawing tool goes: onto the grid while snapping to it is on (then
// instead of any angle snapping), else on the page after `angled` (the 45° rule of the line tools).
function placer(context: HandlerContext<PdfAnnotationObject>, grid: GridPlacement) {
  const { width, height } = context.pageSize;
  return (pos: Position, angled: (p: Pt) => Pt = (p) => p): Pt => {
    const gridded = grid(pos, width, height);
    if (gridded) return gridded;
    return clampToPage(angled(clampToPage(pos, width, height)), width, height);
  };
}

type PointerMethod = "onPointerDown" | "onPointerMove" | "onPointerUp" | "onClick" | "onDoubleClick";
const POINTER_METHODS: PointerMethod[] = ["onPointerDown", "onPointerMove", "onPointerUp", "onClick", "onDoubleClick"];

// A tool's pointer handler that sees every position on the grid while snapping to it is on.
function onGrid<T extends PdfAnnotationObject>(factory: HandlerFactory<T>, grid: GridPlacement): HandlerFactory<T> {
  return {
    ...factory,
    create(context) {
      const handler = factory.create(context);
      const place = placer(context as unknown as HandlerContext<PdfAnnotationObject>, grid);
      const out = { ...handler };
      for (const name of POINTER_METHODS) {
        const method = handler[name];
        if (method) out[name] = ((pos: Position, evt: never, mode: never) => (method as (...a: unknown[]) => unknown)(place(pos), evt, mode)) as never;
      }
      return out;
    },
  };
}

// Rectangle and cloud: the viewer's drag handler.
const squareFactory = (grid: GridPlacement): HandlerFactory<PdfAnnotationObject> => ({
  annotationType: PdfAnnotationSubtype.SQUARE,
  create: (context) => onGrid(baseFactory(PdfAnnotationSubtype.SQUARE), grid).create(context),
});

// A committed own line gets the rectangle that holds its scaled heads.
function withOwnLineRect(context: HandlerContext<PdfAnnotationObject>): HandlerContext<PdfAnnotationObject> {
  return {
    ...context,
    onCommit: (annotation, ctx) => {
      const line = annotation as LineLike & PdfAnnotationObject;
      context.onCommit(needsOwnLineDrawing(line) && !annotation.rotation ? { ...annotation, rect: ownLineRect(line) } : annotation, ctx);
    },
  };
}

// Line and arrow: the pointer snaps to 45° steps around the first point.
const lineFactory = (grid: GridPlacement): HandlerFactory<PdfAnnotationObject> => ({
  annotationType: PdfAnnotationSubtype.LINE,
  create(context) {
    const inner = baseFactory(PdfAnnotationSubtype.LINE).create(withOwnLineRect(context));
    const place = placer(context, grid);
    let start: Pt | null = null;
    const snapped = (pos: Position) => place(pos, (p) => (start ? snap45(start, p) : p));
    return {
      ...inner,
      onPointerDown(pos, evt, mode) {
        start = place(pos);
        inner.onPointerDown?.(start, evt, mode);
      },
      onPointerMove(pos, evt, mode) {
        inner.onPointerMove?.(snapped(pos), evt, mode);
      },
      onPointerUp(pos, evt, mode) {
        inner.onPointerUp?.(snapped(pos), evt, mode);
        start = null;
      },
      onPointerCancel(pos, evt, mode) {
        start = null;
        inner.onPointerCancel?.(pos, evt, mode);
      },
    };
  },
});

// Polyline and polygon: each click adds a point snapped to the one before; a polygon closes on a
// click near its first point.
function vertexFactory(type: PdfAnnotationSubtype.POLYLINE | PdfAnnotationSubtype.POLYGON, grid: GridPlacement): HandlerFactory<PdfAnnotationObject> {
  return {
    annotationType: type,
    create(context) {
      const ctx = type === PdfAnnotationSubtype.POLYLINE ? withOwnLineRect(context) : context;
      const inner = baseFactory(type).create(ctx);
      const placed = placer(context, grid);
      let points: Pt[] = [];
      const place = (pos: Position) => {
        const last = points[points.length - 1];
        return placed(pos, (p) => (last ? snap45(last, p) : p));
      };
      return {
        ...inner,
        onClick(pos, evt, mode) {
          if (evt.ctrlKey || evt.metaKey) return inner.onClick?.(pos, evt, mode);
          const p = place(pos);
          if (type === PdfAnnotationSubtype.POLYGON && closesPolygon(points, p, context.scale)) {
            inner.onDoubleClick?.(p, evt, mode);
            points = [];
            return;
          }
          inner.onClick?.(p, evt, mode);
          const last = points[points.length - 1];
          if (!last || Math.abs(last.x - p.x) >= 1 || Math.abs(last.y - p.y) >= 1) points.push(p);
        },
        onDoubleClick(pos, evt, mode) {
          inner.onDoubleClick?.(pos, evt, mode);
          points = [];
        },
        onPointerMove(pos, evt, mode) {
          inner.onPointerMove?.(place(pos), evt, mode);
        },
        onPointerCancel(pos, evt, mode) {
          points = [];
          inner.onPointerCancel?.(pos, evt, mode);
        },
        onHandlerActiveEnd(mode) {
          // The end of the tool finishes the shape.
          if (points.length) inner.onDoubleClick?.(points[points.length - 1], {} as never, mode);
          points = [];
          inner.onHandlerActiveEnd?.(mode);
        },
      };
    },
  };
}

// Ellipse: press at the centre and drag; a click switches to a second click that sets the radius.
const circleFactory: HandlerFactory<PdfCircleAnnoObject> = {
  annotationType: PdfAnnotationSubtype.CIRCLE,
  create(context) {
    const gesture = new EllipseGesture();
    const { width, height } = context.pageSize;
    const style = () => {
      const d = (context.getTool()?.defaults ?? {}) as Partial<PdfCircleAnnoObject>;
      return {
        strokeWidth: d.strokeWidth ?? 2,
        strokeColor: d.strokeColor ?? "#000000",
        strokeStyle: d.strokeStyle ?? PdfAnnotationBorderStyle.SOLID,
        strokeDashArray: d.strokeDashArray ?? [],
        color: d.color ?? "transparent",
        opacity: d.opacity ?? 1,
        cloudyBorderIntensity: d.cloudyBorderIntensity,
        flags: d.flags ?? ["print"],
        custom: d.custom,
      };
    };
    const shape = (centre: Pt, pointer: Pt) => {
      const s = style();
      const r = ellipseRadius(centre, pointer, width, height);
      // A cloudy border needs the viewer's own padding; without one half the width is enough.
      const pad = s.strokeWidth / 2;
      const rect = { origin: { x: centre.x - r - pad, y: centre.y - r - pad }, size: { width: 2 * (r + pad), height: 2 * (r + pad) } };
      return { r, rect, s };
    };
    const preview = (pos: Pt) => {
      if (!gesture.centre) return;
      const { rect, s } = shape(gesture.centre, pos);
      context.onPreview({ type: PdfAnnotationSubtype.CIRCLE, bounds: rect, data: { ...s, rect } });
    };
    const commit = (pos: Pt) => {
      if (!gesture.centre) return;
      const { r, rect, s } = shape(gesture.centre, pos);
      gesture.reset();
      context.onPreview(null);
      if (r < 1) return;
      context.onCommit({ ...s, type: PdfAnnotationSubtype.CIRCLE, rect, pageIndex: context.pageIndex, id: uuidV4(), created: new Date() } as PdfCircleAnnoObject);
    };
    return {
      onPointerDown(pos, evt) {
        const p = clampToPage(pos, width, height);
        if (gesture.press(p) === "finish") commit(p);
        evt.setPointerCapture?.();
      },
      onPointerMove(pos) {
        const p = clampToPage(pos, width, height);
        gesture.move(p);
        preview(p);
      },
      onPointerUp(pos) {
        const p = clampToPage(pos, width, height);
        if (gesture.release() === "finish") commit(p);
      },
      onPointerCancel() {
        gesture.reset();
        context.onPreview(null);
      },
      onHandlerActiveEnd() {
        gesture.reset();
        context.onPreview(null);
      },
    };
  },
};

export interface BubblePreviewData {
  tvBubblePreview: true;
  rect: { origin: Pt; size: { width: number; height: number } };
  shape: BubbleShape;
  body: Body;
  tip: Pt;
  strokeWidth: number;
  strokeColor: string;
  color: string;
  opacity: number;
}

// Callout bubble: drag a body (or click for 140 × 56); the tip goes below it, or above near the page
// bottom.
const bubbleFactory: HandlerFactory<PdfFreeTextAnnoObject> = {
  annotationType: PdfAnnotationSubtype.FREETEXT,
  create(context) {
    const { width, height } = context.pageSize;
    let press: Pt | null = null;
    let dragging = false;
    const defaults = () => (context.getTool()?.defaults ?? {}) as Partial<PdfFreeTextAnnoObject>;
    const shapeOf = (): BubbleShape => ((defaults().custom as { tvBubble?: BubbleShape } | undefined)?.tvBubble ?? "roundRect");
    const bodyAt = (pos: Pt): Body => (dragging && press ? dragBody(press, pos, width, height) : clickBody(press ?? pos, width, height));
    return {
      onPointerDown(pos, evt) {
        press = clampToPage(pos, width, height);
        dragging = false;
        evt.setPointerCapture?.();
      },
      onPointerMove(pos) {
        if (!press) return;
        const p = clampToPage(pos, width, height);
        if (!dragging && Math.hypot(p.x - press.x, p.y - press.y) > CLICK_SLOP) dragging = true;
        if (!dragging) return;
        const d = defaults();
        const body = bodyAt(p);
        const tip = defaultTip(body, width, height);
        const g = bubbleGeometry(shapeOf(), body, tip, d.strokeWidth ?? 1);
        const data: BubblePreviewData = {
          tvBubblePreview: true,
          rect: g.rect,
          shape: shapeOf(),
          body,
          tip,
          strokeWidth: d.strokeWidth ?? 1,
          strokeColor: d.strokeColor ?? d.fontColor ?? "#000000",
          color: d.color ?? "transparent",
          opacity: d.opacity ?? 1,
        };
        context.onPreview({ type: PdfAnnotationSubtype.FREETEXT, bounds: g.rect, data });
      },
      onPointerUp(pos) {
        if (!press) return;
        const d = defaults();
        const body = bodyAt(clampToPage(pos, width, height));
        const tip = defaultTip(body, width, height);
        const g = bubbleGeometry(shapeOf(), body, tip, d.strokeWidth ?? 1);
        press = null;
        dragging = false;
        context.onPreview(null);
        context.onCommit({
          ...d,
          type: PdfAnnotationSubtype.FREETEXT,
          intent: "FreeTextCallout",
          lineEnding: PdfAnnotationLineEnding.None,
          flags: d.flags ?? ["print"],
          contents: d.contents ?? "",
          rect: g.rect,
          rectangleDifferences: g.rectangleDifferences,
          calloutLine: g.calloutLine,
          custom: { ...(d.custom ?? {}), tvFont: null, tvBubble: shapeOf() },
          pageIndex: context.pageIndex,
          id: uuidV4(),
          created: new Date(),
        } as PdfFreeTextAnnoObject);
      },
      onPointerCancel() {
        press = null;
        dragging = false;
        context.onPreview(null);
      },
    };
  },
};

// Underline from a text selection: one underline per page, stepped below earlier ones there.
const underlineSelection: SelectionHandlerFactory = {
  toolId: "underline",
  handle(context, selections, getText) {
    const tool = context.getTool();
    if (!tool) return;
    const scope = ownKindsEvents.scopeOf(context.documentId);
    for (const selection of selections) {
      const id = uuidV4();
      void getText().then((text) => {
        const existing = scope ? underlineSegments(scope.getAnnotations({ pageIndex: selection.pageIndex })) : [];
        const segmentRects = stepUnderline(selection.segmentRects, existing);
        context.createAnnotation(selection.pageIndex, {
          ...tool.defaults,
          rect: unionRect(segmentRects),
          segmentRects,
          pageIndex: selection.pageIndex,
          created: new Date(),
          id,
          ...(text != null && { custom: { text } }),
        } as PdfAnnotationObject);
      });
    }
  },
};

// Moving a bubble moves its tip along; a new stroke width or shape rebuilds it around the same body
// and tip; the handles' changes arrive already rebuilt.
function bubbleTransform(orig: PdfFreeTextAnnoObject, ctx: TransformOptions<PdfFreeTextAnnoObject>): Partial<PdfFreeTextAnnoObject> {
  const changes = ctx.changes;
  if (ctx.type === "move" && changes.rect) {
    return { ...changes, ...movedBubble(orig, changes.rect.origin.x - orig.rect.origin.x, changes.rect.origin.y - orig.rect.origin.y) };
  }
  if (ctx.type === "property-update" && !changes.rect && (changes.strokeWidth !== undefined || changes.custom !== undefined)) {
    const merged = { ...orig, ...changes };
    if (!isOwnBubble(merged)) return changes;
    const { body, tip } = readBubble(orig);
    return { ...changes, ...bubbleFields(bubbleShapeOf(merged), body, tip, merged.strokeWidth ?? 1) };
  }
  return changes;
}

const BUBBLE_STYLE = {
  fontSize: 12,
  fontColor: "#E44234",
  strokeColor: "#E44234",
  strokeWidth: 1,
  fontFamily: PdfStandardFont.Helvetica,
  textAlign: PdfTextAlignment.Center,
  verticalAlign: PdfVerticalAlignment.Middle,
  color: "#FFFFFF",
  backgroundColor: "#FFFFFF",
  opacity: 1,
  contents: "",
};

export const TAG_STYLE = {
  fontSize: 12,
  fontColor: "#000000",
  fontFamily: PdfStandardFont.Helvetica,
  textAlign: PdfTextAlignment.Left,
  verticalAlign: PdfVerticalAlignment.Top,
  color: "#FFCD45",
  backgroundColor: "#FFCD45",
  strokeWidth: 0.5,
  opacity: 1,
  contents: "",
};

const tagClick = clickBoxSize(TAG_STYLE.fontSize, TAG_STYLE.strokeWidth, Infinity, Infinity);
const textClick = clickBoxSize(12, 0, Infinity, Infinity);

export const BUBBLE_TOOL_ID = "bubble";
export const TAG_TOOL_ID = "tag";
export const LINK_TOOL_ID = "link";

type ToolEntry = AnnotationTool | AnnotationToolOverride;

// What the own kinds add to the viewer's tools: new tools (bubble, tag) and, for tools the list
// already has, their pointer handling, selection handling and click size.
const ownTools = (grid: GridPlacement): ToolEntry[] => [
  {
    id: BUBBLE_TOOL_ID,
    name: "Bubble",
    categories: ["annotation"],
    matchScore: (a: PdfAnnotationObject) => toolScore(BUBBLE_TOOL_ID, a),
    interaction: { exclusive: false, cursor: "crosshair", isDraggable: true, isResizable: false, isRotatable: false },
    defaults: { type: PdfAnnotationSubtype.FREETEXT, intent: "FreeTextCallout", ...BUBBLE_STYLE, custom: { tvFont: null, tvBubble: "roundRect" } },
    behavior: { deactivateToolAfterCreate: true, selectAfterCreate: true, editAfterCreate: true, useAppearanceStream: false },
    pointerHandler: onGrid(bubbleFactory, grid),
    transform: bubbleTransform,
  } as AnnotationTool<PdfFreeTextAnnoObject>,
  {
    id: TAG_TOOL_ID,
    name: "Tag",
    categories: ["annotation"],
    matchScore: (a: PdfAnnotationObject) => toolScore(TAG_TOOL_ID, a),
    interaction: { exclusive: false, cursor: "text", isDraggable: true, isResizable: true, isRotatable: false },
    defaults: { type: PdfAnnotationSubtype.FREETEXT, ...TAG_STYLE, custom: { tvFont: null, tvTag: true } },
    clickBehavior: { enabled: true, defaultSize: tagClick, defaultContent: "" },
    behavior: { selectAfterCreate: true, editAfterCreate: true, useAppearanceStream: false },
  } as AnnotationTool<PdfFreeTextAnnoObject>,
  {
    id: "freeText",
    clickBehavior: { enabled: true, defaultSize: textClick, defaultContent: "" },
    behavior: { selectAfterCreate: true, editAfterCreate: true, useAppearanceStream: false },
  },
  { id: "underline", selectionHandler: underlineSelection },
  { id: "line", pointerHandler: lineFactory(grid) },
  { id: "lineArrow", pointerHandler: lineFactory(grid) },
  { id: "polyline", pointerHandler: vertexFactory(PdfAnnotationSubtype.POLYLINE, grid) },
  { id: "polygon", pointerHandler: vertexFactory(PdfAnnotationSubtype.POLYGON, grid) },
  { id: "circle", pointerHandler: onGrid(circleFactory, grid) as unknown as HandlerFactory<PdfAnnotationObject> },
  { id: "square", pointerHandler: squareFactory(grid) },
] as ToolEntry[];

// The viewer's tool list with the own kinds' tools: entries of the same id merged (their defaults,
// interaction, behaviour and click behaviour key by key), new ones added at the end. The drawing
// tools put their points where `grid` says while it gives one.
export function withOwnTools(tools: readonly ToolEntry[], grid: GridPlacement): ToolEntry[] {
  const out = tools.map((t) => ({ ...t })) as ToolEntry[];
  for (const own of ownTools(grid)) {
    const at = out.findIndex((t) => t.id === own.id);
    if (at < 0) {
      out.push(own);
      continue;
    }
    const base = out[at] as Record<string, unknown>;
    const merged: Record<string, unknown> = { ...base, ...own };
    for (const key of ["defaults", "interaction", "behavior", "clickBehavior"]) {
      const a = base[key] as object | undefined;
      const b = (own as Record<string, unknown>)[key] as object | undefined;
      if (a && b) merged[key] = { ...a, ...b };
    }
    out[at] = merged as ToolEntry;
  }
  return out;
}
