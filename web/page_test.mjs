// The web page in headless Chromium, driven by puppeteer-core: a table of cases read
// through the page's codec, a thread pasted and its file downloaded byte for byte, files
// encoded into exactly the pages the command-line program writes, and the time from paste
// to list for 10 MB of pages.
//   node page_test.mjs PAGE.html ZOLKATTACH WORK_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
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

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--allow-file-access-from-files"],
});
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
  await page.click("#showEncode");
  for (const [name, content, mode] of [["plain.bin", ascii, "auto"], ["中文名字.txt", gbk, "auto"],
                                       ["emoji😀.bin", outside, "auto"]]) {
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
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
