// The menus under selected annotations: for one annotation its comment, author, colour, width and
// opacity, centring, duplicate, copy and delete; for several, align, distribute, centre, duplicate,
// copy and delete. Every style change also becomes the default of the annotation's tool.
import { useDocumentState } from "@embedpdf/core/react";
import { PdfAnnotationLineEnding, PdfTextAlignment, PdfVerticalAlignment, type PdfAnnotationObject, type PdfLinkAnnoObject } from "@embedpdf/models";
import type { AnnotationCapability, TrackedAnnotation } from "@embedpdf/plugin-annotation";
import { useAnnotationCapability, type AnnotationSelectionMenuProps, type GroupSelectionMenuProps } from "@embedpdf/plugin-annotation/react";
import {
  AlignCenterHorizontal,
  AlignCenterVertical,
  AlignEndHorizontal,
  AlignEndVertical,
  AlignHorizontalDistributeCenter,
  AlignStartHorizontal,
  AlignStartVertical,
  AlignVerticalDistributeCenter,
  Copy,
  CopyPlus,
  FoldHorizontal,
  FoldVertical,
  Trash2,
} from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { ownKindsEvents } from "../annotations/own/ownKindsEvents";
import { outlineBeyond } from "../annotations/selectionHandles";
import { copyAnnotations, duplicateAnnotations } from "../clipboard/annotationClipboard";
import { showToast } from "../dialogs/dialogStore";
import { LINE_ENDINGS } from "../annotations/styles";
import { toolDefaults, UNSTORED_TOOLS } from "../annotations/toolDefaults";
import { useT } from "../i18n/i18n";
import { isMeasurement } from "../measure/MeasureView";
import { measurePatch, panelSummary, strokeOf, unitControlOf, type MeasureChange } from "../measure/panel";
import { AreaUnitSelect, LengthUnitSelect } from "../measure/UnitSelect";
import { LABEL_FONT_SIZES, STROKE_WIDTHS } from "../measure/values";
import { measureDataOf } from "../annotations/extraData";
import {
  ALIGN_MIN,
  alignOffsets,
  borderResize,
  reflowTextBox,
  centreOffset,
  displayedWidth,
  DISTRIBUTE_MIN,
  distributeOffsets,
  isInvisibleShapeWidth,
  isMove,
  moveBox,
  widthChoices,
  widthPatch,
  type AlignMode,
  type Axis,
  type Box,
  type Offset,
} from "./arrange";
import {
  allowsNoStroke,
  colourPatch,
  endingPatch,
  oneLineHeight,
  sizeChoices,
  currentColour,
  hasCommentField,
  hasOpacity,
  isDashKind,
  isTextMarkup,
  isWidthKind,
  linkTargetOf,
  menuKind,
  menuPosition,
  storablePart,
  type MenuAnnotation,
} from "./menuModel";

export const SWATCHES = ["#E44234", "#FF8C00", "#FFCD45", "#2E7D32", "#1565C0", "#6A1B9A", "#000000", "#FFFFFF"];
const OPACITIES = [100, 80, 60, 40, 20];
const COMMENT_DELAY_MS = 400;

// Applies a change to one annotation; its storable style becomes the default of its tool.
export function applyChange(annotation: AnnotationCapability, documentId: string, object: PdfAnnotationObject, patch: Record<string, unknown>): void {
  const tool = annotation.findToolForAnnotation(object);
  if (tool && !UNSTORED_TOOLS.has(tool.id)) {
    const style = storablePart(patch);
    if (Object.keys(style).length > 0) {
      const defaults = tool.defaults as { custom?: Record<string, unknown> };
      if (style.custom) style.custom = { ...(defaults.custom ?? {}), ...(style.custom as Record<string, unknown>) };
      annotation.setToolDefaults(tool.id, style as Partial<PdfAnnotationObject>);
      toolDefaults.save(tool.id, style);
    }
  }
  annotation.forDocument(documentId).updateAnnotation(object.pageIndex, object.id, patch as Partial<PdfAnnotationObject>);
}

// Moves annotations by their offsets with the viewer's own move transformation (lines, vertices and
// callouts move with their rectangle); structurally locked ones and tiny offsets are skipped.
export function moveAnnotations(annotation: AnnotationCapability, documentId: string, items: { object: PdfAnnotationObject; offset: Offset }[]): void {
  const patches = items
    .filter(({ object, offset }) => isMove(offset) && !annotation.isAnnotationStructurallyLocked(object, documentId))
    .map(({ object, offset }) => ({
      pageIndex: object.pageIndex,
      id: object.id,
      patch: annotation.transformAnnotation(object, { type: "move", changes: { rect: moveBox(object.rect, offset) } }) as Partial<PdfAnnotationObject>,
    }));
  if (patches.length > 0) annotation.forDocument(documentId).updateAnnotations(patches);
}

function usePageSize(documentId: string, pageIndex: number): { width: number; height: number } {
  const state = useDocumentState(documentId);
  return state?.document?.pages[pageIndex]?.size ?? { width: 0, height: 0 };
}

// The menu's frame: under the selection, kept inside the page canvas and the window.
function MenuFrame({ wrapper, children, testId }: { wrapper: AnnotationSelectionMenuProps["menuWrapperProps"]; children: ReactNode; testId: string }) {
  const outer = useRef<HTMLDivElement | null>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const box = outer.current;
    const element = menu.current;
    if (!box || !element) return;
    const anchor = box.getBoundingClientRect();
    const page = box.closest(".tv-page")?.getBoundingClientRect();
    const canvas = page ?? { left: 0, right: window.innerWidth, top: 0, bottom: window.innerHeight };
    const size = element.getBoundingClientRect();
    // Below the outline, which a thin selection has further out, with its handles on it.
    const p = menuPosition({ left: anchor.left, bottom: anchor.bottom + outlineBeyond(anchor) }, { width: size.width, height: size.height }, canvas, window.innerWidth);
    setAt({ left: p.left - anchor.left, top: p.top - anchor.top });
  }, []);
  const { ref, ...rest } = wrapper as typeof wrapper & { ref?: (el: HTMLDivElement | null) => void };
  return (
    <div
      {...rest}
      ref={(el) => {
        outer.current = el;
        if (typeof ref === "function") ref(el);
      }}
    >
      <div
        ref={menu}
        className="tv-annot-menu"
        data-tv-menu=""
        data-testid={testId}
        style={{ position: "absolute", left: at?.left ?? 0, top: at?.top ?? "calc(100% + 8px)", visibility: at ? "visible" : "hidden", pointerEvents: "auto" }}
        onPointerDown={(e) => e.stopPropagation()}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}

function IconButton({ label, onClick, disabled, children, testId }: { label: string; onClick: () => void; disabled?: boolean; children: ReactNode; testId?: string }) {
  // The accessible name is the tooltip up to its first full-width colon.
  const name = label.split("：")[0];
  return (
    <button className="tv-icon-button" title={label} aria-label={name} disabled={disabled} onClick={onClick} data-testid={testId}>
      {children}
    </button>
  );
}

export function CommentField({ annotation, documentId, object, note }: { annotation: AnnotationCapability; documentId: string; object: PdfAnnotationObject; note: boolean }) {
  const t = useT();
  const [text, setText] = useState(object.contents ?? "");
  const committed = useRef(object.contents ?? "");
  const pending = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const composing = useRef(false);
  const field = useRef<HTMLTextAreaElement>(null);

  const commit = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const value = pending.current;
    pending.current = null;
    if (value === null || value === committed.current) return;
    committed.current = value;
    applyChange(annotation, documentId, object, { contents: value });
  };
  const schedule = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(commit, COMMENT_DELAY_MS);
  };
  const commitRef = useRef(commit);
  commitRef.current = commit;
  useEffect(() => () => commitRef.current(), []);
  useEffect(() => {
    if (note && !object.contents) {
      const focus = setTimeout(() => field.current?.focus(), 80);
      return () => clearTimeout(focus);
    }
    return undefined;
  }, [note, object.contents]);

  return (
    <textarea
      ref={field}
      className="tv-field tv-annot-comment"
      rows={3}
      value={text}
      placeholder={t(note ? "viewer.notePlaceholder" : "viewer.commentOptional")}
      disabled={annotation.isAnnotationContentLocked(object, documentId)}
      data-testid="annot-comment"
      onChange={(e) => {
        setText(e.target.value);
        pending.current = e.target.value;
        if (!composing.current) schedule();
      }}
      onCompositionStart={() => {
        composing.current = true;
        if (timer.current) clearTimeout(timer.current);
      }}
      onCompositionEnd={(e) => {
        composing.current = false;
        pending.current = e.currentTarget.value;
        schedule();
      }}
      onBlur={commit}
      onKeyDown={(e) => e.stopPropagation()}
    />
  );
}

// A row of colour swatches; with `none`, a first swatch for "no colour" ("transparent").
function SwatchRow(props: { current: string | undefined; onPick: (c: string) => void; caption?: string; hint?: string; label: string; testId: string; none?: string }) {
  const { current, onPick, caption, hint, label, testId, none } = props;
  const empty = !current || current === "transparent";
  return (
    <div className="tv-annot-row" title={hint}>
      {caption && <span className="tv-annot-caption">{caption}</span>}
      {none && <button className="tv-swatch tv-swatch-none" title={none} aria-label={none} aria-pressed={empty} onClick={() => onPick("transparent")} data-testid={`${testId}-none`} />}
      {SWATCHES.map((c) => (
        <button
          key={c}
          className="tv-swatch"
          style={{ background: c }}
          title={c}
          aria-label={`${label} ${c}`}
          aria-pressed={!(none && empty) && current?.toLowerCase() === c.toLowerCase()}
          onClick={() => onPick(c)}
          data-testid={`${testId}-${c.slice(1)}`}
        />
      ))}
    </div>
  );
}

function ColourRow({ current, onPick, caption }: { current: string | undefined; onPick: (c: string) => void; caption?: string }) {
  const t = useT();
  return <SwatchRow current={current} onPick={onPick} caption={caption} label={t("updates.colorLabel")} testId="swatch" />;
}

function FillRow({ current, onPick, caption, hint }: { current: string | undefined; onPick: (c: string) => void; caption?: string; hint?: string }) {
  const t = useT();
  return <SwatchRow current={current} onPick={onPick} caption={caption ?? t("updates.fill")} hint={hint} label={t("updates.fill")} testId="fill" none={t("updates.noFill")} />;
}

const BORDER_WIDTHS = [0, 1, 2, 3];

function LinkRow({ documentId, object }: { documentId: string; object: PdfAnnotationObject }) {
  const t = useT();
  const link = object as PdfLinkAnnoObject;
  const view = linkTargetOf(link.target);
  if (!view || !link.target) return null;
  // Followed the way a click in view mode follows it: the safe-address check and the question first.
  const follow = () => ownKindsEvents.emit({ type: "followLink", documentId, target: link.target });
  return (
    <div className="tv-annot-row">
      <span className="tv-annot-caption">{t("updates.targetPrefix")}</span>
      <span className="tv-annot-link" data-testid="annot-link-target">
        {view.kind === "web" ? view.uri : t("viewer.pageLabel", { page: view.page })}
      </span>
      <span className="tv-annot-spacer" />
      <button className="tv-menu-button" title={t(view.kind === "web" ? "updates.goWeb" : "updates.goPage")} onClick={follow} data-testid="annot-link-follow">
        {t(view.kind === "web" ? "updates.open" : "updates.go")}
      </button>
    </div>
  );
}

export function SingleMenu({ documentId, props }: { documentId: string; props: AnnotationSelectionMenuProps }) {
  const t = useT();
  const { provides: annotation } = useAnnotationCapability();
  const { context, menuWrapperProps } = props;
  const tracked = context.annotation;
  const object = tracked.object;
  const page = usePageSize(documentId, context.pageIndex);
  if (!annotation || !props.selected) return null;
  const a = object as unknown as MenuAnnotation;
  const kind = menuKind(a);
  const locked = context.structurallyLocked;
  const change = (patch: Record<string, unknown>) => applyChange(annotation, documentId, object, patch);
  const width = displayedWidth(a);
  const centre = (axis: Axis) => moveAnnotations(annotation, documentId, [{ object, offset: centreOffset([object.rect as Box], page, axis) }]);
  if (isMeasurement(object)) {
    return (
      <MenuFrame wrapper={menuWrapperProps} testId="annot-menu">
        <MeasurePanel
          object={object}
          contentLocked={context.contentLocked}
          structurallyLocked={locked}
          onChange={(c) => change(measurePatch(object, c))}
          onDelete={() => annotation.forDocument(documentId).deleteAnnotation(object.pageIndex, object.id)}
        />
      </MenuFrame>
    );
  }
  return (
    <MenuFrame wrapper={menuWrapperProps} testId="annot-menu">
      {hasCommentField(a) && <CommentField key={object.id} annotation={annotation} documentId={documentId} object={object} note={kind === "note"} />}
      {object.author && (
        <div className="tv-annot-author">
          {t("updates.authorPrefix")}
          {object.author}
        </div>
      )}
      {!context.contentLocked && <ColourRow current={currentColour(a)} onPick={(c) => change(colourPatch(a, c))} caption={kind === "shape" ? t("updates.strokeColor") : undefined} />}
      {kind === "link" && <LinkRow documentId={documentId} object={object} />}
      {kind === "shape" && !context.contentLocked && <FillRow current={a.color} onPick={(c) => change({ color: c })} />}
      {kind === "textBox" && !context.contentLocked && <TextBoxRows annotation={annotation} documentId={documentId} object={object} pageWidth={page.width} />}
      {kind === "line" && !context.contentLocked && <LineRow object={object} onChange={change} />}
      <div className="tv-annot-row">
        {isWidthKind(a) && (
          <select
            className="tv-field tv-annot-select"
            title={t("updates.lineWidth")}
            aria-label={t("updates.lineWidth")}
            value={width}
            data-testid="annot-width"
            onChange={(e) => {
              const w = Number(e.target.value);
              if (isInvisibleShapeWidth(a, w) && kind === "shape") showToast(t("updates.invisibleShape"));
              change(widthPatch(a, w, kind === "shape", isDashKind(a)));
            }}
          >
            {widthChoices(width, allowsNoStroke(a)).map((w) => (
              <option key={w} value={w}>
                {w === 0 ? t("updates.noStroke") : t("updates.widthPoints", { width: w })}
              </option>
            ))}
          </select>
        )}
        {hasOpacity(a) && (
          <select
            className="tv-field tv-annot-select"
            title={t("viewer.opacityLabel")}
            aria-label={t("viewer.opacityLabel")}
            value={Math.round((a.opacity ?? 1) * 100)}
            onChange={(e) => change({ opacity: Number(e.target.value) / 100 })}
          >
            {[...new Set([...OPACITIES, Math.round((a.opacity ?? 1) * 100)])].map((o) => (
              <option key={o} value={o}>
                {t("viewer.opacity", { percent: `${o}%` })}
              </option>
            ))}
          </select>
        )}
        <span className="tv-annot-spacer" />
        {!isTextMarkup(a) && (
          <>
            <span className="tv-annot-caption" title={t("updates.pageCenterHint")}>
              {t("updates.pageCenter")}
            </span>
            <IconButton label={t("updates.pageCenterXHint")} onClick={() => centre("x")} disabled={locked}>
              <FoldHorizontal size={16} />
            </IconButton>
            <IconButton label={t("updates.pageCenterYHint")} onClick={() => centre("y")} disabled={locked}>
              <FoldVertical size={16} />
            </IconButton>
            <IconButton label={t("updates.duplicateHint")} onClick={() => void duplicateAnnotations(annotation, documentId, [object], page)} testId="annot-duplicate">
              <CopyPlus size={16} />
            </IconButton>
            <IconButton
              label={t("updates.copyHint")}
              onClick={() =>
                void copyAnnotations(annotation, documentId, false, [object]).then(() => {
                  document.execCommand("copy");
                  showToast(t("updates.copied"));
                })
              }
              testId="annot-copy"
            >
              <Copy size={16} />
            </IconButton>
          </>
        )}
        <IconButton label={t("viewer.deleteShortcut")} disabled={locked} onClick={() => annotation.forDocument(documentId).deleteAnnotation(object.pageIndex, object.id)} testId="annot-delete">
          <Trash2 size={16} />
        </IconButton>
      </div>
    </MenuFrame>
  );
}

// Sizes in points, the current one among them.
function PointSelect({ values, current, label, testId, onPick }: { values: readonly number[]; current: number; label: string; testId: string; onPick: (v: number) => void }) {
  return (
    <select className="tv-field tv-annot-select" title={label} aria-label={label} value={current} data-testid={testId} onChange={(e) => onPick(Number(e.target.value))}>
      {[...new Set([...values, current])]
        .sort((x, y) => x - y)
        .map((v) => (
          <option key={v} value={v}>{`${v} pt`}</option>
        ))}
    </select>
  );
}

// A selected measurement: what it measures and, unless its contents are locked, its look and unit.
function MeasurePanel(props: { object: PdfAnnotationObject; contentLocked: boolean; structurallyLocked: boolean; onChange: (c: MeasureChange) => void; onDelete: () => void }) {
  const { object, contentLocked, structurallyLocked, onChange, onDelete } = props;
  const t = useT();
  const data = measureDataOf(object)!;
  const summary = panelSummary(data, t);
  const width = (object as { strokeWidth?: number }).strokeWidth ?? 1;
  const fs = data.fs ?? 10;
  const unitControl = unitControlOf(summary.kind);
  return (
    <div className="tv-measure-panel" data-testid="measure-panel" data-kind={summary.kind}>
      <div className="tv-annot-row">
        <span className="tv-annot-caption">{summary.name}</span>
        <strong data-testid="measure-panel-value">{summary.value}</strong>
        {summary.scaleSuffix && <span className="tv-annot-caption">{summary.scaleSuffix}</span>}
      </div>
      {!contentLocked && (
        <>
          <ColourRow current={strokeOf(object)} onPick={(c) => onChange({ colour: c })} />
          <div className="tv-annot-row">
            <PointSelect values={STROKE_WIDTHS} current={width} label={t("company038.strokeWidth")} testId="annot-width" onPick={(strokeWidth) => onChange({ strokeWidth })} />
            <PointSelect values={LABEL_FONT_SIZES} current={fs} label={t("company038.fontSize")} testId="measure-panel-font-size" onPick={(size) => onChange({ tvMeasure: { fs: size } })} />
            {unitControl === "length" && (
              <LengthUnitSelect className="tv-field tv-annot-select" value={data.unit ?? "mm"} onPick={(unit) => onChange({ tvMeasure: { unit } })} testId="measure-panel-unit" />
            )}
            {unitControl === "area" && (
              <AreaUnitSelect className="tv-field tv-annot-select" value={data.areaUnit ?? "m2"} onPick={(areaUnit) => onChange({ tvMeasure: { areaUnit } })} testId="measure-panel-unit" />
            )}
          </div>
        </>
      )}
      <div className="tv-annot-row">
        <span className="tv-annot-spacer" />
        <button className="tv-menu-button" title="削除（Delete）" disabled={structurallyLocked} onClick={onDelete} data-testid="annot-delete">
          <Trash2 size={14} aria-hidden="true" />
          削除
        </button>
      </div>
    </div>
  );
}

function LineRow({ object, onChange }: { object: PdfAnnotationObject; onChange: (patch: Record<string, unknown>) => void }) {
  const t = useT();
  const a = object as unknown as MenuAnnotation & { lineEndings?: { start?: number; end?: number } };
  const chooser = (which: "start" | "end", label: string) => (
    <select
      className="tv-field tv-annot-select"
      title={t("viewer.lineEndingHint", { end: label })}
      aria-label={t("viewer.lineEndingHint", { end: label })}
      value={a.lineEndings?.[which] ?? PdfAnnotationLineEnding.None}
      onChange={(e) => onChange(endingPatch(a, which, Number(e.target.value)))}
      data-testid={`annot-ending-${which}`}
    >
      {LINE_ENDINGS.map((e) => (
        <option key={e.value} value={e.value}>
          {t(e.label)}
        </option>
      ))}
    </select>
  );
  return (
    <div className="tv-annot-row">
      {chooser("start", t("viewer.lineStart"))}
      {chooser("end", t("viewer.lineEnd"))}
    </div>
  );
}

const TEXT_ALIGN = [
  { value: PdfTextAlignment.Left, key: "updates.left" },
  { value: PdfTextAlignment.Center, key: "updates.center" },
  { value: PdfTextAlignment.Right, key: "updates.right" },
];
const VERTICAL_ALIGN = [
  { value: PdfVerticalAlignment.Top, key: "updates.top" },
  { value: PdfVerticalAlignment.Middle, key: "updates.center" },
  { value: PdfVerticalAlignment.Bottom, key: "updates.bottom" },
];

function TextBoxRows({ annotation, documentId, object, pageWidth }: { annotation: AnnotationCapability; documentId: string; object: PdfAnnotationObject; pageWidth: number }) {
  const t = useT();
  const o = object as PdfAnnotationObject & { fontSize?: number; textAlign?: number; verticalAlign?: number; strokeWidth?: number; rotation?: number; color?: string; backgroundColor?: string };
  const size = o.fontSize ?? 12;
  const change = (patch: Record<string, unknown>) => applyChange(annotation, documentId, object, patch);
  const setSize = (next: number) => {
    if (o.rotation) return change({ fontSize: next });
    const rect = reflowTextBox(object.rect as Box, size, next, pageWidth, oneLineHeight(next, o.strokeWidth ?? 0));
    change({ fontSize: next, rect });
  };
  const border = o.strokeWidth ?? 0;
  const setBorder = (next: number) => {
    if (o.rotation) return change({ strokeWidth: next });
    change({ strokeWidth: next, rect: borderResize(object.rect as Box, border, next) });
  };
  const alignButtons = (items: { value: number; key: string }[], current: number, prop: "textAlign" | "verticalAlign") =>
    items.map((item) => (
      <button
        key={`${prop}-${item.value}`}
        className="tv-menu-button"
        title={t("updates.alignLabel", { label: t(item.key) })}
        aria-pressed={current === item.value}
        onClick={() => change({ [prop]: item.value })}
      >
        {t(item.key)}
      </button>
    ));
  return (
    <>
      <div className="tv-annot-row" title={t("updates.textAlignmentHint")}>
        <span className="tv-annot-caption">{t("updates.alignment")}</span>
        {alignButtons(TEXT_ALIGN, o.textAlign ?? PdfTextAlignment.Left, "textAlign")}
        <span className="tv-annot-caption">|</span>
        {alignButtons(VERTICAL_ALIGN, o.verticalAlign ?? PdfVerticalAlignment.Top, "verticalAlign")}
      </div>
      <FillRow
        current={o.backgroundColor ?? o.color}
        onPick={(c) => change({ color: c, backgroundColor: c })}
        caption={t("updates.background")}
        hint={t("updates.textBackgroundHint")}
      />
      <div className="tv-annot-row">
        <select
          className="tv-field tv-annot-select"
          title={t("updates.borderWidth")}
          aria-label={t("updates.borderWidth")}
          value={border}
          onChange={(e) => setBorder(Number(e.target.value))}
          data-testid="annot-border"
        >
          {[...new Set([...BORDER_WIDTHS, border])]
            .sort((x, y) => x - y)
            .map((w) => (
              <option key={w} value={w}>
                {w === 0 ? t("viewer.noBorder") : t("viewer.borderPoints", { width: w })}
              </option>
            ))}
        </select>
        <select
          className="tv-field tv-annot-select"
          title={t("viewer.fontSize")}
          aria-label={t("viewer.fontSize")}
          value={size}
          onChange={(e) => setSize(Number(e.target.value))}
          data-testid="annot-font-size"
        >
          {sizeChoices(size).map((n) => (
            <option key={n} value={n}>
              {n} pt
            </option>
          ))}
        </select>
      </div>
    </>
  );
}

const ALIGN: { mode: AlignMode; key: string; icon: ReactNode }[] = [
  { mode: "left", key: "updates.alignLeft", icon: <AlignStartVertical size={16} /> },
  { mode: "centerX", key: "updates.alignCenterX", icon: <AlignCenterVertical size={16} /> },
  { mode: "right", key: "updates.alignRight", icon: <AlignEndVertical size={16} /> },
  { mode: "top", key: "updates.alignTop", icon: <AlignStartHorizontal size={16} /> },
  { mode: "centerY", key: "updates.alignCenterY", icon: <AlignCenterHorizontal size={16} /> },
  { mode: "bottom", key: "updates.alignBottom", icon: <AlignEndHorizontal size={16} /> },
];

export function GroupMenu({ documentId, props }: { documentId: string; props: GroupSelectionMenuProps }) {
  const t = useT();
  const { provides: annotation } = useAnnotationCapability();
  const { context, menuWrapperProps } = props;
  const page = usePageSize(documentId, context.pageIndex);
  if (!annotation || !props.selected) return null;
  const all = context.annotations.map((ta: TrackedAnnotation) => ta.object);
  const working = all.filter((o) => !annotation.isAnnotationStructurallyLocked(o, documentId));
  const movable = working.filter((o) => !isTextMarkup(o as unknown as MenuAnnotation));
  const rects = movable.map((o) => o.rect as Box);
  const move = (offsets: Offset[]) => moveAnnotations(annotation, documentId, movable.map((object, i) => ({ object, offset: offsets[i] })));
  return (
    <MenuFrame wrapper={menuWrapperProps} testId="group-menu">
      <div className="tv-annot-row">
        <span className="tv-annot-caption">{t("updates.align")}</span>
        {ALIGN.map(({ mode, key, icon }) => (
          <IconButton key={mode} label={t(key)} disabled={movable.length < ALIGN_MIN} onClick={() => move(alignOffsets(rects, mode))} testId={`align-${mode}`}>
            {icon}
          </IconButton>
        ))}
      </div>
      <div className="tv-annot-row">
        <span className="tv-annot-caption">{t("updates.distribute")}</span>
        <IconButton label={t("updates.distributeX", { min: DISTRIBUTE_MIN })} disabled={movable.length < DISTRIBUTE_MIN} onClick={() => move(distributeOffsets(rects, "x"))} testId="distribute-x">
          <AlignHorizontalDistributeCenter size={16} />
        </IconButton>
        <IconButton label={t("updates.distributeY", { min: DISTRIBUTE_MIN })} disabled={movable.length < DISTRIBUTE_MIN} onClick={() => move(distributeOffsets(rects, "y"))} testId="distribute-y">
          <AlignVerticalDistributeCenter size={16} />
        </IconButton>
        <span className="tv-annot-caption" title={t("updates.pageCenterHint")}>
          {t("updates.pageCenter")}
        </span>
        <IconButton label={t("updates.pageCenterXHint")} disabled={movable.length === 0} onClick={() => move(movable.map(() => centreOffset(rects, page, "x")))}>
          <FoldHorizontal size={16} />
        </IconButton>
        <IconButton label={t("updates.pageCenterYHint")} disabled={movable.length === 0} onClick={() => move(movable.map(() => centreOffset(rects, page, "y")))}>
          <FoldVertical size={16} />
        </IconButton>
      </div>
      <div className="tv-annot-row">
        <span className="tv-annot-count" data-testid="group-count">
          {all.length} {t("updates.selectionSuffix")}
        </span>
        <span className="tv-annot-spacer" />
        <IconButton label={t("updates.duplicateGroupHint")} disabled={movable.length === 0} onClick={() => void duplicateAnnotations(annotation, documentId, movable, page)}>
          <CopyPlus size={16} />
        </IconButton>
        <IconButton
          label={t("updates.copyHint")}
          onClick={() =>
            void copyAnnotations(annotation, documentId, false, all).then((count) => {
              document.execCommand("copy");
              showToast(t("updates.copiedCount", { count }));
            })
          }
        >
          <Copy size={16} />
        </IconButton>
        <IconButton label={t("updates.deleteHint")} disabled={working.length === 0} onClick={() => annotation.forDocument(documentId).deleteAnnotations(working.map((o) => ({ pageIndex: o.pageIndex, id: o.id })))} testId="group-delete">
          <Trash2 size={16} />
        </IconButton>
      </div>
    </MenuFrame>
  );
}
