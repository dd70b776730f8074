// What both browser tests share: the pages served from 127.0.0.1 with no charset in
// Content-Type, as many servers send them, and Debian's headless Chromium, driven by
// puppeteer-core, which never downloads a browser.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";

// Serves the files of folder by name; resolves to the server and its base address.
export async function servePages(folder) {
  const server = http.createServer((request, response) => {
    const file = path.join(folder, path.basename(decodeURIComponent(new URL(request.url, "http://x").pathname)));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": "text/html" }).end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// Chromium with a new profile in profile; without its sandbox only as root, where it
// would not start otherwise.
export function launchChromium(profile) {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    timeout: 30000,
    protocolTimeout: 30000,
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--disable-quic",
           "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", `--user-data-dir=${profile}`],
  });
}
