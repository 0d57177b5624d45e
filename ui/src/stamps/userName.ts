// The user's name for the date seal and the stamp menu's note, asked of the back end once per page.
import { useEffect, useState } from "react";
import type { PlatformAdapter } from "../platform/types";

let asked: Promise<string> | null = null;

export function useUserName(platform: PlatformAdapter): string {
  const [name, setName] = useState("");
  useEffect(() => {
    let live = true;
    asked ??= platform.userName().then(
      (value) => (typeof value === "string" ? value : ""),
      () => "",
    );
    void asked.then((value) => live && setName(value));
    return () => {
      live = false;
    };
  }, [platform]);
  return name;
}
