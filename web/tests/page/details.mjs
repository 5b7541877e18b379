// The details a person expects: the damaged page's words, the seconds the person waited,
// the self-test's plain labels kept whole, what the encode tab says before a file is
// picked, the prompt's lines at 320 px, incomplete files of one name told apart, the icon,
// and the keys that paste on a Mac.
import { Check, Close, Fresh, PagesOf, PasteAndWait, Random, Show, TextOf, WaitFor, Watch, asciiPages, damaged } from "./harness.mjs";

export async function Run() {
  const page = await Fresh();
  await Watch(page, "status", "statusSeen");
  // A damaged page's card asks for a good copy of it, not for a missing page.
  const hurt = await PasteAndWait(page, asciiPages[0].toString("utf8") + damaged.toString("utf8") + asciiPages[2].toString("utf8"));
  Check(hurt.incomplete.length === 1 && hurt.incomplete[0].includes("找到完好的页后") && !hurt.incomplete[0].includes("找到缺的页"),
        `a damaged page's card: "${hurt.incomplete[0]}"`);
  // The status counts from the paste, as the person waited.
  const waited = await page.evaluate(() => window.zolk.pasteToList);
  const said = Number((hurt.status.match(/（([\d.]+) 秒）/) || [])[1]);
  Check(Math.abs(said - waited) < 0.02, `the status gives the seconds from the paste (${said} s, measured ${waited.toFixed(3)} s)`);
  // Two incomplete files of one name, told apart by their ids.
  const other = PagesOf("plain.bin", Random(15000, 9), "-c", "never");
  const twins = await PasteAndWait(page, asciiPages[0].toString("utf8") + other[0].toString("utf8"));
  Check(twins.incomplete.length === 2 && twins.incomplete.every((card) => /^plain\.bin（标识 [0-9A-F]{8}）/.test(card)) &&
        twins.incomplete[0].slice(0, 24) !== twins.incomplete[1].slice(0, 24),
        `incomplete files of one name told apart: ${JSON.stringify(twins.incomplete.map((c) => c.slice(0, 24)))}`);
  // The self-test in plain words, each case kept whole.
  await page.click("#selfTest");
  await WaitFor(page, "selfTestResult", /^自检(全部|有)/);
  const selfTest = await page.evaluate(() => ({ text: document.getElementById("selfTestResult").textContent,
    whole: [...document.querySelectorAll("#selfTestResult .case")].every((c) => getComputedStyle(c).whiteSpace === "nowrap") }));
  Check(/全部通过/.test(selfTest.text) && !/ASCII|GBK|LF/.test(selfTest.text) && selfTest.whole,
        `the self-test's labels: "${selfTest.text}"`);
  // Before a file is picked: one page per reply, and the limit. The icon is the page's own.
  await Show(page, "showEncode");
  const before = await page.evaluate(() => document.getElementById("dropArea").textContent);
  const icon = await page.evaluate(() => document.querySelector("link[rel=icon]")?.getAttribute("href") || "");
  Check(before.includes("100 MB") && before.includes("一个回复"), `the encode tab before a file: "${before.trim()}"`);
  Check(icon.startsWith("data:image/svg+xml;base64,"), "the page has its icon in it (no request for a favicon)");
  await Close(page);

  // At 320 px the prompt's last line holds more than a character.
  const narrow = await Fresh({ before: (where) => where.setViewport({ width: 320, height: 640, isMobile: true, hasTouch: true }) });
  const lines = await narrow.evaluate(() => {
    const prompt = document.querySelector("#pasteTarget .prompt");
    const range = document.createRange();
    range.selectNodeContents(prompt);
    const rects = [...range.getClientRects()];
    const last = rects.at(-1), size = parseFloat(getComputedStyle(prompt).fontSize);
    return { count: new Set(rects.map((r) => Math.round(r.top))).size, lastWidth: last.width, size };
  });
  Check(lines.count === 1 || lines.lastWidth > 1.5 * lines.size,
        `at 320 px the prompt's last line is ${lines.lastWidth.toFixed(0)} px wide (${lines.count} lines)`);
  await Close(narrow);

  // On a Mac the keys that paste are ⌘V.
  const mac = await Fresh({ before: (where) => where.evaluateOnNewDocument(() =>
    Object.defineProperty(Navigator.prototype, "platform", { get: () => "MacIntel" })) });
  const hint = await TextOf(mac, "pasteHint");
  Check(hint.includes("⌘V") && !hint.includes("Ctrl"), `on a Mac the paste hint says ⌘V: "${hint}"`);
  await Close(mac);
}
