// Extra data the view keeps right: foreign text adopted once a person changes more than its place,
// and borderless shapes kept without a stroke.

const PLACE_ONLY = new Set(["rect", "unrotatedRect", "author", "modified"]);

interface Sized {
  rect?: { size: { width: number; height: number } };
}

// True when a change of a foreign FreeText touches anything besides its position.
export function adoptsForeignText(original: Sized, patch: Record<string, unknown> & Sized): boolean {
  if (Object.keys(patch).some((key) => !PLACE_ONLY.has(key))) return true;
  const before = original.rect?.size;
  const after = patch.rect?.size;
  return !!before && !!after && (Math.abs(before.width - after.width) > 1e-6 || Math.abs(before.height - after.height) > 1e-6);
}

// True for an annotation stored without a border whose stroke width is not 0 yet.
export function needsNoStroke(a: { custom?: unknown; strokeWidth?: number }): boolean {
  const custom = a.custom as { tvNoStroke?: unknown } | undefined;
  return custom?.tvNoStroke === true && (a.strokeWidth ?? 0) !== 0;
}
