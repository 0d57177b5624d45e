// A signature cut out of a photo of paper: the paper's colour modelled on an 8 × 8 grid of cells,
// every pixel made transparent as far as it is paper, and the bounds of what ink is left.

export interface Pixels {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface PixelRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

const GRID = 8;

const luminance = (r: number, g: number, b: number) => 0.299 * r + 0.587 * g + 0.114 * b;

interface Cell {
  rgb: [number, number, number];
  known: boolean;
}

function cellBounds(index: number, extent: number): [number, number] {
  return [Math.floor((index * extent) / GRID), Math.floor(((index + 1) * extent) / GRID)];
}

// The paper colour of one cell: the mean of its brightest 15 % of samples.
function paperOfCell(img: Pixels, cx: number, cy: number): [number, number, number] {
  const [x0, x1] = cellBounds(cx, img.width);
  const [y0, y1] = cellBounds(cy, img.height);
  const area = Math.max(1, (x1 - x0) * (y1 - y0));
  const step = Math.max(1, Math.floor(Math.sqrt(area / 4000)));
  const samples: number[] = [];
  const histogram = new Array<number>(256).fill(0);
  for (let y = y0; y < y1; y += step) {
    for (let x = x0; x < x1; x += step) {
      const i = (y * img.width + x) * 4;
      samples.push(i);
      histogram[Math.min(255, Math.max(0, Math.floor(luminance(img.data[i], img.data[i + 1], img.data[i + 2]))))]++;
    }
  }
  if (samples.length === 0) return [255, 255, 255];
  const need = 0.15 * samples.length;
  let threshold = 0;
  let count = 0;
  for (let level = 255; level >= 0; level--) {
    count += histogram[level];
    if (count >= need) {
      threshold = level;
      break;
    }
  }
  let r = 0;
  let g = 0;
  let b = 0;
  let n = 0;
  for (const i of samples) {
    if (luminance(img.data[i], img.data[i + 1], img.data[i + 2]) >= threshold) {
      r += img.data[i];
      g += img.data[i + 1];
      b += img.data[i + 2];
      n++;
    }
  }
  if (n === 0) return [255, 255, 255];
  return [Math.max(1, r / n), Math.max(1, g / n), Math.max(1, b / n)];
}

const chroma = ([r, g, b]: [number, number, number]) => (Math.max(r, g, b) - Math.min(r, g, b)) / Math.max(1, Math.max(r, g, b));
const lum = ([r, g, b]: [number, number, number]) => luminance(r, g, b);

// The paper colour of each cell; cells that look like ink take their paper neighbours' mean.
export function paperModel(img: Pixels): [number, number, number][] {
  const cells: Cell[] = [];
  for (let cy = 0; cy < GRID; cy++) for (let cx = 0; cx < GRID; cx++) cells.push({ rgb: paperOfCell(img, cx, cy), known: false });
  const ranked = cells.map((c) => lum(c.rgb)).sort((a, b) => b - a);
  const refLum = ranked[Math.floor((GRID * GRID) / 4)];
  const refCell = cells.find((c) => lum(c.rgb) === refLum)!;
  const refChroma = chroma(refCell.rgb);
  for (const c of cells) c.known = lum(c.rgb) >= 0.6 * refLum && Math.abs(chroma(c.rgb) - refChroma) < 0.2;
  if (cells.some((c) => c.known)) {
    for (let pass = 0; pass < 16; pass++) {
      const filled: { index: number; rgb: [number, number, number] }[] = [];
      for (let cy = 0; cy < GRID; cy++) {
        for (let cx = 0; cx < GRID; cx++) {
          const index = cy * GRID + cx;
          if (cells[index].known) continue;
          let r = 0;
          let g = 0;
          let b = 0;
          let n = 0;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              if (!dx && !dy) continue;
              const nx = cx + dx;
              const ny = cy + dy;
              if (nx < 0 || ny < 0 || nx >= GRID || ny >= GRID) continue;
              const other = cells[ny * GRID + nx];
              if (!other.known) continue;
              r += other.rgb[0];
              g += other.rgb[1];
              b += other.rgb[2];
              n++;
            }
          }
          if (n > 0) filled.push({ index, rgb: [r / n, g / n, b / n] });
        }
      }
      if (filled.length === 0) break;
      for (const f of filled) cells[f.index] = { rgb: f.rgb, known: true };
    }
  }
  return cells.map((c) => c.rgb);
}

// The photo with the paper made transparent at strength `c` (0.02 … 0.6).
export function removeBackground(img: Pixels, c: number): Pixels {
  const model = paperModel(img);
  const out = new Uint8ClampedArray(img.data.length);
  const cellW = img.width / GRID;
  const cellH = img.height / GRID;
  const at = (cx: number, cy: number) => model[Math.min(GRID - 1, Math.max(0, cy)) * GRID + Math.min(GRID - 1, Math.max(0, cx))];
  for (let y = 0; y < img.height; y++) {
    const gy = (y + 0.5) / cellH - 0.5;
    const y0 = Math.floor(gy);
    const ty = Math.min(1, Math.max(0, gy - y0));
    for (let x = 0; x < img.width; x++) {
      const gx = (x + 0.5) / cellW - 0.5;
      const x0 = Math.floor(gx);
      const tx = Math.min(1, Math.max(0, gx - x0));
      const a = at(x0, y0);
      const b = at(x0 + 1, y0);
      const d = at(x0, y0 + 1);
      const e = at(x0 + 1, y0 + 1);
      const i = (y * img.width + x) * 4;
      const p = [0, 1, 2].map((ch) => {
        const top = a[ch] + (b[ch] - a[ch]) * tx;
        const bottom = d[ch] + (e[ch] - d[ch]) * tx;
        const paper = Math.max(1, top + (bottom - top) * ty);
        return Math.min(1, img.data[i + ch] / paper);
      });
      const s = Math.min(p[0], p[1], p[2]);
      const cc = Math.min(1, Math.max(0, (1 - s - c) / 0.18));
      const w = cc * cc * (3 - 2 * cc);
      if (w <= 0) continue; // fully transparent (all zero)
      for (let ch = 0; ch < 3; ch++) out[i + ch] = Math.round(Math.min(1, Math.max(0, (p[ch] - (1 - w)) / w)) * 255);
      out[i + 3] = Math.round(255 * w);
    }
  }
  return { width: img.width, height: img.height, data: out };
}

// The box around the ink (alpha above 96), stray columns and rows cut off, padded by `padding` of
// its larger extent and kept inside the image; null when there is no ink.
export function inkBounds(img: Pixels, padding: number): PixelRect | null {
  const cols = new Array<number>(img.width).fill(0);
  const rows = new Array<number>(img.height).fill(0);
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      if (img.data[(y * img.width + x) * 4 + 3] > 96) {
        cols[x]++;
        rows[y]++;
      }
    }
  }
  const minCol = Math.max(2, Math.round(0.004 * img.height));
  const minRow = Math.max(2, Math.round(0.004 * img.width));
  const first = (counts: number[], min: number) => counts.findIndex((n) => n >= min);
  const last = (counts: number[], min: number) => {
    for (let i = counts.length - 1; i >= 0; i--) if (counts[i] >= min) return i;
    return -1;
  };
  const x0 = first(cols, minCol);
  const y0 = first(rows, minRow);
  if (x0 < 0 || y0 < 0) return null;
  const x1 = last(cols, minCol);
  const y1 = last(rows, minRow);
  const pad = Math.round(padding * Math.max(x1 - x0 + 1, y1 - y0 + 1));
  const left = Math.max(0, x0 - pad);
  const top = Math.max(0, y0 - pad);
  const right = Math.min(img.width, x1 + 1 + pad);
  const bottom = Math.min(img.height, y1 + 1 + pad);
  return { x: left, y: top, width: right - left, height: bottom - top };
}

export function crop(img: Pixels, r: PixelRect): Pixels {
  const out = new Uint8ClampedArray(r.width * r.height * 4);
  for (let y = 0; y < r.height; y++) {
    const from = ((r.y + y) * img.width + r.x) * 4;
    out.set(img.data.subarray(from, from + r.width * 4), y * r.width * 4);
  }
  return { width: r.width, height: r.height, data: out };
}

export const MIN_CROP = 4;

// The signature cut out of a crop: background removed, cut to its ink with 2 % padding; null when
// the crop is too small or holds no ink.
export function signatureFromCrop(img: Pixels, box: PixelRect, strength: number): Pixels | null {
  if (box.width < MIN_CROP || box.height < MIN_CROP) return null;
  const cleaned = removeBackground(crop(img, box), strength);
  const bounds = inkBounds(cleaned, 0.02);
  return bounds ? crop(cleaned, bounds) : null;
}

// The first crop box: the ink found at the strength with 6 % padding, else the whole image.
export function initialCrop(img: Pixels, strength: number): PixelRect {
  return inkBounds(removeBackground(img, strength), 0.06) ?? { x: 0, y: 0, width: img.width, height: img.height };
}

// The placement width in millimetres a new result proposes, from its aspect ratio.
export function placementWidthFor(width: number, height: number): number {
  const r = width / height;
  if (r > 0.8 && r < 1.25) return 18;
  if (r <= 0.8) return Math.max(10, Math.round(30 * r));
  return Math.min(60, Math.max(25, Math.round(15 * r)));
}

export const PLACEMENT_MIN_MM = 5;
export const PLACEMENT_MAX_MM = 200;

export function clampPlacementWidth(mm: number): number {
  if (!Number.isFinite(mm)) return 40;
  return Math.min(PLACEMENT_MAX_MM, Math.max(PLACEMENT_MIN_MM, mm));
}

export function approxHeightMm(widthMm: number, result: { width: number; height: number }): number {
  return Math.round((widthMm * result.height) / result.width);
}

// The label a photo signature carries: its placement width, "幅40mm".
export function widthLabel(mm: number): string {
  return `幅${Math.round(clampPlacementWidth(mm) * 10) / 10}mm`;
}

export function widthFromLabel(label: unknown): number | null {
  if (typeof label !== "string") return null;
  const m = /^幅(\d+(?:\.\d+)?)mm$/.exec(label);
  return m ? Number(m[1]) : null;
}

// The crop box rounded to whole pixels, at least 4 × 4 and inside the image.
export function normaliseCrop(r: PixelRect, width: number, height: number): PixelRect {
  let x0 = Math.round(Math.min(r.x, r.x + r.width));
  let y0 = Math.round(Math.min(r.y, r.y + r.height));
  let x1 = Math.round(Math.max(r.x, r.x + r.width));
  let y1 = Math.round(Math.max(r.y, r.y + r.height));
  x0 = Math.min(Math.max(0, x0), width);
  y0 = Math.min(Math.max(0, y0), height);
  x1 = Math.min(Math.max(0, x1), width);
  y1 = Math.min(Math.max(0, y1), height);
  if (x1 - x0 < MIN_CROP) {
    x1 = Math.min(width, x0 + MIN_CROP);
    x0 = Math.max(0, x1 - MIN_CROP);
  }
  if (y1 - y0 < MIN_CROP) {
    y1 = Math.min(height, y0 + MIN_CROP);
    y0 = Math.max(0, y1 - MIN_CROP);
  }
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}
