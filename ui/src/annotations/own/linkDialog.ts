// The link target dialog: asked for a new own link and from the selection menu's change button.
import { PdfZoomMode, type PdfLinkTarget } from "@embedpdf/models";
import { showDialog, showToast } from "../../dialogs/dialogStore";
import { translate } from "../../i18n/i18n";
import { askLinkTarget, proposedPage, targetPage, targetUri, URI_ACTION, type LinkTargetLike, type TargetAnswer } from "./links";

export function pageTarget(pageIndex: number): PdfLinkTarget {
  return { type: "destination", destination: { pageIndex, zoom: { mode: PdfZoomMode.FitPage }, view: [] } };
}

export function targetOf(answer: Exclude<TargetAnswer, { kind: "invalid" }>): PdfLinkTarget {
  return answer.kind === "uri" ? { type: "action", action: { type: URI_ACTION, uri: answer.uri } } : pageTarget(answer.pageIndex);
}

// The dialog's first text: the current web address or page number, else the page proposed for a
// link on `pageIndex`.
export function initialTargetText(target: LinkTargetLike | undefined, pageIndex: number, pageCount: number): string {
  return targetUri(target) ?? String(targetPage(target) ?? proposedPage(pageIndex, pageCount));
}

// Asks until the answer is a safe web address or a page of the document; null when cancelled.
export async function askTargetInDialog(initial: string, pageCount: number): Promise<PdfLinkTarget | null> {
  const answer = await askLinkTarget(initial, pageCount, {
    ask: async (text) => {
      const reply = await showDialog({
        title: translate("updates.linkTarget"),
        message: translate("updates.targetPrompt", { count: pageCount }),
        input: { label: translate("updates.pageAddress"), initial: text },
        buttons: [
          { label: translate("updates.cancel"), value: false },
          { label: translate("updates.confirm"), value: true, primary: true },
        ],
      });
      return reply.choice === true ? (reply.input ?? "") : null;
    },
    toast: (key) => showToast(translate(key), "error"),
  });
  return answer ? targetOf(answer) : null;
}
