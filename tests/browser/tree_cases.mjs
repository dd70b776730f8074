// Generated data for the tree page's judges: a seeded generator makes trees of
// branches and links from an alphabet of what trips pages up (references, markup,
// quotes, non-ASCII text, control bytes, every byte value), writes each as a data file
// in UTF-8 or Windows-1252 (with ends that close nothing, branches never closed and lines
// that match no marker), and has veskadel-cli write its tree page. Each case keeps the
// tree its data means, which the judges hold the page against.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
// Node's own TextDecoder reads windows-1252 as Latin-1.
import { TextDecoder } from "@exodus/bytes/encoding.js";

export function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Pieces of labels and addresses; none holds a character that the line forms cut at.
const labelPieces = ["Home", "a", " ", "Q&A", "&amp;", "&lt;b&gt;", "<b>", "<i", "\"x\"", "'", ";",
  "#", "caf\u00e9", "\u20ac", "\u00fc", "\u00a0", "\t", "\u0001", "\u007f", "x y", "=", "%41"];
const wideLabelPieces = ["\u{1F600}", "\u2603", "\u0085", "\ufdd0"];
const addressPieces = ["a", "b.htm", "/", "dir/", "?x=1", "&y=2", "#top", "%41", "%zz", " ", "\"",
  "<", ">", "\\", "caf\u00e9", "^", "{", "}", "[", "]", "`", "'", "#a#b", "http://example.org/",
  "mailto:x@example.org", "\u20ac"];
const wideAddressPieces = ["\u{1F600}", "\u2603"];
const frames = ["main", "inhalt", "f\u00e9", "a\"b", "x&y", "_blank", "_top"];

function pick(rand, list) {
  return list[Math.floor(rand() * list.length)];
}

function text(rand, pieces, wide, utf8, most) {
  let out = "";
  const count = 1 + Math.floor(rand() * most);
  for (let i = 0; i < count; ++i) {
    out += utf8 && rand() < 0.2 ? pick(rand, wide) : pick(rand, pieces);
  }
  return out;
}

// The Windows-1252 bytes of a text of its characters, the C1 controls it leaves
// undefined among them.
const high1252 = [0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160,
  0x2039, 0x152, 0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
  0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178];
function windows1252(textIn) {
  const bytes = [];
  for (const c of textIn) {
    const code = c.codePointAt(0);
    const high = high1252.indexOf(code);
    if (high >= 0) {
      bytes.push(0x80 + high);
    } else if (code < 0x80 || (code >= 0xa0 && code < 0x100)) {
      bytes.push(code);
    } else {
      throw new Error(`no Windows-1252 byte for U+${code.toString(16)}`);
    }
  }
  return Buffer.from(bytes);
}

// A tree of nodes: {kind: "branch", label, children} or {kind: "link", label, address,
// form: "item" | "show" | "large"}.
function tree(rand, utf8, depth) {
  const nodes = [];
  const count = Math.floor(rand() * 5);
  for (let i = 0; i < count; ++i) {
    const r = rand();
    if (r < 0.3 && depth < 4) {
      nodes.push({ kind: "branch", label: text(rand, labelPieces, wideLabelPieces, utf8, 3),
                   children: tree(rand, utf8, depth + 1) });
    } else {
      const form = r < 0.7 ? "item" : r < 0.85 ? "show" : "large";
      let label = text(rand, labelPieces, wideLabelPieces, utf8, 3);
      let address = text(rand, addressPieces, wideAddressPieces, utf8, 3);
      if (form === "show") {
        // A show entry's address ends at its first bar and its label at its first '>'.
        label = label.replaceAll(">", "");
        address = address.replaceAll("=", "").replaceAll(">", "");
      }
      if (form !== "show" && address === "*") {
        address = "a";
      }
      nodes.push({ kind: "link", label, address, form });
    }
  }
  return nodes;
}

// The data lines of nodes; unclosed: the last branch on the way down is left open.
function lines(rand, nodes, out, closeLast) {
  nodes.forEach((node, i) => {
    if (rand() < 0.1) {
      out.push("a line that matches no marker");
    }
    if (node.kind === "branch") {
      out.push(`<MENU ${node.label},|*|>`);
      const last = closeLast === false && i === nodes.length - 1;
      lines(rand, node.children, out, last ? false : true);
      if (!last) {
        out.push("</MENU>");
      }
    } else if (node.form === "item") {
      out.push(`<ITEM ${node.label},|${node.address}|>`);
    } else if (node.form === "show") {
      out.push(`<SHOW =${node.address}|${node.label}>`);
    } else {
      out.push(`<MENU ${node.label},|${node.address}|>`);
    }
  });
}

// One case: the data, its tree, how the page is asked for; open is "none", "all" or the
// address whose way is shown open.
function makeCase(rand, index) {
  const utf8 = rand() < 0.5;
  const nodes = tree(rand, utf8, 0);
  if (rand() < 0.5) {
    nodes.push({ kind: "branch", label: "Open", children: [{ kind: "link", label: "deep",
                 address: "deep.htm", form: "item" }] });
  }
  const out = [];
  if (rand() < 0.3) {
    out.push("</MENU>"); // closes nothing
  }
  const unclosed = rand() < 0.3;
  lines(rand, nodes, out, unclosed ? false : true);
  if (rand() < 0.3) {
    out.push("</MENU>", "</MENU>");
  }
  const breaks = pick(rand, ["\r\n", "\n", "\r"]);
  let data = out.join(breaks) + (rand() < 0.8 ? breaks : "");
  let bytes = utf8 ? Buffer.from(data, "utf8") : windows1252(data);
  if (!utf8) {
    // Never valid UTF-8, so that the converter reads it as Windows-1252.
    bytes = Buffer.concat([windows1252("<ITEM caf\u00e9 ,|x|>\n"), bytes]);
    nodes.unshift({ kind: "link", label: "caf\u00e9 ", address: "x", form: "item" });
  }
  const links = [];
  const collect = (list) => list.forEach((n) => (n.kind === "branch" ? collect(n.children) : links.push(n)));
  collect(nodes);
  const r = rand();
  const open = r < 0.3 ? "none" : r < 0.5 || links.length === 0 ? "all" : pick(rand, links).address;
  const frame = rand() < 0.5 ? pick(rand, frames) : null;
  return { name: `case${index}`, utf8, bytes, nodes, open, frame };
}

// Every byte value a label can hold, in a Windows-1252 file and in UTF-8 text.
function everyByteCase(index) {
  const bytes = [];
  for (let b = 1; b < 256; ++b) {
    if (![0x0a, 0x0d, 0x2c, 0x7c].includes(b)) {
      bytes.push(b);
    }
  }
  const label = Buffer.from(bytes);
  const data = Buffer.concat([Buffer.from("<MENU All bytes,|*|>\n<ITEM "), label,
                              Buffer.from(",|all.htm|>\n</MENU>\n")]);
  const decoded = new TextDecoder("windows-1252").decode(label);
  return { name: `case${index}`, utf8: false, bytes: data, open: "all.htm", frame: "main",
           nodes: [{ kind: "branch", label: "All bytes", children: [
             { kind: "link", label: decoded, address: "all.htm", form: "item" }] }] };
}

// Writes each case's data and page into folder; returns the cases, each with its page's
// file name.
export function writeCases(cli, folder, seed, count) {
  const rand = random(seed);
  const cases = [];
  for (let i = 0; i < count; ++i) {
    cases.push(i === 0 ? everyByteCase(i) : makeCase(rand, i));
  }
  for (const c of cases) {
    const data = path.join(folder, `${c.name}.txt`);
    fs.writeFileSync(data, c.bytes);
    c.page = `${c.name}.htm`;
    const args = ["--page=tree"];
    if (c.open === "all") {
      args.push("--open-all");
    } else if (c.open !== "none") {
      args.push(`--open=${c.open}`);
    }
    if (c.frame !== null) {
      args.push(`--target=${c.frame}`);
    }
    execFileSync(cli, [...args, data, path.join(folder, c.page)], { env: { ...process.env, LC_ALL: "C" } });
  }
  return cases;
}

// What a page shows for a text: control characters as their pictures, and what a page
// may not hold as U+FFFD.
export function shownText(textIn) {
  let out = "";
  for (const c of textIn) {
    const code = c.codePointAt(0);
    if ((code < 0x20 && code !== 0x09) || code === 0x7f) {
      out += String.fromCodePoint(code === 0x7f ? 0x2421 : 0x2400 + code);
    } else if ((code >= 0x80 && code < 0xa0) || (code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) === 0xfffe) {
      out += "\ufffd";
    } else {
      out += c;
    }
  }
  return out;
}

// An address as a browser takes it: without the blanks and control characters around
// it and the tabs and line breaks in it.
export function strippedAddress(address) {
  return address.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
}

// The bytes an address stands for, its percent-encodings decoded, as hex.
export function addressBytes(address) {
  const utf8 = Buffer.from(address, "utf8");
  const out = [];
  for (let i = 0; i < utf8.length; ++i) {
    const hex = utf8.subarray(i + 1, i + 3).toString("latin1");
    if (utf8[i] === 0x25 && /^[0-9a-fA-F]{2}$/.test(hex)) {
      out.push(parseInt(hex, 16));
      i += 2;
    } else {
      out.push(utf8[i]);
    }
  }
  return Buffer.from(out).toString("hex");
}

// The tree a case's page must show, in the shape the judges read pages into: branches
// {label, open, children}, links {label, address (addressBytes), target, current, large}.
export function meantTree(c) {
  const wanted = c.open === "none" || c.open === "all" ? null : strippedAddress(c.open);
  const target = c.frame === null || c.frame === "" ? null : c.frame;
  const walk = (nodes) => nodes.map((n) => {
    if (n.kind === "branch") {
      const children = walk(n.children);
      const onPath = children.some((k) => k.current || k.onPath);
      return { label: shownText(n.label), open: c.open === "all" || onPath, onPath, children };
    }
    const address = strippedAddress(n.address);
    return { label: shownText(n.label), address: addressBytes(address), target,
             current: wanted !== null && address === wanted, large: n.form === "large" };
  });
  const strip = (nodes) => nodes.map((n) => {
    const { onPath, ...rest } = n;
    return rest.children ? { ...rest, children: strip(rest.children) } : rest;
  });
  return strip(walk(c.nodes));
}
