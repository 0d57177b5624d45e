// The length unit and area unit selects of the measure bar and the measurement panel.
import { useT } from "../i18n/i18n";
import { AREA_SIGNS, type AreaUnit, type LengthUnit } from "./values";

const LENGTH_UNITS: readonly LengthUnit[] = ["mm", "cm", "m"];
const AREA_UNITS: readonly AreaUnit[] = ["m2", "cm2", "mm2"];

export function LengthUnitSelect({ value, onPick, className, testId }: { value: string; onPick: (unit: LengthUnit) => void; className: string; testId: string }) {
  const t = useT();
  return (
    <select className={className} title={t("company038.lengthUnit")} aria-label={t("company038.lengthUnit")} value={value} onChange={(e) => onPick(e.target.value as LengthUnit)} data-testid={testId}>
      {LENGTH_UNITS.map((u) => (
        <option key={u} value={u}>
          {u}
        </option>
      ))}
    </select>
  );
}

export function AreaUnitSelect({ value, onPick, className, testId }: { value: string; onPick: (unit: AreaUnit) => void; className: string; testId: string }) {
  const t = useT();
  return (
    <select className={className} title={t("company038.areaUnit")} aria-label={t("company038.areaUnit")} value={value} onChange={(e) => onPick(e.target.value as AreaUnit)} data-testid={testId}>
      {AREA_UNITS.map((u) => (
        <option key={u} value={u}>
          {AREA_SIGNS[u]}
        </option>
      ))}
    </select>
  );
}
