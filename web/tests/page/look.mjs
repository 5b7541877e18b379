// What a person sees: the tabs, sharing where the browser shares files, a phone's screen,
// the bookmarklet's link and a phone's steps for it, axe's accessibility rules on every tab
// at both sizes in both colour schemes, and screenshots of the decode tab filled (from
// file://) into WORK_DIR/web-page.png and WORK_DIR/web-page-phone.png.
import path from "node:path";
import { AxePuppeteer } from "@axe-core/puppeteer";
import { Check, Close, Fill, Fresh, Paste, Show, WaitFor, ascii, thread, work } from "./harness.mjs";

const kPhone = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

export async function Run() {
  // The tabs: the one clicked or reached by the arrow keys is selected and its panel alone shown.
  const page = await Fresh();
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
  await Close(page);

  // Sharing where the browser shares files: the file handed over is the one found, byte for byte.
  const sharing = await Fresh({ quiet: true, before: (where) => where.evaluateOnNewDocument(() => {
    navigator.canShare = (data) => !!(data && data.files && data.files.length);
    navigator.share = async (data) => {
      window.shared = { name: data.files[0].name, bytes: [...new Uint8Array(await data.files[0].arrayBuffer())] };
    };
  }) });
  await Paste(sharing, thread);
  await sharing.waitForSelector("#found button.share");
  await sharing.click("#found button.share");
  await sharing.waitForFunction(() => window.shared, { timeout: 10000 }).catch(() => {});
  const shared = await sharing.evaluate(() => window.shared);
  Check(!!shared && shared.name === "plain.bin" && Buffer.from(shared.bytes).equals(ascii),
        "a found file shared where the browser shares files");
  await Close(sharing);

  // A phone: 360 and 320 px wide, touch. Text of 16 px at least, targets of 44 px, nothing
  // wider than the screen, on every tab.
  const phone = await Fresh({ gather: true, before: (where) => where.setViewport(kPhone) });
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
    await phone.setViewport({ ...kPhone, width });
    for (const tab of ["showDecode", "showEncode", "showSettings"]) {
      await Show(phone, tab);
      const m = await Measure();
      Check(m.small.length === 0 && m.tiny.length === 0 && m.wide <= m.width,
            `phone ${width} px, ${tab}: text under 16 px ${JSON.stringify(m.small)}, targets under 44 px ` +
            `${JSON.stringify(m.tiny)}, ${m.wide} px wide on ${m.width}`);
    }
  }
  await phone.setViewport(kPhone);

  // A phone has no bookmarks bar: the page says how a phone runs the bookmarklet, and its
  // button copies the code by the clipboard, from the selected text area where there is no
  // clipboard, and where nothing copies leaves it selected there to be copied by hand. Each
  // way in a page of its own.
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
    const handheld = await Fresh({ before: (where) => where.setViewport(kPhone) });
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
    await Close(handheld);
  }

  // axe's rules on every tab, at desktop and phone sizes, light and dark: no serious or
  // critical finding.
  const desktop = await Fresh({ gather: true, before: (where) => where.setViewport({ width: 1000, height: 900 }) });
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
  // So does 自动发帖's, beside 拷贝全部页 on the encode tab.
  await Show(desktop, "showEncode");
  const poster = await desktop.$eval("#posterBookmarklet", (a) => a.getAttribute("href"));
  Check(poster.startsWith("javascript:") && decodeURIComponent(poster.slice(11)).includes("ZOLK 自动发帖") &&
        decodeURIComponent(poster.slice(11)).includes("const nextOf"), "the 自动发帖 link holds its bookmarklet, with the next-page finder");
  await desktop.click("#posterBookmarklet");
  Check(await desktop.evaluate(() => window.__zolkPost === undefined) &&
        /书签栏/.test(await desktop.$eval("#posterStatus", (p) => p.textContent)),
        "the 自动发帖 link clicked on the page runs nothing and says where it goes");
  await desktop.$eval("#posterStatus", (p) => (p.textContent = ""));
  await Show(desktop, "showDecode");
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
  await Close(phone);
  await Close(desktop);
}
