// `veskadel-cli --check` against a real HTML parser, on generated data. A seeded
// generator makes data files, headers, footers and frame names from an alphabet of what
// trips browsers up (references, markup, quotes, markers inside labels, prefixes before
// markers, UTF-8 beside Windows-1252, byte runs that are not UTF-8, declared and
// undeclared charsets). Each page is written by veskadel-cli and read as a browser reads
// a page served without a charset: its encoding sniffed by jsdom's html-encoding-sniffer,
// decoded by @exodus/bytes' WHATWG TextDecoder (Node's own reads windows-1252 as
// ISO-8859-1), parsed by parse5. Where the tree, the title or the
// footer differs from what the data means (each line's entry from its marker on) and
// --check says nothing about what the page shows, it is a miss; where they agree and --check says the browser shows it otherwise, a false
// claim. Either is shrunk to its smallest data and reported. A sample of the pages is
// then opened in Debian's headless Chromium, which must show each as parse5 does (as
// its data means, or not), judged in the encoding Chromium read it in.
//
// node check_test.mjs VESKADEL-CLI
//   CHECK_SEED (1), CHECK_CASES (22000) and CHECK_SECONDS (300) bound the run;
//   CHECK_CHROMIUM (40) is the size of the Chromium sample.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { TextDecoder } from "@exodus/bytes/encoding.js";
import { parse } from "parse5";
import sniffEncoding from "html-encoding-sniffer";
import { labelToName } from "@exodus/bytes/encoding-lite.js";
import { launchChromium, servePages } from "./chromium.mjs";

const [cli] = process.argv.slice(2);
const seed = Number(process.env.CHECK_SEED ?? 1);
const maxCases = Number(process.env.CHECK_CASES ?? 22000);
const budget = Number(process.env.CHECK_SECONDS ?? 300) * 1000;
const chromiumSample = Number(process.env.CHECK_CHROMIUM ?? 40);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tarvanel-check-"));
const started = Date.now();

// Texts are byte strings: one character per byte, as "latin1" reads and writes them.
const bytes = (text) => Buffer.from(text, "latin1");
const utf8 = (text) => Buffer.from(text, "utf8").toString("latin1");

// --- The generator ---------------------------------------------------------------------

function generator(seedValue) {
  let state = seedValue >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  return { next, int, pick };
}

// The pieces labels, addresses and other text are made of, each class of trouble among
// them, and plain text that shows as it is.
const plain = ["Home", "News", "a", "b.html", "x", " ", "index.html", "Über"];
const references = ["&amp;", "&copy", "&copy;", "&not", "&nothing", "&notin;", "R&D", "&#65;",
                    "&#x41;", "&#", "&#x", "& ", "&", "&amp", "&eacute;", "&=", "&copy=1"];
const markup = ["a<b", "<i>", "</b>", "<!--", "<!x>", "<?x", "1 < 2", "<br>", "</", "<3", "<"];
const quotes = ['"', "'", '" onclick="go()', "="];
const markers = ["<ITEM", "<MENU", "</MENU>", "<SHOW", "<item", "<Show"];
const separators = [",", "|", ">", "\t", " ", "*"];
const encodings = [
  utf8("ü"), utf8("€"), utf8("日本"), utf8("😀"), "\xfc", "\x80", "\xe9", "\x81", "\x9d",
  "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf5\x80\x80\x80", "\xe2\x82", "\xbf", "\xef\xbb\xbf",
  utf8("é") + "\xe9", "\xe9" + utf8("é"),
];
const trouble = [references, markup, quotes, markers, separators, encodings];

// Most pieces are plain, so that clean pages are common too.
function piece(g, length) {
  let text = "";
  for (let i = 1 + g.int(length); i > 0; --i) {
    text += g.pick(g.int(10) < 9 ? plain : g.pick(trouble));
  }
  return text;
}

// Text for a title or a footer paragraph, no markup; now and then not ASCII.
function proseOf(g) {
  let text = "";
  for (let i = 1 + g.int(3); i > 0; --i) {
    text += g.int(4) === 0 ? g.pick(encodings) : g.pick([...plain, " "]);
  }
  return text.replace(/[<&]/g, "");
}

const prefixes = ["\t", "x", " ", "x y", "   ", "text before ", "a b, ", "x|y|"];
function dataLine(g) {
  const label = () => piece(g, 3);
  const address = () => piece(g, 3);
  // Each shape with how often it comes: ordinary entries most often.
  const shapes = [
    [8, () => `<ITEM ${label()},|${address()}|>`],
    [3, () => `<MENU ${label()},|*|>`],
    [1, () => `<MENU ${label()},|${address()}|>`],
    [3, () => `<SHOW URL=${address()}|${label()}>`],
    [1, () => `<ITEM\t${label()},|${address()}|>`],
    [1, () => `<ITEM${label()},|${address()}|>`],
    [1, () => `<SHOW ${label()}>`],
    [2, () => "</MENU>"],
    [1, () => ""],
    [1, () => piece(g, 4)],
  ];
  let n = g.int(shapes.reduce((sum, [weight]) => sum + weight, 0));
  const [, shape] = shapes.find(([weight]) => (n -= weight) < 0);
  return (g.int(6) === 0 ? g.pick(prefixes) : "") + shape() +
         (g.int(6) === 0 ? " " + piece(g, 2) : "");
}

// Headers and footers: undeclared, declared in many spellings, declared falsely, by a
// byte-order mark, or in the footer.
const metas = [
  "", "", "", '<META CHARSET="utf-8">', "<meta charset=utf-8>", "<meta charset=' UTF8 '>",
  '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">',
  '<META HTTP-EQUIV=content-type CONTENT="text/html;charset=\'utf-8\'">',
  '<meta charset="iso-8859-1">', '<meta charset="latin1">', '<meta charset="windows-1252">',
  '<meta charset="us-ascii">', '<meta charset="x-user-defined">', '<meta charset="utf-16">',
  '<meta charset="koi8-r">', '<meta charset="iso-8859-2">', '<meta charset="iso-2022-kr">',
  '<!-- <meta charset="utf-8"> -->', '<meta content="text/html; charset=utf-8">',
  '<meta charset="utf8mb4">', "<meta charset>", '<meta name="x" charset="utf-8">',
  '<meta http-equiv="Content-Type" content="text/html">',
];
function pageFrame(g) {
  // Half the pages get the built-in header's kind: no charset, an ASCII title.
  if (g.int(2) === 0) {
    return { header: ["<HTML>", "<HEAD>", "<TITLE>Navigation</TITLE>", "</HEAD>", "<BODY>"],
             footer: ["</BODY>", "</HTML>"], frame: null, title: "<TITLE>Navigation</TITLE>" };
  }
  const meta = g.pick(metas);
  const inFooter = g.int(5) === 0;
  const title = proseOf(g);
  const bom = [bytes("\xef\xbb\xbf").toString("latin1"), "\xff\xfe", ""][g.int(12)] ?? "";
  const titleLine = g.int(4) === 0 ? `<TITLE>charset=utf-8 ${title}</TITLE>` : `<TITLE>${title}</TITLE>`;
  // A long comment in the head puts the meta past the prescan's first 1,024 bytes, where
  // Chromium still finds it in the head, but not in the body.
  const long = `<!-- ${"Navigation der Seite, mit langer Erkl\u00e4rung im Kopf. ".repeat(g.int(2) ? 25 : 40)}-->`;
  const where = inFooter || !meta ? "none" : g.pick(["head", "head", "late", "late", "body", "after"]);
  const header = [`${bom}<HTML>`, "<HEAD>", ...(where === "late" ? [long] : []),
                  ...(where === "head" || where === "late" ? [meta] : []),
                  ...(where === "after" ? [meta, long] : []), titleLine, "</HEAD>", "<BODY>",
                  ...(where === "body" ? [long, meta] : [])];
  const footer = [...(g.int(2) ? [`<P>${proseOf(g)}</P>`] : []),
                  ...(inFooter && meta ? [meta] : []), "</BODY>", "</HTML>"];
  const frames = ["main", "_top", 'a"b', "&copy", "&#65;", utf8("ü"), "\xfc", "a<b>"];
  return { header, footer, frame: g.int(3) === 0 ? g.pick(frames) : null, title: titleLine };
}

// --- What the data means ---------------------------------------------------------------

// The converter's reading of one data line: its form, label, address, by the data
// format's five steps.
function readLine(line) {
  let work = line;
  let label = "";
  let address = "";
  let result = { form: "none" };
  const at = (piece) => work.indexOf(piece) + 1;
  const collect = (from, to) => (to < from ? "" : work.slice(from - 1, to));
  const labelAndAddress = () => {
    label += collect(at(" ") + 1, at(",") - 1);
    const p = at("|");
    if (p > 0) {
      work = work.slice(0, p - 1) + work.slice(p);
    }
    address += collect(p, at("|") - 1);
  };
  if (work.includes("<ITEM")) {
    labelAndAddress();
    result = { form: "item", label, address };
  }
  if (work.includes("<MENU")) {
    labelAndAddress();
    result = address === "*" ? { form: "heading", label } : { form: "large", label, address };
  }
  if (work.includes("</MENU>")) {
    result = { form: "end" };
  }
  if (work.includes("<SHOW")) {
    address += collect(at("=") + 1, at("|") - 1);
    label += collect(at("|") + 1, at(">") - 1);
    result = { form: "item", label, address };
  }
  return result;
}

const singleByte = new Map();
// What bytes mean as text: UTF-8 where they are, and elsewhere the page's own 8-bit
// encoding (Windows-1252 unless it declares another 8-bit one).
function meant(text, encoding) {
  const legacy = ["UTF-8", "UTF-16LE", "UTF-16BE", "replacement"].includes(encoding)
    ? "windows-1252" : encoding;
  if (!singleByte.has(legacy)) {
    singleByte.set(legacy, new TextDecoder(legacy));
  }
  const byteDecoder = singleByte.get(legacy);
  const b = bytes(text);
  let out = "";
  for (let i = 0; i < b.length;) {
    const lead = b[i];
    let needed = 0;
    let lower = 0x80;
    let upper = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) needed = 1;
    else if (lead >= 0xe0 && lead <= 0xef) {
      needed = 2;
      if (lead === 0xe0) lower = 0xa0;
      if (lead === 0xed) upper = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      needed = 3;
      if (lead === 0xf0) lower = 0x90;
      if (lead === 0xf4) upper = 0x8f;
    }
    let j = i + 1;
    let whole = needed > 0;
    for (let k = 0; k < needed; ++k, ++j, lower = 0x80, upper = 0xbf) {
      if (j >= b.length || b[j] < lower || b[j] > upper) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out += b.subarray(i, j).toString("utf8");
      i = j;
    } else {
      out += byteDecoder.decode(b.subarray(i, i + 1));
      i += 1;
    }
  }
  return out;
}

// What a line means: its entry as the converter reads it from its first marker on, as its
// author wrote it; what stands before the marker is not part of it.
function intended(line) {
  const starts = ["<ITEM", "<MENU", "</MENU>", "<SHOW"].map((m) => line.indexOf(m)).filter((i) => i >= 0);
  return readLine(starts.length ? line.slice(Math.min(...starts)) : line);
}

// The tree the data means; null when its branches do not balance, which --check reports
// as a fault of the data.
function meaning(lines, frame, encoding) {
  const root = [];
  const open = [root];
  for (const line of lines) {
    const r = intended(line);
    if (r.form === "item" || r.form === "large") {
      open.at(-1).push({ large: r.form === "large", label: meant(r.label, encoding),
                         href: meant(r.address, encoding),
                         target: frame === null ? null : meant(frame, encoding) });
    } else if (r.form === "heading") {
      const heading = { heading: meant(r.label, encoding), children: [] };
      open.at(-1).push(heading);
      open.push(heading.children);
    } else if (r.form === "end") {
      if (open.length === 1) {
        return null;
      }
      open.pop();
    }
  }
  return open.length === 1 ? root : null;
}

// --- What a browser builds -------------------------------------------------------------

// A parse5 node as plain data: { tag, attrs, children } or { text }.
function plainNode(node) {
  if (node.nodeName === "#text") {
    return { text: node.value };
  }
  if (!node.tagName) {
    return null;
  }
  return { tag: node.tagName, attrs: Object.fromEntries(node.attrs.map((a) => [a.name, a.value])),
           children: (node.childNodes ?? []).map(plainNode).filter(Boolean) };
}

// The same from a live DOM, run inside Chromium.
function plainDom() {
  const plain = (node) => {
    if (node.nodeType === 3) {
      return { text: node.data };
    }
    if (node.nodeType !== 1) {
      return null;
    }
    const attrs = {};
    for (const a of node.attributes) {
      attrs[a.name] = a.value;
    }
    return { tag: node.localName, attrs, children: [...node.childNodes].map(plain).filter(Boolean) };
  };
  return plain(document.documentElement);
}

const textOf = (node) => node.text ?? node.children.map(textOf).join("");
const elements = (node) => node.children.filter((c) => c.tag);
const blank = (node) => node.text !== undefined && /^[ \t\n\f\r]*$/.test(node.text);

// The navigation tree in the page, its title and its footer's text, from the document.
function built(html) {
  const find = (node, tag) => node.tag === tag ? node
    : (node.children ?? []).map((c) => find(c, tag)).find(Boolean);
  const body = find(html, "body");
  const title = find(html, "head") && find(find(html, "head"), "title");
  const walk = (list) => {
    const nodes = [];
    const children = list.children.filter((c) => !blank(c));
    for (let i = 0; i < children.length; ++i) {
      const child = children[i];
      if (child.tag === "li") {
        const inner = elements(child);
        const large = inner.length === 1 && inner[0].tag === "font" && child.children.length === 1;
        const link = large ? elements(inner[0]) : inner;
        const a = link.length === 1 && link[0].tag === "a" &&
                  (large ? inner[0].children.length : child.children.length) === 1 ? link[0] : null;
        const names = a ? Object.keys(a.attrs).sort().join(" ") : "";
        if (a && (names === "href" || names === "href target") && elements(a).length === 0) {
          nodes.push({ large, label: textOf(a), href: a.attrs.href, target: a.attrs.target ?? null });
        } else {
          nodes.push({ stray: child });
        }
      } else if (child.tag === "br" && children[i + 1]?.tag === "font" &&
                 children[i + 2]?.tag === "ul" && elements(children[i + 1]).length === 0) {
        nodes.push({ heading: textOf(children[i + 1]), children: walk(children[i + 2]) });
        i += 2;
      } else {
        nodes.push({ stray: child });
      }
    }
    return nodes;
  };
  const top = body ? body.children.filter((c) => !blank(c)) : [];
  const lists = top.filter((c) => c.tag === "ul");
  const footer = top.filter((c) => c.tag === "p").map(textOf);
  // A meta in the footer lands in the body, where it shows nothing.
  const stray = top.filter((c) => !["ul", "p", "meta"].includes(c.tag));
  return { tree: lists.length === 1 ? walk(lists[0]) : { lists: lists.length }, stray,
           title: title ? textOf(title) : null, footer };
}

// The charset of the first meta in the head of a page read as windows-1252, as a
// browser's tree builder meets it and changes the encoding: where the prescan of the first
// 1,024 bytes found none, Chromium's goes on through the head.
function headCharset(page) {
  const document = parse(new TextDecoder("windows-1252").decode(page));
  const html = document.childNodes.find((n) => n.tagName === "html");
  const head = html?.childNodes.find((n) => n.tagName === "head");
  for (const node of head?.childNodes ?? []) {
    if (node.tagName !== "meta") {
      continue;
    }
    const attrs = Object.fromEntries(node.attrs.map((a) => [a.name, a.value]));
    let label = attrs.charset;
    if (label === undefined && attrs["http-equiv"]?.toLowerCase() === "content-type") {
      label = /charset\s*=\s*["']?([^"';\s]*)/i.exec(attrs.content ?? "")?.[1];
    }
    const name = label === undefined ? null : labelToName(label);
    if (name !== null) {
      return { "UTF-16LE": "UTF-8", "UTF-16BE": "UTF-8", "x-user-defined": "windows-1252" }[name] ?? name;
    }
  }
  return null;
}

function decodePage(page) {
  let encoding = sniffEncoding(page, { defaultEncoding: "windows-1252" });
  // Told apart from a declared windows-1252: the default given is what comes back.
  if (sniffEncoding(page, { defaultEncoding: "UTF-16BE" }) === "UTF-16BE" &&
      !(page[0] === 0xfe && page[1] === 0xff)) {
    encoding = headCharset(page) ?? encoding;
  }
  const text = encoding === "replacement" ? (page.length ? "\ufffd" : "")
    : new TextDecoder(encoding).decode(page);
  return { encoding, text };
}

// What a page of case c means when read in encoding.
function meantPage(c, encoding) {
  const tree = meaning(c.lines, c.frame, encoding);
  if (tree === null) {
    return null;
  }
  const titleText = c.title.replace(/<\/?TITLE>/g, "");
  return { tree, stray: [], title: meant(titleText, encoding),
           footer: c.footer.filter((l) => l.startsWith("<P>")).map((l) => meant(l.slice(3, -4), encoding)) };
}

// What a browser shows of a page against what its data means in the encoding it was read
// in: null when they agree, else what differs.
function verdict(c, shown, encoding) {
  const meantOne = meantPage(c, encoding);
  if (meantOne === null) {
    return { unbalanced: true };
  }
  const a = JSON.stringify(shown);
  const b = JSON.stringify(meantOne);
  return a === b ? null : { encoding, shown: a, meant: b };
}

function judge(c, page) {
  const { encoding, text } = decodePage(page);
  const shown = built(plainNode(parse(text).childNodes.find((n) => n.tagName === "html")));
  return verdict(c, shown, encoding);
}

// --- Running the converter -------------------------------------------------------------

// Findings about what the browser shows; the others are about the data itself.
// What --check says the browser shows otherwise: its errors.
const browserFinding = /^[^\n]*?(:\d+:\d+)?: error: /;

// Writes a group of cases that share one header, footer and frame name.
function writeGroup(group, name) {
  const shared = { header: path.join(work, `${name}.head`), footer: path.join(work, `${name}.foot`),
                   frame: path.join(work, `${name}.frame`) };
  const c = group[0];
  fs.writeFileSync(shared.header, bytes(c.header.join("\r\n") + "\r\n"));
  fs.writeFileSync(shared.footer, bytes(c.footer.join("\r\n") + "\r\n"));
  if (c.frame !== null) {
    fs.writeFileSync(shared.frame, bytes(c.frame));
  }
  const files = group.map((member, i) => {
    const data = path.join(work, `${name}-${i}.txt`);
    fs.writeFileSync(data, bytes(member.lines.map((l) => l + member.breaks).join("")));
    return { data, page: path.join(work, `${name}-${i}.htm`) };
  });
  return { shared, files };
}

// Runs a shell script with veskadel-cli as $cli and the group's options as "$@": its
// header and footer, and its frame name as --target where it has one (Node passes
// arguments as UTF-8, so the frame's bytes are read by the shell).
function run(c, shared, script, args) {
  const frame = c.frame === null ? "" : 'set -- "$@" --target "$(cat "$frame")"; ';
  const argv = ["-c", `${frame}${script}`, "sh", "--no-settings", "--header", shared.header,
                "--footer", shared.footer];
  return new Promise((resolve, reject) => {
    const child = spawn("/bin/sh", [...argv], {
      stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, cli, frame: shared.frame, ...args } });
    const out = [];
    const err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    child.on("error", reject);
    child.on("close", (status) => resolve({ status, stdout: Buffer.concat(out).toString("latin1"),
                                            stderr: Buffer.concat(err).toString("latin1") }));
  });
}

// Converts and checks a group of cases: each page, and --check's findings about the
// browser for each data file, judged against what the data means.
async function evaluate(group, name) {
  const { shared, files } = writeGroup(group, name);
  // The data files are NAME-0.txt ... in one folder: the check takes them all, and each
  // is converted to its own page.
  const list = { first: files[0].data.replace(/-0\.txt$/, ""), count: String(files.length) };
  const [checked, converted] = await Promise.all([
    run(group[0], shared, 'i=0; while [ $i -lt $count ]; do set -- "$@" "$first-$i.txt"; ' +
        'i=$((i+1)); done; exec "$cli" "$@" --check', list),
    run(group[0], shared, 'i=0; while [ $i -lt $count ]; do "$cli" "$@" "$first-$i.txt" ' +
        '"$first-$i.htm" || exit; i=$((i+1)); done', list),
  ]);
  if (checked.status === 2 || converted.status !== 0) {
    throw new Error(`${name}: veskadel-cli failed: ${checked.stderr}${converted.stderr}`);
  }
  const lines = checked.stdout.split("\n");
  return group.map((c, i) => {
    const findings = lines.filter((l) => l.startsWith(files[i].data + ":") && browserFinding.test(l));
    const page = fs.readFileSync(files[i].page);
    return { page: files[i].page, findings, verdict: judge(c, page) };
  });
}

function outcome(result) {
  if (result.verdict?.unbalanced) {
    return "unbalanced";
  }
  if (result.verdict && result.findings.length === 0) {
    return "miss";
  }
  if (!result.verdict && result.findings.length > 0) {
    return "false claim";
  }
  return result.verdict ? "found" : "clean";
}

// The smallest case that still fails the same way: fewer lines, then fewer bytes.
async function shrink(c, kind) {
  let best = c;
  let counter = 0;
  const still = async (candidate) =>
    outcome((await evaluate([candidate], `shrink${counter++}`))[0]) === kind;
  for (let changed = true; changed;) {
    changed = false;
    for (let i = 0; i < best.lines.length; ++i) {
      const candidate = { ...best, lines: best.lines.filter((_, j) => j !== i) };
      if (await still(candidate)) {
        best = candidate;
        changed = true;
        --i;
      }
    }
    for (let i = 0; i < best.lines.length; ++i) {
      for (let k = 0; k < best.lines[i].length; ++k) {
        const lines = [...best.lines];
        lines[i] = lines[i].slice(0, k) + lines[i].slice(k + 1);
        const candidate = { ...best, lines };
        if (await still(candidate)) {
          best = candidate;
          changed = true;
          --k;
        }
      }
    }
  }
  return best;
}

function describe(c) {
  const show = (t) => JSON.stringify(t).replace(/[\x7f-\xff]/g,
    (b) => `\\x${b.charCodeAt(0).toString(16).padStart(2, "0")}`);
  return `lines ${show(c.lines)} header ${show(c.header)} footer ${show(c.footer)}` +
         (c.frame === null ? "" : ` target ${show(c.frame)}`);
}

// --- The run ---------------------------------------------------------------------------

const g = generator(seed);
function makeCase(frame) {
  const lines = [];
  let depth = 0;
  for (let n = 1 + g.int(g.int(4) === 0 ? 8 : 3); n > 0; --n) {
    // Branches balance, so that every difference is the browser's reading.
    let line = dataLine(g);
    for (let tries = 0; readLine(line).form === "end" && depth === 0 && tries < 5; ++tries) {
      line = dataLine(g);
    }
    const form = readLine(line).form;
    if (form === "end" && depth === 0) {
      continue;
    }
    depth += form === "heading" ? 1 : form === "end" ? -1 : 0;
    lines.push(line);
  }
  for (; depth > 0; --depth) {
    lines.push("</MENU>");
  }
  // Now and then a long page, whose footer lies past the first 1,024 bytes.
  if (g.int(10) === 0) {
    lines.push(...Array(g.int(2) ? 10 : 120).fill("<ITEM Filler entry,|filler.html|>"));
  }
  return { ...frame, lines, breaks: g.pick(["\r\n", "\n", "\r"]) };
}

const counts = { clean: 0, found: 0, miss: 0, "false claim": 0, unbalanced: 0 };
const failures = [];
const sample = [];
let cases = 0;
const parallel = os.cpus().length;
try {
  const groupSize = 12;
  while (cases < maxCases && Date.now() - started < budget) {
    const groups = [];
    for (let i = 0; i < parallel && cases < maxCases; ++i) {
      const frame = pageFrame(g);
      const group = [];
      for (; group.length < groupSize && cases < maxCases; ++cases) {
        group.push(makeCase(frame));
      }
      groups.push(group);
    }
    const results = await Promise.all(groups.map((group, i) => evaluate(group, `group${i}`)));
    for (const [i, group] of groups.entries()) {
      for (const [j, result] of results[i].entries()) {
        const kind = outcome(result);
        counts[kind] += 1;
        if ((kind === "miss" || kind === "false claim") && failures.length < 5) {
          failures.push({ kind, c: group[j] });
        }
        // Pages for Chromium: found and clean ones alike.
        if (sample.length < chromiumSample && (kind === "found" || kind === "clean") &&
            g.int(25) === 0) {
          fs.copyFileSync(result.page, path.join(work, `sample${sample.length}.htm`));
          sample.push({ c: group[j], name: `sample${sample.length}.htm` });
        }
      }
    }
  }
  for (const failure of failures) {
    const small = await shrink(failure.c, failure.kind);
    const [again] = await evaluate([small], "smallest");
    console.log(`FAIL ${failure.kind}: ${describe(small)}`);
    console.log(`     findings ${JSON.stringify(again.findings)}`);
    if (again.verdict) {
      console.log(`     shown ${again.verdict.shown}\n     meant ${again.verdict.meant}`);
    }
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`--check on ${cases} generated data files (seed ${seed}): ${counts.found} shown otherwise ` +
              `and reported, ${counts.clean} shown as meant and not reported, ${counts.miss} misses, ` +
              `${counts["false claim"]} false claims, ${counts.unbalanced} with unbalanced branches ` +
              `left to the data findings; ${seconds} s`);
} catch (error) {
  fs.rmSync(work, { recursive: true, force: true });
  throw error;
}

// Chromium, served the sample over HTTP without a charset, must show each page as parse5
// does.
const { server, base } = await servePages(work);
const browser = await launchChromium(path.join(work, "profile"));
// Chromium may guess another 8-bit encoding from the bytes of a page that declares none;
// such pages are counted, not judged.
let disagreements = 0;
let guessed = 0;
try {
  const tab = await browser.newPage();
  tab.setDefaultTimeout(20000);
  for (const { c, name } of sample) {
    await tab.goto(base + name, { waitUntil: "load" });
    const encoding = await tab.evaluate(() => document.characterSet);
    const chromium = verdict(c, built(await tab.evaluate(plainDom)), encoding);
    const page = fs.readFileSync(path.join(work, name));
    const parse5 = judge(c, page);
    if ((chromium === null) === (parse5 === null)) {
      continue;
    }
    if (encoding.toLowerCase() !== decodePage(page).encoding.toLowerCase()) {
      guessed += 1;
      continue;
    }
    disagreements += 1;
    console.log(`FAIL Chromium and parse5 disagree: ${describe(c)}\n` +
                `     Chromium ${JSON.stringify(chromium)}\n     parse5   ${JSON.stringify(parse5)}`);
  }
  console.log(`Chromium agreed with parse5 on ${sample.length - disagreements - guessed} of ` +
              `${sample.length} sampled pages; on ${guessed} it guessed another encoding`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(counts.miss || counts["false claim"] || disagreements ? 1 : 0);
