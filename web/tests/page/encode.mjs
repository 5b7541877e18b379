// The encode tab: the module's errors in the page's language, the size limit, pages that name
// their file and a refusal after them, a file gone
// from the disk, copying that the clipboard takes or refuses, an encoding's progress, and
// 拷贝全部页 (every page in one text that decodes to the file), and the self-test, which
// leaves the encode tab's status alone.
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { Blank, Check, Close, EncodePicked, Fresh, Random, Show, TextOf, WaitFor, Watch, cli, plainFile, work } from "./harness.mjs";
import { Failing } from "./decode.mjs";

export async function Run() {
  const page = await Fresh();
  // The module's errors come in the page's language (the command line has them in English).
  const emptyFile = path.join(work, "empty.bin");
  fs.writeFileSync(emptyFile, "");
  await Show(page, "showEncode");
  await Blank(page, "encodeStatus");
  await (await page.$("#encodeFile")).uploadFile(emptyFile);
  await WaitFor(page, "encodeStatus", /没有编码/);
  const emptySaid = await TextOf(page, "encodeStatus");
  Check(emptySaid === "“empty.bin”没有编码：文件不能为空！", `an empty file is refused in Chinese: "${emptySaid}"`);

  // A file over 100 MiB is refused by its size, before it is read; one of exactly 100 MiB is read.
  for (const [size, refused] of [[104857600, false], [104857601, true]]) {
    await Blank(page, "encodeStatus");
    const file = await Failing(page, "big.iso", size, "NotReadableError");
    await page.evaluate((file) => window.zolk.EncodeFile(file), file);
    const text = await TextOf(page, "encodeStatus");
    const asked = await page.evaluate(() => window.readAsked);
    Check(refused ? !asked && text.startsWith("“big.iso”有 104,857,601 字节，超过了上限 104,857,600 字节（") && text.includes("没有读取")
                  : asked && text.includes("没有读它的权限"), `a file of ${size} bytes: "${text}"`);
  }

  // The pages name their file; an encoding refused after them (by its size, by the module)
  // leaves them marked as the earlier file's, and the status says so.
  {
    const earlier = await EncodePicked(page);
    const named = await TextOf(page, "pagesOf");
    for (const [what, Give, said] of [
      ["over the size limit", async () => page.evaluate((file) => window.zolk.EncodeFile(file),
                                                        await Failing(page, "big.iso", 104857601, "NotReadableError")),
       "“big.iso”有"],
      ["empty", () => page.$("#encodeFile").then((input) => input.uploadFile(emptyFile)), "“empty.bin”没有编码"]]) {
      await Blank(page, "encodeStatus");
      await Give();
      await WaitFor(page, "encodeStatus", /仍是/);
      const shown = await page.evaluate(() => ({ status: document.getElementById("encodeStatus").textContent,
        of: document.getElementById("pagesOf").textContent, info: document.getElementById("pageInfo").textContent,
        pages: window.zolk.Pages().length }));
      Check(named === "“plain.bin”的页" && shown.status.startsWith(said) && shown.status.endsWith("下面仍是“plain.bin”的页。") &&
            shown.of === "下面仍是上一个文件“plain.bin”的页" && shown.pages === earlier.pages.length,
            `an encoding refused ${what} after plain.bin's pages: "${shown.status}" "${shown.of}" ${shown.info}`);
    }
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
  await Close(page);

  // Copying: a page is marked copied only when the clipboard took it; a refusal says why and
  // what to do, and "拷贝并转下一页" stays on the page. Each in a page of its own, whose
  // clipboard is made to take or refuse.
  for (const [what, writeText, marked, pageAfter, said] of [
    ["refused", "reject", false, "第 1 / 3 页", "没能拷贝第 1 页"],
    ["taken", "resolve", true, "第 2 / 3 页", "第 1 页已拷贝"]]) {
    const copying = await Fresh();
    await EncodePicked(copying);
    await copying.evaluate((how) => {
      window.clipboardGot = null;
      Object.defineProperty(navigator.clipboard, "writeText", { configurable: true, value: (text) => {
        window.clipboardGot = text;
        return how === "reject" ? Promise.reject(new DOMException("Document is not focused.", "NotAllowedError"))
                                : Promise.resolve();
      } });
    }, writeText);
    await copying.click("#first");
    await copying.click("#copyAndNext");
    await WaitFor(copying, "copyStatus", /拷贝/);
    const state = await copying.evaluate(() => ({
      got: window.clipboardGot, status: document.getElementById("copyStatus").textContent,
      info: document.getElementById("pageInfo").textContent, pages: window.zolk.Pages() }));
    await copying.click("#first");
    const firstMarked = (await TextOf(copying, "copy")).startsWith("已拷贝");
    Check(state.got === state.pages[0] && firstMarked === marked && state.info === pageAfter &&
          state.status.startsWith(said) && (marked || state.status.includes("请先点一下这个网页")),
          `a copy the clipboard ${what}: "${state.status}"`);
    // 拷贝全部页: every page in one text, which decodes to the file, for 自动发帖.
    await copying.click("#copyAll");
    await WaitFor(copying, "copyStatus", /全部 3 页/);
    const all = await copying.evaluate(() => ({ got: window.clipboardGot,
                                                status: document.getElementById("copyStatus").textContent }));
    Check(all.got === state.pages.join("") && (marked ? all.status.startsWith("全部 3 页已拷贝：") && all.status.includes("自动发帖")
                                                     : all.status.startsWith("没能拷贝全部 3 页：") && all.status.includes("拷贝全部页")),
          `拷贝全部页, the clipboard ${what}: "${all.status}"`);
    if (marked) {
      const file = path.join(work, "all-pages.txt"), out = path.join(work, "all-pages");
      fs.writeFileSync(file, all.got);
      execFileSync(cli, ["decode", "-o", out, file], { env: { ...process.env, XDG_CONFIG_HOME: work } });
      Check(fs.readFileSync(path.join(out, "plain.bin")).equals(fs.readFileSync(plainFile)),
            "拷贝全部页's text decodes to the file encoded");
    }
    await Close(copying);
  }

  // An encoding says its percentage in its own status; the self-test leaves that status as
  // it was, and says how far it has come beside its button.
  const progress = await Fresh();
  await Watch(progress, "encodeStatus", "encodeSeen");
  await EncodePicked(progress);
  const encodeSeen = await progress.evaluate(() => window.encodeSeen);
  Check(encodeSeen.some((text) => /^正在编码“plain\.bin” \.\.\. \d+%$/.test(text)),
        `an encoding's progress in its status: ${JSON.stringify(encodeSeen)}`);
  const before = await TextOf(progress, "encodeStatus");
  Check(before === "“plain.bin”（14.6 KB）：共 3 页", `an encoding's end, its size as the module words it: "${before}"`);
  await Show(progress, "showDecode");
  await Watch(progress, "selfTestResult", "selfTestSeen");
  await progress.click("#selfTest");
  const passed = await WaitFor(progress, "selfTestResult", /^自检全部通过/);
  const seen = await progress.evaluate(() => window.selfTestSeen);
  const after = await TextOf(progress, "encodeStatus");
  Check(passed && after === before && seen.includes("正在自检 ... 50%") && seen.at(-2) === "正在自检 ... 100%",
        `after the self-test the encode status is still "${after}"; the self-test said ${seen.length} steps`);
  await Close(progress);
}
