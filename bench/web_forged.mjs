// A forged paste in the web page: many sealed blocks, each the first of its own file with an
// id of its own (3.7 MB for 30,000 blocks), so that a thread claims thousands of files:
// incomplete ones (each of two pages), or complete ones whose content is not their id's (of
// one page). Pasted into the page in headless Chromium; prints the seconds from the paste
// event to the list and to the first frame after it (the list drawn), the longest stretch
// without a frame, the cards drawn and the browser's resident memory (all its processes)
// before the paste, once the list is drawn and 3 s later.
//   node web_forged.mjs PAGE.html [BLOCKS[:PAGES]...]   (default 30000 100000 30000:1)
// Run from a folder whose node_modules holds puppeteer-core (build-web, beside
// browser.mjs).
import crypto from "node:crypto";
import path from "node:path";
import { BrowserMiB, LaunchBrowser } from "./browser.mjs";

const [target, ...counts] = process.argv.slice(2);

// count sealed blocks, each block 0 of a file of pages pages named f.bin, with ids of their
// own. The block digest is MD5 for every length but 55 modulo 64, which these bodies never have.
function ForgedBlocks(count, pages) {
  const Hex = (value, width) => value.toString(16).toUpperCase().padStart(width, "0");
  const Digest = (text) => crypto.createHash("md5").update(text, "latin1").digest("hex").toUpperCase();
  const blocks = [];
  for (let i = 0; i < count; i++) {
    const rest = "01" + Digest("forged " + i) + Hex(pages, 8) + Hex(0, 8) + "00" + "07Zi5iaW4" + Hex(4, 8) + "YWJj";
    const body = Hex(8 + rest.length + 32, 8) + rest;
    blocks.push("ZOLKAttM" + body + Digest(body));
  }
  return blocks.join("\r\n") + "\r\n";
}

async function Round(browser, count, pages) {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(target));
  await page.evaluate((text) => { window.thread = text; }, ForgedBlocks(count, pages));
  await page.evaluate(() => window.gc());
  const before = BrowserMiB(browser);
  const [list, drawn, longest, cards, status] = await page.evaluate(async () => {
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
    const pastedAt = performance.now();
    const data = new DataTransfer();
    data.setData("text/plain", window.thread);
    document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
    while (!window.zolk.pasteToList)
      await new Promise((resolve) => setTimeout(resolve, 5));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const drawnAt = performance.now();
    watching = false;
    return [window.zolk.pasteToList, (drawnAt - pastedAt) / 1000, Math.max(...gaps),
            document.querySelectorAll("#found > li, #incomplete > li").length,
            document.getElementById("status").textContent];
  });
  const atList = BrowserMiB(browser);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const idle = BrowserMiB(browser);
  console.log(`${count} forged blocks of ${pages}-page files (${(ForgedBlocks(count, pages).length / 1e6).toFixed(1)} MB): ` +
              `paste to list ` +
              `${list.toFixed(3)} s, to the list drawn ${drawn.toFixed(3)} s, longest frame ` +
              `${longest.toFixed(0)} ms, ${cards} cards (the page says: ${status}); the browser's memory ` +
              `${before.toFixed(0)} MiB before, ${atList.toFixed(0)} MiB drawn, ${idle.toFixed(0)} MiB 3 s later`);
  await page.close();
}

const browser = await LaunchBrowser();
try {
  for (const round of counts.length ? counts : ["30000", "100000", "30000:1"]) {
    const [count, pages = "2"] = round.split(":");
    await Round(browser, Number(count), Number(pages));
  }
} finally {
  await browser.close();
}
