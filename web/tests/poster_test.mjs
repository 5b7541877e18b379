// The 自动发帖 bookmarklet in headless Chromium, driven by puppeteer-core, on the fake forum
// that takes replies (tests/fake_post_forum.py through post_forum.py, on 127.0.0.1, started and
// stopped here), run as the page built it (from its link in PAGE.html) on a thread's first
// page with the person's login cookie; its waits made short (the form's wait after fetching,
// the gap between pages read) and its interval set in its overlay, so that the whole runs in
// seconds. Pages read from the clipboard are posted one reply each through a form with a
// preview button, a changing token, a Referer check and a form time, and the command line
// walks the thread back to the same bytes; posted again, nothing is sent. Pasted pages read
// whatever stands around them, fields no block has refused; recovery pages. A GBK forum with
// multipart forms; flood control naming its seconds (one refusal, then the pace kept), and
// one naming none that restarts its window on every refused try; a
// login that ends after two replies, a page without the login, a length limit, moderation, a
// captcha and a form that sends elsewhere, each stopping with what it is; 取消 stopping it
// between two replies. Every request goes to the forum's own host.
//   node poster_test.mjs PAGE.html POST_FORUM.py FAKE_POST_FORUM_DIR ZOLKATTACH WORK_DIR
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import puppeteer from "puppeteer-core";

const [pagePath, forumScript, forumDir, cli, work] = process.argv.slice(2);
let failures = 0;
function Check(ok, what) {
  console.log(`poster_test: ${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

// The bookmarklet as the page's link holds it.
const link = /id="posterBookmarklet"[^>]*href="javascript:([^"]*)"/.exec(fs.readFileSync(pagePath, "utf8"));
const source = decodeURIComponent(link[1]);

const forum = spawn("python3", [forumScript, forumDir], { stdio: ["pipe", "pipe", "inherit"] });
process.on("exit", () => forum.kill());
const base = await new Promise((resolve, reject) => {
  readline.createInterface({ input: forum.stdout }).once("line", resolve);
  forum.once("exit", () => reject(new Error("the fake forum did not start")));
});
const State = async () => (await fetch(base + "/state")).json();
const env = { ...process.env, XDG_CONFIG_HOME: path.join(work, "config"), XDG_CACHE_HOME: path.join(work, "cache") };
const cookies = path.join(work, "cookies.txt");
fs.writeFileSync(cookies, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\ts3cr3t-value\n");

// A file of random bytes and its pages as the command line writes them.
let seed = 44;
function File(name, size, ...options) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  const pages = execFileSync(cli, ["encode", "-s", "400", "-c", "never", ...options, file], { env }).toString("utf8");
  return { file, pages };
}
// The thread walked by the command line gives the file back byte for byte.
function WalkedBack(thread, file, what) {
  const out = path.join(work, "out-" + thread);
  try {
    execFileSync(cli, ["decode", "--cookies", cookies, "--rate", "50", "-o", out,
                       `${base}/p/${thread}/thread?page=1`], { env, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    return Check(false, `${what}: the command line walks the thread: ${error.stderr}`);
  }
  const back = path.join(out, path.basename(file));
  Check(fs.existsSync(back) && fs.readFileSync(back).equals(fs.readFileSync(file)),
        `${what}: the thread decodes to the same bytes`);
}

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium refuses to start as root otherwise
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
try {
  await browser.defaultBrowserContext().overridePermissions(base, ["clipboard-read", "clipboard-write",
                                                                   "clipboard-sanitized-write"]);
  const page = await browser.newPage();
  // The overlay's shadow root opened, for the test to read and click in it; the waits short.
  await page.evaluateOnNewDocument(() => {
    const attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function (init) {
      return (window.__zolkOverlay = attach.call(this, { ...init, mode: "open" }));
    };
    window.__zolkPostWaits = { formWait: 0.3, gap: 0.05 };
  });
  const cookie = { name: "sid", value: "s3cr3t-value", domain: "127.0.0.1", path: "/" };
  await page.setCookie(cookie);
  const Overlay = () => page.evaluate(() => {
    const root = window.__zolkOverlay;
    return { status: root.querySelector("[role=status]").textContent, seen: window.__zolkSeen,
             shown: [...root.querySelectorAll("button")].filter((each) => each.style.display !== "none")
               .map((each) => each.textContent) };
  });
  const Click = (label) => page.evaluate((label) =>
    [...window.__zolkOverlay.querySelectorAll("button")].find((each) => each.textContent === label).click(), label);
  // As a click on the bookmark runs it, on the thread's first page; every status it says kept.
  const Run = async (thread) => {
    await page.goto(`${base}/p/${thread}/thread?page=1`);
    await page.bringToFront();
    await page.evaluate(source);
    await page.evaluate(() => {
      window.__zolkSeen = [];
      const status = window.__zolkOverlay.querySelector("[role=status]");
      new MutationObserver(() => window.__zolkSeen.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
  };
  const Fill = (text, interval) => page.evaluate((text, interval) => {
    const root = window.__zolkOverlay;
    root.querySelector("input").value = interval;
    const area = root.querySelector("textarea");
    area.value = text;
    area.dispatchEvent(new Event("input"));
  }, text, interval);
  // Starts the post and waits for its end: the overlay offers 关闭 again.
  const Post = async () => {
    await Click("开始发帖");
    await page.waitForFunction(() => [...window.__zolkOverlay.querySelectorAll("button")]
      .some((each) => each.textContent === "关闭" && each.style.display !== "none"), { timeout: 60000 });
    return Overlay();
  };

  // Pages read from the clipboard, posted and walked back; posted again, nothing is sent.
  const four = File("four.bin", 1100);
  await Run("main");
  await page.evaluate((text) => navigator.clipboard.writeText(text), four.pages);
  await Click("从剪贴板读取");
  await page.waitForFunction(() => window.__zolkOverlay.querySelector("textarea").value.length > 0);
  await Fill(four.pages, "0.05");
  const plan = await Overlay();
  Check(plan.status === "将发 4 页回复，每 0.3 秒一页，约需 1 秒。", `the plan before posting: "${plan.status}"`);
  let end = await Post();
  let state = await State();
  Check(end.status === "已发第 1-4 页，共发回复 4 次；所有页都已在帖子中。" && end.shown.join() === "关闭",
        `four pages posted: "${end.status}"`);
  Check(end.seen.some((text) => /^已发 [0-3]\/4 页，下一页/.test(text)), `its progress told: ${end.seen.slice(0, 4)}`);
  Check(state.threads.main.accepted === 4 && state.threads.main.posts === 5 && state.threads.main.previews === 0 &&
        !state.threads.main.refusals.length,
        `four replies, never the preview, no refusal (token, Referer, form time): ${JSON.stringify(state.threads.main)}`);
  WalkedBack("main", four.file, "four pages");
  await Run("main");
  await Fill(four.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status === "没有发出新的页（第 1-4 页帖子中已有），共发回复 0 次；所有页都已在帖子中。" &&
        state.threads.main.accepted === 4, `posted again, nothing sent: "${end.status}"`);

  // A stranger who saw the first page seals a block of the same file id and place as page 2
  // with other content before it is posted: it never passes for page 2, which is posted
  // all the same, and the thread decodes to the file.
  const sealed = File("sealed.bin", 1100);
  const second = sealed.pages.split(/(?=^========= ZOLK)/m)[1];
  const block = second.slice(second.indexOf("ZOLKAttM")).replace(/\s+/g, "");
  const length = parseInt(block.slice(8, 16), 16);
  const body = block.slice(8, length + 8 - 32);
  const altered = body.slice(0, -1) + (body.endsWith("A") ? "B" : "A");
  const forged = "ZOLKAttM" + altered + crypto.createHash("md5").update(altered).digest("hex").toUpperCase();
  await fetch(`${base}/stranger/forged`, { method: "POST", body: "我先贴一页：\r\n" + forged + "\r\n" });
  await Run("forged");
  await Fill(sealed.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status === "已发第 1-4 页，共发回复 4 次；所有页都已在帖子中。" && state.threads.forged.accepted === 4,
        `a forged page 2 before the post passes over nothing: "${end.status}"`);
  WalkedBack("forged", sealed.file, "a forged page beside the true ones");

  // The pages pasted, as the overlay reads them: each block's file id and place from the
  // fields after its marker, whatever line breaks and text stand around them; fields that
  // no block has are no page's.
  const first = four.pages.slice(0, four.pages.indexOf("========= ZOLK", 1));
  const noPages = "框里没有 ZOLK 附件的页";
  for (const [what, text, expected] of [
    ["line breaks as LF", four.pages.replace(/\r\n/g, "\n"), 4],
    ["every line break doubled, a blank before it", four.pages.replace(/\r\n/g, " \r\n\r\n"), 4],
    ["replies around the pages", "楼主辛苦了\r\n" + four.pages + "谢谢\r\n", 4],
    ["every page twice", four.pages + four.pages, 4],
    ["version 02", first.replace(/(ZOLKAttM[0-9A-F]{8})01/, "$102"), 0],
    ["an index outside the count", first.replace(/(ZOLKAttM[0-9A-F]{42})[0-9A-F]{8}/, "$100000000"), 0],
    ["a lower-case file id", first.replace(/(ZOLKAttM[0-9A-F]{10})[0-9A-F]{32}/, (_, head) => head + "a".repeat(32)), 0],
    ["fields cut by the text's end", first.slice(0, first.indexOf("ZOLKAttM") + 40), 0],
    ["a block without its banner", first.slice(first.indexOf("ZOLKAttM")), 0],
  ]) {
    await Fill(text, "0.05");
    const said = (await Overlay()).status;
    Check(expected ? said.startsWith(`将发 ${expected} 页回复，`) : said.startsWith(noPages), `pasted, ${what}: "${said}"`);
  }

  // A page longer than a reply may hold is refused before anything is sent, with the page
  // size that fits, as the command line finds them.
  const long = File("long.bin", 15000, "-s", "20000");
  const planned = (() => {
    try {
      return execFileSync(cli, ["post", "--dry-run", "-s", "20000", "-c", "never", `${base}/p/main/thread`, long.file],
                          { env, stdio: ["ignore", "pipe", "pipe"] }).toString();
    } catch (error) {
      return error.stdout.toString() + error.stderr.toString();
    }
  })();
  const [, bytes, fits] = /page 1 is (\d+) bytes.*page size (\d+)/.exec(planned) || [];
  await Fill(long.pages, "0.05");
  await Click("开始发帖");
  const refused = (await Overlay()).status;
  Check(!!bytes && refused === `不能发：第 1 页有 ${bytes} 字节，超过回复可容纳的 10000 字节；请把分页设为 ${fits} 或更小再发。` &&
        (await State()).threads.main.accepted === 4, `a page too long, as the command line says (${bytes}, ${fits}): "${refused}"`);

  // Recovery pages too, each found by its file id, group and row.
  const recovered = File("recovered.bin", 1100, "-r", "2");
  await Run("recovery");
  await Fill(recovered.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status === "已发第 1-6 页，共发回复 6 次；所有页都已在帖子中。" && state.threads.recovery.accepted === 6,
        `four data pages and two recovery pages: "${end.status}"`);
  WalkedBack("recovery", recovered.file, "recovery pages");

  // A GBK forum with multipart forms: its hidden subject goes back in GBK, as the page's text
  // does (its banner's Chinese read back as sent).
  const three = File("three.bin", 700);
  await Run("gbk");
  await Fill(three.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status.startsWith("已发第 1-") && end.status.endsWith("所有页都已在帖子中。") &&
        !state.threads.gbk.refusals.length && state.threads.gbk.banners === 3, `GBK, multipart: "${end.status}" ${JSON.stringify(state.threads.gbk)}`);
  WalkedBack("gbk", three.file, "GBK");

  // Flood control that names its seconds: refused once, the pace kept after it.
  await Run("flood");
  await Fill(three.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status.endsWith("所有页都已在帖子中。") && state.threads.flood.refusals.length === 1 &&
        end.seen.some((text) => /下一页 [1-3] 秒后/.test(text)),
        `flood control: one refusal, then waited (${JSON.stringify(state.threads.flood)}): "${end.status}"`);
  WalkedBack("flood", three.file, "flood control");
  // Flood control that names no seconds and restarts its window on every refused try: a
  // longer wait, kept as the pace.
  await Run("restart");
  await Fill(three.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status.endsWith("所有页都已在帖子中。") && state.threads.restart.refusals.length === 1 &&
        state.threads.restart.accepted === 3,
        `flood control restarting its window: one refusal (${JSON.stringify(state.threads.restart)}): "${end.status}"`);

  // The login ends after two replies: the post stops at the page that cannot be confirmed.
  await Run("ends");
  await Fill(four.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status.includes("已停下（第 2 页：论坛显示的是登录页面，没有回复表单：请在浏览器中登录后再点书签）") &&
        end.status.includes("还剩第 2-4 页，稍后再发会从这里继续") && state.threads.ends.accepted === 2,
        `the login ends: "${end.status}"`);

  // The stops, each at page 1, saying what it is.
  for (const [thread, said, accepted] of [
    ["limit", "第 1 页：论坛认为内容太长（“", 0],
    ["moderate", "第 1 页：论坛将回复交由审核（“", 1],
    ["captcha", "第 1 页：论坛要求输入验证码（“", 0],
    ["away", "第 1 页：帖子的回复表单发往别的网站", 0],
  ]) {
    await Run(thread);
    await Fill(four.pages, "0.05");
    end = await Post();
    state = await State();
    Check(end.status.includes(`已停下（${said}`) && end.status.includes("还剩第 1-4 页") &&
          state.threads[thread].accepted === accepted, `${thread}: "${end.status}"`);
  }

  // 取消 between two replies: nothing is sent after it.
  await Run("cancel");
  await Fill(four.pages, "3");
  await Click("开始发帖");
  await page.waitForFunction(() => /^已发 1\/4 页，下一页 \d 秒后/.test(window.__zolkOverlay.querySelector("[role=status]").textContent),
                             { timeout: 20000 });
  await Click("取消");
  // It ends at once, in the middle of its wait.
  await new Promise((done) => setTimeout(done, 300));
  end = await Overlay();
  state = await State();
  Check(end.status === "已发第 1 页，共发回复 1 次；已取消；还剩第 2-4 页，稍后再发会从这里继续。" &&
        end.shown.join() === "关闭" && state.threads.cancel.accepted === 1, `取消: "${end.status}"`);

  // Without the login: the login page is told, nothing posted.
  await page.deleteCookie(cookie);
  await Run("cancel");
  await Fill(four.pages, "0.05");
  end = await Post();
  state = await State();
  Check(end.status.startsWith("没有发出新的页，共发回复 0 次；已停下（第 1 页：论坛显示的是登录页面") &&
        state.threads.cancel.accepted === 1, `without the login: "${end.status}"`);
  Check(state.hosts.length === 1 && state.hosts[0] === new URL(base).host, `every request to the forum's host: ${state.hosts}`);
} finally {
  await browser.close();
  forum.kill();
}
process.exit(failures ? 1 : 0);
