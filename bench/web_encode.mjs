// The web page's encoding of one file in headless Chromium: the file is picked in 浏览...,
// and the seconds from the pick to its first page shown are printed, with the longest
// stretch in which the page's own thread ran no frame, and the browser's resident memory
// (all its processes) before the pick, at its peak while encoding and 3 s after the first
// page is shown.
//   node web_encode.mjs PAGE.html FILE [ZIP_MODE]
// ZIP_MODE is the setting 压缩 as the page stores it: 0 never, 1 by extension (the default,
// as the command line's), 2 always.
// Run from a folder whose node_modules holds puppeteer-core (web_decode.sh copies it there).
import path from "node:path";
import { BrowserMiB, LaunchBrowser } from "./browser.mjs";

const [target, file, zipMode = "1"] = process.argv.slice(2);
const browser = await LaunchBrowser();
try {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(target));
  await page.evaluate((zipMode) => {
    localStorage.setItem("zolkattach.settings",
                         JSON.stringify({ zipMode: Number(zipMode), pageSize: 7600, recoveryPages: "0" }));
  }, zipMode);
  await page.reload();
  await page.evaluate(() => {
    // The longest gap between two frames from now on.
    window.longestFrame = 0;
    let last = performance.now();
    const frame = (now) => {
      window.longestFrame = Math.max(window.longestFrame, now - last);
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    window.encodeStarted = 0;
    document.getElementById("encodeFile").addEventListener("change", () => {
      window.encodeStarted = performance.now();
    }, { capture: true });
  });
  const before = BrowserMiB(browser);
  const input = await page.$("#encodeFile");
  await input.uploadFile(path.resolve(file));
  // The memory is sampled while the encoding runs, for its peak.
  let peak = before;
  const done = page.evaluate(async () => {
    while (!/共 \d+ 页/.test(document.getElementById("encodeStatus").textContent))
      await new Promise((resolve) => setTimeout(resolve, 20));
    return (performance.now() - window.encodeStarted) / 1000;
  });
  let seconds = 0;
  done.then((value) => { seconds = value; });
  while (!seconds) {
    peak = Math.max(peak, BrowserMiB(browser));
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const longest = await page.evaluate(() => window.longestFrame);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const idle = BrowserMiB(browser);
  console.log(`page: encode to the first page ${seconds.toFixed(3)} s, longest frame ` +
              `${longest.toFixed(0)} ms; the browser's memory ${before.toFixed(0)} MiB before, ` +
              `${peak.toFixed(0)} MiB at its peak, ${idle.toFixed(0)} MiB 3 s after the first page`);
} finally {
  await browser.close();
}
