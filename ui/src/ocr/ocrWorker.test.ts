import { beforeEach, describe, expect, test, vi } from "vitest";

const worker = { setParameters: vi.fn(), terminate: vi.fn(async () => undefined) };
const createWorker = vi.fn(async () => worker);
vi.mock("tesseract.js", () => ({ createWorker, OEM: { LSTM_ONLY: 1 }, PSM: { AUTO: "3" } }));

const { createOcrWorker, ocrModels } = await import("./ocrWorker");

beforeEach(() => {
  createWorker.mockClear();
  worker.setParameters.mockReset();
  worker.terminate.mockClear();
});

describe("createOcrWorker", () => {
  test.each([
    ["mn", ["mon", "eng"]],
    ["en", ["eng"]],
  ] as const)("%s uses the models %j", (language, models) => {
    expect(ocrModels(language)).toEqual(models);
  });

  test("loads everything from the page's own assets, uncompressed and uncached, LSTM only", async () => {
    worker.setParameters.mockResolvedValue({});
    await createOcrWorker("mn");
    const origin = window.location.origin;
    expect(createWorker).toHaveBeenCalledWith(["mon", "eng"], 1, {
      workerPath: `${origin}/ocr/worker.min.js`,
      corePath: `${origin}/ocr/core`,
      langPath: `${origin}/ocr/models`,
      gzip: false,
      workerBlobURL: false,
      cacheMethod: "none",
    });
    expect(worker.setParameters).toHaveBeenCalledWith({ tessedit_pageseg_mode: "3", preserve_interword_spaces: "1", user_defined_dpi: "300" });
  });

  test("a failure to set the parameters ends the worker and is passed on", async () => {
    worker.setParameters.mockRejectedValue(new Error("bad parameter"));
    await expect(createOcrWorker("en")).rejects.toThrow("bad parameter");
    expect(worker.terminate).toHaveBeenCalledTimes(1);
  });
});
