// The page's codec: its own table of cases, the command line's pages read through it, files
// encoded into exactly the command line's pages, the listed files kept in the worker, a
// fresh worker after a large job, files downloaded byte for byte, and the time from paste
// to list for 10 MB of pages.
import path from "node:path";
import { Check, Close, DownloadInto, Downloaded, Fresh, PagesOf, Paste, Random, ascii, asciiPages, damaged,
         gbk, gbkPages, outside, outsidePages, thread, work } from "./harness.mjs";

// Decodes texts through the page's module, with the contents of the files listed.
const Decode = (page, texts) => page.evaluate(async (texts) => {
  const result = await window.zolk.DecodeTexts(texts.map((text) => new Uint8Array(text)));
  const files = [];
  for (const [i, f] of (result.files || []).entries())
    files.push({ name: f.name, content: [...await window.zolk.ContentOf(result.generation, i)] });
  return { files, incomplete: result.incomplete, failed: result.failed, error: result.error };
}, texts.map((text) => [...text]));

export async function Run() {
  const page = await Fresh();
  // The page's own table of cases.
  for (const { name, ok } of await page.evaluate(() => window.zolk.SelfTest()))
    Check(ok, "the page's self-test: " + name);

  // The same cases with the command line's pages, read through the page's codec.
  const lf = (text) => Buffer.from(text.toString("latin1").replace(/\r\n/g, "\n"), "latin1");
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
    const result = await Decode(page, texts);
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
  const mixed = await Decode(page, [Buffer.concat([asciiPages[0], otherCut[1], otherCut[2]])]);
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
  await Close(page);

  // After a job that made the module's memory grow past its bound, the worker is replaced
  // by a fresh one: what was listed still downloads, and the next job runs in the new one.
  const bounded = await Fresh();
  const fresh = await bounded.evaluate(async (text) => {
    const started = window.zolk.workersStarted;
    window.zolk.freshWorkerAfter = 0;
    const listed = await window.zolk.DecodeTexts([new Uint8Array(text)]);
    const content = [...await window.zolk.ContentOf(listed.generation, 0)];
    const again = await window.zolk.DecodeTexts([new Uint8Array(text)]);
    return { content, replaced: window.zolk.workersStarted - started, found: again.files.length };
  }, [...Buffer.concat(asciiPages)]);
  Check(Buffer.from(fresh.content).equals(ascii) && fresh.replaced === 2 && fresh.found === 1,
        `a fresh worker after each job, what was found kept (${fresh.replaced} started)`);
  await Close(bounded);

  // A thread pasted as a person pastes it, and its file downloaded.
  const downloads = path.join(work, "downloads");
  const pasted = await Fresh();
  await DownloadInto(pasted, downloads);
  await Paste(pasted, thread);
  await pasted.waitForSelector("#found a.download");
  await pasted.click("#found a.download");
  const saved = await Downloaded(path.join(downloads, "plain.bin"));
  Check(saved !== null && saved.equals(ascii), "a pasted thread's file downloaded byte for byte");
  await Close(pasted);

  // Files encoded in the page: exactly the command line's pages, with the default settings.
  // A compressed file of a MiB or more is compressed in two halves by two workers.
  const encoding = await Fresh();
  await encoding.click("#showEncode");
  const large = Buffer.concat([Random(2 << 20, 5), Buffer.from("a line of text, 12345\n".repeat(50000))]);
  for (const [name, content, mode] of [["plain.bin", ascii, "auto"], ["中文名字.txt", gbk, "auto"],
                                       ["emoji😀.bin", outside, "auto"], ["large.bin", large, "auto"]]) {
    const helpers = await encoding.evaluate(() => window.zolk.helpersStarted);
    const expected = PagesOf(path.join("encode", name), content, "-c", mode).map((p) => p.toString("utf8"));
    await encoding.evaluate(() => { document.getElementById("encodeStatus").textContent = ""; });
    const input = await encoding.$("#encodeFile");
    await input.uploadFile(path.join(work, "encode", name));
    await encoding.waitForFunction(() => /页$/.test(document.getElementById("encodeStatus").textContent));
    const pages = await encoding.evaluate(() => window.zolk.Pages());
    Check(JSON.stringify(pages) === JSON.stringify(expected), `${name} encoded as the command line encodes it`);
    const helped = await encoding.evaluate(() => window.zolk.helpersStarted) - helpers;
    Check(helped === (content === large ? 1 : 0), `${name}: ${helped} helper worker(s) started for its second half`);
  }
  await Close(encoding);

  // 10 MB of pages, from the paste event to the list shown, as the page measures it (the
  // test's own hand-over of the text to the page is not counted).
  const big = Random(7 << 20, 3);
  const bigPages = Buffer.concat(PagesOf("big.bin", big, "-c", "never")).toString("latin1");
  const timed = await Fresh();
  await DownloadInto(timed, downloads);
  await timed.evaluate(() => { window.zolk.pasteToList = 0; });
  await Paste(timed, bigPages);
  await timed.waitForFunction(() => window.zolk.pasteToList > 0);
  const seconds = await timed.evaluate(() => window.zolk.pasteToList);
  const status = await timed.evaluate(() => document.getElementById("status").textContent);
  console.log(`page_test: ${(bigPages.length / 1e6).toFixed(1)} MB of pages from paste to list in ` +
              `${seconds.toFixed(2)} s (the page says: ${status})`);
  Check(seconds > 0, "10 MB of pages listed (the goal is under a second; the time is measured above)");
  // A text this long goes into room the worker made ready while the page turned it into UTF-8.
  await timed.click("#found a.download");
  const savedBig = await Downloaded(path.join(downloads, "big.bin"));
  Check(savedBig !== null && savedBig.equals(big), "the 10 MB paste's file downloaded byte for byte");
  await Close(timed);
}
