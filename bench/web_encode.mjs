// The web page's encoding of one file in headless Chromium: the file is picked in 浏览...,
// and the seconds from the pick to its first page shown are printed, with the longest
// stretch in which the page's own thread ran no frame, and the tab's memory once the
// pages are shown.
//   node web_encode.mjs PAGE.html FILE
// Run from a folder whose node_modules holds puppeteer-core (web_decode.sh copies it there).
import path from "node:path";

const [target, file] = process.argv.slice(2);
const { default: puppeteer } = await import("puppeteer-core");
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true, protocolTimeout: 600000,
  args: ["--no-sandbox", "--allow-file-access-from-files", "--js-flags=--expose-gc"],
});
try {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(target));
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
  const input = await page.$("#encodeFile");
  await input.uploadFile(path.resolve(file));
  const seconds = await page.evaluate(async () => {
    while (!/共 \d+ 页/.test(document.getElementById("encodeStatus").textContent))
      await new Promise((resolve) => setTimeout(resolve, 20));
    return (performance.now() - window.encodeStarted) / 1000;
  });
  const longest = await page.evaluate(() => window.longestFrame);
  const metrics = await page.metrics();
  const session = await page.createCDPSession();
  const { usedSize } = await session.send("Runtime.getHeapUsage");
  console.log(`page: encode to the first page ${seconds.toFixed(3)} s, longest frame ` +
              `${longest.toFixed(0)} ms, page's heap ${(usedSize / 2 ** 20).toFixed(0)} MiB ` +
              `(JS heap total ${(metrics.JSHeapTotalSize / 2 ** 20).toFixed(0)} MiB)`);
} finally {
  await browser.close();
}
