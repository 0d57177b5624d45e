import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test } from "vitest";
import { startLocale } from "../i18n/locale";
import { withPageStyles } from "../testing/styleSheets";
import { SignatureDialog } from "./SignatureDialog";

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));

describe("signature dialog", () => {
  test("“Save and place” is disabled, and looks it, until there is something to save", () => {
    const removeStyles = withPageStyles();
    try {
      render(<SignatureDialog onSave={() => {}} onCancel={() => {}} />);
      const save = () => screen.getByTestId("signature-save") as HTMLButtonElement;
      for (const tab of ["signature-tab-draw", "signature-tab-photo"]) {
        fireEvent.click(screen.getByTestId(tab));
        expect(save().disabled).toBe(true);
        const opacity = getComputedStyle(save()).opacity;
        expect(opacity).not.toBe("");
        expect(Number(opacity)).toBeLessThan(1);
      }
    } finally {
      removeStyles();
    }
  });
});
