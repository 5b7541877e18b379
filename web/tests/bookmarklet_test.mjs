// The 整帖复制 bookmarklet in headless Chromium, driven by puppeteer-core, on the fake forum
// (tests/fake_forum.py on 127.0.0.1, started and stopped here) served under a made-up host
// name that Chromium maps to 127.0.0.1: plain http there is not a secure context, so the
// page has no navigator.clipboard. Run with the person's login cookie on the first page of
// the forum's thread of 30 pages with rewritten addresses (links relative to <base href>,
// next links of every style behind a row of page numbers whose bare arrows lead to the last
// page, anti-copy junk at every line break, a page that drops its connection once, a busy
// page, a page in GBK, the last page leading back to the first), it walks the whole thread
// and copies it on a click from its text area; that text holds every page of the thread's
// files exactly, junk left out, and decodes to exactly the thread's files. A thread whose
// fourth page always drops its connection gives the first three, said so in Chinese; a
// thread behind a policy that forbids fetching names the policy, and where nothing copies,
// the thread is downloaded as a .txt. Run as the page built it (from its link in PAGE.html).
// Leaves a screenshot of its overlay.
//   node bookmarklet_test.mjs PAGE.html FAKE_FORUM.py ZOLKATTACH WORK_DIR [SCREENSHOT]
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import puppeteer from "puppeteer-core";

const [pagePath, forumScript, cli, work, screenshot] = process.argv.slice(2);
// The bookmarklet as the page's link holds it.
const source = decodeURIComponent(
  /id="bookmarklet"[^>]*href="javascript:([^"]*)"/.exec(fs.readFileSync(pagePath, "utf8"))[1]);
let failures = 0;
function Check(ok, what) {
  console.log(`bookmarklet_test: ${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

const forum = spawn("python3", [forumScript, cli, work], { stdio: ["ignore", "pipe", "inherit"] });
process.on("exit", () => forum.kill());
const base = await new Promise((resolve, reject) => {
  readline.createInterface({ input: forum.stdout }).once("line", resolve);
  forum.once("exit", () => reject(new Error("the fake forum did not start")));
});
// No name is looked up: the made-up host is 127.0.0.1 to Chromium.
const HOST = "bbs.zolk.test";
const site = `http://${HOST}:${new URL(base).port}`;

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", `--host-resolver-rules=MAP ${HOST} 127.0.0.1`];
if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium refuses to start as root otherwise
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });

// Normalized for comparing: no carriage returns, no empty lines.
const Lines = (text) => text.replace(/\r/g, "").replace(/\n+/g, "\n");
function Decode(text, name) {
  const file = path.join(work, name + ".txt");
  fs.writeFileSync(file, text);
  const out = path.join(work, "out-" + name);
  try {
    execFileSync(cli, ["decode", "-o", out, file], { env: { ...process.env, XDG_CONFIG_HOME: work },
                                                      stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    Check(false, `the command line decodes the ${name}: ${error.stderr}`);
  }
  return out;
}
const SameBytes = (a, b) => fs.existsSync(a) && fs.existsSync(b) &&
  Buffer.compare(fs.readFileSync(a), fs.readFileSync(b)) === 0;

try {
  // The clipboard is read back on a page of 127.0.0.1, a secure context, given the permission.
  await browser.defaultBrowserContext().overridePermissions(base, ["clipboard-read", "clipboard-write",
                                                                   "clipboard-sanitized-write"]);
  const reader = await browser.newPage();
  await reader.goto(base + "/");
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

  const page = await browser.newPage();
  // The overlay's shadow root opened, for the test to read and click in it.
  await page.evaluateOnNewDocument(() => {
    const attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function (init) {
      return (window.__zolkOverlay = attach.call(this, { ...init, mode: "open" }));
    };
  });
  await page.setCookie({ name: "sid", value: "s3cr3t-value", domain: HOST, path: "/" });
  const failed = [];
  page.on("requestfailed", (request) => failed.push(request.url()));
  const Overlay = () => page.evaluate(() => {
    const root = window.__zolkOverlay;
    return { status: root.querySelector("[role=status]").textContent,
             shown: [...root.querySelectorAll("button, a")]
               .filter((each) => each.style.display !== "none").map((each) => each.textContent) };
  });
  const Click = async (label) => {
    const target = await page.evaluateHandle((label) =>
      [...window.__zolkOverlay.querySelectorAll("button, a")].find((each) => each.textContent === label), label);
    await target.click();
    await new Promise((done) => setTimeout(done, 300));
  };
  const Clipboard = async () => {
    await reader.bringToFront();
    const text = await reader.evaluate(() => navigator.clipboard.readText());
    await reader.evaluate(() => navigator.clipboard.writeText(""));
    await page.bringToFront();
    return text;
  };
  // As a click on the bookmark runs it: the page's own script never sees it coming. Its
  // walk ends once it has copied or asks for a click.
  const Run = async (url, before) => {
    await page.goto(url);
    await page.bringToFront();
    if (before) await page.evaluate(before);
    return { walk: page.evaluate(source) };
  };

  // The whole thread.
  const { walk } = await Run(site + "/bbs/t/1-1.html");
  const context = await page.evaluate(() => ({ secure: isSecureContext, clipboard: "clipboard" in navigator }));
  Check(!context.secure && !context.clipboard,
        `${site} is not a secure context and has no navigator.clipboard (${JSON.stringify(context)})`);
  await new Promise((done) => setTimeout(done, 1500));
  if (screenshot) await page.screenshot({ path: screenshot });
  await walk;
  const asked = await Overlay();
  Check(asked.status.startsWith("已读取 30 页（") && asked.shown.includes("复制"),
        `the walk asks for a click to copy: "${asked.status}" [${asked.shown}]`);
  await Click("复制");
  const copied = await Overlay();
  Check(/^已读取 30 页（.*整个帖子已复制到剪贴板/.test(copied.status) && copied.shown.join() === "关闭",
        `copied from the text area on the click: "${copied.status}" [${copied.shown}]`);
  const thread = await Clipboard();
  Check(thread.includes("========= ZOLK"), `the thread is on the clipboard (${thread.length} characters)`);
  const out = Decode(thread, "thread");
  const names = fs.readdirSync(work).filter((each) => each.startsWith("file-")).map((each) => each.slice(5));
  Check(names.length > 0, "the forum has files");
  for (const name of names)
    Check(SameBytes(path.join(out, name), path.join(work, "file-" + name)),
          `${name} decodes from the copied thread byte for byte`);
  // Every page of the files stands in the copy as it was encoded: the junk is left out.
  const pages = names.flatMap((name) => fs.readdirSync(path.join(work, "pages-" + name))
    .map((each) => path.join(work, "pages-" + name, each)));
  const whole = pages.filter((file) => Lines(thread).includes(Lines(fs.readFileSync(file, "utf8"))));
  Check(whole.length === pages.length, `the copy holds ${whole.length} of the ${pages.length} pages exactly`);
  const dropped = failed.filter((url) => url.endsWith("/bbs/t/1-4.html"));
  Check(dropped.length === 1 && failed.length === 1,
        `the page that dropped its connection was asked for again (failed: ${failed})`);
  await Click("关闭");

  // A page that always drops its connection: the pages before it, said so.
  await (await Run(site + "/bbs/t/2-1.html")).walk;
  const partial = await Overlay();
  Check(partial.status.startsWith("已读第 1-3 页，第 4 页读不到（") && partial.status.includes("又试了 3 次") &&
        !/安全策略|Failed|fetch/.test(partial.status) && partial.shown.includes("复制"),
        `a page that always fails: "${partial.status}"`);
  Check(failed.filter((url) => url.endsWith("/bbs/t/2-4.html")).length === 4, "that page was tried four times");
  await Click("复制");
  const partialCopied = await Overlay();
  Check(partialCopied.status.includes("复制到剪贴板的只有这 3 页"), `what the copy holds: "${partialCopied.status}"`);
  const early = Decode(await Clipboard(), "partial");
  Check(SameBytes(path.join(early, "early.bin"), path.join(work, "early.bin")),
        "early.bin, complete on those pages, decodes from them byte for byte");
  await Click("关闭");

  // A forum whose policy lets the page fetch nothing, in a browser where nothing copies.
  await (await Run(site + "/bbs/t/3-1.html", () => (document.execCommand = () => false))).walk;
  const refused = await Overlay();
  Check(refused.status.startsWith("已读第 1 页，第 2 页读不到（论坛的安全策略") &&
        refused.status.includes("从网址解码"), `the policy named: "${refused.status}"`);
  await Click("复制");
  const saved = await Overlay();
  const name = `帖子-${HOST}.txt`;
  Check(saved.status.includes(`这 1 页改为下载成文件“${name}”`) && saved.shown.includes("下载"),
        `nothing copies: "${saved.status}" [${saved.shown}]`);
  const file = path.join(downloads, name);
  for (let i = 0; i < 50 && !fs.existsSync(file); i++) await new Promise((done) => setTimeout(done, 100));
  const first = fs.readdirSync(path.join(work, "pages-early.bin"))[0];
  Check(fs.existsSync(file) && Lines(fs.readFileSync(file, "utf8"))
          .includes(Lines(fs.readFileSync(path.join(work, "pages-early.bin", first), "utf8"))),
        `the page read is downloaded as ${name} (${fs.readdirSync(downloads)})`);
} finally {
  await browser.close();
  forum.kill();
}
process.exit(failures ? 1 : 0);
