// The menus under selected annotations: for one annotation its comment, author, colour, width and
// opacity, centring, duplicate, copy and delete; for several, align, distribute, centre, duplicate,
// copy and delete. Every style change also becomes the default of the annotation's tool.
import { useDocumentState } from "@embedpdf/core/react";
import { PdfAnnotationLineEnding, PdfAnnotationSubtype, PdfTextAlignment, PdfVerticalAlignment, type PdfAnnotationObject, type PdfLinkAnnoObject } from "@embedpdf/models";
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
import { ArrowSizePreview, Chooser, ColorControl, DashPreview, EndingPreview, FillControl, NumberSelect } from "../annotations/controls";
import { FontPicker } from "../annotations/FontPicker";
import { BUBBLE_SHAPE_ENTRIES } from "../annotations/palette";
import { fontOf, fontPatch } from "../annotations/fonts";
import { askTargetInDialog, initialTargetText } from "../annotations/own/linkDialog";
import { targetText } from "../annotations/own/links";
import { ARROW_SIZES, DASH_STYLES, dashKeyOf, dashPatch, LINE_ENDINGS, readNoteFontSize, writeNoteFontSize, type StrokeLike } from "../annotations/styles";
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
  widthPatch,
  type AlignMode,
  type Axis,
  type Box,
  type Offset,
} from "./arrange";
import {
  colourPatch,
  currentColour,
  endingPatch,
  isDashKind,
  isTextMarkup,
  lineRectChange,
  linkTargetOf,
  MENU_CHOICES,
  menuControls,
  menuKind,
  menuPosition,
  menuWidths,
  noteFieldHeight,
  oneLineHeight,
  storablePart,
  type MenuAnnotation,
} from "./menuModel";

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
  const scope = annotation.forDocument(documentId);
  const line = object.type === PdfAnnotationSubtype.LINE || object.type === PdfAnnotationSubtype.POLYLINE ? lineRectChange(object as never, patch) : { again: false };
  scope.updateAnnotation(object.pageIndex, object.id, (line.rect ? { ...patch, rect: line.rect } : patch) as Partial<PdfAnnotationObject>);
  if (line.rect && line.again) scope.updateAnnotation(object.pageIndex, object.id, { rect: line.rect } as Partial<PdfAnnotationObject>);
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
function MenuFrame({ wrapper, children, testId, kind }: { wrapper: AnnotationSelectionMenuProps["menuWrapperProps"]; children: ReactNode; testId: string; kind?: string }) {
  const outer = useRef<HTMLDivElement | null>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  // Placed after layout, and again whenever the selection or the menu changes size (a text box
  // growing while it is typed into pushes its menu down instead of running under it).
  useLayoutEffect(() => {
    const box = outer.current;
    const element = menu.current;
    if (!box || !element) return;
    const place = () => {
      const anchor = box.getBoundingClientRect();
      const page = box.closest(".tv-page")?.getBoundingClientRect();
      const canvas = page ?? { left: 0, right: window.innerWidth, top: 0, bottom: window.innerHeight };
      const size = element.getBoundingClientRect();
      // Below the outline, which a thin selection has further out, with its handles on it.
      const p = menuPosition({ left: anchor.left, bottom: anchor.bottom + outlineBeyond(anchor) }, { width: size.width, height: size.height }, canvas, window.innerWidth);
      setAt((old) => {
        const next = { left: p.left - anchor.left, top: p.top - anchor.top };
        return old && Math.abs(old.left - next.left) < 0.5 && Math.abs(old.top - next.top) < 0.5 ? old : next;
      });
    };
    place();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    observer?.observe(box);
    observer?.observe(element);
    window.addEventListener("resize", place);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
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
        data-kind={kind}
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

export function CommentField(props: { annotation: AnnotationCapability; documentId: string; object: PdfAnnotationObject; note: boolean; noteFontSize?: number }) {
  const { annotation, documentId, object, note } = props;
  const noteSize = note ? (props.noteFontSize ?? readNoteFontSize()) : undefined;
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
      style={noteSize ? { fontSize: noteSize, height: noteFieldHeight(noteSize), lineHeight: 1.375 } : undefined}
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

// The palette's colour row: its colours, the custom colours and "+".
function ColourRow({ current, onPick, caption }: { current: string | undefined; onPick: (c: string) => void; caption?: string }) {
  return (
    <div className="tv-annot-row">
      {caption && <span className="tv-annot-caption">{caption}</span>}
      <ColorControl current={current?.toUpperCase()} onPick={onPick} testId="annot-colors" />
    </div>
  );
}

const pt = (v: number) => `${v} pt`;
const percent = (v: number) => `${Math.round(v * 100)}%`;

function LinkRow({ documentId, object, onChange }: { documentId: string; object: PdfAnnotationObject; onChange: (patch: Record<string, unknown>) => void }) {
  const t = useT();
  const state = useDocumentState(documentId);
  const pageCount = state?.document?.pageCount ?? 1;
  const link = object as PdfLinkAnnoObject;
  const view = linkTargetOf(link.target);
  // Followed the way a click in view mode follows it: the safe-address check and the question first.
  const follow = () => ownKindsEvents.emit({ type: "followLink", documentId, target: link.target });
  const edit = () =>
    void askTargetInDialog(initialTargetText(link.target as never, object.pageIndex, pageCount), pageCount).then((target) => {
      if (target) onChange({ target });
    });
  return (
    <div className="tv-annot-row">
      <span className="tv-annot-caption">{t("updates.targetPrefix")}</span>
      <span className="tv-annot-link" data-testid="annot-link-target">
        {targetText(link.target as never, t)}
      </span>
      <span className="tv-annot-spacer" />
      {view && (
        <button className="tv-menu-button" title={t(view.kind === "web" ? "updates.goWeb" : "updates.goPage")} onClick={follow} data-testid="annot-link-follow">
          {t(view.kind === "web" ? "updates.open" : "updates.go")}
        </button>
      )}
      <button className="tv-menu-button" title={t("updates.editTarget")} onClick={edit} data-testid="annot-link-change">
        {t("updates.change")}
      </button>
    </div>
  );
}

// The bubble shapes of the palette's bubble group.
const BUBBLE_SHAPES = BUBBLE_SHAPE_ENTRIES.map(([shape, label]) => ({ shape, label }));

function extraOf(object: PdfAnnotationObject): Record<string, unknown> {
  const c = (object as { custom?: unknown }).custom;
  return typeof c === "object" && c !== null && !Array.isArray(c) ? (c as Record<string, unknown>) : {};
}

function BubbleRow({ object, onChange }: { object: PdfAnnotationObject; onChange: (patch: Record<string, unknown>) => void }) {
  const t = useT();
  const o = object as PdfAnnotationObject & { fontSize?: number; color?: string; fontColor?: string; strokeWidth?: number };
  const custom = extraOf(object);
  const shape = typeof custom.tvBubble === "string" ? custom.tvBubble : "roundRect";
  return (
    <div className="tv-annot-row">
      <select
        className="tv-field tv-style-select"
        title={t("viewer.bubbleShape")}
        aria-label={t("viewer.bubbleShape")}
        value={shape}
        onChange={(e) => onChange({ custom: { ...custom, tvBubble: e.target.value } })}
        data-testid="annot-bubble-shape"
      >
        {BUBBLE_SHAPES.map((s) => (
          <option key={s.shape} value={s.shape}>
            {t(s.label)}
          </option>
        ))}
      </select>
      <NumberSelect values={MENU_CHOICES.fontSizes} current={o.fontSize ?? 12} label={t("updates.fontSize")} format={pt} onPick={(v) => onChange({ fontSize: v })} testId="annot-font-size" />
      <FontPicker current={fontOf(o)} allowOther onPick={(f) => onChange(fontPatch(f, o.custom))} testId="annot-font" />
      <FillControl current={o.color} title="updates.calloutFill" onPick={(c) => onChange({ color: c, backgroundColor: c })} testId="annot-bubble-fill" />
      <FillControl current={o.fontColor} label="updates.text" title="updates.textColor" allowNone={false} onPick={(c) => onChange({ fontColor: c.toLowerCase() })} testId="annot-text-color" />
      <NumberSelect
        values={MENU_CHOICES.bubbleBorders}
        current={displayedWidth(o as never)}
        label={t("updates.lineWidth")}
        format={pt}
        onPick={(v) => onChange({ strokeWidth: v })}
        testId="annot-bubble-width"
      />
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
  const [noteSize, setNoteSize] = useState(() => readNoteFontSize());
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
  const controls = new Set(menuControls(a));
  const editable = !context.contentLocked;
  const dashKey = dashKeyOf({ ...(object as StrokeLike), strokeWidth: width });
  return (
    <MenuFrame wrapper={menuWrapperProps} testId="annot-menu" kind={kind}>
      {controls.has("comment") && <CommentField key={object.id} annotation={annotation} documentId={documentId} object={object} note={kind === "note"} noteFontSize={noteSize} />}
      {controls.has("author") && (
        <div className="tv-annot-author">
          {t("updates.authorPrefix")}
          {object.author}
        </div>
      )}
      {controls.has("link") && <LinkRow documentId={documentId} object={object} onChange={change} />}
      {editable && <ColourRow current={currentColour(a)} onPick={(c) => change(colourPatch(a, c))} caption={kind === "shape" ? t("updates.strokeColor") : undefined} />}
      {editable && controls.has("bubble") && <BubbleRow object={object} onChange={change} />}
      {editable && controls.has("textAlign") && <TextAlignRow object={object} onChange={change} />}
      {editable && controls.has("lineEndings") && <LineRow object={object} onChange={change} />}
      <div className="tv-annot-row">
        {editable && controls.has("textBox") && <TextBoxControls object={object} pageWidth={page.width} onChange={change} />}
        {editable && controls.has("width") && (
          <NumberSelect
            values={menuWidths(a)}
            current={width}
            label={t("updates.lineWidth")}
            format={(w) => (w === 0 ? t("updates.noStroke") : t("updates.widthPoints", { width: w }))}
            onPick={(w) => {
              if (isInvisibleShapeWidth(a, w) && kind === "shape") showToast(t("updates.invisibleShape"));
              change(widthPatch(a, w, kind === "shape", isDashKind(a)));
            }}
            testId="annot-width"
          />
        )}
        {editable && controls.has("dash") && (
          <Chooser
            values={DASH_STYLES.map((d) => d.key)}
            current={dashKey}
            title={t("viewer.lineStyle")}
            labelOf={(k) => t(DASH_STYLES.find((d) => d.key === k)?.label ?? "viewer.solid")}
            preview={(k) => <DashPreview dashKey={k} />}
            onPick={(k) => change({ ...dashPatch(k, width) })}
            testId="annot-dash"
          />
        )}
        {editable && controls.has("opacity") && (
          <NumberSelect
            values={MENU_CHOICES.opacities}
            current={a.opacity ?? 1}
            descending
            label={t("updates.opacityHint")}
            format={(v) => t("updates.opacity", { percent: percent(v) })}
            onPick={(v) => change({ opacity: v })}
            testId="annot-opacity"
          />
        )}
        {editable && controls.has("shapeFill") && (
          <>
            <FillControl current={a.color} onPick={(c) => change({ color: c })} testId="annot-fill" />
            <NumberSelect
              values={MENU_CHOICES.opacities}
              current={a.opacity ?? 1}
              descending
              label={t("viewer.opacityLabel")}
              format={(v) => t("viewer.opacity", { percent: percent(v) })}
              onPick={(v) => change({ opacity: v })}
              testId="annot-opacity"
            />
          </>
        )}
        {controls.has("noteSize") && (
          <NumberSelect
            values={MENU_CHOICES.noteSizes}
            current={noteSize}
            label={t("viewer.noteFontSize")}
            format={(v) => `${t("viewer.text")} ${v}`}
            onPick={(v) => {
              writeNoteFontSize(v);
              setNoteSize(v);
            }}
            testId="annot-note-size"
          />
        )}
        <span className="tv-annot-actions">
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
        </span>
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
  const custom = extraOf(object);
  const arrow = Number(custom.tvArrow) > 0 ? Number(custom.tvArrow) : 1;
  const endingLabel = (v: number) => {
    const known = LINE_ENDINGS.find((e) => e.value === v);
    return known ? t("viewer.lineEndingChoice", { ending: t(known.label) }) : t("viewer.lineEndingOther");
  };
  const arrowLabel = (v: number) => {
    const known = ARROW_SIZES.find((s) => s.value === v);
    return known ? t("viewer.arrowChoice", { size: t(known.label) }) : t("viewer.arrowMultiplier", { factor: v });
  };
  return (
    <div className="tv-annot-row">
      {(["start", "end"] as const).map((side) => (
        <Chooser
          key={side}
          values={LINE_ENDINGS.map((e) => e.value)}
          current={a.lineEndings?.[side] ?? PdfAnnotationLineEnding.None}
          title={t("viewer.lineEndingHint", { end: t(side === "start" ? "viewer.lineStart" : "viewer.lineEnd") })}
          labelOf={endingLabel}
          preview={(v) => (LINE_ENDINGS.some((e) => e.value === v) ? <EndingPreview value={v} side={side} /> : null)}
          onPick={(v) => onChange(endingPatch(a, side, v))}
          testId={`annot-ending-${side}`}
        />
      ))}
      <Chooser
        values={ARROW_SIZES.map((s) => s.value)}
        current={arrow}
        title={t("viewer.arrowSizeHint")}
        labelOf={arrowLabel}
        preview={(v) => <ArrowSizePreview size={v} />}
        onPick={(v) => onChange({ custom: { ...custom, tvArrow: v } })}
        testId="annot-arrow-size"
      />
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

type TextBoxObject = PdfAnnotationObject & { fontSize?: number; textAlign?: number; verticalAlign?: number; strokeWidth?: number; rotation?: number; color?: string; backgroundColor?: string };

function TextAlignRow({ object, onChange }: { object: PdfAnnotationObject; onChange: (patch: Record<string, unknown>) => void }) {
  const t = useT();
  const o = object as TextBoxObject;
  const alignButtons = (items: { value: number; key: string }[], current: number, prop: "textAlign" | "verticalAlign") =>
    items.map((item) => (
      <button
        key={`${prop}-${item.value}`}
        className="tv-menu-button"
        title={t("updates.alignLabel", { label: t(item.key) })}
        aria-pressed={current === item.value}
        onClick={() => onChange({ [prop]: item.value })}
        data-testid={`annot-${prop}-${item.value}`}
      >
        {t(item.key)}
      </button>
    ));
  return (
    <div className="tv-annot-row" title={t("updates.textAlignmentHint")} data-testid="annot-alignment">
      <span className="tv-annot-caption">{t("updates.alignment")}</span>
      {alignButtons(TEXT_ALIGN, o.textAlign ?? PdfTextAlignment.Left, "textAlign")}
      <span className="tv-annot-caption">|</span>
      {alignButtons(VERTICAL_ALIGN, o.verticalAlign ?? PdfVerticalAlignment.Top, "verticalAlign")}
    </div>
  );
}

// A text box's font size (the box reflows), font, background and border width (the box grows).
function TextBoxControls({ object, pageWidth, onChange }: { object: PdfAnnotationObject; pageWidth: number; onChange: (patch: Record<string, unknown>) => void }) {
  const t = useT();
  const o = object as TextBoxObject;
  const size = o.fontSize ?? 12;
  const border = o.strokeWidth ?? 0;
  const setSize = (next: number) => {
    if (o.rotation) return onChange({ fontSize: next });
    onChange({ fontSize: next, rect: reflowTextBox(object.rect as Box, size, next, pageWidth, oneLineHeight(next, border)) });
  };
  const setBorder = (next: number) => {
    if (o.rotation) return onChange({ strokeWidth: next });
    onChange({ strokeWidth: next, rect: borderResize(object.rect as Box, border, next) });
  };
  return (
    <>
      <NumberSelect values={MENU_CHOICES.fontSizes} current={size} label={t("updates.fontSize")} format={pt} onPick={setSize} testId="annot-font-size" />
      <FontPicker current={fontOf(o)} allowOther onPick={(f) => onChange(fontPatch(f, o.custom))} testId="annot-font" />
      <FillControl
        current={o.backgroundColor ?? o.color}
        label="updates.background"
        title="updates.textBackgroundHint"
        onPick={(c) => onChange({ color: c, backgroundColor: c })}
        testId="annot-background"
      />
      <NumberSelect
        values={MENU_CHOICES.textBorders}
        current={border}
        label={t("updates.borderWidth")}
        format={(w) => (w === 0 ? t("viewer.noBorder") : t("viewer.borderPoints", { width: w }))}
        onPick={setBorder}
        testId="annot-border"
      />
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
