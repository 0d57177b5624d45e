// One OCR run of a document, from the button's click to the reloaded document: the dialog, the
// path (in the page for English and Mongolian with English, the back end for Japanese), the checks
// that keep the user's edits, and the toast that ends it.
import { createStore } from "zustand/vanilla";
import type { DialogAnswer, DialogRequest, ToastKind } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentRecord } from "../documents/documentStore";
import type { ReplaceContent } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter, Progress } from "../platform/types";
import { normalizeOcrLanguage, pickInstalledLanguage, readOcrLanguage, readSummary, rememberOcrLanguage, type OcrChoice, type OcrSummary } from "./ocrText";
import { checkCancelled, requirePages, runLocalOcr, type LocalOcrDeps, type OcrViewerPages, type RunControl } from "./runLocalOcr";

export interface RunState {
  cancelRequested: boolean;
  progress: Progress;
}

// The runs going, by document id.
export const ocrRuns = createStore<Record<string, RunState>>(() => ({}));

export function requestOcrCancel(documentId: string): void {
  ocrRuns.setState((s) => (s[documentId] ? { ...s, [documentId]: { ...s[documentId], cancelRequested: true } } : s));
}

export interface OcrRunDeps {
  platform: Pick<PlatformAdapter, "kind" | "ocrLanguages" | "ocr">;
  local: Omit<LocalOcrDeps, "pages">;
  document(id: string): DocumentRecord | undefined;
  replaceContent: ReplaceContent;
  pages(id: string): OcrViewerPages | null;
  storage: Storage | null;
  showDialog(request: Omit<DialogRequest, "id" | "resolve">): Promise<DialogAnswer>;
  showToast(text: string, kind?: ToastKind): void;
}

export const OCR_CHOICES: readonly { value: OcrChoice; label: () => string }[] = [
  { value: "auto", label: () => translate("core.ocrAutoLanguage") },
  { value: "en", label: () => "English" },
  { value: "ja", label: () => translate("core.ocrWindows") },
];

// The toast that ends a run which changed the document.
export function doneToast(report: OcrSummary): { text: string; kind: ToastKind } {
  const recognised = report.pages.filter((p) => !p.skippedHasText);
  const empty = recognised.filter((p) => p.words === 0).length;
  const lines = [translate("core.ocrDone", { count: recognised.length, words: report.totalWords })];
  if (empty > 0) lines.push(translate("core.ocrEmpty", { count: empty }));
  lines.push(translate("core.saveToApply"));
  return { text: lines.join("\n"), kind: empty === recognised.length ? "error" : "success" };
}

async function pageHasAnyText(pages: OcrViewerPages, control: RunControl): Promise<void> {
  for (let i = 0; i < pages.pageCount; i++) {
    checkCancelled(control);
    if (await pages.hasText(i)) throw new Error(translate("ocr.local.existingText"));
  }
}

export async function startOcr(documentId: string, deps: OcrRunDeps): Promise<void> {
  if (deps.platform.kind !== "desktop") {
    deps.showToast(translate("core.ocrDesktop"), "error");
    return;
  }
  const installed = await deps.platform.ocrLanguages().then(
    (list) => (Array.isArray(list) ? list.filter((t): t is string => typeof t === "string") : []),
    () => [] as string[],
  );
  // The list shows its first entry when nothing is remembered; the answer must be that entry too.
  const initial: OcrChoice = readOcrLanguage(deps.storage) ?? "auto";
  const answer = await deps.showDialog({
    title: translate("core.ocrTitle"),
    message: translate("core.ocrBody"),
    select: { label: translate("core.ocrLanguage"), initial, options: OCR_CHOICES.map((c) => ({ value: c.value, label: c.label() })) },
    buttons: [
      { label: translate("core.cancel"), value: "cancel" },
      { label: translate("core.ocrForce"), value: "force" },
      { label: translate("core.ocrRun"), value: "run", primary: true },
    ],
  });
  if (answer.choice !== "force" && answer.choice !== "run") return;
  const force = answer.choice === "force";
  const choice = normalizeOcrLanguage(answer.selection);
  const tag = choice === "ja" ? pickInstalledLanguage("ja", installed) : null;
  if (choice === null || (choice === "ja" && tag === null)) {
    deps.showToast(translate("core.ocrUnavailable"), "error");
    return;
  }
  if (ocrRuns.getState()[documentId] || !deps.document(documentId)) return;

  ocrRuns.setState((s) => ({ ...s, [documentId]: { cancelRequested: false, progress: { done: 0, total: 0 } } }));
  rememberOcrLanguage(deps.storage, choice);
  const control: RunControl = {
    cancelled: () => ocrRuns.getState()[documentId]?.cancelRequested === true,
    progress: (progress) => ocrRuns.setState((s) => (s[documentId] ? { ...s, [documentId]: { ...s[documentId], progress } } : s)),
  };
  try {
    await deps.replaceContent(
      documentId,
      async (step) => {
        const exported = await step.export();
        if (force) await pageHasAnyText(requirePages(deps.pages(documentId)), control);
        let result: { bytes: Uint8Array; report: OcrSummary };
        if (choice === "ja") {
          const password = deps.document(documentId)?.password ?? null;
          const answer = await deps.platform.ocr(exported, { language: tag, force, password }, control.progress);
          result = { bytes: answer.bytes, report: readSummary(answer.report) };
        } else {
          result = await runLocalOcr(exported, choice === "auto" ? "mn" : "en", force, { ...deps.local, pages: deps.pages(documentId) }, control);
        }
        // A back-end run cannot be interrupted: its answer is dropped.
        if (control.cancelled()) return;
        step.check();
        if (!result.report.pages.some((p) => !p.skippedHasText)) {
          deps.showToast(translate("core.ocrSkip"), "info");
          return;
        }
        await step.replace(result.bytes);
        const toast = doneToast(result.report);
        deps.showToast(toast.text, toast.kind);
      },
      "ocr.local.changed",
    );
  } catch (failure) {
    deps.showToast(translate("core.ocrFailed", { error: errorDetail(failure) }), "error");
  } finally {
    const next = { ...ocrRuns.getState() };
    delete next[documentId];
    ocrRuns.setState(next, true);
  }
}
