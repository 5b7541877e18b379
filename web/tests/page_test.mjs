// The web page in headless Chromium, driven by puppeteer-core: a table of cases read
// through the page's codec, a thread pasted and its file downloaded byte for byte, files
// encoded into exactly the pages the command-line program writes, and the time from paste
// to list for 10 MB of pages; then what a person sees: tabs, statuses, folders and
// unreadable files, the size limit, settings as typed, recovery pages, copying that fails,
// pasting by the button, sharing, a phone's screen, axe's accessibility rules in both
// colour schemes. Screenshots go to WORK_DIR/web-page.png and WORK_DIR/web-page-phone.png.
//   node page_test.mjs PAGE.html ZOLKATTACH WORK_DIR
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { AxePuppeteer } from "@axe-core/puppeteer";
import puppeteer from "puppeteer-core";

const [page_, cli, work] = process.argv.slice(2);
const pageUrl = "file://" + path.resolve(page_);
let failures = 0;
function Check(ok, what) {
  console.log(`page_test: ${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok)
    failures++;
}

// Pages of a file as the command line writes them.
function PagesOf(name, content, ...options) {
  const file = path.join(work, name);
  fs.writeFileSync(file, content);
  const out = execFileSync(cli, ["encode", ...options, file], { env: { ...process.env, XDG_CONFIG_HOME: work }, maxBuffer: 1 << 30 });
  return out.toString("latin1").split(/(?========== ZOLK)/).map((page) => Buffer.from(page, "latin1"));
}
const Random = (size, seed) => {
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
function ForgedBlocks(count, pages) {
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

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--headless", "--disable-gpu",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run", "--allow-file-access-from-files"],
});
// The one server a test starts: the page alone, on 127.0.0.1, for what file:// cannot be granted.
// At /broken, the page with a module that does not start; beside it, its service worker.
const server = http.createServer((request, response) => {
  if (request.url === "/zolkattach-sw.js") {
    response.writeHead(200, { "content-type": "text/javascript" });
    response.end(fs.readFileSync(path.join(path.dirname(page_), "zolkattach-sw.js")));
    return;
  }
  if (request.url !== "/" && request.url !== "/broken") {
    response.writeHead(404);
    response.end();
    return;
  }
  let html = fs.readFileSync(page_, "utf8");
  if (request.url === "/broken")
    html = html.replace(/(<script type="text\/plain" id="moduleSource">)[^]*?(<\/script>)/,
                        (_, open, close) => `${open}function ZolkModule() { return Promise.reject(new Error("no")); }${close}`);
  response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
  response.end(html);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
try {
  const page = await browser.newPage();
  page.on("pageerror", (error) => Check(false, "page error " + error));
  await page.goto(pageUrl);
  const Decode = (texts) => page.evaluate(async (texts) => {
    const result = await window.zolk.DecodeTexts(texts.map((text) => new Uint8Array(text)));
    const files = [];
    for (const [i, f] of (result.files || []).entries())
      files.push({ name: f.name, content: [...await window.zolk.ContentOf(result.generation, i)] });
    return { files, incomplete: result.incomplete, failed: result.failed, error: result.error };
  }, texts.map((text) => [...text]));

  // The page's own table of cases.
  for (const { name, ok } of await page.evaluate(() => window.zolk.SelfTest()))
    Check(ok, "the page's self-test: " + name);

  // The same cases with the command line's pages, read through the page's codec.
  const ascii = Random(15000, 1), gbk = Buffer.from("中文内容，压缩得很好。".repeat(2000)), outside = Random(9000, 2);
  const asciiPages = PagesOf("plain.bin", ascii, "-c", "never");
  const gbkPages = PagesOf("中文名字.txt", gbk, "-c", "always");
  const outsidePages = PagesOf("emoji😀.bin", outside, "-c", "never");
  const lf = (page) => Buffer.from(page.toString("latin1").replace(/\r\n/g, "\n"), "latin1");
  const damaged = Buffer.from(asciiPages[1]);
  damaged[200] = damaged[200] === 0x41 ? 0x42 : 0x41;
  const cases = [
    ["ASCII name, pages reversed", [Buffer.concat([...asciiPages].reverse())], "plain.bin", ascii],
    ["GBK name, compressed, LF line breaks", [Buffer.concat(gbkPages.map(lf))], "中文名字.txt", gbk],
    ["name outside GBK", [Buffer.concat(outsidePages)], "emoji😀.bin", outside],
    ["a thread over two files, one page in both",
     [Buffer.concat([asciiPages[2], asciiPages[0]]), Buffer.concat([asciiPages[1], asciiPages[2]])],
     "plain.bin", ascii],
    ["one page missing", [Buffer.concat([asciiPages[0], asciiPages[2]])], null, { missing: "2", damaged: "" }],
    ["a damaged block", [Buffer.concat([asciiPages[0], damaged, asciiPages[2]])], null, { missing: "", damaged: "2" }],
  ];
  for (const [name, texts, fileName, content] of cases) {
    const result = await Decode(texts);
    if (fileName === null) {
      Check(result.files.length === 0 && result.incomplete.length === 1 &&
            result.incomplete[0].missing === content.missing &&
            result.incomplete[0].damaged === content.damaged,
            `${name}: reported missing "${content.missing}", damaged "${content.damaged}"`);
      continue;
    }
    Check(result.files.length === 1 && result.files[0].name === fileName &&
          Buffer.from(result.files[0].content).equals(content), name);
  }

  // Pages of two encodings of one content, mixed: complete, but the content is not the one
  // its id names. The file is listed with the reason, as the command line names it.
  const otherCut = PagesOf("plain.bin", ascii, "-c", "never", "-s", "7000");
  const mixed = await Decode([Buffer.concat([asciiPages[0], otherCut[1], otherCut[2]])]);
  Check(otherCut.length === 3 && mixed.files.length === 0 && (mixed.failed || []).length === 1 &&
        mixed.failed[0].name === "plain.bin" && mixed.failed[0].reason.startsWith("文件校验失败"),
        "a complete file whose content fails its id is listed with the reason");

  // The listed files' contents stay in the worker until downloaded: the self-test's own
  // decodings in between leave them as they were, and a list that was replaced gives none.
  const kept = await page.evaluate(async (text) => {
    const listed = await window.zolk.DecodeTexts([new Uint8Array(text)]);
    await window.zolk.SelfTest();
    const first = [...await window.zolk.ContentOf(listed.generation, 0)];
    const second = [...await window.zolk.ContentOf(listed.generation, 0)];
    const next = await window.zolk.DecodeTexts([new Uint8Array(text)]);
    const stale = await window.zolk.ContentOf(listed.generation, 0).then(() => "", (error) => error.message);
    return { first, second, stale, fresh: next.generation !== listed.generation };
  }, [...Buffer.concat(asciiPages)]);
  Check(Buffer.from(kept.first).equals(ascii) && Buffer.from(kept.second).equals(ascii) &&
        kept.fresh && kept.stale !== "", "a listed file's content outlives other decodings, and only its list's");

  // After a job that made the module's memory grow past its bound, the worker is replaced
  // by a fresh one: what was listed still downloads, and the next job runs in the new one.
  const fresh = await page.evaluate(async (text) => {
    const started = window.zolk.workersStarted;
    window.zolk.freshWorkerAfter = 0;
    try {
      const listed = await window.zolk.DecodeTexts([new Uint8Array(text)]);
      const content = [...await window.zolk.ContentOf(listed.generation, 0)];
      const again = await window.zolk.DecodeTexts([new Uint8Array(text)]);
      return { content, replaced: window.zolk.workersStarted - started, found: again.files.length };
    } finally {
      window.zolk.freshWorkerAfter = 64 * 2 ** 20;
    }
  }, [...Buffer.concat(asciiPages)]);
  Check(Buffer.from(fresh.content).equals(ascii) && fresh.replaced === 2 && fresh.found === 1,
        `a fresh worker after each job, what was found kept (${fresh.replaced} started)`);

  // A thread pasted as a person pastes it, and its file downloaded.
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const thread = Buffer.concat([Buffer.from("楼主辛苦了\r\n"), asciiPages[2], asciiPages[0],
                                Buffer.from("\r\n谢谢\r\n"), asciiPages[1]]).toString("utf8");
  const Paste = (text) => page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
  }, text);
  await page.evaluate(() => { document.getElementById("found").textContent = ""; });
  await Paste(thread);
  await page.waitForSelector("#found a.download");
  await page.click("#found a.download");
  const saved = path.join(downloads, "plain.bin");
  for (let i = 0; i < 50 && !fs.existsSync(saved); i++)
    await new Promise((resolve) => setTimeout(resolve, 100));
  Check(fs.existsSync(saved) && fs.readFileSync(saved).equals(ascii), "a pasted thread's file downloaded byte for byte");

  // Files encoded in the page: exactly the command line's pages, with the default settings.
  // A compressed file of a MiB or more is compressed in two halves by two workers.
  await page.click("#showEncode");
  const large = Buffer.concat([Random(2 << 20, 5), Buffer.from("a line of text, 12345\n".repeat(50000))]);
  for (const [name, content, mode] of [["plain.bin", ascii, "auto"], ["中文名字.txt", gbk, "auto"],
                                       ["emoji😀.bin", outside, "auto"], ["large.bin", large, "auto"]]) {
    const helpers = await page.evaluate(() => window.zolk.helpersStarted);
    const file = path.join(work, "encode", name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content);
    await page.evaluate(() => { document.getElementById("encodeStatus").textContent = ""; });
    const input = await page.$("#encodeFile");
    await input.uploadFile(file);
    await page.waitForFunction(() => /页$/.test(document.getElementById("encodeStatus").textContent));
    const pages = await page.evaluate(() => window.zolk.Pages());
    const expected = PagesOf(path.join("encode", name), content, "-c", mode).map((p) => p.toString("utf8"));
    Check(JSON.stringify(pages) === JSON.stringify(expected), `${name} encoded as the command line encodes it`);
    const helped = await page.evaluate(() => window.zolk.helpersStarted) - helpers;
    Check(helped === (content === large ? 1 : 0), `${name}: ${helped} helper worker(s) started for its second half`);
  }

  // 10 MB of pages, from the paste event to the list shown, as the page measures it (the
  // test's own hand-over of the text to the page is not counted).
  const big = Random(7 << 20, 3);
  const bigPages = Buffer.concat(PagesOf("big.bin", big, "-c", "never")).toString("latin1");
  await page.click("#showDecode");
  await page.evaluate(() => { document.getElementById("found").textContent = ""; window.zolk.pasteToList = 0; });
  await Paste(bigPages);
  await page.waitForFunction(() => window.zolk.pasteToList > 0);
  const seconds = await page.evaluate(() => window.zolk.pasteToList);
  const status = await page.evaluate(() => document.getElementById("status").textContent);
  console.log(`page_test: ${(bigPages.length / 1e6).toFixed(1)} MB of pages from paste to list in ` +
              `${seconds.toFixed(2)} s (the page says: ${status})`);
  Check(seconds > 0, "10 MB of pages listed (the goal is under a second; the time is measured above)");
  // A text this long goes into room the worker made ready while the page turned it into UTF-8.
  await page.click("#found a.download");
  const savedBig = path.join(downloads, "big.bin");
  for (let i = 0; i < 50 && !fs.existsSync(savedBig); i++)
    await new Promise((resolve) => setTimeout(resolve, 100));
  Check(fs.existsSync(savedBig) && fs.readFileSync(savedBig).equals(big), "the 10 MB paste's file downloaded byte for byte");

  // ---- What a person sees and does. Helpers: a text of the page, waiting for one.
  const TextOf = (where, id) => where.evaluate((id) => document.getElementById(id).textContent, id);
  // Every text put into the element from now on, in order, collected in window[name].
  const Watch = (where, id, name) => where.evaluate((id, name) => {
    window[name] = [];
    new MutationObserver((records) => records.forEach((record) => record.addedNodes.forEach((node) => {
      window[name].push(node.textContent);
    }))).observe(document.getElementById(id), { childList: true });
  }, id, name);
  const WaitFor = (where, id, pattern) => where.waitForFunction(
    (id, source) => new RegExp(source).test(document.getElementById(id).textContent),
    { timeout: 30000 }, id, pattern.source).then(() => true, () => false);
  const Blank = (where, ...ids) => where.evaluate((ids) => ids.forEach((id) => {
    document.getElementById(id).textContent = "";
  }), ids);
  // A tab shown by its button's click in the page (a page in the background paints nothing,
  // and puppeteer's click waits for it to paint).
  const Show = (where, tab) => where.$eval("#" + tab, (button) => button.click());

  // The tabs: the one clicked or reached by the arrow keys is selected and its panel alone shown.
  const TabState = () => page.evaluate(() => [...document.querySelectorAll("[role=tab]")].map((tab) =>
    `${tab.id}:${tab.getAttribute("aria-selected")}:${!document.getElementById(tab.getAttribute("aria-controls")).hidden}`).join(" "));
  for (const [how, tab, expected] of [
    ["clicked", "showEncode", "showEncode:true:true showDecode:false:false showSettings:false:false"],
    ["clicked", "showSettings", "showEncode:false:false showDecode:false:false showSettings:true:true"],
    ["clicked", "showDecode", "showEncode:false:false showDecode:true:true showSettings:false:false"],
    ["ArrowRight from", "showDecode", "showEncode:false:false showDecode:false:false showSettings:true:true"]]) {
    if (how === "clicked") {
      await page.click("#" + tab);
    } else {
      await page.focus("#" + tab);
      await page.keyboard.press("ArrowRight");
    }
    Check(await TabState() === expected, `tab ${how} ${tab}: ${expected}`);
  }
  await Show(page, "showDecode");

  // Pastes: "正在读取..." first of all, then what was found as cards, in human sizes and words.
  await Watch(page, "status", "statusSeen");
  const PasteAndWait = async (text) => {
    await page.evaluate(() => { window.statusSeen = []; window.zolk.pasteToList = 0; });
    await Paste(text);
    await page.waitForFunction(() => window.zolk.pasteToList > 0);
    return page.evaluate(() => ({
      seen: window.statusSeen, status: document.getElementById("status").textContent,
      found: [...document.querySelectorAll("#found li")].map((li) => li.textContent),
      incomplete: [...document.querySelectorAll("#incomplete > li")].map((li) => li.textContent) }));
  };
  const reply = "只是一段普通的回复，没有页。";
  const outsideFirst = outsidePages[0].toString("utf8");
  // A forum page with anti-copy junk as a browser copies it: letters, digits, "+", "/" and
  // blanks that a person does not see, before every line break.
  const junkCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ ";
  let junkState = 1;
  const junked = thread.replace(/\r\n/g, () => {
    let junk = "";
    for (let length = 4 + (junkState >>> 20) % 12; length > 0; length--) {
      junkState = (Math.imul(junkState, 1103515245) + 12345) >>> 0;
      junk += junkCharacters[(junkState >>> 16) % junkCharacters.length];
    }
    return junk + "\r\n";
  });
  for (const [what, text, Expect] of [
    ["a thread", thread, (r) => r.found.length === 1 && r.found[0].includes("plain.bin") &&
                                r.found[0].includes("14.6 KB") && r.found[0].includes("下载") &&
                                r.status.startsWith("发现 1 个文件")],
    ["a thread with anti-copy junk at every line break", junked,
     (r) => r.found.length === 1 && r.found[0].includes("plain.bin") && r.status.startsWith("发现 1 个文件")],
    ["a reply with no page", reply, (r) => r.found.length === 0 &&
                                           r.status.startsWith(`读了粘贴的 ${reply.length} 个字符，里面没有 ZOLK 页`) &&
                                           r.status.includes("请粘贴帖子的全部文字") &&
                                           r.status.includes(`“${asciiPages[0].toString("latin1").slice(0, 14)}”开头`)],
    ["a page missing", asciiPages[0].toString("utf8") + asciiPages[2].toString("utf8"),
     (r) => r.incomplete.length === 1 && r.incomplete[0].includes("不完整") && r.incomplete[0].includes("缺第 2 页") &&
            r.incomplete[0].includes("已有 2/3 页")],
    ["a damaged page", asciiPages[0].toString("utf8") + damaged.toString("utf8") + asciiPages[2].toString("utf8"),
     (r) => r.incomplete.length === 1 && r.incomplete[0].includes("有损坏的页") && r.incomplete[0].includes("第 2 页已损坏")],
    ["a thread and another file's first page", thread + outsideFirst,
     (r) => r.found.length === 1 && r.incomplete.length === 1 && r.status.startsWith("发现 1 个文件，1 个不完整")],
    ["pages of no complete file", asciiPages[0].toString("utf8"), (r) => r.status.startsWith("没有完整的文件：1 个不完整")]]) {
    const result = await PasteAndWait(text);
    Check(result.seen[0] === "正在读取..." && Expect(result), `pasted ${what}: "${result.status}" ${JSON.stringify(result.incomplete)}`);
  }
  // A forged paste: thousands of sealed blocks, each the first of a file of its own, beside
  // a thread. The complete file comes first, then a screenful of the files that cannot be
  // taken and of the incomplete ones, each kind with one line on the others.
  {
    const [incomplete, failed] = [3000, 500];
    const flood = await PasteAndWait(thread + ForgedBlocks(incomplete, 2) + ForgedBlocks(failed, 1));
    const seconds = await page.evaluate(() => window.zolk.pasteToList);
    const first = await page.evaluate(() => !!(document.querySelector("#found li").compareDocumentPosition(
      document.querySelector("#incomplete li")) & Node.DOCUMENT_POSITION_FOLLOWING));
    const cards = flood.incomplete;
    Check(first && flood.found.length === 1 && flood.found[0].includes("plain.bin") && cards.length === 42 &&
          cards.slice(0, 20).every((card) => card.startsWith("f.bin不能保存")) &&
          cards[20] === `还有 ${failed - 20} 个不能保存的文件` &&
          cards.slice(21, 41).every((card) => card.startsWith("f.bin不完整")) &&
          cards[41] === `还有 ${incomplete - 20} 个不完整的文件` &&
          flood.status.startsWith(`发现 1 个文件，${incomplete} 个不完整，${failed} 个不能保存`),
          `a forged paste of ${incomplete + failed} files: ${flood.found.length} + ${cards.length} cards and lines ` +
          `in ${seconds.toFixed(2)} s ("${flood.status}", the last: "${cards.at(-1)}")`);
  }
  // A received name that holds a right-to-left override shows as the module cleans it, and
  // its card's badge stays after it, complete or incomplete.
  {
    const rlo = "invoice\u202Egpj.exe";
    const rloPages = PagesOf(rlo, Random(9000, 4), "-c", "never").map((p) => p.toString("utf8"));
    for (const [what, text, card] of [["complete", rloPages.join(""), "#found li"],
                                      ["incomplete", rloPages[0], "#incomplete li"]]) {
      await PasteAndWait(text);
      const shown = await page.evaluate((card) => {
        const name = document.querySelector(card + " .name bdi"), badge = document.querySelector(card + " .name .badge");
        return { name: name && name.textContent, after: !!badge && badge.getBoundingClientRect().left >= name.getBoundingClientRect().right,
                 anywhere: document.body.innerText.includes("\u202E") || document.body.textContent.includes("\u202E") };
      }, card);
      Check(shown.name === "invoice_gpj.exe" && shown.after && !shown.anywhere,
            `a received name with U+202E, ${what}: "${shown.name}", its badge after it: ${shown.after}`);
    }
    // The same name of a file picked to encode, and of one that cannot be read, in the words
    // of the encode tab's status.
    await page.click("#showEncode");
    for (const [what, Give, done] of [
      ["picked", () => page.$("#encodeFile").then((input) => input.uploadFile(path.join(work, rlo))), /页$/],
      ["unreadable", () => page.evaluate((name) => window.zolk.EncodeFile({ name, size: 10,
        arrayBuffer: () => Promise.reject(new DOMException("gone", "NotReadableError")) }), rlo), /权限/]]) {
      await page.evaluate(() => { document.getElementById("encodeStatus").textContent = ""; });
      await Give();
      await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("encodeStatus").textContent),
                                 {}, done.source);
      const status = await page.evaluate(() => document.getElementById("encodeStatus").textContent);
      Check(status.includes("“invoice_gpj.exe”") && !status.includes("\u202E"), `a file ${what} to encode whose name holds U+202E: "${status}"`);
    }
    await page.click("#showDecode");
  }
  // "正在读取..." reaches the screen before the text is made UTF-8, the paste's long step: a
  // frame runs between the paste event and the first encodeInto.
  await page.evaluate(() => {
    window.frames = 0;
    const count = () => { window.frames++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
    window.framesBeforeEncoding = null;
    const original = TextEncoder.prototype.encodeInto;
    TextEncoder.prototype.encodeInto = function (...args) {
      if (window.framesBeforeEncoding === null)
        window.framesBeforeEncoding = window.frames - window.framesAtPaste;
      return original.apply(this, args);
    };
    document.getElementById("pasteArea").addEventListener("paste", () => {
      window.framesAtPaste = window.frames;
      window.framesBeforeEncoding = null;
    }, { capture: true });
  });
  await PasteAndWait(thread);
  const framesBefore = await page.evaluate(() => window.framesBeforeEncoding);
  Check(framesBefore >= 1, `a frame between the paste and its UTF-8 work (${framesBefore})`);

  // Human sizes, as the module gives them in the window's words.
  const sizes = await page.evaluate(() => window.zolk.SizeTexts([1023, 1024, 2867, 15000, 104857600, 3 * 2 ** 30]));
  Check(JSON.stringify(sizes) === JSON.stringify(["1023 字节", "1.0 KB", "2.8 KB", "14.6 KB", "100.0 MB", "3072.0 MB"]),
        "sizes in human units: " + sizes.join(", "));

  // A drag over the paste target lights it up; leaving puts it back.
  const lit = await page.evaluate(() => {
    const area = document.getElementById("pasteArea"), box = document.getElementById("pasteTarget");
    area.dispatchEvent(new DragEvent("dragenter", { bubbles: true, dataTransfer: new DataTransfer() }));
    const during = box.classList.contains("dragging");
    area.dispatchEvent(new DragEvent("dragleave", { bubbles: true, dataTransfer: new DataTransfer() }));
    return during && !box.classList.contains("dragging");
  });
  Check(lit, "the paste target is highlighted while something is dragged over it");
  // A drop beside the targets is kept from the browser (which would open the file in place
  // of the page) and answered; keys typed into the paste area change nothing.
  const beside = await page.evaluate(() => {
    const drop = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
    document.querySelector("header").dispatchEvent(drop);
    return { kept: drop.defaultPrevented, status: document.getElementById("status").textContent };
  });
  Check(beside.kept && beside.status === "请把文件拖到虚线框里解码。", `a drop beside the targets: "${beside.status}"`);
  await page.focus("#pasteArea");
  await page.keyboard.type("abc");
  await page.keyboard.press("Enter");
  Check(await TextOf(page, "pasteArea") === "", "keys typed into the paste area change nothing");

  // The same file picked twice is read twice (the input is emptied after each pick).
  const threadFile = path.join(work, "thread.txt");
  fs.writeFileSync(threadFile, thread);
  const plainFile = path.join(work, "encode", "plain.bin");
  for (const [tab, input, status, file, done] of [
    ["showDecode", "#threadFiles", "status", threadFile, /^发现 1 个文件/],
    ["showEncode", "#encodeFile", "encodeStatus", plainFile, /共 3 页$/]]) {
    await Show(page, tab);
    let rounds = 0;
    for (let round = 0; round < 2; round++) {
      await Blank(page, status);
      await (await page.$(input)).uploadFile(file);
      if (await WaitFor(page, status, done))
        rounds++;
    }
    const value = await page.$eval(input, (element) => element.value);
    Check(rounds === 2 && value === "", `${path.basename(file)} picked twice in ${input} is read twice`);
  }

  // The module's errors come in the page's language (the command line has them in English).
  const emptyFile = path.join(work, "empty.bin");
  fs.writeFileSync(emptyFile, "");
  await Show(page, "showEncode");
  await Blank(page, "encodeStatus");
  await (await page.$("#encodeFile")).uploadFile(emptyFile);
  await WaitFor(page, "encodeStatus", /没有编码/);
  const emptySaid = await TextOf(page, "encodeStatus");
  Check(emptySaid === "“empty.bin”没有编码：文件不能为空！", `an empty file is refused in Chinese: "${emptySaid}"`);

  // Folders, and files that cannot be read: said by name, nothing left running. A folder
  // dropped (a drop whose item's entry is a directory, as the browser gives it), and a file
  // whose reading fails as a picked folder's does (NotFoundError).
  const Failing = (name, size, errorName) => page.evaluateHandle((name, size, errorName) => {
    window.readAsked = false;
    return { name, size, arrayBuffer: () => {
      window.readAsked = true;
      return Promise.reject(new DOMException("gone", errorName));
    } };
  }, name, size, errorName);
  for (const [tab, area, status, entry] of [["showDecode", "pasteArea", "status", "drop"],
                                            ["showEncode", "dropArea", "encodeStatus", "drop"],
                                            ["showDecode", "DecodeFiles", "status", "NotFoundError"],
                                            ["showEncode", "EncodeFile", "encodeStatus", "NotFoundError"]]) {
    await Show(page, tab);
    await Blank(page, status);
    const name = entry === "drop" ? "somedir" : "maybe-a-folder";
    const file = await Failing(name, 4096, "NotFoundError");
    await page.evaluate((area, entry, file) => {
      if (entry === "drop") {
        const drop = new Event("drop", { bubbles: true, cancelable: true });
        Object.defineProperty(drop, "dataTransfer", { value: { files: [file], getData: () => "",
          items: [{ kind: "file", webkitGetAsEntry: () => ({ isDirectory: true, name: file.name }) }] } });
        document.getElementById(area).dispatchEvent(drop);
      } else if (area === "DecodeFiles") {
        window.zolk.DecodeFiles([{ file, folder: false }]);
      } else {
        window.zolk.EncodeFile(file);
      }
    }, area, entry, file);
    const said = await WaitFor(page, status, new RegExp(`“${name}”.*文件夹`));
    await new Promise((resolve) => setTimeout(resolve, 300)); // nothing else comes after
    const text = await TextOf(page, status);
    const asked = await page.evaluate(() => window.readAsked);
    Check(said && !text.includes("正在") && (entry !== "drop" || (!asked && text.startsWith(`“${name}”是文件夹`))),
          `a folder (${entry}) in ${area}: "${text}"`);
  }

  // A file over 100 MiB is refused by its size, before it is read; one of exactly 100 MiB is read.
  await Show(page, "showEncode");
  for (const [size, refused] of [[104857600, false], [104857601, true]]) {
    await Blank(page, "encodeStatus");
    const file = await Failing("big.iso", size, "NotReadableError");
    await page.evaluate((file) => window.zolk.EncodeFile(file), file);
    const text = await TextOf(page, "encodeStatus");
    const asked = await page.evaluate(() => window.readAsked);
    Check(refused ? !asked && text.includes("100.0 MB 的上限") && text.includes("没有读取")
                  : asked && text.includes("没有读它的权限"), `a file of ${size} bytes: "${text}"`);
  }

  // A picked file that is gone from the disk when it is read into the worker, piece by piece,
  // is said by name.
  {
    const gone = path.join(work, "gone.bin");
    fs.writeFileSync(gone, Random(3 << 20, 7));
    await page.evaluate(() => {
      const input = Object.assign(document.createElement("input"), { type: "file", id: "spareFile", hidden: true });
      document.body.append(input);
    });
    await (await page.$("#spareFile")).uploadFile(gone);
    // Its size taken when it was picked, as the browser does when a person picks it.
    await page.evaluate(() => document.getElementById("spareFile").files[0].size);
    fs.unlinkSync(gone);
    await Blank(page, "encodeStatus");
    await page.evaluate(() => window.zolk.EncodeFile(document.getElementById("spareFile").files[0]));
    const text = await TextOf(page, "encodeStatus");
    Check(text.startsWith("读不了“gone.bin”") && text.includes("删除"), `a file gone from the disk: "${text}"`);
  }

  // Settings apply as they are typed, with no button: the page size, recovery pages; a wrong
  // value is marked and stops encoding until it is right; what was typed is there next time.
  const Type = async (id, text) => {
    await Show(page, "showSettings");
    await page.$eval("#" + id, (input) => input.select());
    await page.type("#" + id, text);
    await page.evaluate(() => window.zolk.settingsChecked);
  };
  const EncodePlain = async () => {
    await Show(page, "showEncode");
    await Blank(page, "encodeStatus");
    await (await page.$("#encodeFile")).uploadFile(plainFile);
    await WaitFor(page, "encodeStatus", /页$|设置/);
    return { status: await TextOf(page, "encodeStatus"), pages: await page.evaluate(() => window.zolk.Pages()) };
  };
  const Cli = (...options) => PagesOf(path.join("encode", "plain.bin"), ascii, "-c", "auto", ...options).map((p) => p.toString("utf8"));
  for (const [what, pageSize, recovery, options, Expect] of [
    ["page size 7000 typed", "7000", "0", ["-s", "7000"], (r) => r.status.endsWith("共 3 页")],
    ["one recovery page typed", "7600", "1", ["-r", "1"], (r) => r.status.includes("其中最后 1 页是恢复页")],
  ]) {
    await Type("pageSize", pageSize);
    await Type("recoveryPages", recovery);
    const saved = await TextOf(page, "settingsStatus");
    const result = await EncodePlain();
    Check(saved.startsWith("已保存") && Expect(result) && JSON.stringify(result.pages) === JSON.stringify(Cli(...options)),
          `${what}: encoded as the command line with ${options.join(" ")} ("${result.status}")`);
  }
  // The recovery page marked as such, the data pages not.
  const Kind = () => page.evaluate(() => ({ shown: !document.getElementById("pageKind").hidden,
                                            text: document.getElementById("pageKind").textContent,
                                            info: document.getElementById("pageInfo").textContent }));
  await page.click("#last");
  const last = await Kind();
  await page.click("#first");
  const first = await Kind();
  Check(last.shown && last.text.startsWith("这是恢复页") && last.info === "第 4 / 4 页（恢复页）" && !first.shown &&
        first.info === "第 1 / 4 页", `the recovery page is marked in the encode view: "${last.text}"`);
  await Type("pageSize", "76OO");
  const wrong = await page.evaluate(() => ({ invalid: document.getElementById("pageSize").getAttribute("aria-invalid"),
                                             status: document.getElementById("settingsStatus").textContent }));
  const refusedByWrong = await EncodePlain();
  Check(wrong.invalid === "true" && wrong.status.startsWith("分页大小设置错误") &&
        refusedByWrong.status.startsWith("不能编码：分页大小设置错误") && refusedByWrong.pages.length === 4,
        `a wrong page size typed is marked and stops encoding: "${refusedByWrong.status}"`);
  // The page reads its settings as the window and the command line do: the same range, the
  // same message, hex after "$".
  const Status = () => page.evaluate(() => document.getElementById("settingsStatus").textContent);
  for (const [field, text] of [["pageSize", "1"], ["pageSize", "1000001"], ["recoveryPages", "101%"]]) {
    if (field === "recoveryPages")
      await Type("pageSize", "7600");
    await Type(field, text);
    const said = await Status();
    Check(said.includes("设置错误：“" + text + "”无效，应为"), `${field} ${text} is refused with what is valid: "${said}"`);
  }
  await Type("recoveryPages", "0");
  await Type("pageSize", "$64");
  const hex = await page.evaluate(() => JSON.parse(localStorage.getItem("zolkattach.settings")).pageSize);
  Check((await Status()).startsWith("已保存") && hex === 100, `a page size in hex is read as the settings tab reads it (${hex})`);
  await Type("pageSize", "7000");
  await Type("recoveryPages", "0");
  await page.reload();
  const remembered = await page.evaluate(() => [document.getElementById("pageSize").value,
                                          document.getElementById("recoveryPages").value]);
  Check(remembered.join() === "7000,0", "settings typed are there when the page is opened again");
  await Type("pageSize", "7600");

  // Copying: a page is marked copied only when the clipboard took it; a refusal says why and
  // what to do, and "拷贝并转下一页" stays on the page.
  await EncodePlain();
  for (const [what, writeText, marked, pageAfter, said] of [
    ["refused", "reject", false, "第 1 / 3 页", "没能拷贝第 1 页"],
    ["taken", "resolve", true, "第 2 / 3 页", "第 1 页已拷贝"]]) {
    await page.evaluate((how) => {
      window.clipboardGot = null;
      Object.defineProperty(navigator.clipboard, "writeText", { configurable: true, value: (text) => {
        window.clipboardGot = text;
        return how === "reject" ? Promise.reject(new DOMException("Document is not focused.", "NotAllowedError"))
                                : Promise.resolve();
      } });
    }, writeText);
    await page.click("#first");
    await page.click("#copyAndNext");
    await WaitFor(page, "copyStatus", /拷贝/);
    const state = await page.evaluate(() => ({
      got: window.clipboardGot, status: document.getElementById("copyStatus").textContent,
      info: document.getElementById("pageInfo").textContent, pages: window.zolk.Pages() }));
    await page.click("#first");
    const firstMarked = (await TextOf(page, "copy")).startsWith("已拷贝");
    Check(state.got === state.pages[0] && firstMarked === marked && state.info === pageAfter &&
          state.status.startsWith(said) && (marked || state.status.includes("请先点一下这个网页")),
          `a copy the clipboard ${what}: "${state.status}"`);
  }

  // An encoding says its percentage in its own status; the self-test leaves that status as
  // it was, and says how far it has come beside its button.
  await Watch(page, "encodeStatus", "encodeSeen");
  await EncodePlain();
  const encodeSeen = await page.evaluate(() => window.encodeSeen);
  Check(encodeSeen.some((text) => /^正在编码“plain\.bin” \.\.\. \d+%$/.test(text)),
        `an encoding's progress in its status: ${JSON.stringify(encodeSeen)}`);
  const before = await TextOf(page, "encodeStatus");
  await Show(page, "showDecode");
  await Watch(page, "selfTestResult", "selfTestSeen");
  await page.click("#selfTest");
  const passed = await WaitFor(page, "selfTestResult", /^自检全部通过/);
  const seen = await page.evaluate(() => window.selfTestSeen);
  const after = await TextOf(page, "encodeStatus");
  Check(passed && after === before && seen.includes("正在自检 ... 50%") && seen.at(-2) === "正在自检 ... 100%",
        `after the self-test the encode status is still "${after}"; the self-test said ${seen.length} steps`);

  // Pasting by the button, from a page served on 127.0.0.1 with the clipboard allowed; and
  // where the browser refuses, the words on pasting by hand, the paste area given the focus.
  const served = await browser.newPage();
  served.on("pageerror", (error) => Check(false, "page error " + error));
  await browser.defaultBrowserContext().overridePermissions(origin, ["clipboard-read", "clipboard-write",
                                                                     "clipboard-sanitized-write"]);
  await served.goto(origin + "/");
  await served.bringToFront();
  await served.evaluate((text) => navigator.clipboard.writeText(text), thread);
  await served.click("#pasteButton");
  const byButton = await WaitFor(served, "status", /^发现/);
  const byButtonFound = await served.$$eval("#found li .name", (names) => names.map((n) => n.firstChild.textContent));
  Check(byButton && byButtonFound.join() === "plain.bin",
        `pasted by the button: "${await TextOf(served, "status")}" ${byButtonFound}`);
  await served.evaluate(() => {
    for (const name of ["read", "readText"])
      Object.defineProperty(navigator.clipboard, name, { configurable: true,
        value: () => Promise.reject(new DOMException("Read permission denied.", "NotAllowedError")) });
  });
  await served.click("#pasteButton");
  await WaitFor(served, "status", /Ctrl\+V/);
  const refusedRead = await served.evaluate(() => ({ status: document.getElementById("status").textContent,
                                                     focused: document.activeElement.id }));
  Check(refusedRead.status.startsWith("浏览器没有允许网页读剪贴板") && refusedRead.status.includes("长按") &&
        refusedRead.focused === "pasteArea", `the clipboard refused to the button: "${refusedRead.status}"`);
  await served.close();

  // Served, the page can be installed (its manifest and icon made in the page, its service
  // worker beside it), and once visited it opens with the network gone.
  const installed = await browser.newPage();
  installed.on("pageerror", (error) => Check(false, "page error " + error));
  await installed.goto(origin + "/");
  await installed.evaluate(() => navigator.serviceWorker.ready);
  await installed.reload();
  const controlled = await installed.evaluate(() => navigator.serviceWorker.controller !== null);
  const cdp = await installed.target().createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  Check(controlled && installabilityErrors.length === 0,
        `served, the page can be installed (${JSON.stringify(installabilityErrors)})`);
  await installed.setOfflineMode(true);
  await installed.reload();
  await installed.click("#selfTest");
  await WaitFor(installed, "selfTestResult", /^自检/);
  const offline = await TextOf(installed, "selfTestResult");
  Check(/全部通过/.test(offline), `with the network gone, the installed page opens and works: "${offline}"`);
  await installed.close();

  // A module that does not start: a paste says so, nothing is left running.
  const broken = await browser.newPage();
  await broken.goto(origin + "/broken");
  await broken.evaluate((text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
  }, thread);
  Check(await WaitFor(broken, "status", /^网页的编解码模块没能启动/), `a module that does not start: "${await TextOf(broken, "status")}"`);
  await broken.close();

  // Sharing where the browser shares files: the file handed over is the one found, byte for byte.
  const sharing = await browser.newPage();
  await sharing.evaluateOnNewDocument(() => {
    navigator.canShare = (data) => !!(data && data.files && data.files.length);
    navigator.share = async (data) => {
      window.shared = { name: data.files[0].name, bytes: [...new Uint8Array(await data.files[0].arrayBuffer())] };
    };
  });
  await sharing.goto(pageUrl);
  await sharing.evaluate((text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
  }, thread);
  await sharing.waitForSelector("#found button.share");
  await sharing.click("#found button.share");
  await sharing.waitForFunction(() => window.shared, { timeout: 10000 }).catch(() => {});
  const shared = await sharing.evaluate(() => window.shared);
  Check(!!shared && shared.name === "plain.bin" && Buffer.from(shared.bytes).equals(ascii),
        "a found file shared where the browser shares files");
  await sharing.close();

  // What each tab shows, filled: a thread with one file found and one incomplete, pages encoded.
  const Fill = async (where) => {
    await Show(where, "showEncode");
    await (await where.$("#encodeFile")).uploadFile(plainFile);
    await WaitFor(where, "encodeStatus", /页$/);
    await Show(where, "showDecode");
    await where.evaluate((text) => {
      const data = new DataTransfer();
      data.setData("text/plain", text);
      document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
    }, thread + outsideFirst);
    await where.waitForSelector("#incomplete li");
  };

  // A phone: 360 and 320 px wide, touch. Text of 16 px at least, targets of 44 px, nothing
  // wider than the screen, on every tab.
  const phone = await browser.newPage();
  phone.on("pageerror", (error) => Check(false, "page error " + error));
  await phone.setViewport({ width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await phone.goto(pageUrl);
  Check(await phone.evaluate(() => document.querySelector("meta[name=viewport]")?.content) ===
        "width=device-width, initial-scale=1", "the page has the viewport for phones");
  await Fill(phone);
  await phone.click("#showSettings");
  const Measure = () => phone.evaluate(() => {
    const shown = (e) => { const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; };
    const small = [], tiny = [];
    for (const e of document.querySelectorAll("body *")) {
      if (!shown(e))
        continue;
      const name = e.id || e.className || e.tagName;
      if ([...e.childNodes].some((n) => n.nodeType === 3 && n.data.trim()) && parseFloat(getComputedStyle(e).fontSize) < 16)
        small.push(name);
      const r = e.getBoundingClientRect();
      if (e.matches("button, a, input, select, [role=tab]") && (r.height < 44 || r.width < 44))
        tiny.push(`${name} ${r.width.toFixed(0)}x${r.height.toFixed(0)}`);
    }
    return { small, tiny, wide: document.documentElement.scrollWidth, width: innerWidth };
  });
  for (const width of [360, 320]) {
    await phone.setViewport({ width, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    for (const tab of ["showDecode", "showEncode", "showSettings"]) {
      await Show(phone, tab);
      const m = await Measure();
      Check(m.small.length === 0 && m.tiny.length === 0 && m.wide <= m.width,
            `phone ${width} px, ${tab}: text under 16 px ${JSON.stringify(m.small)}, targets under 44 px ` +
            `${JSON.stringify(m.tiny)}, ${m.wide} px wide on ${m.width}`);
    }
  }
  await phone.setViewport({ width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });

  // A phone has no bookmarks bar: the page says how a phone runs the bookmarklet, and its
  // button copies the code by the clipboard, from the selected text area where there is no
  // clipboard, and where nothing copies leaves it selected there to be copied by hand.
  const handheld = await browser.newPage();
  handheld.on("pageerror", (error) => Check(false, "page error " + error));
  await handheld.setViewport({ width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  for (const [what, stub, copies] of [
    ["by the clipboard", () => {
      Object.defineProperty(navigator.clipboard, "writeText", { configurable: true,
        value: (text) => { window.codeGot = text; return Promise.resolve(); } });
    }, true],
    ["from the text area", () => {
      Object.defineProperty(navigator, "clipboard", { configurable: true, value: undefined });
      document.execCommand = (command) => {
        const area = document.activeElement;
        window.codeGot = command === "copy" ? area.value.slice(area.selectionStart, area.selectionEnd) : null;
        return true;
      };
    }, true],
    ["by hand", () => {
      Object.defineProperty(navigator, "clipboard", { configurable: true, value: undefined });
      document.execCommand = () => false;
    }, false],
  ]) {
    await handheld.goto(pageUrl);
    await handheld.evaluate(stub);
    const steps = await handheld.evaluate(() => ({
      steps: document.getElementById("phoneBookmarklet").getClientRects().length > 0,
      drag: document.getElementById("bookmarklet").getClientRects().length > 0,
      code: document.getElementById("bookmarklet").getAttribute("href") }));
    await handheld.click("#copyBookmarklet");
    const state = await handheld.evaluate(() => {
      const area = document.getElementById("bookmarkletCode");
      return { got: window.codeGot, status: document.getElementById("bookmarkletStatus").textContent,
               area: !area.hidden && document.activeElement === area,
               selected: area.value.slice(area.selectionStart, area.selectionEnd) };
    });
    Check(steps.steps && !steps.drag && steps.code.startsWith("javascript:") &&
          (copies ? state.got === steps.code && state.status.startsWith("书签代码已复制")
                  : !state.got && state.area && state.selected === steps.code && state.status.includes("长按")),
          `on a phone, the bookmarklet's steps shown and its code copied ${what}: "${state.status}"`);
  }
  await handheld.close();

  // axe's rules on every tab, at desktop and phone sizes, light and dark: no serious or
  // critical finding.
  const desktop = await browser.newPage();
  desktop.on("pageerror", (error) => Check(false, "page error " + error));
  await desktop.setViewport({ width: 1000, height: 900 });
  await desktop.goto(pageUrl);
  await Fill(desktop);
  for (const [size, where] of [["desktop", desktop], ["phone", phone]]) {
    for (const scheme of ["light", "dark"]) {
      await where.bringToFront();
      await where.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      for (const tab of ["showDecode", "showEncode", "showSettings"]) {
        await Show(where, tab);
        const results = await new AxePuppeteer(where).analyze();
        const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
        Check(serious.length === 0, `axe, ${size}, ${scheme}, ${tab}: ` +
              (serious.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`).join("; ") || "nothing serious"));
      }
    }
    await where.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  }
  // The bookmarklet's link holds its whole source; clicked on the page itself it runs
  // nothing and says where it goes.
  await desktop.bringToFront();
  await Show(desktop, "showDecode");
  const link = await desktop.$eval("#bookmarklet", (a) => a.getAttribute("href"));
  Check(link.startsWith("javascript:") && decodeURIComponent(link.slice(11)).includes("new DOMParser()"),
        "the 整帖复制 link holds the bookmarklet");
  await desktop.click("#bookmarklet");
  Check(await desktop.evaluate(() => window.__zolkThreadCopy === undefined) &&
        /书签栏/.test(await desktop.$eval("#bookmarkletStatus", (p) => p.textContent)),
        "the 整帖复制 link clicked on the page runs nothing and says where it goes");
  await desktop.$eval("#bookmarkletStatus", (p) => (p.textContent = ""));
  Check(await desktop.evaluate(() => document.getElementById("phoneBookmarklet").getClientRects().length === 0),
        "on a desktop the phone's steps for the bookmarklet stay hidden");
  const dark = await desktop.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await desktop.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  const darkened = await desktop.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await desktop.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  Check(dark !== darkened, `the dark scheme has its own colours (${dark} and ${darkened})`);

  // Screenshots of the decode tab, filled, with the self-test run.
  for (const [where, file] of [[desktop, "web-page.png"], [phone, "web-page-phone.png"]]) {
    await where.bringToFront();
    await Show(where, "showDecode");
    await where.click("#selfTest");
    await WaitFor(where, "selfTestResult", /^自检/);
    await where.evaluate(() => window.scrollTo(0, 0));
    await where.screenshot({ path: path.join(work, file), fullPage: true });
  }
  await phone.close();
  await desktop.close();
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
