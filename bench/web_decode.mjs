// The web page's decoding of one file of pages, two ways:
//   node web_decode.mjs module MODULE.js PAGES   the module under Node.js: the seconds to
//       copy the text into the module's memory, and to decode it (ZolkDecode)
//   node web_decode.mjs page PAGE.html PAGES     the page in headless Chromium: the text is
//       loaded into the page and collected garbage first, then pasted; the seconds from the
//       paste event to the list, and the worker's share; the longest stretch without a frame
//       (turning the text into UTF-8) and the longest after it, while the worker decodes; the
//       browser's resident memory (all its processes) when the list is shown and once the
//       page has been idle 3 s
// Run from a folder whose node_modules holds puppeteer-core (web_decode.sh copies it there).
import fs from "node:fs";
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

await (mode === "module" ? ModuleRound() : PageRound());
