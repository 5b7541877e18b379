// What the page's benchmarks share: Debian's Chromium started headless, and the resident
// memory of the browser with all its processes.
import { execSync } from "node:child_process";

export async function LaunchBrowser() {
  const { default: puppeteer } = await import("puppeteer-core");
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium", headless: true, protocolTimeout: 600000,
    args: ["--no-sandbox", "--allow-file-access-from-files", "--js-flags=--expose-gc"],
  });
}

// The resident memory of the browser's process and all its descendants, in MiB.
export function BrowserMiB(browser) {
  const rows = execSync("ps -e -o pid=,ppid=,rss=").toString().trim().split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const inTree = new Set([browser.process().pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows)
      if (inTree.has(ppid) && !inTree.has(pid))
        inTree.add(pid), grew = true;
  }
  return rows.filter(([pid]) => inTree.has(pid)).reduce((sum, [, , rss]) => sum + rss, 0) / 1024;
}
