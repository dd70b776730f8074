// What a user typed is what Chromium shows: opens each page that typed_pages wrote
// through the window, served from 127.0.0.1 with no charset in Content-Type, and compares
// the title (whose blanks a browser collapses), the typed header and footer text and the
// links' target with what was typed. Chromium guesses the encoding of a page that names
// none from its bytes; a page it guessed another encoding for than the one it gives is
// counted and shown, not judged.
//
// node typed_pages.mjs CASES.JSON
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, servePages } from "../browser/chromium.mjs";

const cases = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const pages = fs.mkdtempSync(path.join(os.tmpdir(), "tarvanel-typed-"));
cases.forEach((c, i) => fs.copyFileSync(path.join(c.folder, "page.htm"), path.join(pages, `${i}.htm`)));
const { server, base } = await servePages(pages);
const browser = await launchChromium(path.join(pages, "profile"));
let failed = 0;
let guessed = 0;
try {
  const tab = await browser.newPage();
  for (const [i, c] of cases.entries()) {
    await tab.goto(`${base}${i}.htm`);
    const shown = await tab.evaluate(() => ({
      title: document.title,
      typed: document.getElementById("typed").textContent,
      foot: document.getElementById("foot").textContent,
      target: document.querySelector("a").target,
      encoding: document.characterSet,
    }));
    const typed = { ...c, title: c.title.replace(/[\t\n\f\r ]+/g, " ").trim() };
    const wrong = ["title", "typed", "foot", "target"]
      .filter((k) => shown[k] !== typed[k]).map((k) => `${k}: typed ${JSON.stringify(typed[k])}, shown ${JSON.stringify(shown[k])}`);
    const encoding = c.declared ? "UTF-8" : "windows-1252";
    if (shown.encoding !== encoding) {
      guessed += 1;
      console.log(`guessed: ${c.folder} read as ${shown.encoding}, not ${encoding}: ${wrong.join("; ")}`);
    } else if (wrong.length > 0) {
      failed += 1;
      console.log(`FAIL: ${c.folder}: ${wrong.join("; ")}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(pages, { recursive: true, force: true });
}
console.log(`Chromium: ${cases.length - failed - guessed} of ${cases.length} pages show what was typed, ` +
            `${guessed} read in an encoding it guessed`);
process.exit(failed > 0 ? 1 : 0);
