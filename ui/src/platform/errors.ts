// The front end's error for a failed native call. The back end answers an ErrorPayload
// {code, message, messageKey, messageParams}; the shell's own refusals (403, an unknown command,
// 503 while starting) answer a bare JSON string.
import { translateNativeMessage } from "../i18n/native";

export type NativeParams = Record<string, unknown>;

export interface ErrorPayload {
  code: string;
  message: string;
  messageKey?: string | null;
  messageParams?: NativeParams | null;
}

export class NativeError extends Error {
  readonly code: string;
  readonly messageKey?: string;
  readonly messageParams?: NativeParams;
  // The back end's own text (Japanese), shown when the key has no translation.
  readonly rawMessage: string;

  constructor(code: string, rawMessage: string, messageKey?: string, messageParams?: NativeParams) {
    super();
    this.name = "NativeError";
    this.code = code;
    this.rawMessage = rawMessage;
    if (typeof messageKey === "string") this.messageKey = messageKey;
    if (messageParams && typeof messageParams === "object" && !Array.isArray(messageParams)) this.messageParams = messageParams;
    // Computed on each read, so that a language switch shows in the next message read.
    Object.defineProperty(this, "message", {
      configurable: true,
      enumerable: false,
      get: () =>
        this.messageKey === undefined ? this.rawMessage : translateNativeMessage(this.messageKey, this.messageParams, this.rawMessage),
    });
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Any failure as a NativeError: an object with code and message keeps code, message, messageKey and
// messageParams; anything else becomes code "general" with its text.
export function toNativeError(failure: unknown): NativeError {
  if (failure instanceof NativeError) return failure;
  if (isRecord(failure) && typeof failure.code === "string" && "message" in failure) {
    const message = typeof failure.message === "string" ? failure.message : String(failure.message);
    const key = typeof failure.messageKey === "string" ? failure.messageKey : undefined;
    const params = isRecord(failure.messageParams) ? failure.messageParams : undefined;
    return new NativeError(failure.code, message, key, params);
  }
  if (failure instanceof Error) return new NativeError("general", failure.message);
  return new NativeError("general", typeof failure === "string" ? failure : String(failure));
}
