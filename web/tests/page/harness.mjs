// What every area of the page's test shares: its arguments, the checks' tally, the command
// line's pages, the browser, the one server, a fresh page in a browser context of its own
// (its own storage, permissions and service workers), and the steps a person takes.
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const [pagePath, cli, work] = process.argv.slice(2);
export const pageUrl = "file://" + path.resolve(pagePath);
export let failures = 0;
export function Check(ok, what) {
  console.log(`page_test: ${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok)
    failures++;
}

// Pages of a file as the command line writes them.
export function PagesOf(name, content, ...options) {
  const file = path.join(work, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
  const out = execFileSync(cli, ["encode", ...options, file], { env: { ...process.env, XDG_CONFIG_HOME: work }, maxBuffer: 1 << 30 });
  return out.toString("latin1").split(/(?========== ZOLK)/).map((page) => Buffer.from(page, "latin1"));
}
export const Random = (size, seed) => {
  const bytes = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
};

// count sealed blocks, each the first page of a file of its own of pages pages (named f.bin,
// with content that is not its id's), with room in the text for the pages they claim. The
// block digest is MD5 for every length but 55 modulo 64, which these bodies never have.
export function ForgedBlocks(count, pages) {
  const Hex = (value, width) => value.toString(16).toUpperCase().padStart(width, "0");
  const Digest = (text) => crypto.createHash("md5").update(text, "latin1").digest("hex").toUpperCase();
  const chunk = "A".repeat(120);
  const blocks = [];
  for (let i = 0; i < count; i++) {
    const rest = "01" + Digest(`forged ${pages} ${i}`) + Hex(pages, 8) + Hex(0, 8) + "00" + "07Zi5iaW4" +
                 Hex(chunk.length, 8) + chunk;
    const body = Hex(8 + rest.length + 32, 8) + rest;
    blocks.push("ZOLKAttM" + body + Digest(body));
  }
  return blocks.join("\r\n") + "\r\n";
}

// The files every area reads: three contents and their pages as the command line writes
// them, a thread of one of them with replies around its pages, the pages of another alone.
export const ascii = Random(15000, 1), gbk = Buffer.from("中文内容，压缩得很好。".repeat(2000)), outside = Random(9000, 2);
export const asciiPages = PagesOf("plain.bin", ascii, "-c", "never");
export const gbkPages = PagesOf("中文名字.txt", gbk, "-c", "always");
export const outsidePages = PagesOf("emoji😀.bin", outside, "-c", "never");
export const damaged = Buffer.from(asciiPages[1]);
damaged[200] = damaged[200] === 0x41 ? 0x42 : 0x41;
export const thread = Buffer.concat([Buffer.from("楼主辛苦了\r\n"), asciiPages[2], asciiPages[0],
                                     Buffer.from("\r\n谢谢\r\n"), asciiPages[1]]).toString("utf8");
export const outsideFirst = outsidePages[0].toString("utf8");
// The file to encode that most checks pick.
export const plainFile = path.join(work, "encode", "plain.bin");
fs.mkdirSync(path.dirname(plainFile), { recursive: true });
fs.writeFileSync(plainFile, ascii);

export const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--headless", "--disable-gpu",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run", "--allow-file-access-from-files"],
});
// The one server a test starts: the page alone, on 127.0.0.1, for what file:// cannot be granted.
// At /broken, the page with a module that does not start; beside it, its service worker.
export const server = http.createServer((request, response) => {
  if (request.url === "/zolkattach-sw.js") {
    response.writeHead(200, { "content-type": "text/javascript" });
    response.end(fs.readFileSync(path.join(path.dirname(pagePath), "zolkattach-sw.js")));
    return;
  }
  if (request.url !== "/" && request.url !== "/broken") {
    response.writeHead(404);
    response.end();
    return;
  }
  let html = fs.readFileSync(pagePath, "utf8");
  if (request.url === "/broken")
    html = html.replace(/(<script type="text\/plain" id="moduleSource">)[^]*?(<\/script>)/,
                        (_, open, close) => `${open}function ZolkModule() { return Promise.reject(new Error("no")); }${close}`);
  response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
  response.end(html);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
export const origin = `http://127.0.0.1:${server.address().port}`;

// A fresh page in a browser context of its own, at url (the page from file:// unless
// given): nothing that an earlier check kept (settings, permissions, a service worker)
// reaches it. before(page) runs before it is opened (a viewport, scripts for new documents).
// An error thrown in the page fails the test unless quiet. installable: in the browser's
// own context, where a page can be installed (no other check opens a page there). gather:
// pastes gathered as one thread, as the page starts; without it each paste is read alone.
export async function Fresh({ url = pageUrl, before = null, quiet = false, installable = false,
                              gather = false } = {}) {
  const context = installable ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await context.newPage();
  if (!quiet)
    page.on("pageerror", (error) => Check(false, "page error " + error));
  if (before)
    await before(page, context);
  if (url) {
    await page.goto(url);
    if (!gather)
      await page.evaluate(() => { document.getElementById("gather").checked = false; });
  }
  return page;
}
// Closes a page from Fresh with its context.
export const Close = (page) => page.browserContext() === browser.defaultBrowserContext() ? page.close()
                                                                                     : page.browserContext().close();
// Downloads of the page's context go into folder.
export async function DownloadInto(page, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
                                                      browserContextId: page.browserContext().id });
}
// Waits for a downloaded file to be there; returns its bytes, or null.
export async function Downloaded(file) {
  for (let i = 0; i < 50 && !fs.existsSync(file); i++)
    await new Promise((resolve) => setTimeout(resolve, 100));
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// ---- What a person sees and does: a text of the page, waiting for one.
export const TextOf = (where, id) => where.evaluate((id) => document.getElementById(id).textContent, id);
// Every text put into the element from now on, in order, collected in window[name].
export const Watch = (where, id, name) => where.evaluate((id, name) => {
  window[name] = [];
  new MutationObserver((records) => records.forEach((record) => record.addedNodes.forEach((node) => {
    window[name].push(node.textContent);
  }))).observe(document.getElementById(id), { childList: true });
}, id, name);
export const WaitFor = (where, id, pattern) => where.waitForFunction(
  (id, source) => new RegExp(source).test(document.getElementById(id).textContent),
  { timeout: 30000 }, id, pattern.source).then(() => true, () => false);
export const Blank = (where, ...ids) => where.evaluate((ids) => ids.forEach((id) => {
  document.getElementById(id).textContent = "";
}), ids);
// A tab shown by its button's click in the page (a page in the background paints nothing,
// and puppeteer's click waits for it to paint).
export const Show = (where, tab) => where.$eval("#" + tab, (button) => button.click());
// A text pasted into the paste area, as the browser hands a paste to the page.
export const Paste = (where, text) => where.evaluate((text) => {
  const data = new DataTransfer();
  data.setData("text/plain", text);
  document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
}, text);
// Pastes text and waits for its list: the statuses said on the way (once Watch(where,
// "status", "statusSeen") runs), the last one, the cards and lines.
export async function PasteAndWait(where, text) {
  await where.evaluate(() => { window.statusSeen = []; window.zolk.pasteToList = 0; });
  await Paste(where, text);
  await where.waitForFunction(() => window.zolk.pasteToList > 0);
  return where.evaluate(() => ({
    seen: window.statusSeen, status: document.getElementById("status").textContent,
    found: [...document.querySelectorAll("#found li")].map((li) => li.textContent),
    incomplete: [...document.querySelectorAll("#incomplete > li")].map((li) => li.textContent) }));
}
// Picks a file to encode in the encode tab and waits for its pages (or the settings'
// refusal): the status said, and the pages.
export async function EncodePicked(where, file = plainFile) {
  await Show(where, "showEncode");
  await Blank(where, "encodeStatus");
  await (await where.$("#encodeFile")).uploadFile(file);
  await WaitFor(where, "encodeStatus", /页$|设置/);
  return { status: await TextOf(where, "encodeStatus"), pages: await where.evaluate(() => window.zolk.Pages()) };
}
// What each tab shows, filled: a thread with one file found and one incomplete, pages encoded.
export async function Fill(where) {
  await Show(where, "showEncode");
  await (await where.$("#encodeFile")).uploadFile(plainFile);
  await WaitFor(where, "encodeStatus", /页$/);
  await Show(where, "showDecode");
  await Paste(where, thread + outsideFirst);
  await where.waitForSelector("#incomplete li");
}
