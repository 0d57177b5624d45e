// The whole tool palette of the annotation bar, in palette order: the annotation kinds' entries and
// groups, then those each feature exports for its tools (measuring). The bar and the keyboard command
// table both take their tools from here.
import { ANNOTATION_ENTRIES, ANNOTATION_GROUPS, type PaletteGroup, type ToolDefinition } from "../annotations/palette";
import { MEASURE_ENTRIES, MEASURE_GROUP } from "../measure/paletteEntries";

export const PALETTE_GROUPS: readonly PaletteGroup[] = [...ANNOTATION_GROUPS, MEASURE_GROUP];

export const PALETTE: readonly ToolDefinition[] = [...ANNOTATION_ENTRIES, ...MEASURE_ENTRIES];
