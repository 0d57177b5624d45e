// The grid menu of the annotation bar: the spacing (a preset step or a typed one), snapping and a
// note that the grid is only a drawing aid.
import { Grid3x3 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { useT } from "../i18n/i18n";
import { cn } from "../ui/cn";
import { popoverPlace, usePopover } from "../ui/usePopover";
import { GRID_MAX, GRID_MIN, GRID_STEPS, isPresetSpacing, parseSpacing } from "./grid";
import { measureRuntime } from "./runtime";
import "../styles/marks.css";
import "./measure.css";
import "./grid.css";

export function GridMenu() {
  const t = useT();
  const grid = useStore(measureRuntime.grid);
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState(() => spacingText(grid.mm));
  const [invalid, setInvalid] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  // Closing the menu with a valid spacing still typed takes it, as leaving the input would.
  const close = () => {
    const typed = parseSpacing(draft);
    if (typeof typed === "number" && typed !== measureRuntime.grid.getState().mm) setSpacing(typed);
    setOpen(false);
  };
  usePopover(root, open, close);

  // A spacing set elsewhere (a step button, another view) replaces what was typed.
  useEffect(() => {
    setDraft(spacingText(grid.mm));
    setInvalid(false);
  }, [grid.mm]);

  const setSpacing = (mm: number) => measureRuntime.setGrid({ ...measureRuntime.grid.getState(), mm });

  const leaveInput = () => {
    const typed = parseSpacing(draft);
    if (typed === "invalid") {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    if (typed === "empty") setDraft(spacingText(grid.mm));
    else if (typed !== grid.mm) setSpacing(typed);
  };

  return (
    <div className="tv-popover-anchor" ref={root}>
      <button
        className="tv-icon-button"
        title={t("updates.gridHint")}
        aria-label={t("updates.grid")}
        aria-pressed={grid.mm > 0}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        data-testid="grid-menu"
      >
        <Grid3x3 size={18} />
      </button>
      {open && (
        <div className="tv-popover tv-popover-end tv-grid-menu" style={popoverPlace(root.current, 300)} role="dialog" aria-label={t("updates.grid")} data-testid="grid-menu-panel">
          <div className="tv-grid-steps" role="group" aria-label={t("updates.grid")}>
            {GRID_STEPS.map((mm) => (
              <button key={mm} className="tv-menu-button" aria-pressed={grid.mm === mm} onClick={() => setSpacing(mm)} data-testid={`grid-step-${mm}`}>
                {mm === 0 ? t("updates.off") : `${mm} mm`}
              </button>
            ))}
          </div>
          <label className="tv-grid-spacing">
            <span>{t("updates.spacing")}</span>
            <input
              type="number"
              className={cn("tv-field tv-field-compact tv-field-short", grid.mm > 0 && !isPresetSpacing(grid.mm) && "tv-grid-custom")}
              min={GRID_MIN}
              max={GRID_MAX}
              step={0.5}
              placeholder={t("updates.gridExample")}
              value={draft}
              aria-invalid={invalid}
              onChange={(e) => setDraft(e.target.value)}
              onBlur={leaveInput}
              onKeyDown={(e) => {
                if (e.key === "Enter") e.currentTarget.blur();
              }}
              data-testid="grid-spacing"
            />
            <span className="tv-grid-range">{`mm（${GRID_MIN}〜${GRID_MAX}）`}</span>
          </label>
          {invalid && (
            <p className="tv-measure-error" role="alert" data-testid="grid-range">
              {t("updates.gridRange", { min: GRID_MIN, max: GRID_MAX })}
            </p>
          )}
          <label className="tv-grid-snap">
            <input
              type="checkbox"
              checked={grid.snap}
              disabled={grid.mm === 0}
              onChange={(e) => measureRuntime.setGrid({ ...measureRuntime.grid.getState(), snap: e.target.checked })}
              data-testid="grid-snap"
            />
            {t("updates.snap")}
          </label>
          <p className="tv-popover-note">{t("updates.gridNotice")}</p>
        </div>
      )}
    </div>
  );
}

// The input shows nothing while the grid is off.
function spacingText(mm: number): string {
  return mm > 0 ? String(mm) : "";
}
