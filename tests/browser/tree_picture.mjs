// Draws the list page and the tree page of one data file side by side, as headless
// Chromium shows them, with the tree's first branch unfolded and the one inside it
// folded. Usage: node tree_picture.mjs LIST.htm TREE.htm OUT.png
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, servePages } from "./chromium.mjs";

const [list, tree, out] = process.argv.slice(2);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tree-picture-"));
fs.copyFileSync(list, path.join(folder, "list.htm"));
fs.copyFileSync(tree, path.join(folder, "tree.htm"));
fs.writeFileSync(path.join(folder, "both.htm"), `<!DOCTYPE html><html lang="en"><meta charset="utf-8">
<title>Both pages</title><style>body{margin:0;display:flex;font:14px sans-serif}
div{flex:1;padding:8px}h2{margin:0 0 4px;font-size:15px;color:#333}
iframe{width:100%;height:400px;border:1px solid #bbb}</style>
<div><h2>--page=list</h2><iframe src="list.htm"></iframe></div>
<div><h2>--page=tree</h2><iframe id="tree" src="tree.htm"></iframe></div>`);
const { server, base } = await servePages(folder);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tree-profile-"));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 440 });
  await page.goto(base + "both.htm", { waitUntil: "networkidle0" });
  const frame = page.frames().find((f) => f.url().endsWith("/tree.htm"));
  // Unfolded by the keyboard, as a visitor would: the outer branch, then its "Contact".
  const summaries = await frame.$$("summary");
  for (const summary of summaries) {
    const label = await summary.evaluate((e) => e.textContent);
    if (summary === summaries[0] || label === "Contact") {
      await summary.focus();
      await page.keyboard.press("Enter");
    }
  }
  await frame.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
}
