// The web page's decoding of one file of pages, two ways:
//   node web_decode.mjs module MODULE.js PAGES   the module under Node.js: the seconds to
//       copy the text into the module's memory, and to decode it (ZolkDecode)
//   node web_decode.mjs page PAGE.html PAGES     the page in headless Chromium: the text is
//       loaded into the page and collected garbage first, then pasted; the seconds from the
//       paste event to the list, and the worker's share; the longest stretch without a frame
//       (turning the text into UTF-8) and the longest after it, while the worker decodes; the
//       browser's resident memory (all its processes) when the list is shown and once the
//       page has been idle 3 s
//   node web_decode.mjs real PAGE.html PAGES     a real paste (Ctrl+V of the clipboard) on the
//       page served from 127.0.0.1; real-html the same with an HTML flavour beside the text
// Run from a folder whose node_modules holds puppeteer-core (web_decode.sh copies it there).
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";
import { BrowserMiB, LaunchBrowser } from "./browser.mjs";

const [mode, target, pagesFile] = process.argv.slice(2);

async function ModuleRound() {
  const ZolkModule = createRequire(import.meta.url)(path.resolve(target));
  const module = await ZolkModule();
  module._ZolkWarmUp(); // as the page's worker does when it starts
  const text = fs.readFileSync(pagesFile);
  const started = performance.now();
  const at = module._malloc(text.length);
  module.HEAPU8.set(text, at);
  const copied = performance.now();
  const list = module._malloc(4), sizes = module._malloc(4);
  module.HEAPU32[list >> 2] = at;
  module.HEAPU32[sizes >> 2] = text.length;
  const result = JSON.parse(module.UTF8ToString(module._ZolkDecode(list, sizes, 1, 0)));
  const decoded = performance.now();
  console.log(`module: copy ${((copied - started) / 1000).toFixed(3)} s, decode ` +
              `${((decoded - copied) / 1000).toFixed(3)} s, ${result.files.length} file(s)`);
}

async function PageRound() {
  const browser = await LaunchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto("file://" + path.resolve(target));
    await page.evaluate((url) => {
      const request = new XMLHttpRequest();
      request.open("GET", url, false);
      request.overrideMimeType("text/plain; charset=utf-8");
      request.send();
      window.thread = request.responseText;
    }, "file://" + path.resolve(pagesFile));
    // The loader's own copies of the text go before the paste, not during it.
    await page.evaluate(() => window.gc());
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await page.evaluate(() => window.gc());
    const before = BrowserMiB(browser);
    const [seconds, status, longest, after] = await page.evaluate(async () => {
      // The gaps between frames from the paste on: the longest, and the longest after it.
      const gaps = [];
      let last = performance.now(), watching = true;
      const frame = (now) => {
        gaps.push(now - last);
        last = now;
        if (watching)
          requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      window.zolk.pasteToList = 0;
      const data = new DataTransfer();
      data.setData("text/plain", window.thread);
      document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
      while (!window.zolk.pasteToList)
        await new Promise((resolve) => setTimeout(resolve, 20));
      watching = false;
      const top = gaps.indexOf(Math.max(...gaps));
      return [window.zolk.pasteToList, document.getElementById("status").textContent, gaps[top],
              Math.max(0, ...gaps.slice(top + 1))];
    });
    const afterList = BrowserMiB(browser);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const idle = BrowserMiB(browser);
    console.log(`page: paste to list ${seconds.toFixed(3)} s (the page says: ${status}); longest ` +
                `frame ${longest.toFixed(0)} ms (the text made UTF-8), then ${after.toFixed(0)} ms; the ` +
                `browser's memory ${before.toFixed(0)} MiB before the paste, ${afterList.toFixed(0)} MiB at the list, ${idle.toFixed(0)} MiB ` +
                `3 s later`);
  } finally {
    await browser.close();
  }
}

// A real paste, as a person makes it: the page served on 127.0.0.1, the text put on the
// browser's clipboard (with an HTML flavour as well when html, as copying a web page gives),
// then Ctrl+V pressed in the paste area. From the key press: the seconds until "正在读取..."
// is on the screen and until the list; the longest stretch without a frame, the longest after
// the page had the clipboard's text (what the page itself causes), and the browser's memory.
async function RealPasteRound(html) {
  const served = fs.readFileSync(path.resolve(target));
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(served);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await LaunchBrowser();
  try {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    const page = await browser.newPage();
    await page.goto(origin + "/");
    const text = fs.readFileSync(pagesFile, "utf8");
    const pieces = [];
    for (let at = 0; at < text.length; at += 32 << 20)
      pieces.push(text.slice(at, at + (32 << 20)));
    await page.evaluate(() => { window.pieces = []; });
    for (const piece of pieces)
      await page.evaluate((piece) => window.pieces.push(piece), piece);
    await page.bringToFront();
    await page.evaluate(async (html) => {
      const plain = window.pieces.join("");
      window.pieces = null;
      const types = { "text/plain": new Blob([plain], { type: "text/plain" }) };
      if (html)
        types["text/html"] = new Blob(["<html><body><pre>", plain.replace(/&/g, "&amp;").replace(/</g, "&lt;"),
                                       "</pre></body></html>"], { type: "text/html" });
      await navigator.clipboard.write([new ClipboardItem(types)]);
    }, html);
    await page.evaluate(() => window.gc());
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await page.evaluate(() => window.gc());
    const before = BrowserMiB(browser);
    await page.focus("#pasteArea");
    await page.evaluate(() => {
      window.bench = { gaps: [], pressed: 0, reading: 0 };
      window.zolk.pasteToList = 0;
      let last = performance.now();
      const frame = (now) => {
        window.bench.gaps.push([last, now - last]);
        last = now;
        if (!window.zolk.pasteToList)
          requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      document.addEventListener("keydown", () => { window.bench.pressed = performance.now(); }, { capture: true, once: true });
      new MutationObserver((records, observer) => {
        if (document.getElementById("status").textContent.startsWith("正在读取")) {
          observer.disconnect();
          requestAnimationFrame(() => { window.bench.reading = performance.now(); });
        }
      }).observe(document.getElementById("status"), { childList: true });
    });
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyV", { commands: ["paste"] });
    await page.keyboard.up("Control");
    await page.waitForFunction(() => window.zolk.pasteToList > 0, { timeout: 600000, polling: 50 });
    const afterList = BrowserMiB(browser);
    const r = await page.evaluate(() => {
      const { gaps, pressed, reading } = window.bench;
      const read = window.zolk.pasteRead || pressed;
      const list = performance.now();
      return { painted: (reading - pressed) / 1000, toList: window.zolk.pasteToList + (window.zolk.pasteAt - pressed) / 1000,
               longest: Math.max(0, ...gaps.map(([, gap]) => gap)), getData: (read - window.zolk.pasteAt) / 1000,
               ours: Math.max(0, ...gaps.filter(([at]) => at >= read).map(([, gap]) => gap)),
               status: document.getElementById("status").textContent, list };
    });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const idle = BrowserMiB(browser);
    console.log(`page, real paste${html ? " with HTML" : ""}: "正在读取..." on the screen ${r.painted.toFixed(3)} s after the key, ` +
                `the list ${r.toList.toFixed(3)} s (the page says: ${r.status}); the clipboard's text taken in ` +
                `${r.getData.toFixed(3)} s; longest frame ${r.longest.toFixed(0)} ms, ${r.ours.toFixed(0)} ms once the page had the text; ` +
                `the browser's memory ${before.toFixed(0)} MiB before, ${afterList.toFixed(0)} MiB at the list, ${idle.toFixed(0)} MiB 3 s later`);
  } finally {
    await browser.close();
    server.close();
  }
}

await (mode === "module" ? ModuleRound() : mode === "real" ? RealPasteRound(false)
       : mode === "real-html" ? RealPasteRound(true) : PageRound());
