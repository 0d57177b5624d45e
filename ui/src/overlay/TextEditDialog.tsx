// The text-edit dialog: the selected line of page text replaced by new text that the back end draws.
import { useRegistry } from "@embedpdf/core/react";
import type { PdfDocumentObject } from "@embedpdf/models";
import { useSelectionCapability } from "@embedpdf/plugin-selection/react";
import { Loader2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { FontPicker } from "../annotations/FontPicker";
import { FONT_CHOICES } from "../annotations/fonts";
import { showToast } from "../dialogs/dialogStore";
import { errorDetail, type DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { translate, useT } from "../i18n/i18n";
import { platform } from "../platform";
import { cn } from "../ui/cn";
import { taskPromise } from "../viewer/bridge";
import { baselineOf, isSingleLine, sourceFontOf, TEXT_EDIT_COLOURS, textEditFontSize, unrotateBox, type Box, type SourceFont } from "./textEdit";

export interface TextEditTarget {
  pageIndex: number;
  // What the person had typed (kept when the view is rebuilt after a failed replacement).
  draft?: { text: string; sizeText: string; colour: number; font: string };
  rects: { origin: { x: number; y: number }; size: { width: number; height: number } }[];
  bbox: Box;
  text: string;
  sourceFont: SourceFont | null;
  baseline: number | null;
}

// The dialog open per document: it outlives a rebuild of the view (a failed replacement reloads the
// document as it was and stays open).
const openTargets = new Map<string, TextEditTarget>();

// The selection menu asks for the dialog of a document; the document's view shows it.
const requests = new Set<(documentId: string) => void>();
export function requestTextEdit(documentId: string): void {
  requests.forEach((listener) => listener(documentId));
}

type Registry = NonNullable<ReturnType<typeof useRegistry>["registry"]>;

function viewerDocument(registry: Registry | null, id: string): PdfDocumentObject | null {
  return registry?.getStore().getState().core.documents[id]?.document ?? null;
}

// The document view's side: listens for requests, reads the selection and shows the dialog.
export function useTextEdit(documentId: string, documents: DocumentStore, actions: DocumentActions) {
  const { registry } = useRegistry();
  const { provides: selection } = useSelectionCapability();
  const [target, setTargetState] = useState<TextEditTarget | null>(() => openTargets.get(documentId) ?? null);
  const setTarget = useCallback(
    (next: TextEditTarget | null) => {
      if (next) openTargets.set(documentId, next);
      else openTargets.delete(documentId);
      setTargetState(next);
    },
    [documentId],
  );

  const open = useCallback(async () => {
    if (!selection) return;
    const scope = selection.forDocument(documentId);
    const parts = scope.getFormattedSelection().filter((p) => p.segmentRects.length > 0);
    if (parts.length === 0) return showToast(translate("viewer.selectTextToEdit"), "error");
    if (parts.length > 1) return showToast(translate("viewer.editOnePage"), "error");
    const [part] = parts;
    const bbox = { x: part.rect.origin.x, y: part.rect.origin.y, width: part.rect.size.width, height: part.rect.size.height };
    const text = (await taskPromise(scope.getSelectedText()).catch(() => [] as string[])).join("");
    let sourceFont: SourceFont | null = null;
    let baseline: number | null = null;
    const doc = viewerDocument(registry, documentId);
    const page = doc?.pages[part.pageIndex];
    if (registry && doc && page) {
      const engine = registry.getEngine();
      sourceFont = await taskPromise(engine.getPageTextRuns(doc, page)).then((r) => sourceFontOf(r.runs, bbox), () => null);
      baseline = await taskPromise(engine.getPageGlyphs(doc, page)).then((g) => baselineOf(g, bbox), () => null);
    }
    setTarget({ pageIndex: part.pageIndex, rects: part.segmentRects, bbox, text, sourceFont, baseline });
  }, [selection, registry, documentId, setTarget]);

  useEffect(() => {
    const listener = (id: string) => id === documentId && void open();
    requests.add(listener);
    return () => void requests.delete(listener);
  }, [documentId, open]);

  const dialog = target ? (
    <TextEditDialog
      documentId={documentId}
      target={target}
      documents={documents}
      actions={actions}
      registry={registry}
      clearSelection={() => selection?.forDocument(documentId).clear()}
      onClose={() => setTarget(null)}
      keepDraft={(draft) => openTargets.set(documentId, { ...target, draft })}
    />
  ) : null;
  return { dialog };
}

interface Props {
  documentId: string;
  target: TextEditTarget;
  documents: DocumentStore;
  actions: DocumentActions;
  registry: Registry | null;
  clearSelection: () => void;
  onClose: () => void;
  keepDraft: (draft: NonNullable<TextEditTarget["draft"]>) => void;
}

function TextEditDialog({ documentId, target, documents, actions, registry, clearSelection, onClose, keepDraft }: Props) {
  const t = useT();
  const [text, setText] = useState(target.draft?.text ?? target.text);
  const [sizeText, setSizeText] = useState(target.draft?.sizeText ?? "12");
  const [colour, setColour] = useState(target.draft?.colour ?? 0);
  const [font, setFont] = useState(target.draft?.font ?? target.sourceFont?.key ?? "gothic");
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), []);
  const size = Number.isFinite(Number(sizeText)) && sizeText.trim() !== "" ? Math.min(72, Math.max(4, Number(sizeText))) : 12;
  const original = target.sourceFont;

  const replace = async () => {
    setBusy(true);
    const was = documents.get(documentId);
    try {
      await actions.replaceContent(documentId, async (step) => {
        let before: Uint8Array | null = null;
        try {
          const doc = viewerDocument(registry, documentId);
          const page = doc?.pages[target.pageIndex];
          if (!registry || !doc || !page) throw new Error(translate("viewer.documentNotLoaded"));
          before = await step.export();
          const removed = await taskPromise(registry.getEngine().redactTextInRects(doc, page, target.rects as never, { drawBlackBoxes: false }));
          if (!removed) throw new Error(translate("viewer.documentNotLoaded"));
          // Boxes are as the page is shown; the text block is placed (and sized) in the unrotated page. A
          // document the viewer opened with normalised rotation already gives unrotated boxes.
          const turns = doc.normalizedRotation ? 0 : page.rotation & 3;
          const unrotatedWidth = turns % 2 ? page.size.height : page.size.width;
          const unrotatedHeight = turns % 2 ? page.size.width : page.size.height;

          const box = unrotateBox(target.bbox, turns, unrotatedWidth, unrotatedHeight);
          const single = isSingleLine(text, box, size);
          const bytes = await step.export();
          const edited = await platform.addTextBlock(bytes, {
            pageIndex: target.pageIndex,
            x: box.x,
            y: box.y,
            width: box.width + 0.5,
            height: box.height,
            text,
            fontSize: textEditFontSize(text, box, size),
            color: TEXT_EDIT_COLOURS[colour].value,
            baseline: single && turns === 0 ? target.baseline : null,
            font,
          });
          await step.replace(edited);
        } catch (failure) {
          // The removal is taken back: the document as it was before, with its dirty flag. Not when an
          // edit came in meanwhile: the earlier bytes would drop it.
          if (before && !step.changed()) await step.replace(before, { dirty: was?.dirty ?? false }).catch((e) => console.warn("restore failed", e));
          throw failure;
        }
      });
      clearSelection();
      showToast(translate("viewer.textEdited"), "success");
      onClose();
    } catch (failure) {
      showToast(translate("viewer.editErrorDetail", { error: errorDetail(failure) }), "error");
      // The dialog stays open with what was typed.
      keepDraft({ text, sizeText, colour, font });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="tv-dialog-backdrop" data-modal="" data-testid="text-edit-dialog">
      <form
        className="tv-dialog tv-textedit-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="tv-textedit-title"
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Escape" && !busy) onClose();
        }}
        onSubmit={(e) => {
          e.preventDefault();
          if (!busy) void replace();
        }}
      >
        <h2 id="tv-textedit-title">{t("viewer.editText")}</h2>
        <p className="tv-help">{t("viewer.editTextExplanation", { count: target.pageIndex + 1 })}</p>
        <textarea ref={field} className="tv-field tv-textedit-text" rows={3} value={text} onChange={(e) => setText(e.target.value)} data-testid="text-edit-text" />
        <div className="tv-form-grid">
          <label htmlFor="tv-te-size">{t("viewer.fontSize")}</label>
          <div className="tv-form-row">
            <input id="tv-te-size" className="tv-field tv-field-short" type="number" step={0.5} min={4} max={72} value={sizeText} onChange={(e) => setSizeText(e.target.value)} data-testid="text-edit-size" />
            pt
            {original && original.size !== size && original.size >= 4 && original.size <= 72 && (
              <button type="button" className="tv-button" title={t("updates.originalSize")} onClick={() => setSizeText(String(original.size))} data-testid="text-edit-original-size">
                {t("updates.sizePrefix")}
                {original.size}pt）
              </button>
            )}
          </div>
          <label htmlFor="tv-te-font">{t("updates.font")}</label>
          <FontPicker id="tv-te-font" current={FONT_CHOICES.find((f) => f.key === font)} onPick={(f) => setFont(f.key)} testId="text-edit-font" />
          <span>{t("viewer.color")}</span>
          <div className="tv-form-row">
            {TEXT_EDIT_COLOURS.map((c, i) => (
              <button
                key={c.key}
                type="button"
                className={cn("tv-colour-button", colour === i && "tv-colour-active")}
                title={t(c.key)}
                aria-label={t(c.key)}
                aria-pressed={colour === i}
                style={{ background: `rgb(${c.value.map((v) => Math.round(v * 255)).join(",")})` }}
                onClick={() => setColour(i)}
              />
            ))}
          </div>
        </div>
        <p className="tv-help">
          {original ? t("updates.originalFont", { family: original.family, size: original.size }) + " " : ""}
          {t("updates.fontEmbed")}
        </p>
        <div className="tv-dialog-buttons">
          <button type="button" className="tv-button" disabled={busy} onClick={onClose} data-testid="text-edit-cancel">
            {t("viewer.cancel")}
          </button>
          <button type="submit" className="tv-button tv-button-primary" disabled={busy} data-testid="text-edit-apply">
            {busy && <Loader2 className="tv-spin" size={14} />} {t("viewer.editAction")}
          </button>
        </div>
      </form>
    </div>
  );
}
