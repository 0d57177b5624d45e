// Every style sheet of the page in one <style> element, so that jsdom's computed styles follow the
// same rules as the window (the tests do not load CSS through their imports).
const SHEETS = import.meta.glob<string>("../**/*.css", { query: "?raw", import: "default", eager: true });

/** Adds the sheets to the document; the answer removes them again. */
export function withPageStyles(): () => void {
  const style = document.createElement("style");
  style.textContent = Object.values(SHEETS).join("\n");
  document.head.append(style);
  return () => style.remove();
}
