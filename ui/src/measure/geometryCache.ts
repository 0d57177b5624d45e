// The drawing's lines of each page, fetched from the back end once per page and kept as a snapper
// until the document reloads. Each page goes to the back end as a PDF of that page alone: its content
// and boxes as in the document, so its lines are the same, without exporting the whole document.
import { LineSnapper } from "./snapper";

export type PageGeometry = LineSnapper | "loading" | "failed";

export interface GeometrySource {
  /**
   * The page as a PDF of one page, not encrypted, without waiting for annotation edits still being
   * committed.
   */
  exportPage(pageIndex: number): Promise<Uint8Array>;
  fetch(bytes: Uint8Array, pageIndex: number, password: string | null): Promise<Float32Array>;
}

export interface GeometryLog {
  info(line: string): void;
  error(line: string, failure: unknown): void;
}

const consoleLog: GeometryLog = {
  info: (line) => console.info(line),
  error: (line, failure) => console.error(line, failure),
};

export class PageGeometryCache {
  private readonly pages = new Map<number, PageGeometry>();
  private generation = 0;

  constructor(
    private readonly source: GeometrySource,
    /** Called when a page's lines arrive or fail, so a waiting marker can redraw. */
    private readonly changed: (pageIndex: number) => void = () => {},
    private readonly log: GeometryLog = consoleLog,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** The page's snapper, or its state while it loads or after it failed; the first call starts loading. */
  lookup(pageIndex: number): PageGeometry {
    const known = this.pages.get(pageIndex);
    if (known) return known;
    this.pages.set(pageIndex, "loading");
    void this.load(pageIndex, this.generation);
    return "loading";
  }

  /** Forgets everything (the document reloaded); answers still on their way are thrown away. */
  drop(): void {
    this.generation++;
    this.pages.clear();
  }

  private async load(pageIndex: number, generation: number): Promise<void> {
    const started = this.now();
    try {
      const bytes = await this.source.exportPage(pageIndex);
      const segments = await this.source.fetch(bytes, 0, null);
      if (generation !== this.generation) return;
      const snapper = new LineSnapper(segments);
      this.pages.set(pageIndex, snapper);
      this.log.info(`[measure] page ${pageIndex + 1}: ${snapper.size} segments in ${Math.round(this.now() - started)} ms`);
    } catch (failure) {
      if (generation !== this.generation) return;
      this.pages.set(pageIndex, "failed");
      this.log.error("[measure] geometry failed", failure);
    }
    this.changed(pageIndex);
  }
}
