// The tree page's judges, on pages of generated data (tree_cases.mjs):
//   parse5   the tree parse5 reads from each page equals the tree its data means, and the
//            pages are left in a folder with that tree for html5lib (tree_html5lib.py)
//   vnu      the W3C Nu HTML Checker finds no error and no warning
//   axe      axe-core finds no violation of WCAG 2.1 A and AA in headless Chromium, with
//            the branches folded and unfolded
//   keyboard in Chromium, Tab reaches every visible link and branch in order, Enter and
//            Space fold and unfold, and --open shows the link's branches open
// Usage: node tree_test.mjs JUDGE VESKADEL-CLI [FOLDER]; TREE_SEED and TREE_CASES choose
// the cases. TREE_BREAK=1 breaks each page on purpose first, as the judge must notice.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parse } from "parse5";
import { addressBytes, meantTree, writeCases } from "./tree_cases.mjs";
import { launchChromium, servePages } from "./chromium.mjs";

const [judge, cli, kept] = process.argv.slice(2);
if (judge === "vnu" && spawnSync("java", ["-version"]).status !== 0) {
  console.log("SKIP: no Java runtime for the Nu HTML Checker (Debian package default-jre-headless)");
  process.exit(77);
}
const seed = Number(process.env.TREE_SEED ?? 1);
const count = Number(process.env.TREE_CASES ?? { parse5: 300, vnu: 120, axe: 24, keyboard: 8 }[judge]);
const folder = kept ?? fs.mkdtempSync(path.join(os.tmpdir(), "tree-"));
fs.mkdirSync(folder, { recursive: true });
const cases = writeCases(cli, folder, seed, count);

// Breaks each page as the judge at hand must notice.
const breakers = {
  parse5: (html) => html.replace("&amp;", "&").replace("&lt;", "<"),
  vnu: (html) => html.replace("<!DOCTYPE html>\r\n", ""),
  axe: (html) => html.replace("</style>", ".tree a,.tree summary{color:#aaa}</style>"),
  keyboard: (html) => html.replaceAll("<summary", "<summary tabindex=\"-1\"").replaceAll("<a ", "<a tabindex=\"-1\" "),
};
if (process.env.TREE_BREAK) {
  for (const c of cases) {
    const file = path.join(folder, c.page);
    fs.writeFileSync(file, breakers[judge](fs.readFileSync(file, "utf8")));
  }
}

let failures = 0;
function fail(c, what) {
  ++failures;
  if (failures <= 10) {
    console.log(`FAIL ${c.name} (seed ${seed}): ${what}`);
  }
}

// The tree of the page's <nav>, read from parse5's document.
function parse5Tree(html) {
  const children = (n) => n.childNodes ?? [];
  const attr = (n, name) => n.attrs?.find((a) => a.name === name)?.value ?? null;
  const textOf = (n) => (n === undefined ? null : n.nodeName === "#text" ? n.value : children(n).map(textOf).join(""));
  const find = (n, test) => {
    if (test(n)) return n;
    for (const k of children(n)) {
      const found = find(k, test);
      if (found) return found;
    }
    return null;
  };
  const list = (ul) => children(ul).filter((n) => n.nodeName === "li").map((li) => {
    const details = children(li).find((n) => n.nodeName === "details");
    if (details) {
      const summary = children(details).find((n) => n.nodeName === "summary");
      const inner = children(details).find((n) => n.nodeName === "ul");
      return { label: textOf(summary), open: attr(details, "open") !== null, children: inner ? list(inner) : [] };
    }
    const a = children(li).find((n) => n.nodeName === "a");
    return { label: textOf(a), address: a && addressBytes(attr(a, "href") ?? ""), target: a && attr(a, "target"),
             current: a !== undefined && attr(a, "aria-current") === "page", large: (attr(li, "class") ?? "").includes("tree-large") };
  });
  const nav = find(parse(html), (n) => n.nodeName === "nav");
  const root = nav && children(nav).find((n) => n.nodeName === "ul");
  return root ? list(root) : null;
}

async function inChromium(work) {
  const { server, base } = await servePages(folder);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tree-profile-"));
  const browser = await launchChromium(profile);
  try {
    const page = await browser.newPage();
    await work(page, base);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

if (judge === "parse5") {
  const meant = [];
  for (const c of cases) {
    const tree = meantTree(c);
    meant.push({ page: c.page, tree });
    const got = parse5Tree(fs.readFileSync(path.join(folder, c.page), "utf8"));
    if (JSON.stringify(got) !== JSON.stringify(tree)) {
      fail(c, `parse5 reads\n  ${JSON.stringify(got)}\nwhere the data means\n  ${JSON.stringify(tree)}`);
    }
  }
  fs.writeFileSync(path.join(folder, "meant.json"), JSON.stringify(meant));
} else if (judge === "vnu") {
  const jar = path.join(import.meta.dirname, "node_modules/vnu-jar/build/dist/vnu.jar");
  const run = spawnSync("java", ["-jar", jar, "--format", "json", "--also-check-css",
                                 ...cases.map((c) => path.join(folder, c.page))], { encoding: "utf8" });
  const messages = JSON.parse(run.stderr || "{\"messages\":[]}").messages;
  for (const m of messages) {
    const c = cases.find((k) => m.url?.endsWith(`/${k.page}`)) ?? { name: m.url };
    fail(c, `${m.type}${m.subType ? "/" + m.subType : ""} at line ${m.lastLine}: ${m.message}`);
  }
  if (run.status !== 0 && messages.length === 0) {
    fail({ name: "vnu" }, `the checker ended with ${run.status}: ${run.stderr}`);
  }
} else if (judge === "axe") {
  const axe = fs.readFileSync(path.join(import.meta.dirname, "node_modules/axe-core/axe.min.js"), "utf8");
  await inChromium(async (page, base) => {
    for (const c of cases) {
      await page.goto(base + c.page);
      for (const unfolded of [false, true]) {
        await page.evaluate((open) => document.querySelectorAll("details").forEach((d) => (d.open = open)), unfolded);
        await page.evaluate(axe);
        const result = await page.evaluate(() => axe.run(document, {
          runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } }));
        for (const v of result.violations) {
          fail(c, `${unfolded ? "unfolded" : "folded"}: ${v.id}: ${v.help} (${v.nodes[0]?.html})`);
        }
      }
    }
  });
} else if (judge === "keyboard") {
  await inChromium(async (page, base) => {
    for (const c of cases) {
      await page.goto(base + c.page);
      // The branches that --open shows open, and its links visible.
      const shown = await page.evaluate(() => [...document.querySelectorAll("a[aria-current=page]")]
        .every((a) => a.checkVisibility() && [...document.querySelectorAll("details")]
          .filter((d) => d.contains(a)).every((d) => d.open)));
      if (!shown) {
        fail(c, "a link to the --open address is hidden in a folded branch");
      }
      // Tab from the top reaches each visible link and summary once, in order.
      const expected = await page.evaluate(() => [...document.querySelectorAll("nav a, nav summary")]
        .filter((e) => e.checkVisibility()).map((e, i) => (e.dataset.order = String(i))));
      const reached = [];
      await page.evaluate(() => document.activeElement?.blur());
      for (let i = 0; i < expected.length + 1; ++i) {
        await page.keyboard.press("Tab");
        const order = await page.evaluate(() => document.activeElement?.dataset?.order ?? null);
        // Past the last, focus leaves the page or comes round to the first again.
        if (order === null || reached.includes(order)) break;
        reached.push(order);
      }
      if (JSON.stringify(reached) !== JSON.stringify(expected)) {
        fail(c, `Tab reached ${reached.length} of ${expected.length} in order: ${reached.join(",")}`);
      }
      // Enter unfolds a folded branch and Space folds it again.
      const summaries = await page.$$("nav summary");
      for (const summary of summaries.slice(0, 3)) {
        if (!(await summary.evaluate((s) => s.checkVisibility()))) continue;
        const before = await summary.evaluate((s) => s.parentElement.open);
        await summary.focus();
        await page.keyboard.press("Enter");
        const afterEnter = await summary.evaluate((s) => s.parentElement.open);
        await page.keyboard.press("Space");
        const afterSpace = await summary.evaluate((s) => s.parentElement.open);
        if (afterEnter === before || afterSpace !== before) {
          fail(c, `a branch went ${before} → ${afterEnter} (Enter) → ${afterSpace} (Space)`);
        }
      }
    }
  });
} else {
  console.log(`unknown judge ${judge}`);
  process.exit(2);
}

console.log(`${judge}: ${cases.length} pages of seed ${seed}, ${failures} failures`);
if (!kept) {
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
