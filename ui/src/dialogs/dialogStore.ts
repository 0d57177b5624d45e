// The window's modal dialogs (the first pending one is shown) and its toasts.
import { createStore } from "zustand/vanilla";
import { translate } from "../i18n/i18n";

export interface DialogButton {
  label: string;
  value: string | boolean | null;
  primary?: boolean;
  danger?: boolean;
}

export interface DialogInput {
  label: string;
  type?: string;
  initial?: string;
}

export interface DialogSelect {
  label: string;
  initial?: string;
  options: { value: string; label: string }[];
}

export interface DialogAnswer {
  choice: string | boolean | null;
  input: string;
  selection: string;
}

export interface DialogRequest {
  id: number;
  title: string;
  message: string;
  buttons: DialogButton[];
  input?: DialogInput;
  select?: DialogSelect;
  resolve: (answer: DialogAnswer) => void;
}

export type ToastKind = "info" | "success" | "error";

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

export interface DialogState {
  dialogs: DialogRequest[];
  toasts: Toast[];
}

export const TOAST_MS = 4_000;
export const ERROR_TOAST_MS = 8_000;

export const dialogStore = createStore<DialogState>(() => ({ dialogs: [], toasts: [] }));

let nextId = 1;

export function showDialog(request: Omit<DialogRequest, "id" | "resolve">): Promise<DialogAnswer> {
  return new Promise((resolve) => {
    const entry: DialogRequest = { ...request, id: nextId++, resolve };
    dialogStore.setState((s) => ({ dialogs: [...s.dialogs, entry] }));
  });
}

// Answers a dialog and removes it; the next pending one is shown.
export function answerDialog(id: number, choice: string | boolean | null, input = "", selection?: string): void {
  const entry = dialogStore.getState().dialogs.find((d) => d.id === id);
  if (!entry) return;
  dialogStore.setState((s) => ({ dialogs: s.dialogs.filter((d) => d.id !== id) }));
  entry.resolve({ choice, input, selection: selection ?? entry.select?.initial ?? "" });
}

export async function confirmDialog(title: string, message: string, okLabel = "support.common.ok"): Promise<boolean> {
  const { choice } = await showDialog({
    title,
    message,
    buttons: [
      { label: translate("support.common.cancel"), value: false },
      { label: translate(okLabel), value: true, primary: true },
    ],
  });
  return choice === true;
}

export function dismissToast(id: number): void {
  dialogStore.setState((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}

export function showToast(text: string, kind: ToastKind = "info"): number {
  const id = nextId++;
  dialogStore.setState((s) => ({ toasts: [...s.toasts, { id, kind, text }] }));
  setTimeout(() => dismissToast(id), kind === "error" ? ERROR_TOAST_MS : TOAST_MS);
  return id;
}
