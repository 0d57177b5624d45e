// The front end's folders in layers, top to bottom: a module may import from its own folder and from
// the folders below it, never from one above. `npm run lint:deps` checks it (and `tools/run-tests.sh`
// runs that). The README's Layout section says what each folder is.
//
// A folder listed here covers its subfolders, except a subfolder listed on its own line.
/** @type {string[]} */
const LAYERS = [
  ".", // main.tsx: the page's entry
  "boot",
  "workspace",
  "docview",
  "help",
  "shortcuts",
  "annotate",
  "settings",
  "organizer",
  "desk",
  "sidepanel",
  "ocr",
  "printing",
  "overlay",
  "redaction",
  "selection",
  "modes",
  "clipboard",
  "signatures",
  "stamps",
  "documents",
  "measure",
  "annotations/own",
  "annotations",
  "testing",
  "viewer",
  "keys",
  "dialogs",
  "ui",
  "platform",
  "i18n",
  "styles",
];

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// The modules of one layer: the files of its folder and of its subfolders not listed themselves.
function layerPath(folder) {
  if (folder === ".") return "^src/[^/]+$";
  const own = LAYERS.filter((other) => other.startsWith(`${folder}/`)).map((sub) => `${escape(sub.slice(folder.length + 1))}/`);
  return `^src/${escape(folder)}/${own.length ? `(?!${own.join("|")})` : ""}`;
}

const upward = LAYERS.slice(1).map((folder, i) => ({
  name: "no-upward-import",
  comment: `${folder === "." ? "src" : `src/${folder}`} may import only its own folder and the layers below it (${LAYERS.slice(i + 2).join(", ") || "none"}).`,
  severity: "error",
  from: { path: layerPath(folder) },
  to: { path: LAYERS.slice(0, i + 1).map(layerPath) },
}));

/** @type {import("dependency-cruiser").IConfiguration} */
module.exports = {
  forbidden: [
    ...upward,
    {
      name: "not-in-layers",
      comment: "Every folder of src has its place in the layer list of .dependency-cruiser.cjs.",
      severity: "error",
      from: {},
      to: { path: "^src/", pathNot: LAYERS.map(layerPath) },
    },
    {
      name: "not-in-layers",
      comment: "Every folder of src has its place in the layer list of .dependency-cruiser.cjs.",
      severity: "error",
      from: { path: "^src/", pathNot: LAYERS.map(layerPath) },
      to: {},
    },
    {
      name: "no-folder-cycle",
      comment: "Two folders never import each other, however indirectly.",
      severity: "error",
      scope: "folder",
      from: {},
      to: { circular: true },
    },
    {
      name: "no-circular",
      comment: "Two modules never import each other, however indirectly.",
      severity: "error",
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    includeOnly: "^src/",
    // Type-only imports tie folders together as much as any other.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: {
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      extensions: [".ts", ".tsx", ".js", ".mjs", ".cjs", ".json"],
    },
    reporterOptions: {
      text: { highlightFocused: true },
    },
  },
};
