// The annotation palette in the real window: annotate mode and picking a tool.
import { waitFor } from "./documents.mjs";

// Tools that live in a group's menu, by the group's name.
const GROUP_OF = { tag: "note", textComment: "note", line: "line", lineArrow: "line", polyline: "line", square: "shape", circle: "shape", polygon: "shape", cloud: "shape" };

export async function annotateMode(app) {
  if (await app.execute(`return !!document.querySelector('[data-testid="annotation-bar"]')`)) return;
  await (await app.findElement('[data-testid="mode-annotate"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="annotation-bar"]')`, 10000, "the annotation bar");
}

// Picks a palette tool in annotate mode (a tool already pressed stays on).
export async function chooseTool(app, id) {
  await annotateMode(app);
  const group = id.startsWith("bubble:") ? "bubble" : GROUP_OF[id];
  const pressed = group
    ? `(() => { const b = document.querySelector('[data-testid="group-${group}-main"]'); return b && b.dataset.tool === "${id}" && b.getAttribute("aria-pressed") === "true"; })()`
    : `document.querySelector('[data-testid="tool-${id}"]').getAttribute("aria-pressed") === "true"`;
  if (await app.execute(`return ${pressed}`)) return;
  if (group) {
    await (await app.findElement(`[data-testid="group-${group}-menu"]`)).click();
    await (await app.findElement(`[data-testid="menu-tool-${id}"]`)).click();
  } else {
    await (await app.findElement(`[data-testid="tool-${id}"]`)).click();
  }
  await waitFor(app, pressed, 10000, `tool ${id} pressed`);
}
