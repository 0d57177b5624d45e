import "./boot/testHook";
import "./styles/app.css";
import "./styles/pages.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./boot/App";
import { startPageLocale } from "./boot/boot";
import { platform } from "./platform";

async function bootFrontEnd(): Promise<void> {
  await startPageLocale(platform);
  const root = document.getElementById("root");
  if (!root) throw new Error("the page has no root element");
  createRoot(root).render(
    <StrictMode>
      <App platform={platform} />
    </StrictMode>,
  );
}

void bootFrontEnd();
