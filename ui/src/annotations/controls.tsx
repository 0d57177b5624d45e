// The style controls of the settings row: colour swatches, fill, number selects, choosers with
// previews (line endings, arrow sizes, line styles); the font picker is in FontPicker.tsx.
import { PdfAnnotationLineEnding } from "@embedpdf/models";
import { Plus } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { Popover } from "./Popover";
import { addCustomColor, DASH_STYLES, DEFAULT_CUSTOM_COLOR, PALETTE_COLORS, readCustomColors, removeCustomColor, selectValues } from "./styles";

export function ColorControl({ current, onPick, testId = "color-control" }: { current: string | undefined; onPick: (color: string) => void; testId?: string }) {
  const t = useT();
  const [custom, setCustom] = useState(() => readCustomColors());
  const input = useRef<HTMLInputElement>(null);
  const swatch = (color: string, own: boolean) => (
    <button
      key={`${own ? "c" : "p"}${color}`}
      className="tv-swatch"
      style={{ background: color }}
      aria-pressed={current === color}
      title={own ? t("viewer.removeCustomColor") : color}
      aria-label={color}
      data-color={color}
      onClick={() => onPick(color)}
      onContextMenu={
        own
          ? (e) => {
              e.preventDefault();
              setCustom(removeCustomColor(color));
            }
          : undefined
      }
    />
  );
  return (
    <span className="tv-swatches" data-testid={testId}>
      {PALETTE_COLORS.map((c) => swatch(c, false))}
      {custom.map((c) => swatch(c, true))}
      <button className="tv-swatch tv-swatch-add" title={t("viewer.customColor")} aria-label={t("viewer.customColor")} onClick={() => input.current?.click()} data-testid="custom-color">
        <Plus size={12} />
      </button>
      <input
        ref={input}
        type="color"
        className="tv-hidden-color"
        tabIndex={-1}
        aria-hidden="true"
        defaultValue={(custom[0] ?? DEFAULT_CUSTOM_COLOR).toLowerCase()}
        data-testid="custom-color-input"
        onChange={(e) => {
          const list = addCustomColor(e.target.value);
          setCustom(list);
          if (list[0]) onPick(list[0]);
        }}
      />
    </span>
  );
}

export function FillControl({
  current,
  onPick,
  allowNone = true,
  label = "viewer.fill",
  title = "viewer.shapeFill",
  testId = "fill-control",
}: {
  current: string | undefined;
  onPick: (color: string) => void;
  allowNone?: boolean;
  label?: string;
  title?: string;
  testId?: string;
}) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const none = !current || current === "transparent";
  return (
    <>
      <button ref={anchor} className="tv-fill-button" title={t(title)} onClick={() => setOpen((o) => !o)} data-testid={testId}>
        <span className={none ? "tv-fill-swatch tv-fill-none" : "tv-fill-swatch"} style={none ? undefined : { background: current }} />
        {t(label)}
      </button>
      {open && (
        <Popover anchor={anchor} onClose={() => setOpen(false)} testId={`${testId}-popover`}>
          <div className="tv-fill-popover">
            {allowNone && (
              <button
                className="tv-menu-button"
                onClick={() => {
                  onPick("transparent");
                  setOpen(false);
                }}
              >
                {t("viewer.none")}
              </button>
            )}
            <ColorControl
              current={current?.toUpperCase()}
              testId={`${testId}-colors`}
              onPick={(c) => {
                onPick(c);
                setOpen(false);
              }}
            />
          </div>
        </Popover>
      )}
    </>
  );
}

export function NumberSelect({
  values,
  current,
  descending,
  label,
  format,
  onPick,
  testId,
}: {
  values: readonly number[];
  current: number | undefined;
  descending?: boolean;
  label: string;
  format: (value: number) => string;
  onPick: (value: number) => void;
  testId: string;
}) {
  const list = selectValues(values, current, descending);
  return (
    <select className="tv-field tv-style-select" title={label} aria-label={label} value={current ?? ""} onChange={(e) => onPick(Number(e.target.value))} data-testid={testId}>
      {current === undefined && <option value="" />}
      {list.map((v) => (
        <option key={v} value={v}>
          {format(v)}
        </option>
      ))}
    </select>
  );
}

// A button showing the current value's preview that opens a list of values with previews.
export function Chooser<V>({
  values,
  current,
  title,
  labelOf,
  preview,
  onPick,
  testId,
}: {
  values: readonly V[];
  current: V;
  title: string;
  labelOf: (value: V) => string;
  preview: (value: V) => ReactNode | null;
  onPick: (value: V) => void;
  testId: string;
}) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const currentPreview = preview(current);
  useEffect(() => {
    if (!open) return;
    const items = list.current?.querySelectorAll<HTMLButtonElement>("button");
    const at = values.indexOf(current);
    items?.[Math.max(0, at)]?.focus();
  }, [open, values, current]);
  const choose = (value: V) => {
    onPick(value);
    setOpen(false);
    anchor.current?.focus();
  };
  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const items = [...(list.current?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    let next = -1;
    if (event.key === "ArrowDown" || event.key === "ArrowRight") next = Math.min(items.length - 1, at + 1);
    else if (event.key === "ArrowUp" || event.key === "ArrowLeft") next = Math.max(0, at - 1);
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = items.length - 1;
    if (next >= 0) {
      event.preventDefault();
      items[next]?.focus();
    }
  };
  return (
    <>
      <button ref={anchor} className="tv-chooser" title={`${title}: ${labelOf(current)}`} aria-label={`${title}: ${labelOf(current)}`} onClick={() => setOpen((o) => !o)} data-testid={testId}>
        {currentPreview ?? labelOf(current)}
      </button>
      {open && (
        <Popover anchor={anchor} onClose={() => setOpen(false)} testId={`${testId}-list`}>
          <div ref={list} className="tv-chooser-list" role="listbox" aria-label={title} onKeyDown={onKeyDown}>
            {values.map((v, i) => (
              <button key={i} className="tv-chooser-item" role="option" aria-selected={v === current} title={labelOf(v)} onClick={() => choose(v)}>
                {preview(v)}
                <span>{labelOf(v)}</span>
              </button>
            ))}
          </div>
        </Popover>
      )}
    </>
  );
}

const W = 56;
const H = 16;

function glyph(kind: PdfAnnotationLineEnding, tip: number, dir: 1 | -1, i: number): ReactNode {
  const y = 8;
  const back = (d: number) => tip - dir * d;
  switch (kind) {
    case PdfAnnotationLineEnding.OpenArrow:
      return <polyline points={`${back(1.4 * i)},${y - i} ${tip},${y} ${back(1.4 * i)},${y + i}`} fill="none" />;
    case PdfAnnotationLineEnding.ClosedArrow:
      return <polygon points={`${back(1.4 * i)},${y - i} ${tip},${y} ${back(1.4 * i)},${y + i}`} fill="currentColor" />;
    case PdfAnnotationLineEnding.Circle:
      return <circle cx={back(0.7 * i)} cy={y} r={0.7 * i} fill="none" />;
    case PdfAnnotationLineEnding.Square:
      return <rect x={tip - 0.65 * i} y={y - 0.65 * i} width={1.3 * i} height={1.3 * i} fill="none" />;
    case PdfAnnotationLineEnding.Diamond: {
      const c = back(0.9 * i);
      const d = 0.9 * i;
      return <polygon points={`${c - d},${y} ${c},${y - d} ${c + d},${y} ${c},${y + d}`} fill="none" />;
    }
    case PdfAnnotationLineEnding.Butt:
      return <line x1={tip} y1={y - i} x2={tip} y2={y + i} />;
    case PdfAnnotationLineEnding.Slash:
      return <line x1={tip - 0.6 * i} y1={y + i} x2={tip + 0.6 * i} y2={y - i} />;
    default:
      return null;
  }
}

function Preview({ children, dash }: { children?: ReactNode; dash?: readonly number[] }) {
  return (
    <svg className="tv-preview" width={W} height={H} viewBox={`0 0 ${W} ${H}`} stroke="currentColor" strokeWidth={1.5} aria-hidden="true">
      <line x1={8} y1={8} x2={48} y2={8} strokeDasharray={dash && dash.length ? dash.map((v) => v * 1.5).join(" ") : undefined} />
      {children}
    </svg>
  );
}

export function EndingPreview({ value, side }: { value: PdfAnnotationLineEnding; side: "start" | "end" }) {
  return <Preview>{side === "end" ? glyph(value, 48, 1, 5) : glyph(value, 8, -1, 5)}</Preview>;
}

export function ArrowSizePreview({ size }: { size: number }) {
  const factor = (2 + 1.7 * Math.min(size, 3)) / 5;
  return <Preview>{glyph(PdfAnnotationLineEnding.ClosedArrow, 48, 1, 5 * factor)}</Preview>;
}

export function DashPreview({ dashKey }: { dashKey: string }) {
  return <Preview dash={DASH_STYLES.find((d) => d.key === dashKey)?.pattern} />;
}

