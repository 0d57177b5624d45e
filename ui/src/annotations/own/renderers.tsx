// The renderers of the own kinds, registered with the annotation layer before the viewer's own:
// bubbles, own lines and polylines, annotations shown from their appearance only, links, and own
// text boxes and sticky tags. Own kinds are drawn from their fields, never from a stored appearance.
import {
  PdfAnnotationSubtype,
  type PdfAnnotationObject,
  type PdfFreeTextAnnoObject,
  type PdfLineAnnoObject,
  type PdfLinkAnnoObject,
  type PdfPolylineAnnoObject,
} from "@embedpdf/models";
import { createRenderer, useAnnotationCapability, type AnnotationRendererProps, type BoxedAnnotationRenderer } from "@embedpdf/plugin-annotation/react";
import { Paperclip } from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useT } from "../../i18n/i18n";
import { bubbleShapeOf, isOwnBubble, isOwnLink, isOwnText, measureDataOf } from "../extraData";
import { bubbleFields, bubbleFromHandles, bubbleGeometry, bubbleHandles, bubbleTextHeight, growBody, readBubble, type Body } from "./bubble";
import { polylinePath, svgPath, type Path } from "./geometry";
import { isDashed, lineEndingGlyphs, linePointsOf, needsOwnLineDrawing } from "./lines";
import { clearViewerEditing, ownKindsEvents, updateAnnotationSafely } from "./ownKindsEvents";
import { targetPage, targetUri } from "./links";
import type { BubblePreviewData } from "./tools";
import { committedText } from "./text";
import { focusAtEnd, OwnTextBox, ownTextStyle, visualLineCount } from "./OwnTextBox";

const filled = (c: string | undefined) => (c && c !== "transparent" ? c : "none");

// --- bubbles -------------------------------------------------------------------------------------

interface BubbleDrawing {
  path: Path;
  dots: { x: number; y: number; r: number }[];
  rect: { origin: { x: number; y: number }; size: { width: number; height: number } };
  strokeWidth: number;
  stroke: string;
  fill: string;
  opacity: number;
}

function BubbleSvg({ d, scale, onPointerDown, hit }: { d: BubbleDrawing; scale: number; onPointerDown?: (e: never) => void; hit: boolean }) {
  const { width, height } = d.rect.size;
  const text = svgPath(d.path, d.rect.origin);
  const dots = d.dots.map((dot) => ({ cx: dot.x - d.rect.origin.x, cy: dot.y - d.rect.origin.y, r: dot.r }));
  return (
    <svg
      style={{ position: "absolute", left: 0, top: 0, width: width * scale, height: height * scale, overflow: "visible", pointerEvents: "none" }}
      width={width * scale}
      height={height * scale}
      viewBox={`0 0 ${width} ${height}`}
    >
      <g opacity={d.opacity}>
        <path d={text} fill={d.fill} stroke={d.stroke} strokeWidth={d.strokeWidth} strokeLinejoin="round" />
        {dots.map((dot, i) => (
          <circle key={i} {...dot} fill={d.fill} stroke={d.stroke} strokeWidth={d.strokeWidth} />
        ))}
      </g>
      {hit && (
        <g style={{ pointerEvents: "visible", cursor: "pointer" }} onPointerDown={onPointerDown}>
          <path d={text} fill="transparent" stroke="transparent" strokeWidth={Math.max(d.strokeWidth, 6 / scale)} />
          {dots.map((dot, i) => (
            <circle key={i} {...dot} fill="transparent" />
          ))}
        </g>
      )}
    </svg>
  );
}

function BubbleView({ annotation, currentObject, isSelected, isEditing, scale, pageIndex, documentId, onClick }: AnnotationRendererProps<PdfFreeTextAnnoObject>) {
  const { provides } = useAnnotationCapability();
  const scope = provides?.forDocument(documentId);
  const a = currentObject;
  const shape = bubbleShapeOf(a);
  const stored = readBubble(a);
  const [grown, setGrown] = useState<Body | null>(null);
  const body = grown ?? stored.body;
  const strokeWidth = a.strokeWidth ?? 1;
  const g = bubbleGeometry(shape, body, stored.tip, strokeWidth);
  const editor = useRef<HTMLDivElement>(null);
  const editing = useRef(false);

  useEffect(() => {
    if (!isEditing || !editor.current) return;
    editing.current = true;
    focusAtEnd(editor.current);
  }, [isEditing]);

  useEffect(() => setGrown(null), [a.rect, a.rectangleDifferences]);

  // A new font size, font, shape or stroke width of the selected bubble grows it to hold its text.
  const selectedRef = useRef(isSelected);
  selectedRef.current = isSelected;
  useEffect(() => {
    const el = editor.current;
    if (!selectedRef.current || editing.current || !el || !scope) return;
    const lines = Math.max(visualLineCount(el, a.fontSize * scale * 1.18), (a.contents || "").split("\n").length);
    const next = growBody(shape, stored.body, strokeWidth, bubbleTextHeight(lines, a.fontSize));
    if (next.height !== stored.body.height) updateAnnotationSafely(scope, pageIndex, annotation.object.id, bubbleFields(shape, next, stored.tip, strokeWidth));
    // Only these changes grow the bubble.
  }, [a.fontSize, a.fontFamily, shape, strokeWidth, (a.custom as { tvFont?: unknown } | undefined)?.tvFont]);

  const grow = () => {
    const el = editor.current;
    if (!el) return;
    const lines = Math.max(visualLineCount(el, a.fontSize * scale * 1.18), (el.innerText || "").split("\n").length);
    const next = growBody(shape, body, strokeWidth, bubbleTextHeight(lines, a.fontSize));
    if (next.height !== body.height) setGrown(next);
  };

  const commit = () => {
    if (!editing.current) return;
    editing.current = false;
    const text = committedText(editor.current?.innerText ?? "").replace(/\n$/, "");
    const patch: Partial<PdfFreeTextAnnoObject> = { contents: text };
    if (grown) {
      const geo = bubbleGeometry(shape, grown, stored.tip, strokeWidth);
      Object.assign(patch, { rect: geo.rect, rectangleDifferences: geo.rectangleDifferences, calloutLine: geo.calloutLine });
    }
    if (scope) updateAnnotationSafely(scope, pageIndex, annotation.object.id, patch);
    ownKindsEvents.emit({ type: "editEnded", documentId, id: annotation.object.id, element: editor.current });
  };

  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      const element = editor.current;
      element?.blur();
      clearViewerEditing(element);
    }
  };

  const area = g.textArea;
  const drawing: BubbleDrawing = {
    path: g.path,
    dots: g.dots,
    rect: a.rect,
    strokeWidth,
    stroke: a.strokeColor ?? a.fontColor ?? "#000000",
    fill: filled(a.color ?? a.backgroundColor),
    opacity: a.opacity ?? 1,
  };
  const vertical = a.verticalAlign === 0 ? "flex-start" : a.verticalAlign === 2 ? "flex-end" : "center";
  const align = a.textAlign === 0 ? "left" : a.textAlign === 2 ? "right" : "center";
  const tvFont = (a.custom as { tvFont?: string | null } | undefined)?.tvFont ?? undefined;
  const textStyle: CSSProperties = {
    position: "absolute",
    left: (area.x - a.rect.origin.x) * scale,
    top: (area.y - a.rect.origin.y) * scale,
    width: area.width * scale,
    height: area.height * scale,
    display: "flex",
    flexDirection: "column",
    justifyContent: vertical,
    overflow: "hidden",
    pointerEvents: isEditing ? "auto" : "none",
  };
  return (
    <div
      className="tv-bubble"
      data-tv-font={tvFont}
      data-testid="tv-bubble"
      data-shape={shape}
      data-tv-own-text={annotation.object.id}
      data-selected={isSelected}
      data-editing={isEditing} style={{ position: "absolute", inset: 0, overflow: "visible" }}>
      <BubbleSvg d={{ ...drawing, rect: { origin: a.rect.origin, size: a.rect.size } }} scale={scale} hit={!!onClick && !isSelected} onPointerDown={onClick as never} />
      <div style={textStyle}>
        <div
          ref={editor}
          className="tv-bubble-text"
          contentEditable={isEditing ? ("plaintext-only" as unknown as boolean) : false}
          suppressContentEditableWarning
          onInput={grow}
          onBlur={commit}
          onKeyDown={onKeyDown}
          style={{ ...ownTextStyle(a, scale, isEditing, align), wordBreak: "break-all", opacity: a.opacity ?? 1 }}
        >
          {a.contents}
        </div>
      </div>
    </div>
  );
}

function BubblePreview({ data, scale }: { data: BubblePreviewData; scale: number }) {
  const g = bubbleGeometry(data.shape, data.body, data.tip, data.strokeWidth);
  return (
    <BubbleSvg
      d={{ path: g.path, dots: g.dots, rect: g.rect, strokeWidth: data.strokeWidth, stroke: data.strokeColor, fill: filled(data.color), opacity: data.opacity }}
      scale={scale}
      hit={false}
    />
  );
}

// --- own lines -----------------------------------------------------------------------------------

type LineObject = PdfLineAnnoObject | PdfPolylineAnnoObject;

function OwnLineView({ currentObject: a, isSelected, scale, onClick }: AnnotationRendererProps<LineObject>) {
  const origin = a.rect.origin;
  const { width, height } = a.rect.size;
  const points = linePointsOf(a);
  const line = svgPath(polylinePath(points, false), origin);
  const { start, end } = lineEndingGlyphs(a);
  const glyphs = [start, end].filter((g): g is NonNullable<typeof g> => g !== null);
  const stroke = a.strokeColor ?? "#000000";
  const fill = a.color && a.color !== "transparent" ? a.color : stroke;
  const dash = isDashed(a) ? (a.strokeDashArray?.length ? a.strokeDashArray : [3 * a.strokeWidth, a.strokeWidth]).join(" ") : undefined;
  const hitStyle: CSSProperties = { pointerEvents: onClick && !isSelected ? "visibleStroke" : "none", cursor: "pointer" };
  return (
    <svg
      data-testid="tv-own-line"
      style={{ position: "absolute", left: 0, top: 0, width: width * scale, height: height * scale, pointerEvents: "none", overflow: "visible" }}
      width={width * scale}
      height={height * scale}
      viewBox={`0 0 ${width} ${height}`}
    >
      <path d={line} fill="none" stroke="transparent" strokeWidth={Math.max(a.strokeWidth, 20 / scale)} style={hitStyle} onPointerDown={onClick} />
      {glyphs.map((g, i) => (
        <path key={`hit${i}`} d={svgPath(g.path, origin)} fill="transparent" stroke="transparent" strokeWidth={Math.max(a.strokeWidth, 20 / scale)} style={{ ...hitStyle, pointerEvents: hitStyle.pointerEvents === "none" ? "none" : "visible" }} onPointerDown={onClick} />
      ))}
      <g opacity={a.opacity ?? 1}>
        <path d={line} fill="none" stroke={stroke} strokeWidth={a.strokeWidth} strokeDasharray={dash} strokeLinecap="butt" strokeLinejoin="miter" />
        {glyphs.map((g, i) => (
          <path key={i} d={svgPath(g.path, origin)} fill={g.filled ? fill : "none"} stroke={stroke} strokeWidth={a.strokeWidth} strokeLinecap="butt" strokeLinejoin="miter" />
        ))}
      </g>
    </svg>
  );
}

// --- appearance only -----------------------------------------------------------------------------

const APPEARANCE_ONLY = new Set<number>([
  PdfAnnotationSubtype.UNKNOWN,
  PdfAnnotationSubtype.FILEATTACHMENT,
  PdfAnnotationSubtype.SOUND,
  PdfAnnotationSubtype.MOVIE,
  PdfAnnotationSubtype.SCREEN,
  PdfAnnotationSubtype.PRINTERMARK,
  PdfAnnotationSubtype.TRAPNET,
  PdfAnnotationSubtype.WATERMARK,
  PdfAnnotationSubtype.THREED,
  PdfAnnotationSubtype.RICHMEDIA,
]);

function AppearanceOnlyView({ currentObject: a, scale, onClick, appearanceActive }: AnnotationRendererProps) {
  const t = useT();
  const attachment = a.type === PdfAnnotationSubtype.FILEATTACHMENT;
  return (
    <div
      data-testid="tv-appearance-only"
      title={attachment ? a.contents || t("updates.attachment") : undefined}
      style={{ position: "absolute", inset: 0, pointerEvents: onClick ? "auto" : "none", cursor: "pointer" }}
      onPointerDown={onClick}
    >
      {attachment && !appearanceActive && <Paperclip size={18 * scale} color="#1565C0" aria-hidden="true" />}
    </div>
  );
}

// --- links ---------------------------------------------------------------------------------------

function LinkView({ currentObject: a, isSelected, scale, documentId, onClick }: AnnotationRendererProps<PdfLinkAnnoObject>) {
  const t = useT();
  const own = isOwnLink(a) && (a.strokeWidth ?? 0) > 0;
  const uri = targetUri(a.target);
  const page = targetPage(a.target);
  const annotating = ownKindsEvents.isAnnotating(documentId);
  let title: string | undefined;
  if (uri !== null) title = t("updates.clickWeb", { url: uri });
  else if (page !== null) title = t("updates.clickPage", { page });
  if (title && annotating) title = `${title}\n${t("updates.inView")}`;
  const stroke = a.strokeColor ?? "#1565C0";
  const style: CSSProperties = {
    position: "absolute",
    inset: 0,
    boxSizing: "border-box",
    pointerEvents: isSelected ? "none" : "auto",
    cursor: isSelected ? "move" : "pointer",
    ...(own ? { border: `${Math.max(1, (a.strokeWidth ?? 1) * scale)}px solid ${stroke}`, background: `${stroke}14`, borderRadius: 2 * scale } : {}),
  };
  return (
    <div
      data-testid="tv-link"
      title={title}
      style={style}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        if (ownKindsEvents.isAnnotating(documentId)) {
          onClick?.(e);
          return;
        }
        e.stopPropagation();
        ownKindsEvents.emit({ type: "followLink", documentId, target: a.target });
      }}
    />
  );
}

// --- own text ------------------------------------------------------------------------------------

function OwnTextView(props: AnnotationRendererProps<PdfFreeTextAnnoObject>) {
  return <OwnTextBox {...props} />;
}

const isLine = (a: PdfAnnotationObject) => (a.type === PdfAnnotationSubtype.LINE || a.type === PdfAnnotationSubtype.POLYLINE) && !measureDataOf(a);

// In order: the first renderer that matches an annotation draws it.
export const ownRenderers: BoxedAnnotationRenderer[] = [
  createRenderer<PdfFreeTextAnnoObject, BubblePreviewData>({
    id: "tvBubble",
    matches: (a): a is PdfFreeTextAnnoObject => isOwnBubble(a),
    render: (props) => <BubbleView {...props} />,
    matchesPreview: (p) => (p.data as { tvBubblePreview?: boolean } | undefined)?.tvBubblePreview === true,
    renderPreview: ({ data, scale }) => <BubblePreview data={data} scale={scale} />,
    interactionDefaults: { isDraggable: true, isResizable: false, isRotatable: false },
    isDraggable: (toolDraggable, { isEditing }) => toolDraggable && !isEditing,
    onDoubleClick: (id, setEditingId) => setEditingId(id),
    vertexConfig: {
      extractVertices: (a) => bubbleHandles(a),
      transformAnnotation: (a, v) => ({ ...a, ...bubbleFromHandles(bubbleShapeOf(a), v, a.strokeWidth ?? 1) }),
    },
    useAppearanceStream: false,
  }),
  createRenderer<PdfLineAnnoObject>({
    id: "tvLine",
    matches: (a): a is PdfLineAnnoObject => a.type === PdfAnnotationSubtype.LINE && isLine(a) && needsOwnLineDrawing(a),
    render: (props) => <OwnLineView {...(props as AnnotationRendererProps<LineObject>)} />,
    vertexConfig: {
      extractVertices: (a) => [a.linePoints.start, a.linePoints.end],
      transformAnnotation: (a, v) => ({ ...a, linePoints: { start: v[0], end: v[1] } }),
    },
    interactionDefaults: { isDraggable: true, isResizable: false, isRotatable: true },
    useAppearanceStream: false,
  }),
  createRenderer<PdfPolylineAnnoObject>({
    id: "tvPolyline",
    matches: (a): a is PdfPolylineAnnoObject => a.type === PdfAnnotationSubtype.POLYLINE && isLine(a) && needsOwnLineDrawing(a),
    render: (props) => <OwnLineView {...(props as AnnotationRendererProps<LineObject>)} />,
    vertexConfig: {
      extractVertices: (a) => a.vertices,
      transformAnnotation: (a, vertices) => ({ ...a, vertices }),
    },
    interactionDefaults: { isDraggable: true, isResizable: false, isRotatable: true },
    useAppearanceStream: false,
  }),
  createRenderer({
    id: "tvAppearanceOnly",
    matches: (a): a is PdfAnnotationObject => APPEARANCE_ONLY.has(a.type),
    render: (props) => <AppearanceOnlyView {...props} />,
    interactionDefaults: { isDraggable: false, isResizable: false, isRotatable: false },
  }),
  createRenderer<PdfLinkAnnoObject>({
    id: "tvLink",
    matches: (a): a is PdfLinkAnnoObject => a.type === PdfAnnotationSubtype.LINK,
    render: (props) => <LinkView {...props} />,
    interactionDefaults: { isDraggable: true, isResizable: true, isRotatable: false },
    useAppearanceStream: false,
  }),
  createRenderer<PdfFreeTextAnnoObject>({
    id: "tvText",
    matches: (a): a is PdfFreeTextAnnoObject => isOwnText(a) && !isOwnBubble(a),
    render: (props) => <OwnTextView {...props} />,
    interactionDefaults: { isDraggable: true, isResizable: true, isRotatable: true },
    isDraggable: (toolDraggable, { isEditing }) => toolDraggable && !isEditing,
    onDoubleClick: (id, setEditingId) => setEditingId(id),
    useAppearanceStream: false,
  }),
];
