// Folder paths of the desk. Paths are POSIX: "/" separates, the root is "/", and a backslash is an
// ordinary character of a name.

export const ROOT = "/";
export const MAX_CRUMBS = 128;

// The path without trailing slashes ("/" stays "/").
export function trimTrailing(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  return trimmed === "" && path.startsWith("/") ? ROOT : trimmed;
}

// The last component of a path ("/" for the root).
export function lastComponent(path: string): string {
  const trimmed = trimTrailing(path);
  if (trimmed === ROOT) return ROOT;
  return trimmed.slice(trimmed.lastIndexOf("/") + 1);
}

// The parent folder; the root and a path without a separator are their own parents.
export function parentFolder(path: string): string {
  const trimmed = trimTrailing(path);
  const at = trimmed.lastIndexOf("/");
  if (at < 0) return trimmed;
  return trimTrailing(trimmed.slice(0, at)) || ROOT;
}

export interface Crumb {
  label: string;
  path: string;
}

// The folder and its ancestors from the root, each by its last component (at most 128 levels, the
// deepest kept).
export function breadcrumbs(path: string): Crumb[] {
  const crumbs: Crumb[] = [];
  let current = trimTrailing(path);
  for (;;) {
    crumbs.unshift({ label: lastComponent(current), path: current });
    const parent = parentFolder(current);
    if (parent === current) break;
    current = parent;
  }
  return crumbs.slice(-MAX_CRUMBS);
}

// A name inside a folder, always joined with "/".
export function joinPath(folder: string, name: string): string {
  const trimmed = trimTrailing(folder);
  return trimmed === ROOT ? `/${name}` : `${trimmed}/${name}`;
}
