// Settings apply once their field is left, with no button: the page size, recovery pages; a wrong
// value is marked and stops encoding until it is right; the range and the message are the
// window's and the command line's; what was typed is there next time. The recovery page
// made is marked as such in the encode view.
import path from "node:path";
import { Check, Close, EncodePicked, Fresh, PagesOf, Show, TextOf, ascii } from "./harness.mjs";

// Types text into the settings field id, as a person does, leaves the field and waits for
// its check.
async function Type(page, id, text) {
  await Show(page, "showSettings");
  await page.$eval("#" + id, (input) => input.select());
  await page.type("#" + id, text);
  await page.keyboard.press("Tab");
  await page.evaluate(() => window.zolk.settingsChecked);
}

export async function Run() {
  const page = await Fresh();
  const Cli = (...options) => PagesOf(path.join("encode", "plain.bin"), ascii, "-c", "auto", ...options).map((p) => p.toString("utf8"));
  for (const [what, pageSize, recovery, options, Expect] of [
    ["page size 7000 typed", "7000", "0", ["-s", "7000"], (r) => r.status.endsWith("共 3 页")],
    ["one recovery page typed", "7600", "1", ["-r", "1"], (r) => r.status.includes("其中最后 1 页是恢复页")],
  ]) {
    await Type(page, "pageSize", pageSize);
    await Type(page, "recoveryPages", recovery);
    const saved = await TextOf(page, "settingsStatus");
    const result = await EncodePicked(page);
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
  await Type(page, "pageSize", "76OO");
  const wrong = await page.evaluate(() => ({ invalid: document.getElementById("pageSize").getAttribute("aria-invalid"),
                                             status: document.getElementById("settingsStatus").textContent }));
  const refusedByWrong = await EncodePicked(page);
  Check(wrong.invalid === "true" && wrong.status.startsWith("分页大小设置错误") &&
        refusedByWrong.status.startsWith("不能编码：分页大小设置错误") && refusedByWrong.pages.length === 4,
        `a wrong page size typed is marked and stops encoding: "${refusedByWrong.status}"`);
  await Close(page);

  // The page reads its settings as the window and the command line do: the same range, the
  // same message, hex after "$". Each value in a page of its own.
  for (const [field, text] of [["pageSize", "1"], ["pageSize", "1000001"], ["recoveryPages", "101%"]]) {
    const typing = await Fresh();
    await Type(typing, field, text);
    const said = await TextOf(typing, "settingsStatus");
    Check(said.includes("设置错误：“" + text + "”无效，应为"), `${field} ${text} is refused with what is valid: "${said}"`);
    await Close(typing);
  }
  // A value is kept once the field is left, not at every key on the way to it; a field
  // marked wrong loses its mark as soon as it is right.
  {
    const keys = await Fresh();
    await Show(keys, "showSettings");
    await keys.$eval("#pageSize", (input) => input.select());
    await keys.type("#pageSize", "70");
    const midway = await keys.evaluate(() => ({ stored: localStorage.getItem("zolkattach.settings"),
      status: document.getElementById("settingsStatus").textContent,
      invalid: document.getElementById("pageSize").getAttribute("aria-invalid") }));
    await keys.type("#pageSize", "00");
    await keys.keyboard.press("Tab");
    await keys.evaluate(() => window.zolk.settingsChecked);
    const left = await keys.evaluate(() => JSON.parse(localStorage.getItem("zolkattach.settings") || "{}").pageSize);
    await Type(keys, "pageSize", "1");
    await keys.$eval("#pageSize", (input) => { input.focus(); input.setSelectionRange(input.value.length, input.value.length); });
    await keys.type("#pageSize", "00");
    await keys.evaluate(() => window.zolk.settingsChecked);
    const righted = await keys.evaluate(() => document.getElementById("pageSize").getAttribute("aria-invalid"));
    Check(midway.stored === null && midway.status === "" && midway.invalid !== "true" && left === 7000 && righted === "false",
          `a page size is kept once its field is left (midway ${JSON.stringify(midway)}, then ${left}, the mark gone: ${righted})`);
    await Close(keys);
  }
  const kept = await Fresh();
  await Type(kept, "pageSize", "$64");
  const hex = await kept.evaluate(() => JSON.parse(localStorage.getItem("zolkattach.settings")).pageSize);
  Check((await TextOf(kept, "settingsStatus")).startsWith("已保存") && hex === 100,
        `a page size in hex is read as the settings tab reads it (${hex})`);
  await Type(kept, "pageSize", "7000");
  await Type(kept, "recoveryPages", "0");
  await kept.reload();
  const remembered = await kept.evaluate(() => [document.getElementById("pageSize").value,
                                                document.getElementById("recoveryPages").value]);
  Check(remembered.join() === "7000,0", "settings typed are there when the page is opened again");
  await Close(kept);
}
