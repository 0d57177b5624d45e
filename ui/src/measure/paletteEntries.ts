// The measure group of the tool palette.
import { DraftingCompass, Ruler, RulerDimensionLine, SquareDashed, Waypoints } from "lucide-react";
import type { PaletteGroup, ToolDefinition } from "../annotations/palette";

export const MEASURE_GROUP: PaletteGroup = { id: "measure", label: "company038.measure" };

export const MEASURE_ENTRIES: ToolDefinition[] = [
  {
    id: "measureDistance",
    row: 6,
    group: "measure",
    label: "company038.distance",
    shortLabel: "company038.distanceShort",
    hint: "company038.distanceHint",
    icon: Ruler,
    role: "measure",
    stroke: true,
  },
  { id: "measurePerimeter", row: 6, group: "measure", label: "company038.perimeter", hint: "company038.perimeterHint", icon: Waypoints, role: "measure", stroke: true },
  {
    id: "measureArea",
    row: 6,
    group: "measure",
    label: "company038.area",
    shortLabel: "company038.areaShort",
    hint: "company038.areaHint",
    icon: SquareDashed,
    role: "measure",
    stroke: true,
  },
  {
    id: "measureAngle",
    row: 6,
    group: "measure",
    label: "company038.angle",
    shortLabel: "company038.angleShort",
    hint: "company038.angleHint",
    icon: DraftingCompass,
    role: "measure",
    stroke: true,
  },
  {
    id: "measureCalibrate",
    row: 6,
    group: "measure",
    label: "company038.calibrate",
    shortLabel: "company038.calibrateShort",
    hint: "company038.calibrateToolHint",
    icon: RulerDimensionLine,
    role: "measure",
  },
];
