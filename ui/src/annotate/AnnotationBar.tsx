// The annotation bar of annotate mode: the palette of tools (single tools and groups of variants)
// and, below it, the settings row with the style of the active tool. Every style change becomes the
// tool's default and is remembered for the next time.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { useRedaction } from "@embedpdf/plugin-redaction/react";
import { Check, ChevronDown } from "lucide-react";
import { Fragment, useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { useT } from "../i18n/i18n";
import { toolRequests } from "../keys/toolRequest";
import { CalibrationHost, MeasureBar } from "../measure/MeasureBar";
import {
  ArrowSizePreview,
  Chooser,
  ColorControl,
  DashPreview,
  EndingPreview,
  FillControl,
  NumberSelect,
} from "../annotations/controls";
import { FontPicker } from "../annotations/FontPicker";
import { FONT_CHOICES, fontOf, fontPatch } from "../annotations/fonts";
import {
  activeEntry,
  engineToolOf,
  findEntry,
  paletteRows,
  pickPatch,
  readGroupChoices,
  recordGroupChoice,
  shownGroupEntry,
  type PaletteGroup,
  type ToolDefinition,
} from "../annotations/palette";
import { Popover } from "../annotations/Popover";
import {
  arrowOf,
  arrowPatch,
  colorPatch,
  currentColor,
  dashChange,
  endingPatch,
  endingsOf,
  hasCloudyBorder,
  shownWidth,
  widthChoicesAllowZero,
  widthPatch,
  type Style,
} from "../annotations/styleRules";
import { ARROW_SIZES, BUBBLE_BORDER_WIDTHS, DASH_STYLES, dashKeyOf, FONT_SIZES, LINE_ENDINGS, OPACITIES, STROKE_WIDTHS, TEXT_BORDER_WIDTHS } from "../annotations/styles";
import { toolDefaults } from "../annotations/toolDefaults";
import "../annotations/annotations.css";
import { PALETTE, PALETTE_GROUPS } from "./palette";

type Translate = ReturnType<typeof useT>;

// The label parameters are keys themselves (a shape's name).
function params(t: Translate, entry: ToolDefinition): Record<string, string> | undefined {
  return entry.labelParams && Object.fromEntries(Object.entries(entry.labelParams).map(([k, v]) => [k, t(v)]));
}

function entryLabel(t: Translate, entry: ToolDefinition, short = false): string {
  return t(short && entry.shortLabel ? entry.shortLabel : entry.label, params(t, entry));
}

function entryHint(t: Translate, entry: ToolDefinition): string {
  return entry.hint ? t(entry.hint, params(t, entry)) : entryLabel(t, entry);
}

// The document's active tool and the tools' defaults, re-read when either changes.
function useToolState(documentId: string) {
  const { provides: annotation } = useAnnotationCapability();
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const scope = annotation?.forDocument(documentId);
  useEffect(() => {
    if (!annotation || !scope) return;
    const stops = [scope.onActiveToolChange(() => refresh()), annotation.onToolsChange(() => refresh())];
    return () => stops.forEach((stop) => stop());
  }, [annotation, scope]);
  const activeToolId = scope?.getActiveTool()?.id ?? null;
  const defaultsOf = useCallback((toolId: string) => annotation?.getTool(toolId)?.defaults as Style | undefined, [annotation]);
  return { annotation, scope, activeToolId, defaultsOf };
}

export function AnnotationBar({ documentId, extra }: { documentId: string; extra?: ReactNode }) {
  const t = useT();
  const { annotation, scope, activeToolId, defaultsOf } = useToolState(documentId);
  const { state: redactionState, provides: redaction } = useRedaction(documentId);
  const active = activeEntry(activeToolId, defaultsOf, PALETTE, redactionState.isRedacting);
  const [groupChoices, setGroupChoices] = useState(() => readGroupChoices());

  const pick = useCallback(
    (entry: ToolDefinition, fromMenu: boolean) => {
      if (!annotation || !scope) return;
      // Any entry, the select entry too, ends the marking of redactions.
      if (redaction?.isRedactActive()) redaction.endRedact();
      scope.deselectAnnotation();
      const current = activeEntry(scope.getActiveTool()?.id ?? null, defaultsOf, PALETTE);
      if (entry === current && !fromMenu && entry.id !== null) {
        scope.setActiveTool(null);
        return;
      }
      const engine = engineToolOf(entry);
      if (!engine) {
        scope.setActiveTool(null);
        return;
      }
      const patch = pickPatch(entry, defaultsOf(engine));
      if (patch) annotation.setToolDefaults(engine, patch);
      scope.setActiveTool(engine);
    },
    [annotation, scope, defaultsOf, redaction],
  );

  const chooseInGroup = useCallback(
    (group: PaletteGroup, entry: ToolDefinition, fromMenu: boolean) => {
      if (entry.id) recordGroupChoice(group.id, entry.id);
      setGroupChoices(readGroupChoices());
      pick(entry, fromMenu);
    },
    [pick],
  );

  // A tool asked for by its shortcut: taken once per request.
  const request = useStore(toolRequests.store, (s) => s.req);
  useEffect(() => {
    if (!request || request.documentId !== documentId || !scope) return;
    const toolId = toolRequests.takeToolRequest(documentId);
    const entry = toolId ? findEntry(toolId, PALETTE) : undefined;
    if (!entry) return;
    if (entry.group && entry.id) {
      recordGroupChoice(entry.group, entry.id);
      setGroupChoices(readGroupChoices());
    }
    pick(entry, false);
  }, [request, documentId, scope, pick]);

  // A tool switched on by the measure bar: chosen as from its group's list.
  const activateTool = useCallback(
    (toolId: string) => {
      const entry = findEntry(toolId, PALETTE);
      if (!entry) return;
      if (entry.group && entry.id) {
        recordGroupChoice(entry.group, entry.id);
        setGroupChoices(readGroupChoices());
      }
      pick(entry, true);
    },
    [pick],
  );
  const changeDefaults = (toolId: string, patch: Style) => {
    annotation?.setToolDefaults(toolId, patch);
    toolDefaults.save(toolId, patch);
  };

  const rows = paletteRows(PALETTE, PALETTE_GROUPS);
  return (
    <div className="tv-annotation-bar" data-testid="annotation-bar">
      <div className="tv-palette" role="toolbar" aria-label={t("viewer.annotateMode")}>
        {rows.map((row, r) => (
          <Fragment key={r}>
            {r > 0 && <span className="tv-separator" />}
            {row.map((item) =>
              item.kind === "tool" ? (
                <ToolButton key={item.entry.id ?? "select"} entry={item.entry} pressed={item.entry === active} onPick={() => pick(item.entry, false)} />
              ) : (
                <GroupButton
                  key={item.group.id}
                  group={item.group}
                  entries={item.entries}
                  active={active}
                  remembered={groupChoices[item.group.id]}
                  onPick={(entry, fromMenu) => chooseInGroup(item.group, entry, fromMenu)}
                />
              ),
            )}
          </Fragment>
        ))}
        {extra && <span className="tv-separator" />}
        {extra}
      </div>
      {active && activeToolId && active.role !== "none" && active.role !== "measure" && (
        <SettingsRow
          key={`${active.id}`}
          entry={active}
          toolId={activeToolId}
          defaults={defaultsOf(activeToolId) ?? {}}
          onChange={(patch) => changeDefaults(activeToolId, patch)}
        />
      )}
      {active && activeToolId && active.role === "measure" && (
        <MeasureBar
          documentId={documentId}
          toolId={activeToolId}
          defaults={defaultsOf(activeToolId) ?? {}}
          onChange={(patch) => changeDefaults(activeToolId, patch)}
          activate={activateTool}
        />
      )}
      <CalibrationHost documentId={documentId} activate={activateTool} />
    </div>
  );
}

function ToolButton({ entry, pressed, onPick }: { entry: ToolDefinition; pressed: boolean; onPick: () => void }) {
  const t = useT();
  const Icon = entry.icon;
  return (
    <button
      className={pressed ? "tv-tool tv-tool-pressed" : "tv-tool"}
      aria-pressed={pressed}
      title={entryHint(t, entry)}
      aria-label={entryLabel(t, entry)}
      onClick={onPick}
      data-testid={`tool-${entry.id ?? "select"}`}
    >
      <Icon size={18} aria-hidden="true" />
      {pressed && <span className="tv-tool-label">{entryLabel(t, entry, true)}</span>}
    </button>
  );
}

function GroupButton({
  group,
  entries,
  active,
  remembered,
  onPick,
}: {
  group: PaletteGroup;
  entries: ToolDefinition[];
  active: ToolDefinition | undefined;
  remembered: string | undefined;
  onPick: (entry: ToolDefinition, fromMenu: boolean) => void;
}) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  const shown = shownGroupEntry(entries, active, remembered);
  const pressed = shown === active;
  const Icon = shown.icon;
  const hint = t("viewer.groupToolHint", { tool: entryHint(t, shown), tools: entries.map((e) => entryLabel(t, e)).join(" / ") });
  return (
    <span ref={anchor} className="tv-tool-group" data-testid={`group-${group.id}`}>
      <button
        className={pressed ? "tv-tool tv-tool-pressed" : "tv-tool"}
        aria-pressed={pressed}
        title={hint}
        aria-label={entryLabel(t, shown)}
        onClick={() => onPick(shown, false)}
        data-testid={`group-${group.id}-main`}
        data-tool={shown.id ?? ""}
      >
        <Icon size={18} aria-hidden="true" />
        {pressed && <span className="tv-tool-label">{entryLabel(t, shown, true)}</span>}
      </button>
      <button
        className="tv-tool-arrow"
        title={t("viewer.groupToolList")}
        aria-label={t("viewer.chooseGroupTool", { group: t(group.label) })}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        data-testid={`group-${group.id}-menu`}
      >
        <ChevronDown size={12} />
      </button>
      {open && (
        <Popover anchor={anchor} onClose={() => setOpen(false)} testId={`group-${group.id}-list`}>
          <div className="tv-menu" role="menu">
            {entries.map((entry) => {
              const EntryIcon = entry.icon;
              return (
                <button
                  key={entry.id}
                  className="tv-menu-button tv-group-item"
                  role="menuitemradio"
                  aria-checked={entry === shown}
                  onClick={() => {
                    setOpen(false);
                    onPick(entry, true);
                  }}
                  data-testid={`menu-tool-${entry.id}`}
                >
                  <span className="tv-check">{entry === shown && <Check size={14} />}</span>
                  <EntryIcon size={16} aria-hidden="true" />
                  {entryLabel(t, entry)}
                </button>
              );
            })}
          </div>
        </Popover>
      )}
    </span>
  );
}

const pt = (v: number) => `${v} pt`;
const percent = (v: number) => `${Math.round(v * 100)}%`;

function SettingsRow({ entry, toolId, defaults, onChange }: { entry: ToolDefinition; toolId: string; defaults: Style; onChange: (patch: Style) => void }) {
  const t = useT();
  const Icon = entry.icon;
  const isFill = entry.fill === true && entry.role !== "bubble";
  const cloudy = hasCloudyBorder(defaults);
  const num = (key: string) => (typeof defaults[key] === "number" ? (defaults[key] as number) : undefined);
  const endings = endingsOf(defaults);
  const endingLabel = (v: number) => {
    const known = LINE_ENDINGS.find((e) => e.value === v);
    return known ? t("viewer.lineEndingChoice", { ending: t(known.label) }) : t("viewer.lineEndingOther");
  };
  const arrowLabel = (v: number) => {
    const known = ARROW_SIZES.find((a) => a.value === v);
    return known ? t("viewer.arrowChoice", { size: t(known.label) }) : t("viewer.arrowMultiplier", { factor: v });
  };
  const widths = widthChoicesAllowZero(entry, defaults) ? [0, ...STROKE_WIDTHS] : STROKE_WIDTHS;
  return (
    <div className="tv-settings-row" data-testid="settings-row" data-tool={toolId}>
      <span className="tv-settings-title">
        <Icon size={16} aria-hidden="true" />
        {entryLabel(t, entry)}
      </span>
      {isFill && <span className="tv-caption">{t("updates.strokeColor")}</span>}
      <ColorControl current={currentColor(entry, defaults)} onPick={(c) => onChange(colorPatch(entry, toolId, defaults, c))} />
      {entry.stroke && (
        <NumberSelect
          values={widths}
          current={shownWidth(defaults)}
          label={t("updates.width")}
          format={(v) => (v === 0 ? t("updates.noStroke") : pt(v))}
          onPick={(v) => onChange(widthPatch(entry, defaults, v))}
          testId="width-select"
        />
      )}
      {entry.dash && !cloudy && (
        <>
          <span className="tv-caption">{t("updates.lineStyle")}</span>
          <Chooser
            values={DASH_STYLES.map((d) => d.key)}
            current={dashKeyOf(defaults)}
            title={t("viewer.lineStyle")}
            labelOf={(k) => t(DASH_STYLES.find((d) => d.key === k)?.label ?? "viewer.solid")}
            preview={(k) => <DashPreview dashKey={k} />}
            onPick={(k) => onChange(dashChange(defaults, k))}
            testId="dash-chooser"
          />
        </>
      )}
      {entry.endings && (
        <>
          <span className="tv-caption">{t("updates.endings")}</span>
          {(["start", "end"] as const).map((side) => (
            <Chooser
              key={side}
              values={LINE_ENDINGS.map((e) => e.value)}
              current={endings[side]}
              title={t("viewer.lineEndingHint", { end: t(side === "start" ? "viewer.lineStart" : "viewer.lineEnd") })}
              labelOf={endingLabel}
              preview={(v) => (LINE_ENDINGS.some((e) => e.value === v) ? <EndingPreview value={v} side={side} /> : null)}
              onPick={(v) => onChange(endingPatch(defaults, side, v))}
              testId={`ending-${side}`}
            />
          ))}
          <span className="tv-caption">{t("updates.size")}</span>
          <Chooser
            values={ARROW_SIZES.map((a) => a.value)}
            current={arrowOf(defaults)}
            title={t("viewer.arrowSizeHint")}
            labelOf={arrowLabel}
            preview={(v) => <ArrowSizePreview size={v} />}
            onPick={(v) => onChange(arrowPatch(defaults, v))}
            testId="arrow-size"
          />
        </>
      )}
      {entry.role === "bubble" && (
        <>
          <NumberSelect values={FONT_SIZES} current={num("fontSize")} label={t("updates.fontSize")} format={pt} onPick={(v) => onChange({ fontSize: v })} testId="font-size-select" />
          <FontPicker current={fontOf(defaults) ?? FONT_CHOICES[0]} onPick={(f) => onChange(fontPatch(f, defaults.custom))} />
          <FillControl
            current={typeof defaults.color === "string" ? defaults.color : undefined}
            title="viewer.bubbleFill"
            onPick={(c) => onChange({ color: c, backgroundColor: c })}
            testId="bubble-fill"
          />
          <FillControl
            current={typeof defaults.fontColor === "string" ? defaults.fontColor : undefined}
            label="viewer.text"
            title="viewer.textColor"
            allowNone={false}
            onPick={(c) => onChange({ fontColor: c.toLowerCase() })}
            testId="bubble-text-color"
          />
          <NumberSelect
            values={BUBBLE_BORDER_WIDTHS}
            current={num("strokeWidth")}
            label={t("viewer.border")}
            format={pt}
            onPick={(v) => onChange({ strokeWidth: v })}
            testId="bubble-border-select"
          />
        </>
      )}
      {entry.opacity && (
        <NumberSelect
          values={OPACITIES}
          current={num("opacity")}
          descending
          label={t("updates.opacityHint")}
          format={(v) => t("updates.opacity", { percent: percent(v) })}
          onPick={(v) => onChange({ opacity: v })}
          testId="opacity-select"
        />
      )}
      {isFill && (
        <>
          <FillControl current={typeof defaults.color === "string" ? defaults.color : undefined} onPick={(c) => onChange({ color: c })} />
          <NumberSelect
            values={OPACITIES}
            current={num("opacity")}
            descending
            label={t("viewer.fillOpacityHint")}
            format={(v) => t("viewer.opacity", { percent: percent(v) })}
            onPick={(v) => onChange({ opacity: v })}
            testId="fill-opacity-select"
          />
        </>
      )}
      {entry.role === "font" && (
        <>
          <NumberSelect values={FONT_SIZES} current={num("fontSize")} label={t("updates.fontSize")} format={pt} onPick={(v) => onChange({ fontSize: v })} testId="font-size-select" />
          <FillControl
            current={typeof defaults.backgroundColor === "string" ? defaults.backgroundColor : undefined}
            label="updates.background"
            title="updates.textBackgroundHint"
            onPick={(c) => onChange({ color: c, backgroundColor: c })}
            testId="background-control"
          />
          <FontPicker current={fontOf(defaults) ?? FONT_CHOICES[0]} onPick={(f) => onChange(fontPatch(f, defaults.custom))} />
          <NumberSelect
            values={TEXT_BORDER_WIDTHS}
            current={num("strokeWidth") ?? 0}
            label={t("viewer.border")}
            format={(v) => (v === 0 ? t("viewer.noBorder") : t("viewer.borderPoints", { width: v }))}
            onPick={(v) => onChange({ strokeWidth: v })}
            testId="border-select"
          />
        </>
      )}
    </div>
  );
}
