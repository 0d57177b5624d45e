import { beforeEach, describe, expect, test } from "vitest";
import { endLaser, leaveModes, liveTrails, startLaser, startSnapshot, trailStrength, viewModes } from "./viewModes";

describe("snapshot and pointer modes", () => {
  beforeEach(() => viewModes.setState({ snapshot: null, laser: null }));

  test("one mode at a time: the pointer ends the snapshot and the other way round", () => {
    startSnapshot("a");
    startLaser("a");
    expect(viewModes.getState()).toEqual({ snapshot: null, laser: "a" });
    startSnapshot("a");
    expect(viewModes.getState()).toEqual({ snapshot: "a", laser: null });
  });

  test("a view leaving ends only its own modes", () => {
    startLaser("a");
    leaveModes("b");
    expect(viewModes.getState().laser).toBe("a");
    leaveModes("a");
    expect(viewModes.getState().laser).toBeNull();
    startLaser("b");
    endLaser("a");
    expect(viewModes.getState().laser).toBe("b");
  });
});

describe("pointer trails", () => {
  test.each([
    ["being drawn", null, 10_000, 1],
    ["just ended", 1_000, 1_000, 1],
    ["held for 1.5 s", 1_000, 2_500, 1],
    ["half faded", 1_000, 2_750, 0.5],
    ["gone after 2 s", 1_000, 3_000, 0],
  ])("%s", (_, endedAt, now, strength) => {
    expect(trailStrength({ points: [], endedAt }, now)).toBeCloseTo(strength);
  });

  test("faded trails are dropped", () => {
    const trails = [
      { points: [], endedAt: 0 },
      { points: [], endedAt: null },
    ];
    expect(liveTrails(trails, 2_000)).toEqual([trails[1]]);
  });
});
