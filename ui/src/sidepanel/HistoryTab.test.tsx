import { act, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import type { DocumentRecord } from "../documents/documentStore";
import { createDocumentStore } from "../documents/documentStore";
import type { PlatformAdapter } from "../platform/types";
import { HistoryTab } from "./HistoryTab";

const record = (patch: Partial<DocumentRecord>): DocumentRecord => ({
  id: "d",
  name: "a.pdf",
  path: "/docs/a.pdf",
  snapshot: { stamp: { size: 1, modifiedMs: 1 } },
  dirty: false,
  pageCount: 1,
  password: null,
  saving: false,
  suggestedDir: null,
  editGeneration: 0,
  processing: 0,
  replacing: false,
  renderRevision: 0,
  ...patch,
});

describe("history tab", () => {
  test("fetched when shown and again after a save changes the file's time; a failure reads as empty", async () => {
    const listVersions = vi
      .fn()
      .mockResolvedValueOnce([])
      .mockResolvedValueOnce([{ id: "v1", reason: "before_save", size: 4096, createdAt: "2025-03-09 07:41:05" }])
      .mockRejectedValueOnce(new Error("database gone"));
    const deps = { platform: { listVersions } as unknown as PlatformAdapter, documents: createDocumentStore(), onRestored: vi.fn() };
    const view = render(<HistoryTab record={record({})} deps={deps} />);
    await act(async () => undefined);
    expect(listVersions).toHaveBeenCalledWith("/docs/a.pdf");
    expect(screen.queryAllByTestId("version")).toHaveLength(0);

    view.rerender(<HistoryTab record={record({ dirty: true })} deps={deps} />);
    await act(async () => undefined);
    expect(listVersions).toHaveBeenCalledTimes(1);

    view.rerender(<HistoryTab record={record({ snapshot: { stamp: { size: 2, modifiedMs: 2 } } })} deps={deps} />);
    await act(async () => undefined);
    expect(listVersions).toHaveBeenCalledTimes(2);
    expect(screen.getAllByTestId("version")).toHaveLength(1);
    expect(screen.getByTestId("version").dataset.reason).toBe("before_save");

    view.rerender(<HistoryTab record={record({ path: "/docs/b.pdf" })} deps={deps} />);
    await act(async () => undefined);
    expect(listVersions).toHaveBeenLastCalledWith("/docs/b.pdf");
    expect(screen.queryAllByTestId("version")).toHaveLength(0);
  });

  test("a document without a path has no history to fetch", () => {
    const listVersions = vi.fn();
    const deps = { platform: { listVersions } as unknown as PlatformAdapter, documents: createDocumentStore(), onRestored: vi.fn() };
    render(<HistoryTab record={record({ path: null })} deps={deps} />);
    expect(listVersions).not.toHaveBeenCalled();
    expect(screen.queryByTestId("history-tab")).toBeNull();
  });
});
