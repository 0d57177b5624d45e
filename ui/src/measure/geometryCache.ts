// The drawing's lines of each page, fetched from the back end once per page and kept as a snapper
// until the document reloads. The document's bytes are exported once and serve every page.
import { LineSnapper } from "./snapper";

export type PageGeometry = LineSnapper | "loading" | "failed";

export interface GeometrySource {
  /** The document as PDF bytes, without waiting for annotation edits still being committed. */
  exportBytes(): Promise<Uint8Array>;
  password(): string | null;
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
  private bytes: Promise<Uint8Array> | null = null;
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
    this.bytes = null;
    this.pages.clear();
  }

  private async load(pageIndex: number, generation: number): Promise<void> {
    const started = this.now();
    try {
      this.bytes ??= this.source.exportBytes();
      const bytes = this.bytes;
      const segments = await this.source.fetch(await bytes, pageIndex, this.source.password());
      if (generation !== this.generation) return;
      const snapper = new LineSnapper(segments);
      this.pages.set(pageIndex, snapper);
      this.log.info(`[measure] page ${pageIndex + 1}: ${snapper.size} segments in ${Math.round(this.now() - started)} ms`);
    } catch (failure) {
      if (generation !== this.generation) return;
      this.pages.set(pageIndex, "failed");
      this.log.error("[measure] geometry failed", failure);
      // a failed export is not kept: the next page tries again
      if (this.bytes) this.bytes.catch(() => (this.bytes = null));
    }
    this.changed(pageIndex);
  }
}
