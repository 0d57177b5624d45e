// The drawing's lines of each page, fetched from the back end once per page and kept as a snapper
// until the document reloads. A document that is its file unchanged has its lines read by the back end
// from the file; otherwise, or when the file has changed meanwhile, the page goes to the back end as a
// PDF of that page alone: its content and boxes as in the document, so its lines are the same, without
// exporting the whole document.
import { LineSnapper } from "./snapper";

export type PageGeometry = LineSnapper | "loading" | "failed";

export interface GeometrySource {
  /**
   * The page as a PDF of one page, not encrypted, without waiting for annotation edits still being
   * committed.
   */
  exportPage(pageIndex: number): Promise<Uint8Array>;
  fetch(bytes: Uint8Array, pageIndex: number, password: string | null): Promise<Float32Array>;
  /**
   * The page's lines read from the document's file, when the document has no unsaved changes; null
   * when it has (or no file). Fails when the file no longer is the one the document shows.
   */
  fromFile(pageIndex: number): Promise<Float32Array> | null;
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
      const segments = (await this.readFile(pageIndex)) ?? (await this.exportAndRead(pageIndex, started));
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

  private async readFile(pageIndex: number): Promise<Float32Array | null> {
    const reading = this.source.fromFile(pageIndex);
    if (!reading) return null;
    try {
      return await reading;
    } catch (failure) {
      this.log.info(`[measure] page ${pageIndex + 1} not read from the file (${failure instanceof Error ? failure.message : String(failure)}): exported instead`);
      return null;
    }
  }

  private async exportAndRead(pageIndex: number, started: number): Promise<Float32Array> {
    const bytes = await this.source.exportPage(pageIndex);
    this.log.info(`[measure] export of page ${pageIndex + 1}: ${bytes.byteLength} bytes in ${Math.round(this.now() - started)} ms`);
    return this.source.fetch(bytes, 0, null);
  }
}
