// Stand-in front end: shows the version the back end reports, and fetches the waiting documents when
// the shell says "open-files".
async function invoke(command, args) {
  const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "x-invoke-key": window.__tvInvokeKey },
    body: JSON.stringify(args ?? {}),
  });
  const body = await response.json();
  if (!response.ok) throw body;
  return body;
}

const status = document.getElementById("status");

async function showVersion() {
  try {
    const health = await invoke("health_check");
    document.getElementById("version").textContent = health && health.version ? `v${health.version}` : "";
    status.textContent = "ready";
  } catch (e) {
    status.textContent = typeof e === "string" ? e : JSON.stringify(e);
  }
}

window.addEventListener("open-files", async () => {
  try {
    const files = await invoke("startup_files");
    if (files.length) status.textContent = files.join("\n");
  } catch (e) {
    console.error(e);
  }
});

showVersion();
