// The web page's encoding of one file in headless Chromium: the file is picked in 浏览...,
// and the seconds from the pick to its first page shown are printed, with the longest
// stretch in which the page's own thread ran no frame, and the browser's resident memory
// (all its processes) before the pick, when the first page is shown and 3 s later.
//   node web_encode.mjs PAGE.html FILE
// Run from a folder whose node_modules holds puppeteer-core (web_decode.sh copies it there).
import path from "node:path";
import { execSync } from "node:child_process";

// The resident memory of a process and all its descendants, in MiB: the browser's whole.
function TreeMiB(root) {
  const rows = execSync("ps -e -o pid=,ppid=,rss=").toString().trim().split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const inTree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows)
      if (inTree.has(ppid) && !inTree.has(pid))
        inTree.add(pid), grew = true;
  }
  return rows.filter(([pid]) => inTree.has(pid)).reduce((sum, [, , rss]) => sum + rss, 0) / 1024;
}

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
  const before = TreeMiB(browser.process().pid);
  const input = await page.$("#encodeFile");
  await input.uploadFile(path.resolve(file));
  const seconds = await page.evaluate(async () => {
    while (!/共 \d+ 页/.test(document.getElementById("encodeStatus").textContent))
      await new Promise((resolve) => setTimeout(resolve, 20));
    return (performance.now() - window.encodeStarted) / 1000;
  });
  const longest = await page.evaluate(() => window.longestFrame);
  const shown = TreeMiB(browser.process().pid);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const idle = TreeMiB(browser.process().pid);
  console.log(`page: encode to the first page ${seconds.toFixed(3)} s, longest frame ` +
              `${longest.toFixed(0)} ms; the browser's memory ${before.toFixed(0)} MiB before, ` +
              `${shown.toFixed(0)} MiB at the first page, ${idle.toFixed(0)} MiB 3 s later`);
} finally {
  await browser.close();
}
