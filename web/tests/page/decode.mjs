// Pastes as a person pastes: "正在读取..." first, then what was found as cards in human sizes
// and words; a forged paste; received names that would turn text around; the sizes the page
// shows; drags and drops; typing; a paste's HTML read only when its text holds no block;
// files picked twice; folders and files that cannot be read; a thread pasted in pieces,
// gathered.
import fs from "node:fs";
import path from "node:path";
import { Blank, Check, Close, ForgedBlocks, Fresh, PagesOf, PasteAndWait, Random, Show, TextOf, WaitFor, Watch,
         asciiPages, damaged, outsideFirst, plainFile, thread, work } from "./harness.mjs";

export async function Run() {
  const page = await Fresh();
  await Watch(page, "status", "statusSeen");
  const reply = "只是一段普通的回复，没有页。";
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
    const result = await PasteAndWait(page, text);
    Check(result.seen[0] === "正在读取..." && Expect(result), `pasted ${what}: "${result.status}" ${JSON.stringify(result.incomplete)}`);
  }
  // A forged paste: thousands of sealed blocks, each the first of a file of its own, beside
  // a thread. The complete file comes first, then a screenful of the files that cannot be
  // taken and of the incomplete ones, each kind with one line on the others.
  {
    const [incomplete, failed] = [3000, 500];
    const flood = await PasteAndWait(page, thread + ForgedBlocks(incomplete, 2) + ForgedBlocks(failed, 1));
    const seconds = await page.evaluate(() => window.zolk.pasteToList);
    const first = await page.evaluate(() => !!(document.querySelector("#found li").compareDocumentPosition(
      document.querySelector("#incomplete li")) & Node.DOCUMENT_POSITION_FOLLOWING));
    const cards = flood.incomplete;
    Check(first && flood.found.length === 1 && flood.found[0].includes("plain.bin") && cards.length === 42 &&
          cards.slice(0, 20).every((card) => card.startsWith("f.bin不能保存")) &&
          cards[20] === `还有 ${failed - 20} 个不能保存的文件` &&
          cards.slice(21, 41).every((card) => /^f\.bin（标识 [0-9A-F]{8}）不完整/.test(card)) &&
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
      await PasteAndWait(page, text);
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
  await Close(page);

  // "正在读取..." reaches the screen before the text is made UTF-8, the paste's long step: a
  // frame runs between the paste event and the first encodeInto (in a page of its own: the
  // encoder is wrapped to count).
  const framed = await Fresh();
  await framed.evaluate(() => {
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
  await PasteAndWait(framed, thread);
  const framesBefore = await framed.evaluate(() => window.framesBeforeEncoding);
  Check(framesBefore >= 1, `a frame between the paste and its UTF-8 work (${framesBefore})`);
  await Close(framed);

  // A paste's HTML flavour, slow to hand over, is read only when its plain text holds no
  // block: then the blocks in the HTML are found.
  const flavours = await Fresh();
  // Answered in order: once this one is, so is the page's question on what a block begins with.
  await flavours.evaluate(() => window.zolk.Ask({ kind: "sizes", sizes: [1] }));
  for (const [what, plain, html, read, Expect] of [
    ["blocks in the plain text", thread.toString("utf8"), "<p>楼主辛苦了</p>", false, (r) => r.found.length === 1],
    ["no block in the plain text", "楼主辛苦了", `<pre>${thread.toString("utf8")}</pre>`, true,
     (r) => r.found.length === 1 && r.found[0].includes("plain.bin")]]) {
    await flavours.evaluate(() => { window.statusSeen = []; window.zolk.pasteToList = 0; window.htmlRead = false; });
    await flavours.evaluate((plain, html) => {
      const data = new DataTransfer();
      data.setData("text/plain", plain);
      data.setData("text/html", html);
      const original = data.getData.bind(data);
      data.getData = (type) => { window.htmlRead ||= type === "text/html"; return original(type); };
      document.getElementById("pasteArea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data }));
    }, plain, html);
    await flavours.waitForFunction(() => window.zolk.pasteToList > 0);
    const result = await flavours.evaluate(() => ({ htmlRead: window.htmlRead,
      found: [...document.querySelectorAll("#found li")].map((li) => li.textContent) }));
    Check(result.htmlRead === read && Expect(result), `a paste with its HTML, ${what}: HTML read ${result.htmlRead}, ${result.found.length} found`);
  }
  await Close(flavours);

  // The same file picked twice is read twice (the input is emptied after each pick).
  const picking = await Fresh();
  const threadFile = path.join(work, "thread.txt");
  fs.writeFileSync(threadFile, thread);
  for (const [tab, input, status, file, done] of [
    ["showDecode", "#threadFiles", "status", threadFile, /^发现 1 个文件/],
    ["showEncode", "#encodeFile", "encodeStatus", plainFile, /共 3 页$/]]) {
    await Show(picking, tab);
    let rounds = 0;
    for (let round = 0; round < 2; round++) {
      await Blank(picking, status);
      await (await picking.$(input)).uploadFile(file);
      if (await WaitFor(picking, status, done))
        rounds++;
    }
    const value = await picking.$eval(input, (element) => element.value);
    Check(rounds === 2 && value === "", `${path.basename(file)} picked twice in ${input} is read twice`);
  }
  await Close(picking);

  // Folders, and files that cannot be read: said by name, nothing left running. A folder
  // dropped (a drop whose item's entry is a directory, as the browser gives it), and a file
  // whose reading fails as a picked folder's does (NotFoundError). Each in a page of its own.
  for (const [tab, area, status, entry] of [["showDecode", "pasteArea", "status", "drop"],
                                            ["showEncode", "dropArea", "encodeStatus", "drop"],
                                            ["showDecode", "DecodeFiles", "status", "NotFoundError"],
                                            ["showEncode", "EncodeFile", "encodeStatus", "NotFoundError"]]) {
    const folders = await Fresh();
    await Show(folders, tab);
    await Blank(folders, status);
    const name = entry === "drop" ? "somedir" : "maybe-a-folder";
    const file = await Failing(folders, name, 4096, "NotFoundError");
    await folders.evaluate((area, entry, file) => {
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
    const said = await WaitFor(folders, status, new RegExp(`“${name}”.*文件夹`));
    await new Promise((resolve) => setTimeout(resolve, 300)); // nothing else comes after
    const text = await TextOf(folders, status);
    const asked = await folders.evaluate(() => window.readAsked);
    Check(said && !text.includes("正在") && (entry !== "drop" || (!asked && text.startsWith(`“${name}”是文件夹`))),
          `a folder (${entry}) in ${area}: "${text}"`);
    await Close(folders);
  }
  await Gathered();
}

// A thread pasted one forum page at a time, as the page starts: each paste adds to what was
// read (a page pasted twice costs nothing), the list says what it added and what is still
// missing, the file completes with the last piece, and starting over empties it.
async function Gathered() {
  const page = await Fresh({ gather: true });
  const text = (i) => asciiPages[i].toString("utf8");
  const Added = () => page.evaluate(() => [...document.querySelectorAll("#added li")].map((li) => li.textContent));
  Check(await page.evaluate(() => document.getElementById("gather").checked), "gathering is on as the page starts");
  for (const [what, pasted, expected, Expect] of [
    ["the second page", text(1), ["新加了：(文件名未知，标识"],
     (r) => r.incomplete.length === 1 && r.incomplete[0].includes("已有 1/3 页") && r.incomplete[0].includes("缺第 1, 3 页")],
    ["the first page again with the second", text(0) + text(1), ["新加了：plain.bin 第 1 页"],
     (r) => r.incomplete.length === 1 && r.incomplete[0].startsWith("plain.bin") && r.incomplete[0].includes("已有 2/3 页") &&
            r.incomplete[0].includes("缺第 3 页")],
    ["the last page", text(2), ["新加了：plain.bin 第 3 页，已完整"],
     (r) => r.incomplete.length === 0 && r.found.length === 1 && r.found[0].includes("plain.bin") &&
            r.status.startsWith("发现 1 个文件")]]) {
    const result = await PasteAndWait(page, pasted);
    const added = await Added();
    Check(Expect(result) && added.length === expected.length && added.every((line, i) => line.startsWith(expected[i])) &&
          (what !== "the second page" || added[0].endsWith(" 第 2 页")),
          `a thread in three pieces, ${what}: added ${JSON.stringify(added)}, "${result.status}" ${JSON.stringify(result.incomplete)}`);
  }
  await page.click("#startOver");
  await page.waitForFunction(() => /重新粘贴/.test(document.getElementById("status").textContent));
  const emptied = await page.evaluate(() => document.querySelectorAll("#found li, #incomplete li, #added li").length);
  const again = await PasteAndWait(page, text(2));
  Check(emptied === 0 && again.incomplete.length === 1 && again.incomplete[0].includes("已有 1/3 页"),
        `starting over empties the thread: ${emptied} cards left, then ${JSON.stringify(again.incomplete)}`);
  await Close(page);
}

// Something that looks like a file of size bytes, whose reading fails with errorName; the
// page notes in window.readAsked whether it was read.
export const Failing = (where, name, size, errorName) => where.evaluateHandle((name, size, errorName) => {
  window.readAsked = false;
  return { name, size, arrayBuffer: () => {
    window.readAsked = true;
    return Promise.reject(new DOMException("gone", errorName));
  } };
}, name, size, errorName);
