// Page-side script text: defines window.__makePdf(size) (a valid one-page PDF of about `size` bytes,
// padded by an unreferenced stream of pseudo-random bytes, so nothing compresses it) and
// window.__sha256(bytes) (hex).
export const pagePdfScript = `
window.__makePdf = (size) => {
  const enc = new TextEncoder();
  const parts = [];
  const offsets = [];
  let length = 0;
  const push = (bytes) => { parts.push(bytes); length += bytes.length; };
  const obj = (n, text) => { offsets[n] = length; push(enc.encode(n + " 0 obj\\n" + text + "\\nendobj\\n")); };
  push(enc.encode("%PDF-1.7\\n%\\xe2\\xe3\\xcf\\xd3\\n"));
  obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  const padding = new Uint8Array(Math.max(0, size - 600));
  let x = 2463534242;
  for (let i = 0; i < padding.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; padding[i] = x & 255; }
  offsets[4] = length;
  push(enc.encode("4 0 obj\\n<< /Length " + padding.length + " >>\\nstream\\n"));
  push(padding);
  push(enc.encode("\\nendstream\\nendobj\\n"));
  const xref = length;
  let table = "xref\\n0 5\\n0000000000 65535 f \\n";
  for (let n = 1; n <= 4; n++) table += String(offsets[n]).padStart(10, "0") + " 00000 n \\n";
  push(enc.encode(table + "trailer\\n<< /Size 5 /Root 1 0 R >>\\nstartxref\\n" + xref + "\\n%%EOF\\n"));
  const out = new Uint8Array(length);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
};
window.__sha256 = async (bytes) =>
  [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((b) => b.toString(16).padStart(2, "0")).join("");
`;
