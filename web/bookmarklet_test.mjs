// The 整帖复制 bookmarklet in headless Chromium, driven by puppeteer-core, on the fake forum
// (tests/fake_forum.py on 127.0.0.1, started and stopped here): run on the thread's first
// page with the person's login cookie, it walks the thread's 30 pages (next links of every
// style, a busy page, a page in GBK, the last page leading back to the first) and puts the
// whole thread on the clipboard; that text decodes to exactly the thread's files. Leaves a
// screenshot of its overlay.
//   node bookmarklet_test.mjs BOOKMARKLET.js FAKE_FORUM.py ZOLKATTACH WORK_DIR [SCREENSHOT]
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import puppeteer from "puppeteer-core";

const [source, forumScript, cli, work, screenshot] = process.argv.slice(2);
let failures = 0;
function Check(ok, what) {
  console.log(`bookmarklet_test: ${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

const forum = spawn("python3", [forumScript, cli, work], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  readline.createInterface({ input: forum.stdout }).once("line", resolve);
  forum.once("exit", () => reject(new Error("the fake forum did not start")));
});

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium refuses to start as root otherwise
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
try {
  const context = browser.defaultBrowserContext();
  await context.overridePermissions(base, ["clipboard-read", "clipboard-write",
                                           "clipboard-sanitized-write"]);
  const page = await browser.newPage();
  await page.setCookie({ name: "sid", value: "s3cr3t-value", domain: "127.0.0.1", path: "/" });
  await page.goto(base + "/t/1?page=1");
  await page.bringToFront();
  // As a click on the bookmark runs it: the page's own script never sees it coming.
  const walk = page.evaluate(fs.readFileSync(source, "utf8"));
  await new Promise((done) => setTimeout(done, 1500));
  if (screenshot) await page.screenshot({ path: screenshot });
  await walk;
  const thread = await page.evaluate(() => navigator.clipboard.readText());
  Check(thread.includes("========= ZOLK"), `the thread is on the clipboard (${thread.length} characters)`);
  const file = path.join(work, "thread.txt");
  fs.writeFileSync(file, thread);
  const out = path.join(work, "out");
  execFileSync(cli, ["decode", "-o", out, file], { env: { ...process.env, XDG_CONFIG_HOME: work } });
  for (const name of fs.readdirSync(work).filter((each) => each.startsWith("file-"))) {
    const saved = path.join(out, name.slice(5));
    Check(fs.existsSync(saved) &&
            Buffer.compare(fs.readFileSync(saved), fs.readFileSync(path.join(work, name))) === 0,
          `${name.slice(5)} decodes from the copied thread byte for byte`);
  }
  Check(fs.readdirSync(work).some((each) => each.startsWith("file-")), "the forum has files");
} finally {
  await browser.close();
  forum.kill();
}
process.exit(failures ? 1 : 0);
