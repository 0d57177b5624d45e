import { describe, expect, it } from "vitest";
import { MeasureRuntime } from "./runtime";

describe("measure runtime", () => {
  it("hands a calibration to the document that was measured only, until its bar ends it", () => {
    const runtime = new MeasureRuntime();
    runtime.toolDeps().calibrate("b", 2, 200);
    expect(runtime.calibrations.getState()).toEqual({ b: { documentId: "b", pageIndex: 2, lengthPt: 200 } });
    expect(runtime.calibrations.getState().a).toBeUndefined();
    runtime.endCalibration("b");
    expect(runtime.calibrations.getState().b).toBeUndefined();
  });
});
