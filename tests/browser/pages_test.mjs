// The pages as a visitor's browser builds them: each data file of a table is converted
// with veskadel-cli, served from 127.0.0.1 with no charset in Content-Type, and opened
// in Debian's headless Chromium. For every clean file, the tree that Chromium built must
// equal the tree the data means; for every file, `veskadel-cli --check` must find nothing
// exactly when the two are equal.
//
// node pages_test.mjs VESKADEL-CLI [PAGE-PNG DATAFILE]
//   With PAGE-PNG and DATAFILE, it only draws DATAFILE's page into PAGE-PNG.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, servePages } from "./chromium.mjs";

const [cli, picture, pictureData] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tarvanel-browser-"));
const started = Date.now();

const defaultHeader = ["<HTML>", "<HEAD>", "<TITLE>Tarvanel Navigation</TITLE>", "</HEAD>", "<BODY>"];
const utf8Header = ["<HTML>", "<HEAD>", '<META CHARSET="utf-8">', "<TITLE>Navigation</TITLE>",
                    "</HEAD>", "<BODY>"];
const footer = ["</BODY>", "</HTML>"];

// The table: each file's lines, how its text is stored, the header it is wrapped in,
// whether links get a target, and whether it is clean.
const cases = [
  { name: "example", file: new URL("../../examples/navigation.txt", import.meta.url).pathname, clean: true },
  { name: "every clean form", clean: true, lines: [
      "<ITEM Home,|index.html|>", "<MENU Products,|*|>", "<ITEM Widgets,|widgets.html|>",
      "<MENU Prices,|prices.html|>", "<SHOW URL=news.html|Latest news>", "</MENU>",
      "", "a line that matches no marker", "<ITEM Contact,|mailto:team@example.org|>"] },
  { name: "deep nesting", clean: true,
    lines: [...Array.from({ length: 12 }, (_, i) => `<MENU Level ${i},|*|>`),
            "<ITEM Deepest,|deep.html|>", ...Array(12).fill("</MENU>"), "<ITEM After,|after.html|>"] },
  { name: "CR line ends", clean: true, breaks: "\r",
    lines: ["<ITEM One,|1.html|>", "<MENU Two,|*|>", "<ITEM Three,|3.html|>", "</MENU>"] },
  { name: "LF line ends", clean: true, breaks: "\n",
    lines: ["<ITEM One,|1.html|>", "<MENU Two,|*|>", "<ITEM Three,|3.html|>", "</MENU>"] },
  { name: "CR LF line ends", clean: true, breaks: "\r\n",
    lines: ["<ITEM One,|1.html|>", "<MENU Two,|*|>", "<ITEM Three,|3.html|>", "</MENU>"] },
  { name: "a frame target", clean: true, target: "main",
    lines: ["<ITEM Home,|index.html|>", "<MENU Big,|big.html|>", "<SHOW URL=n.html|News>"] },
  { name: "Windows-1252 umlauts, no charset", clean: true, encoding: "latin1",
    lines: ["<ITEM Über uns,|ueber.html|>", "<MENU Größen,|*|>", "<ITEM Maße,|m.html|>", "</MENU>"] },
  { name: "UTF-8 umlauts, charset declared", clean: true, encoding: "utf8", header: utf8Header,
    lines: ["<ITEM Über uns,|ueber.html|>", "<MENU Größen,|*|>", "<ITEM Maße → 日本,|m.html|>", "</MENU>"] },
  { name: "UTF-8 umlauts, no charset", clean: false, encoding: "utf8",
    lines: ["<ITEM Über uns,|ueber.html|>"] },
  { name: "a reference in a label", clean: false, lines: ["<ITEM Tips&nothing,|tips.html|>"] },
  { name: "a legacy reference", clean: false, lines: ["<ITEM &copy notes,|c.html|>"] },
  { name: "markup in a label", clean: false, lines: ["<ITEM a<b,|a.html|>", "<ITEM c,|c.html|>"] },
  { name: "an open tag in a label", clean: false,
    lines: ["<ITEM x<i>italic,|x.html|>", "<ITEM Next,|n.html|>"] },
  { name: "a quote in an address", clean: false, lines: ['<ITEM a,|a"b.html|>'] },
  { name: "an event handler by a quote", clean: false,
    lines: ['<ITEM a,|x.html" onclick="alert(1)|>'] },
  { name: "an indented marker", clean: false, lines: ["   <ITEM Indented,|i.html|>"] },
  { name: "text before a marker", clean: false, lines: ["text before <ITEM Late,|l.html|>"] },
  { name: "two markers on a line", clean: false,
    lines: ["<ITEM First,|a.html|><SHOW URL=b.html|Show part>"] },
  { name: "an empty branch on one line", clean: false,
    lines: ["<MENU Outer,|*|>", "<MENU X,|*|></MENU>", "<ITEM Inside,|in.html|>", "</MENU>"] },
  { name: "ampersands browsers show as they are", clean: true,
    lines: ["<ITEM R&D 1 < 2 & 3,|rd.html|>", "<ITEM Query,|p.html?a=1&copy=2&notes|>"] },
];

// The tree a data file means: headings with their entries, entries with label, address
// and target, read by the data format's rules from each marker on, as its author meant
// them (every marker an entry of its own, whatever stands before it).
function meaning(lines, target) {
  const root = [];
  const open = [root];
  const between = (text, from, to) => {
    const start = text.indexOf(from);
    const end = start < 0 ? -1 : text.indexOf(to, start + from.length);
    return start < 0 || end < 0 ? "" : text.slice(start + from.length, end);
  };
  const entry = (label, href) => ({ label, href, target: target ?? null });
  for (const line of lines) {
    const pieces = line.split(/(?=<ITEM |<MENU |<\/MENU>|<SHOW )/).filter((p) => /^(<ITEM |<MENU |<\/MENU>|<SHOW )/.test(p));
    for (const piece of pieces) {
      if (piece.startsWith("<ITEM ") || piece.startsWith("<MENU ")) {
        const label = between(piece, " ", ",");
        const address = between(piece, "|", "|");
        if (piece.startsWith("<MENU ") && address === "*") {
          const heading = { heading: label, children: [] };
          open.at(-1).push(heading);
          open.push(heading.children);
        } else {
          open.at(-1).push(entry(label, address));
        }
      } else if (piece.startsWith("<SHOW ")) {
        open.at(-1).push(entry(between(piece, "|", ">"), between(piece, "=", "|")));
      } else if (open.length > 1) {
        open.pop();
      }
    }
  }
  return root;
}

// The tree Chromium built: the top-level list, each heading's text with the list after
// it, and each entry's link text, href and target.
function builtTree() {
  const walk = (list) => {
    const nodes = [];
    for (const child of list.children) {
      if (child.tagName === "LI") {
        const link = child.querySelector("a");
        nodes.push(link ? { label: link.textContent, href: link.getAttribute("href"),
                            target: link.getAttribute("target") }
                        : { stray: child.textContent });
      } else if (child.tagName === "FONT") {
        const next = child.nextElementSibling;
        nodes.push({ heading: child.textContent,
                     children: next && next.tagName === "UL" ? walk(next) : [] });
      } else if (child.tagName !== "BR" && child.tagName !== "UL") {
        nodes.push({ other: child.tagName, text: child.textContent });
      }
    }
    return nodes;
  };
  const lists = [...document.body.children].filter((e) => e.tagName === "UL");
  const entries = document.querySelectorAll("a").length;
  const strayItems = [...document.querySelectorAll("li")].filter((li) => li.parentElement.tagName !== "UL").length;
  return { lists: lists.length, tree: lists.length ? walk(lists[0]) : [], links: entries, strayItems,
           handlers: document.querySelectorAll("[onclick]").length };
}

function countEntries(tree) {
  return tree.reduce((n, node) => n + (node.children ? countEntries(node.children) : 1), 0);
}

function run(args) {
  return spawnSync(cli, args, { encoding: "latin1" });
}

// Serves the work folder; Content-Type names no charset, as many servers send it.
const { server, base } = await servePages(work);

const browser = await launchChromium(path.join(work, "profile"));
let failures = 0;
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(20000);
  if (picture) {
    const out = path.join(work, "page.htm");
    execFileSync(cli, ["--no-settings", pictureData, out]);
    await page.setViewport({ width: 480, height: 300, deviceScaleFactor: 1 });
    await page.goto(base + "page.htm", { waitUntil: "load" });
    await page.screenshot({ path: picture, fullPage: true });
    console.log(`Wrote ${picture}`);
  } else {
    for (const [i, c] of cases.entries()) {
      const data = path.join(work, `data${i}.txt`);
      const header = path.join(work, `header${i}.txt`);
      const foot = path.join(work, `footer${i}.txt`);
      const encoding = c.encoding ?? "latin1";
      let lines;
      if (c.file) {
        fs.copyFileSync(c.file, data);
        lines = fs.readFileSync(data, "latin1").split(/\r\n|\r|\n/);
      } else {
        lines = c.lines;
        fs.writeFileSync(data, Buffer.from(lines.join(c.breaks ?? "\r\n") + (c.breaks ?? "\r\n"), encoding));
      }
      fs.writeFileSync(header, Buffer.from((c.header ?? defaultHeader).join("\r\n") + "\r\n", encoding));
      fs.writeFileSync(foot, footer.join("\r\n") + "\r\n");
      const parts = ["--no-settings", "--header", header, "--footer", foot];
      const target = c.target ? [`--target=${c.target}`] : [];
      const converted = run([...parts, ...target, data, path.join(work, `page${i}.htm`)]);
      if (converted.status !== 0) {
        throw new Error(`${c.name}: ${cli} failed: ${converted.error ?? converted.stderr}`);
      }
      // A line that matches no marker is reported too, though the page only gets an empty
      // line for it and the tree stays as it is, and so are harmless lines, as notes; such
      // findings are left out here.
      const checked = run([...parts, "--check", data]);
      const findings = checked.stdout.split("\n")
        .filter((f) => /: (error|warning): /.test(f) && !f.endsWith("[TV001]"));
      await page.goto(`${base}page${i}.htm`, { waitUntil: "load" });
      const built = await page.evaluate(builtTree);
      const meant = meaning(lines, c.target);
      const same = built.lists === 1 && built.strayItems === 0 && built.handlers === 0 &&
                   built.links === countEntries(meant) &&
                   JSON.stringify(built.tree) === JSON.stringify(meant);
      const problems = [];
      if (c.clean && !same) {
        problems.push(`Chromium built ${JSON.stringify(built)}, the data means ${JSON.stringify(meant)}`);
      }
      if (!c.clean && same) {
        problems.push("expected Chromium to show this page broken");
      }
      if (checked.status === 2 || (findings.length === 0) !== same) {
        problems.push(`--check exited ${checked.status}, the trees ${same ? "agree" : "differ"}: ${findings.join("; ")}`);
      }
      console.log(`${problems.length ? "FAIL" : "ok  "} ${c.name}`);
      for (const problem of problems) {
        console.log(`     ${problem}`);
      }
      failures += problems.length ? 1 : 0;
    }
    console.log(`${cases.length} data files, ${failures} failed, ${((Date.now() - started) / 1000).toFixed(1)} s`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
