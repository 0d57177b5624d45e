// Own text boxes and sticky tags on screen: the text with padding and frame, edited in place, and
// grown while typing (to 4 pt before the page's right edge, then wrapped and grown downwards).
import { useDocumentState } from "@embedpdf/core/react";
import { standardFontCssProperties, type PdfFreeTextAnnoObject } from "@embedpdf/models";
import { useAnnotationCapability, type AnnotationRendererProps } from "@embedpdf/plugin-annotation/react";
import { useEffect, useRef, type CSSProperties, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { clearViewerEditing, ownKindsEvents, updateAnnotationSafely } from "./ownKindsEvents";
import { autoSize, committedText, LINE_FACTOR } from "./text";

let canvas: HTMLCanvasElement | null = null;

// The style of an own text's editable element.
export function ownTextStyle(a: PdfFreeTextAnnoObject, scale: number, isEditing: boolean, textAlign: CSSProperties["textAlign"]): CSSProperties {
  return {
    color: a.fontColor,
    fontSize: a.fontSize * scale,
    ...standardFontCssProperties(a.fontFamily),
    lineHeight: LINE_FACTOR,
    whiteSpace: "pre-wrap",
    overflowWrap: "anywhere",
    textAlign,
    outline: "none",
    cursor: isEditing ? "text" : "inherit",
  };
}

// Gives an editor the focus with the caret after its text.
export function focusAtEnd(element: HTMLElement): void {
  element.focus();
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(element);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

// The widest line of `text` in the element's font, in CSS px.
function measureWidest(text: string, element: HTMLElement): number {
  canvas ??= document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return 0;
  const style = getComputedStyle(element);
  context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  return Math.max(0, ...text.split("\n").map((line) => context.measureText(line).width));
}

// Distinct line tops of an element's text, more than half a line apart (at least one).
export function visualLineCount(element: HTMLElement, lineHeightPx: number): number {
  const range = document.createRange();
  range.selectNodeContents(element);
  const tops: number[] = [];
  for (const r of Array.from(range.getClientRects())) {
    if (r.width === 0 && r.height === 0) continue;
    if (!tops.some((t) => Math.abs(t - r.top) <= lineHeightPx / 2)) tops.push(r.top);
  }
  return Math.max(tops.length, 1);
}

export function OwnTextBox({ annotation, currentObject: a, isSelected, isEditing, scale, pageIndex, documentId, onClick }: AnnotationRendererProps<PdfFreeTextAnnoObject>) {
  const { provides } = useAnnotationCapability();
  const scope = provides?.forDocument(documentId);
  const doc = useDocumentState(documentId);
  const page = doc?.document?.pages[pageIndex]?.size;
  const editor = useRef<HTMLSpanElement>(null);
  const editing = useRef(false);
  const lastAuto = useRef<{ width: number; height: number } | null>(null);
  const border = a.strokeWidth ?? 0;
  const id = annotation.object.id;

  useEffect(() => {
    if (!isEditing || !editor.current) return;
    editing.current = true;
    focusAtEnd(editor.current);
  }, [isEditing]);

  const resize = (measure: boolean) => {
    const el = editor.current;
    if (!el || !page || !scope || a.rotation) return;
    const text = el.innerText ?? "";
    const size = a.rect.size;
    const last = lastAuto.current;
    const changedElsewhere = !last || Math.abs(last.width - size.width) > 0.01 || Math.abs(last.height - size.height) > 0.01;
    const next = autoSize({
      text,
      fontSize: a.fontSize,
      border,
      left: a.rect.origin.x,
      top: a.rect.origin.y,
      pageWidth: page.width,
      pageHeight: page.height,
      measuredWidth: measure ? measureWidest(text, el) / scale : 0,
      visualLines: measure ? visualLineCount(el, a.fontSize * scale * LINE_FACTOR) : text.split("\n").length,
      base: changedElsewhere ? size : null,
    });
    lastAuto.current = next;
    if (next.width !== size.width || next.height !== size.height) {
      // The view follows at once; the document gets the size with the next commit.
      scope.syncAnnotationObject(id, { rect: { origin: a.rect.origin, size: next } } as Partial<PdfFreeTextAnnoObject>);
    }
  };

  const onInput = () => {
    resize(false);
    let frames = 4;
    const step = () => {
      resize(true);
      if (--frames > 0) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  };

  const commit = () => {
    if (!editing.current || !scope) return;
    editing.current = false;
    const text = committedText(editor.current?.innerText ?? "");
    updateAnnotationSafely(scope, pageIndex, id, { contents: text, rect: a.rect } as Partial<PdfFreeTextAnnoObject>);
    ownKindsEvents.emit({ type: "editEnded", documentId, id, element: editor.current });
  };

  // A box removed or deselected while edited keeps what was typed.
  const commitRef = useRef(commit);
  commitRef.current = commit;
  useEffect(() => () => commitRef.current(), []);
  useEffect(() => {
    if (!isSelected && editing.current) commitRef.current();
  }, [isSelected]);

  const onKeyDown = (e: ReactKeyboardEvent<HTMLSpanElement>) => {
    if (e.key === "Escape" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      commit();
      const element = editor.current;
      element?.blur();
      clearViewerEditing(element);
    }
  };

  const tvFont = (a.custom as { tvFont?: string | null } | undefined)?.tvFont ?? undefined;
  const vertical = a.verticalAlign === 0 ? "flex-start" : a.verticalAlign === 1 ? "center" : "flex-end";
  const align = a.textAlign === 1 ? "center" : a.textAlign === 2 ? "right" : "left";
  const fill = a.color ?? a.backgroundColor;
  return (
    <div
      className="tv-ft"
      data-tv-font={tvFont}
      data-testid="tv-text"
      data-tv-own-text={id}
      data-selected={isSelected}
      data-editing={isEditing}
      style={{
        position: "absolute",
        inset: 0,
        cursor: isSelected && !isEditing ? "move" : "default",
        pointerEvents: !onClick ? "none" : isSelected && !isEditing ? "none" : "auto",
        zIndex: 2,
      }}
      onPointerDown={onClick}
    >
      <div
        style={{
          position: "absolute",
          inset: 0,
          boxSizing: "border-box",
          padding: `${(1 + border) * scale}px ${(2 + border) * scale}px`,
          background: fill && fill !== "transparent" ? fill : undefined,
          opacity: a.opacity ?? 1,
          display: "flex",
          flexDirection: "column",
          justifyContent: vertical,
          overflow: "hidden",
        }}
      >
        <span
          ref={editor}
          tabIndex={0}
          contentEditable={isEditing ? ("plaintext-only" as unknown as boolean) : false}
          suppressContentEditableWarning
          onInput={onInput}
          onCompositionEnd={onInput}
          onBlur={commit}
          onKeyDown={onKeyDown}
          style={ownTextStyle(a, scale, isEditing, align)}
        >
          {a.contents}
        </span>
      </div>
      {border > 0 && (
        <div style={{ position: "absolute", inset: 0, boxSizing: "border-box", border: `${border * scale}px solid ${a.fontColor || "#000000"}`, pointerEvents: "none" }} />
      )}
    </div>
  );
}
