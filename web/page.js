// The page's script, a module put into zolkattach.html by the build: the tabs, the settings,
// reading pasted, picked and dropped texts and files into the worker and showing what it
// found, encoding a file into pages and copying them, and the page's own checks.
// ---- Where the page is served (not from file://), it can be installed and opens offline:
// its manifest is made here, for the address it is served at, with the icon inside it; the
// service worker is the file zolkattach-sw.js beside the page, when it is there.
if (location.protocol === "https:" || location.protocol === "http:") {
  const here = location.href.split(/[?#]/)[0];
  const manifest = {
    name: "ZOLK 附件工具", short_name: "ZOLK 附件", lang: "zh-CN",
    description: "把文件编成能贴进论坛帖子的文字页，再从整个帖子的文字里取回文件。",
    start_url: here, scope: new URL(".", here).href, display: "standalone",
    background_color: "#f4f5f7", theme_color: "#1f3a68",
    icons: [{ src: "%ZOLK_ICON%", sizes: "any", type: "image/svg+xml", purpose: "any" }],
  };
  const link = document.createElement("link");
  link.rel = "manifest";
  link.href = URL.createObjectURL(new Blob([JSON.stringify(manifest)], { type: "application/manifest+json" }));
  document.head.append(link);
  if ("serviceWorker" in navigator && window.isSecureContext)
    navigator.serviceWorker.register(new URL("zolkattach-sw.js", here)).then(async () => {
      // The worker keeps the page as it installs; named here, it is kept under any name.
      const ready = await navigator.serviceWorker.ready;
      if (ready.active)
        ready.active.postMessage({ keep: here });
    }).catch(() => {
      // Served without it: the page works, it only does not open offline.
    });
}
// ---- The worker, started from the texts the build put into the page (the module's script,
// then the worker's own), so that one file holds the whole page.
const workerScript = URL.createObjectURL(new Blob(
  [document.getElementById("moduleSource").textContent, "\n",
   document.getElementById("workerSource").textContent], { type: "text/javascript" }));
// The module's memory grows with the largest job and never shrinks: past freshWorkerAfter
// bytes, the worker is replaced by a fresh one once it is idle, and the tab gives the memory
// back (what it found and made is kept outside the worker).
window.zolk = { workersStarted: 0, helpersStarted: 0, freshWorkerAfter: 64 * 2 ** 20 };
// A worker running the module. It answers in the order it is asked: its progress is that of
// the oldest question. fresh: replaced once idle after a large job (the page's own worker);
// a helper for one job is stopped by its caller instead.
class ModuleWorker {
  constructor(fresh) {
    this.fresh = fresh;
    this.waiting = new Map();
    this.nextId = 0;
    this.Start();
  }
  Start() {
    this.worker = new Worker(workerScript, { type: "module" });
    window.zolk[this.fresh ? "workersStarted" : "helpersStarted"]++;
    this.worker.onmessage = (event) => {
      if (event.data.progress !== undefined) {
        const running = this.waiting.values().next().value;
        if (running && running.onProgress)
          running.onProgress(event.data.progress);
        return;
      }
      const { resolve, more } = this.waiting.get(event.data.id);
      this.waiting.delete(event.data.id);
      resolve(event.data.result);
      // A worker that holds a gathered thread keeps it until the person starts over.
      if (this.fresh && !more && !event.data.result.holding &&
          event.data.result.memory > window.zolk.freshWorkerAfter && this.waiting.size === 0) {
        this.worker.terminate();
        this.Start();
      }
    };
    // A worker that fails outside a question's own try answers every question waiting.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.Fail();
    };
  }
  Fail() {
    for (const { resolve } of this.waiting.values())
      resolve({ error: "网页的编解码模块出错了，请重新打开网页。", seconds: 0 });
    this.waiting.clear();
  }
  // transfer: buffers handed over to the worker rather than copied; the caller is done with them.
  // onProgress: called with the percentage an encoding reports. message.more: the next
  // question goes on with this one's work, so the worker is not replaced in between.
  Ask(message, transfer = [], onProgress = null) {
    return new Promise((resolve) => {
      const id = this.nextId++;
      this.waiting.set(id, { resolve, onProgress, more: message.more === true });
      this.worker.postMessage({ id, ...message }, transfer);
    });
  }
  Stop() {
    this.worker.terminate();
    this.Fail();
  }
}
const pageWorker = new ModuleWorker(true);
const Ask = (...args) => pageWorker.Ask(...args);

// A long content that is compressed takes most of an encoding's time in compressing it.
// The module has no threads, so the two halves are compressed side by side by two workers,
// as the command line does on two cores, and the encoding joins them (the same bytes as
// compressing it whole): a helper makes the second half's part, reading that half from the
// file itself while the page reads the whole into its worker; the page's worker makes the
// first half's.
// Returns nothing when the file is not compressed in halves, else the helper's answer to
// come and a way to stop it.
async function StartSecondHalf(file, settings) {
  const { secondHalf } = await Ask({ kind: "plan", name: file.name, size: file.size, zipMode: settings.zipMode });
  if (!secondHalf)
    return null;
  const helper = new ModuleWorker(false);
  const answer = helper.Ask({ kind: "part", second: true, blob: file.slice(secondHalf) });
  answer.then(() => helper.Stop());
  return { secondHalf, answer, Stop: () => helper.Stop() };
}

// Encodes the file the page's worker has read (see EncodeFile) as settings say, with the
// second half's part from StartSecondHalf when there is one. onStep(text) hears what is
// being done; onProgress the encoding's percentage.
async function EncodeInWorkers(name, settings, second, onStep, onProgress) {
  let parts = [];
  if (second) {
    onStep("正在压缩");
    const [first, other] = await Promise.all([
      Ask({ kind: "part", second: false, end: second.secondHalf, more: true }), second.answer]);
    if (first.error)
      return first;
    // A helper that could not read its half leaves the compressing to the encoding.
    if (!other.error)
      parts = [first.part, other.part];
  }
  onStep("正在编码");
  return Ask({ kind: "encode", name, settings, parts }, parts.map((part) => part.raw.buffer), onProgress);
}
const $ = (id) => document.getElementById(id);
function Say(id, text, problem = false) {
  $(id).textContent = text;
  $(id).classList.toggle("problem", problem);
}
// Sizes (in bytes) as the module words them, the window's words; where the module is not
// there, the numbers as they are.
// apart: two sizes shown side by side, which read apart where they differ.
async function SizeTexts(sizes, apart = false) {
  const answer = await Ask({ kind: "sizes", sizes, apart });
  return answer.error ? sizes.map(String) : answer.texts;
}
const kMaxFileSize = 104857600; // 100 MiB, the most a file may hold
// The keys that paste: ⌘V on a Mac.
const kPasteKeys = /^Mac/.test(navigator.platform || "") ? "⌘V" : "Ctrl+V";
$("pasteHint").textContent = $("pasteHint").textContent.replace("Ctrl+V", kPasteKeys);
const kPrepareFrom = 4 << 20; // characters of a paste, from which the worker makes its room ready

// ---- Tabs
const tabs = [...document.querySelectorAll("[role=tab]")];
function ShowTab(tab) {
  for (const each of tabs) {
    const shown = each === tab;
    each.setAttribute("aria-selected", String(shown));
    each.tabIndex = shown ? 0 : -1;
    $(each.getAttribute("aria-controls")).hidden = !shown;
  }
}
tabs.forEach((tab, i) => {
  tab.onclick = () => ShowTab(tab);
  tab.onkeydown = (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (!step)
      return;
    const next = tabs[(i + step + tabs.length) % tabs.length];
    ShowTab(next);
    next.focus();
  };
});

// ---- Settings: applied as they are typed, kept in the browser's local storage when valid;
// the module reads them, and gives the defaults where none are kept.
function KeptSettings() {
  try {
    return JSON.parse(localStorage.getItem("zolkattach.settings") || "{}") || {};
  } catch (error) {
    return {};
  }
}
// The settings as the fields hold them, or the problem with the first field that is wrong.
async function TypedSettings() {
  await settingsShown;
  const texts = { zipMode: $("zipMode").value, pageSize: $("pageSize").value, recoveryPages: $("recoveryPages").value };
  const answer = await Ask({ kind: "settings", texts });
  const invalid = answer.invalid || [];
  $("pageSize").setAttribute("aria-invalid", String(invalid.includes("pageSize")));
  $("recoveryPages").setAttribute("aria-invalid", String(invalid.includes("recoveryPages")));
  return answer.settings ? { settings: answer.settings } : { problem: answer.problem || answer.error };
}
async function SettingsChanged() {
  const { settings, problem } = await TypedSettings();
  if (problem) {
    Say("settingsStatus", `${problem}。改好以前不能编码。`, true);
    return;
  }
  try {
    localStorage.setItem("zolkattach.settings", JSON.stringify(settings));
    Say("settingsStatus", "已保存，以后编码都用这些设置。");
  } catch (error) {
    Say("settingsStatus", "这些设置用于这次打开的网页；浏览器不让网页保存它们，下次打开要重新设置。", true);
  }
}
// The kept settings are shown at once, the defaults the module gives where none are kept; a
// field typed into before the module answers keeps what was typed.
const typedFields = new Set();
async function ShowSettings() {
  const kept = KeptSettings();
  const show = (settings) => {
    for (const id of ["zipMode", "pageSize", "recoveryPages"])
      if (settings[id] !== undefined && !typedFields.has(id))
        $(id).value = settings[id];
  };
  show(kept);
  const { settings } = await Ask({ kind: "settings", texts: {} });
  show({ ...(settings || {}), ...kept });
}
const settingsShown = ShowSettings();
// A value is checked and kept once the person is done with the field (it is left, Enter is
// pressed, a choice is made), not at every key: "7" on the way to "7000" is no mistake. A
// field marked wrong is checked again as it is typed, so that the mark goes once it is right.
for (const id of ["zipMode", "pageSize", "recoveryPages"]) {
  $(id).addEventListener("input", () => {
    typedFields.add(id);
    if ($(id).getAttribute("aria-invalid") === "true")
      window.zolk.settingsChecked = SettingsChanged();
    else
      Say("settingsStatus", "");
  });
  const done = () => {
    typedFields.add(id);
    window.zolk.settingsChecked = SettingsChanged();
  };
  $(id).addEventListener(id === "zipMode" ? "change" : "blur", done);
  $(id).addEventListener("keydown", (event) => event.key === "Enter" && done());
}

// ---- Reading files: a folder or a file that went away is said by its name
// The names of files as the page shows them: a name may hold characters that move the text
// around it or turn it right to left (a downloaded file's name is a stranger's), and the
// module makes them "_". Where the module is not there, the file is not named.
async function ShownNames(files) {
  const answer = await Ask({ kind: "shown", texts: files.map((file) => String(file.name)) });
  return answer.error ? files.map(() => "文件") : answer.texts;
}
// entries: [{ file, folder }] with folder true where the drop said it is a directory; name:
// the file's name as shown.
function ReadProblem(name, error, folder) {
  if (folder)
    return `“${name}”是文件夹，网页读不了文件夹：请打开它，把里面的文件拖进来或选中。`;
  if (error && error.name === "NotFoundError")
    return `读不了“${name}”：如果它是文件夹，网页读不了文件夹，请改选里面的文件；` +
           "如果它是文件，它可能已被移走、改名或删除。";
  if (error && error.name === "NotReadableError")
    return `读不了“${name}”：没有读它的权限，或者它正被别的程序占用。`;
  if (error instanceof RangeError)
    return `“${name}”太大，浏览器没有足够的内存读它。`;
  return `读不了“${name}”（${(error && error.name) || "未知错误"}）。`;
}
async function ReadBytes(entry, name) {
  if (entry.folder)
    throw new Error(ReadProblem(name, null, true));
  try {
    return new Uint8Array(await entry.file.arrayBuffer());
  } catch (error) {
    throw new Error(ReadProblem(name, error, false));
  }
}
const Picked = (files) => [...files].map((file) => ({ file, folder: false }));
// The dropped files; a directory is known by its entry, which is only there during the drop.
function Dropped(data) {
  const items = [...(data.items || [])].filter((item) => item.kind === "file");
  return [...data.files].map((file, i) => {
    let folder = false;
    try {
      const entry = items[i] && items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
      folder = !!entry && entry.isDirectory;
    } catch (error) {
    }
    return { file, folder };
  });
}

// ---- Decode: what is pasted is read from the paste event and never shown
// UTF-8 written into room for the longest it can be (3 bytes a UTF-16 unit), which the
// browser commits only as it is written: several times faster than encode() for long
// texts. The view goes to the worker with its whole buffer, not copied.
// A long text is written a stretch at a time, with a frame between stretches, so that the
// screen never waits long for it.
const kStretch = 4 << 20; // characters, some 15 ms of writing
async function bytesOf(text) {
  const encoder = new TextEncoder();
  let room;
  try {
    room = new Uint8Array(text.length * 3);
  } catch (error) { // longer than one buffer may be
    return encoder.encode(text);
  }
  let written = 0;
  for (let from = 0; from < text.length;) {
    let to = Math.min(text.length, from + kStretch);
    const last = text.charCodeAt(to - 1);
    if (to < text.length && last >= 0xD800 && last < 0xDC00)
      to--; // a surrogate pair stays in one stretch
    written += encoder.encodeInto(text.slice(from, to), room.subarray(written)).written;
    from = to;
    if (from < text.length)
      await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return room.subarray(0, written);
}
// The texts (byte arrays) are handed over to the worker: they are of no use here afterwards.
// what: words for what was read ("粘贴的 1,234 个字符"), said when no page is in it.
// since: when the person asked (the paste, the click), from which the status counts the seconds.
async function DecodeTexts(texts, what = null, since = performance.now()) {
  // Asked before the decoding, which the worker answers after it.
  const sized = what ? null : SizeTexts([texts.reduce((sum, bytes) => sum + bytes.length, 0)]);
  const started = performance.now();
  const ticker = setInterval(() => {
    Say("status", `正在解码 ... 已用 ${((performance.now() - started) / 1000).toFixed(0)} 秒`);
  }, 500);
  Say("status", "正在解码 ...");
  const gather = $("gather").checked;
  const result = await Ask({ kind: "decode", texts, forList: true, gather }, texts.map((bytes) => bytes.buffer));
  clearInterval(ticker);
  what = what || ` ${(await sized)[0]} 的文字`;
  result.seconds = (performance.now() - since) / 1000; // what the person waited, not the worker's share
  if (!result.error) {
    listed = { generation: listed.generation + 1, blobs: result.files.map((file) => file.blob) };
    result.generation = listed.generation;
  }
  ShowFound(result, what);
  return result;
}
// The download links of the list shown; each holds its file's content until revoked.
let downloads = [];

// The files of the list shown, as Blobs that the browser keeps outside the worker, and the
// list's generation: a link of a list that was replaced gives nothing.
let listed = { generation: 0, blobs: [] };
function ListedBlob(generation, index) {
  if (generation !== listed.generation || index < 0 || index >= listed.blobs.length)
    throw new Error("这个列表已经过时，请重新解码");
  return listed.blobs[index];
}
// The content of file index of a list, as bytes.
async function ContentOf(generation, index) {
  return new Uint8Array(await ListedBlob(generation, index).arrayBuffer());
}

// A link that makes its file's Blob an address at its first click, and then downloads it
// as any link does.
function DownloadLink(generation, index, name) {
  const link = document.createElement("a");
  link.href = "#";
  link.download = name;
  link.textContent = "下载";
  link.className = "download button primary";
  link.setAttribute("aria-label", `下载 ${name}`);
  link.onclick = async (event) => {
    if (link.dataset.ready)
      return;
    event.preventDefault();
    try {
      link.href = URL.createObjectURL(ListedBlob(generation, index));
    } catch (error) {
      Say("status", error.message, true);
      return;
    }
    downloads.push(link.href);
    link.dataset.ready = "1";
    link.click();
  };
  return link;
}
// Where the browser can share files (phones, mostly): a button that hands the file to it.
function ShareButton(generation, index, name) {
  try {
    // The browser judges a file by its name, here as when it is shared.
    if (!navigator.share || !navigator.canShare || !navigator.canShare({ files: [new File(["?"], name)] }))
      return null;
  } catch (error) {
    return null;
  }
  const button = document.createElement("button");
  button.textContent = "分享";
  button.className = "share";
  button.setAttribute("aria-label", `分享 ${name}`);
  button.onclick = async () => {
    try {
      const file = new File([ListedBlob(generation, index)], name);
      await navigator.share({ files: [file], title: name });
    } catch (error) {
      if (error.name !== "AbortError")
        Say("status", `没能分享“${name}”${error.name === "NotAllowedError" ? "：浏览器不允许" : ""}，请用“下载”保存。`, true);
    }
  };
  return button;
}
function Make(tag, className, text = null) {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== null)
    element.textContent = text;
  return element;
}
function Badge(text, kind) {
  return Make("span", "badge " + kind, text);
}
// The lines after a file's first in the text the module gives: what it misses, and why.
function DetailLines(text) {
  const list = Make("ul", "details");
  for (const line of text.split("\n").slice(1).map((l) => l.trim()).filter((l) => l))
    list.append(Make("li", "", line));
  return list;
}
// A file's name as the module gives it (cleaned of control and bidirectional characters),
// kept apart from what follows it on its line.
function NameLine(name) {
  const line = Make("div", "name");
  line.append(Make("bdi", "", name));
  return line;
}
// The line on the files of a kind past those listed, as the module words it.
function UnlistedLine(text) {
  return Make("li", "unlisted", text);
}
function ShowFound(result, what) {
  const found = $("found"), incomplete = $("incomplete");
  downloads.forEach((url) => URL.revokeObjectURL(url));
  downloads = [];
  found.textContent = "";
  incomplete.textContent = "";
  // What this paste added to the thread gathered so far, as the module words it.
  const added = $("added");
  added.textContent = "";
  for (const line of (result.added || "").split("\n").filter((l) => l))
    added.append(Make("li", "", line));
  added.hidden = !added.childElementCount;
  if (result.error) {
    Say("status", result.error, true);
    return;
  }
  // Of the incomplete files and the complete ones that cannot be taken, the module gives
  // the first few, their counts and a line on the others.
  const files = result.files, missing = result.incomplete, failed = result.failed;
  const missingCount = result.incompleteCount, failedCount = result.failedCount;
  const seconds = `（${result.seconds.toFixed(2)} 秒）`;
  if (!files.length && !missingCount && !failedCount)
    Say("status", `读了${what}，里面没有 ZOLK 页。请粘贴帖子的全部文字（每页以“========= ZOLK”开头），` +
                  "或者拖入保存的帖子网页、文本文件。", true);
  else if (!files.length)
    Say("status", "没有完整的文件：" + [missingCount ? `${missingCount} 个不完整` : "",
                                     failedCount ? `${failedCount} 个不能保存` : ""].filter((t) => t).join("，") +
                  `，见下面${seconds}`);
  else
    Say("status", `发现 ${files.length} 个文件` +
                  (missingCount ? `，${missingCount} 个不完整` : "") +
                  (failedCount ? `，${failedCount} 个不能保存` : "") + seconds);
  for (const [index, file] of files.entries()) {
    const card = Make("li", "file");
    const name = NameLine(file.name);
    name.append(Badge(file.rebuilt ? "已用恢复页补全" : "完整", "ok"));
    const actions = Make("div", "actions");
    actions.append(DownloadLink(result.generation, index, file.name));
    const share = ShareButton(result.generation, index, file.name);
    if (share)
      actions.append(share);
    card.append(name, actions, Make("div", "meta", `${file.sizeText} · ${file.pages} 页` +
                                                     (file.rebuilt ? ` · ${file.rebuilt}` : "")));
    found.append(card);
  }
  // The complete files that cannot be taken, and why; then each incomplete file as the
  // window words it: what it has, misses, and what its recovery pages still lack.
  for (const file of failed) {
    const card = Make("li", "file failed");
    const name = NameLine(file.name);
    name.append(Badge("不能保存", "bad"));
    card.append(name, Make("div", "meta", file.reason));
    incomplete.append(card);
  }
  if (result.unlistedFailures)
    incomplete.append(UnlistedLine(result.unlistedFailures));
  for (const file of missing) {
    const damaged = file.damaged !== "";
    const card = Make("li", "file incomplete" + (damaged ? " damaged" : ""));
    const name = NameLine(file.name);
    name.append(Badge(damaged ? "有损坏的页" : "不完整", damaged ? "bad" : "warn"));
    const next = result.added !== undefined ? "再粘贴有这些页的帖子页，会加到已读的页上"
      : damaged ? "找到完好的页后，把全部文字一起再粘贴一次" : "找到缺的页后，把全部文字一起再粘贴一次";
    card.append(name, Make("div", "meta", `已有 ${file.have}/${file.pages} 页；${next}`),
                DetailLines(file.text));
    incomplete.append(card);
  }
  if (result.unlisted)
    incomplete.append(UnlistedLine(result.unlisted));
}
const Count = (n) => n.toLocaleString("zh-CN");
// What every block begins with, as the module gives it; until it has, a paste's HTML is read too.
let blockMagic = "";
Ask({ kind: "magic" }).then((result) => { blockMagic = result.magic || ""; });
// Resolves once the page has shown what it says now: a long step that follows would
// otherwise keep the words from the screen until it ends.
const Painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
// A paste's texts as UTF-8 (the plain text, and its HTML when there is one), once the words
// said so far are on the screen. For a long text, the worker makes its room ready while it
// is turned into UTF-8 here (at least a byte a character), with room for the content it
// carries (three bytes in four characters).
async function PastedTexts(plain, html) {
  const characters = plain.length + html.length;
  if (characters >= kPrepareFrom)
    Ask({ kind: "prepare", size: characters + Math.floor(characters * 3 / 4), more: true });
  await Painted();
  const texts = [await bytesOf(plain)];
  if (html)
    texts.push(await bytesOf(html));
  return texts;
}
// A paste: its texts taken from the event at once (they are gone after it), never shown.
// Making 148 MB of text UTF-8 takes the page's thread some 0.4 s, in stretches with frames
// between them: "正在读取..." is shown first.
async function Pasted(data) {
  if (data.files && data.files.length)
    return DecodeFiles(Picked(data.files));
  // The browser takes long to hand over a long text, the HTML flavour most: it is read only
  // when the plain text holds no block (blocks that the text lost to the layout, say, may
  // stand in the HTML).
  const plain = data.getData("text/plain");
  const html = blockMagic && plain.includes(blockMagic) ? "" : data.getData("text/html");
  window.zolk.pasteRead = performance.now(); // the clipboard's texts taken, for the benchmark
  if (!plain && !html) {
    Say("status", "粘贴的内容里没有文字：请在帖子的网页上全选（Ctrl+A）、拷贝（Ctrl+C），再粘贴到这里。", true);
    return null;
  }
  return DecodeTexts(await PastedTexts(plain, html), `粘贴的 ${Count((plain || html).length)} 个字符`, window.zolk.pasteAt);
}
$("pasteArea").addEventListener("paste", async (event) => {
  event.preventDefault();
  const pastedAt = window.zolk.pasteAt = performance.now();
  Say("status", "正在读取...");
  await Pasted(event.clipboardData);
  window.zolk.pasteToList = (performance.now() - pastedAt) / 1000; // seconds, for the test
});
// The area takes pastes and drops only: typing, cutting and deleting change nothing.
$("pasteArea").addEventListener("beforeinput", (event) => event.preventDefault());
$("pasteArea").addEventListener("input", () => { $("pasteArea").textContent = ""; });
// The button reads the clipboard where the browser allows it; elsewhere it says how to paste.
async function PasteFromClipboard() {
  const asked = performance.now();
  Say("status", "正在读取剪贴板...");
  const fallback = (why) => {
    Say("status", `${why}请点上面的粘贴区，再按 ${kPasteKeys}；手机上长按粘贴区，选“粘贴”。`, true);
    $("pasteArea").focus();
  };
  if (!navigator.clipboard || (!navigator.clipboard.read && !navigator.clipboard.readText))
    return fallback("这个浏览器不让网页读剪贴板。");
  let plain = "", html = "";
  try {
    if (navigator.clipboard.read) {
      for (const item of await navigator.clipboard.read()) {
        if (!plain && item.types.includes("text/plain"))
          plain = await (await item.getType("text/plain")).text();
        if (!html && item.types.includes("text/html") && !(blockMagic && plain.includes(blockMagic)))
          html = await (await item.getType("text/html")).text();
      }
    } else {
      plain = await navigator.clipboard.readText();
    }
  } catch (error) {
    return fallback(error.name === "NotAllowedError" ? "浏览器没有允许网页读剪贴板。" : "没能读剪贴板。");
  }
  if (!plain && !html)
    return Say("status", "剪贴板里没有文字：请先在帖子的网页上全选、拷贝，再按这个按钮。", true);
  return DecodeTexts(await PastedTexts(plain, html), `剪贴板里的 ${Count((plain || html).length)} 个字符`, asked);
}
$("pasteButton").onclick = PasteFromClipboard;
// The bookmarklets (整帖复制, 自动发帖) are for a forum's page: clicked here, one only says
// where it goes. Its code for a phone's bookmark: by the clipboard, else from the selected
// text area, else left selected there to be copied by hand.
for (const [link, code, status, button, name] of [
  ["bookmarklet", "bookmarkletCode", "bookmarkletStatus", "copyBookmarklet", "整帖复制"],
  ["posterBookmarklet", "posterCode", "posterStatus", "copyPoster", "自动发帖"]]) {
  $(link).addEventListener("click", (event) => {
    event.preventDefault();
    $(status).textContent = `请把“${name}”拖到书签栏，再在论坛帖子的网页上点它。`;
  });
  $(button).onclick = async () => {
    const text = $(link).getAttribute("href");
    const copied = "书签代码已复制：把它粘贴成书签的网址。";
    try {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        await navigator.clipboard.writeText(text);
        return Say(status, copied);
      }
    } catch (error) {
      // refused: the text area's turn
    }
    const area = $(code);
    area.value = text;
    area.hidden = false;
    area.focus();
    area.select();
    let done = false;
    try {
      done = document.execCommand("copy");
    } catch (error) {
      done = false;
    }
    if (done)
      return Say(status, copied);
    Say(status, "浏览器不让网页复制：请长按下面框里的代码，全选，再拷贝。", true);
  };
}

async function DecodeFiles(entries) {
  if (!entries.length)
    return null;
  const total = entries.reduce((sum, entry) => sum + (entry.file.size || 0), 0);
  Say("status", `正在读取 ${entries.length} 个文件 ...`);
  const names = await ShownNames(entries.map((entry) => entry.file));
  let texts;
  try {
    texts = await Promise.all(entries.map((entry, i) => ReadBytes(entry, names[i])));
  } catch (error) {
    Say("status", error.message + "没有解码。", true);
    return null;
  }
  const [totalText] = await SizeTexts([total]);
  return DecodeTexts(texts, `${entries.length} 个文件（共 ${totalText}）`);
}
// A file input is emptied after each pick, so that the same file picked again is read again.
$("threadFiles").onchange = (event) => {
  const entries = Picked(event.target.files);
  event.target.value = "";
  DecodeFiles(entries);
};
$("encodeFile").onchange = (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  EncodeFile(file);
};
// The browser's own file button speaks the browser's language; these speak the page's.
$("pickThreadFiles").onclick = () => $("threadFiles").click();
// Starting over empties the thread gathered so far, and so does ending the gathering.
async function StartOver(said) {
  await Ask({ kind: "startOver" });
  listed = { generation: listed.generation + 1, blobs: [] };
  ShowFound({ files: [], incomplete: [], failed: [], incompleteCount: 0, failedCount: 0, seconds: 0 }, "");
  Say("status", said);
}
$("startOver").onclick = () => StartOver("已清空读到的页，可以从帖子的第一页重新粘贴。");
$("gather").onchange = () => {
  $("startOver").disabled = !$("gather").checked;
  if (!$("gather").checked)
    StartOver("不再累积：每次粘贴单独解码。");
};
$("pickEncodeFile").onclick = () => $("encodeFile").click();
for (const [area, target, onDrop] of [["pasteArea", "pasteTarget", DecodeFiles],
                                      ["dropArea", "dropArea", (entries) => EncodeFile(entries[0].file, entries[0].folder)]]) {
  const box = $(target);
  $(area).addEventListener("dragenter", () => box.classList.add("dragging"));
  $(area).addEventListener("dragover", (event) => {
    event.preventDefault();
    box.classList.add("dragging");
  });
  $(area).addEventListener("dragleave", (event) => {
    if (!box.contains(event.relatedTarget))
      box.classList.remove("dragging");
  });
  $(area).addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();
    box.classList.remove("dragging");
    if (event.dataTransfer.files.length)
      onDrop(Dropped(event.dataTransfer));
    else if (area === "pasteArea")
      bytesOf(event.dataTransfer.getData("text/plain")).then((bytes) => DecodeTexts([bytes], "拖进来的文字"));
  });
}
// A drop beside the targets would have the browser open the file in place of the page.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => {
  event.preventDefault();
  const decoding = !$("decode").hidden;
  Say(decoding ? "status" : "encodeStatus", `请把文件拖到虚线框里${decoding ? "解码" : "编码"}。`, true);
});

// ---- Encode: pages walked one by one, the copied ones marked until the next encoding
// An encoding's pages as the worker hands them over: their UTF-8 one after the other, and
// where each ends. A page becomes a string when it is shown or copied.
class PageList {
  constructor(bytes = new Uint8Array(0), ends = new Uint32Array(0)) {
    this.bytes = bytes;
    this.ends = ends;
  }
  get length() {
    return this.ends.length;
  }
  Page(i) {
    if (i < 0 || i >= this.ends.length)
      return "";
    return new TextDecoder().decode(this.bytes.subarray(i ? this.ends[i - 1] : 0, this.ends[i]));
  }
  All() {
    return Array.from({ length: this.length }, (_, i) => this.Page(i));
  }
  // Every page in one text, one after the other as each ends (in its own line break), which
  // is how the decoder and 自动发帖 read them.
  Joined() {
    return new TextDecoder().decode(this.bytes.subarray(0, this.length ? this.ends[this.length - 1] : 0));
  }
}
let pages = new PageList(), dataPages = 0, current = 0, copied = new Set();
// The name of the file whose pages are shown, which they name.
let pagesName = "";
// An encoding refused or failed: said, and the pages shown, an earlier file's, marked so.
function Refused(text) {
  const earlier = pages.length > 0;
  $("pagesOf").classList.toggle("earlier", earlier);
  if (earlier)
    $("pagesOf").textContent = `下面仍是上一个文件“${pagesName}”的页`;
  Say("encodeStatus", text + (earlier ? `下面仍是“${pagesName}”的页。` : ""), true);
}
// Reads the file into the page's worker for its encoding, a piece at a time, each piece
// handed over as soon as it is read: the worker digests it while the next is read, and the
// page never holds more than a piece. Returns what went wrong, in words (naming the file as
// name), or nothing.
async function ReadIntoWorker(file, name) {
  const step = 16 << 20;
  const room = Ask({ kind: "room", size: file.size, more: true });
  // Read once at least: a file gone from the disk may give its size as 0, and only the
  // reading says what became of it.
  let next = file.slice(0, step).arrayBuffer();
  for (let offset = 0; ;) {
    let bytes;
    try {
      bytes = new Uint8Array(await next);
      if (!bytes.length && offset < file.size) // shorter than it said
        throw new DOMException("", "NotReadableError");
    } catch (error) {
      Ask({ kind: "room", size: 0 });
      return ReadProblem(name, error, false);
    }
    const end = offset + bytes.length;
    if (end >= file.size) { // the worker answers in order: the last piece's answer is the last
      if (bytes.length)
        await Ask({ kind: "piece", offset, bytes, more: true }, [bytes.buffer]);
      break;
    }
    next = file.slice(end, end + step).arrayBuffer();
    Ask({ kind: "piece", offset, bytes, more: true }, [bytes.buffer]);
    offset = end;
  }
  // Where the room could not be made, every piece failed for want of it.
  const { error } = await room;
  return error ? `“${name}”没有编码：${error}` : null;
}
// Encodes a picked or dropped file, one at a time: a file picked while another is encoded
// waits for it (the worker holds the file it reads until its encoding is done).
let encodings = Promise.resolve();
function EncodeFile(file, folder = false) {
  const run = encodings.then(() => EncodeFileNow(file, folder));
  encodings = run.catch(() => {});
  return run;
}
async function EncodeFileNow(file, folder) {
  if (!file)
    return;
  Say("copyStatus", "");
  const [name] = await ShownNames([file]);
  // Refused by its size before a byte is read.
  if (!folder && file.size > kMaxFileSize) {
    const [sizeText, limitText] = await SizeTexts([file.size, kMaxFileSize], true);
    Refused(`“${name}”有 ${sizeText}，超过了上限 ${limitText}（文件太大了，不能超过100M），没有读取。`);
    return;
  }
  const { settings, problem } = await TypedSettings();
  if (problem) {
    Refused(`不能编码：${problem}。请到“设置”里改好。`);
    return;
  }
  Say("encodeStatus", `正在读取“${name}” ...`);
  if (folder)
    return Refused(ReadProblem(name, null, true));
  // Something that only looks like a file (as the page's test gives) is read here first.
  if (!(file instanceof Blob)) {
    try {
      file = new File([await ReadBytes({ file, folder }, name)], file.name);
    } catch (error) {
      return Refused(error.message);
    }
  }
  const second = await StartSecondHalf(file, settings);
  const unread = await ReadIntoWorker(file, name);
  if (unread) {
    if (second)
      second.Stop();
    return Refused(unread);
  }
  let step = "正在编码";
  const result = await EncodeInWorkers(file.name, settings, second, (text) => {
    step = text;
    Say("encodeStatus", `${step}“${name}” ...`);
  }, (percent) => Say("encodeStatus", `${step}“${name}” ... ${percent}%`));
  if (result.error) {
    Refused(`“${name}”没有编码：${result.error}`);
    return;
  }
  pages = new PageList(result.pageBytes, result.pageEnds);
  pagesName = name;
  dataPages = result.dataPages;
  const recovery = pages.length - dataPages;
  Say("encodeStatus", `“${name}”（${result.sizeText}）：共 ${pages.length} 页` +
                      (recovery ? `，其中最后 ${recovery} 页是恢复页` : ""));
  copied = new Set();
  ShowPage(1);
}
function ShowPage(page) {
  current = page;
  $("pagesOf").hidden = false;
  $("pagesOf").classList.remove("earlier");
  $("pagesOf").textContent = `“${pagesName}”的页`;
  const recovery = page > dataPages;
  $("pageInfo").textContent = `第 ${page} / ${pages.length} 页` + (recovery ? "（恢复页）" : "");
  $("pageKind").hidden = !recovery;
  $("pageKind").textContent = recovery ? `这是恢复页（第 ${page - dataPages} 个，共 ${pages.length - dataPages} 个）：` +
                                         "帖子缺页时用它补回，也请贴出。" : "";
  $("pageText").classList.toggle("recovery", recovery);
  $("pageText").textContent = pages.Page(page - 1);
  $("pageText").setAttribute("aria-label", `第 ${page} 页的文字` + (recovery ? "（恢复页）" : ""));
  $("copy").textContent = copied.has(page) ? "已拷贝 ✓" : "拷贝";
  $("copy").classList.toggle("copied", copied.has(page));
  $("copyAndNext").textContent = page === pages.length ? "拷贝（最后一页）" : "拷贝并转下一页";
  for (const id of ["first", "prev"])
    $(id).disabled = page <= 1;
  for (const id of ["next", "last"])
    $(id).disabled = page >= pages.length;
  $("copy").disabled = $("copyAndNext").disabled = $("copyAll").disabled = !pages.length;
}
$("first").onclick = () => pages.length && ShowPage(1);
$("prev").onclick = () => current > 1 && ShowPage(current - 1);
$("next").onclick = () => current < pages.length && ShowPage(current + 1);
$("last").onclick = () => pages.length && ShowPage(pages.length);
// Puts text on the clipboard; what kept it off, in words, or nothing.
async function CopyText(text) {
  try {
    if (!navigator.clipboard || !navigator.clipboard.writeText)
      throw new DOMException("", "NotSupportedError");
    await navigator.clipboard.writeText(text);
  } catch (error) {
    return error.name === "NotAllowedError" ? "浏览器不让网页写剪贴板（网页不在前台、没有被点过时会这样）"
                                            : "这个浏览器不让网页写剪贴板";
  }
  return null;
}
// A page is marked copied only when the browser says it is on the clipboard.
async function Copy() {
  if (!pages.length)
    return false;
  const page = current;
  const why = await CopyText(pages.Page(page - 1));
  if (why) {
    Say("copyStatus", `没能拷贝第 ${page} 页：${why}。请先点一下这个网页，再按一次“拷贝”；` +
                      "也可以在下面的框里选中全部文字，自己拷贝。", true);
    return false;
  }
  copied.add(page);
  Say("copyStatus", `第 ${page} 页已拷贝，可以贴进帖子了。`);
  ShowPage(page);
  return true;
}
$("copy").onclick = Copy;
// Every page at once, for 自动发帖 (or to be kept elsewhere).
$("copyAll").onclick = async () => {
  if (!pages.length)
    return;
  const count = pages.length;
  const why = await CopyText(pages.Joined());
  if (why)
    return Say("copyStatus", `没能拷贝全部 ${count} 页：${why}。请先点一下这个网页，再按一次“拷贝全部页”。`, true);
  Say("copyStatus", `全部 ${count} 页已拷贝：在论坛帖子的网页上点书签“自动发帖”，它把每一页发成一个回复。`);
};
$("copyAndNext").onclick = async () => {
  if (await Copy() && current < pages.length)
    ShowPage(current + 1);
};

// ---- The page's own checks: files encoded and read back through the codec in the worker,
// their pages changed as forums and copying change them. onStep(done, of) says how far.
async function SelfTest(onStep = () => {}) {
  const random = (size, seed) => Uint8Array.from({ length: size }, (_, i) => (seed * (i + 7) * 2654435761 >>> 13) & 255);
  const text = new TextEncoder().encode("中文内容，压缩得很好。".repeat(2000));
  const settings = (zipMode) => ({ zipMode, pageSize: 7600, recoveryPages: "0" });
  const steps = 8;
  let done = 0;
  const step = () => onStep(++done, steps);
  const encode = async (name, bytes, zipMode) => {
    const answer = await Ask({ kind: "encode", name, bytes, settings: settings(zipMode) });
    const result = new PageList(answer.pageBytes, answer.pageEnds).All();
    step();
    return result;
  };
  const join = (list) => new TextEncoder().encode(list.join(""));
  const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  const plain = random(15000, 1), other = random(9000, 2);
  const ascii = await encode("plain.bin", plain, 0);
  const gbk = await encode("中文名字.txt", text, 2);
  const outside = await encode("emoji😀.bin", other, 0);
  const damaged = ascii[1].slice(0, 200) + (ascii[1][200] === "A" ? "B" : "A") + ascii[1].slice(201);
  const cases = [
    ["英文名字，页倒序", [join([...ascii].reverse())], "plain.bin", plain],
    ["中文名字，压缩，另一种换行", [join(gbk.map((p) => p.replace(/\r\n/g, "\n")))], "中文名字.txt", text],
    ["带表情符号的名字", [join(outside)], "emoji😀.bin", other],
    ["缺一页", [join([ascii[0], ascii[2]])], null, { missing: "2", damaged: "" }],
    ["一块损坏", [join([ascii[0], damaged, ascii[2]])], null, { missing: "", damaged: "2" }],
  ];
  const results = [];
  for (const [name, texts, fileName, expected] of cases) {
    const result = await Ask({ kind: "decode", texts });
    const ok = !result.error && (fileName === null
      ? result.files.length === 0 && result.incomplete.length === 1 &&
        result.incomplete[0].missing === expected.missing && result.incomplete[0].damaged === expected.damaged
      : result.files.length === 1 && result.files[0].name === fileName && same(result.files[0].content, expected));
    results.push({ name, ok });
    step();
  }
  return results;
}
$("selfTest").onclick = async () => {
  $("selfTest").disabled = true;
  Say("selfTestResult", "正在自检 ... 0%");
  let results;
  try {
    results = await SelfTest((done, of) => Say("selfTestResult", `正在自检 ... ${Math.round(done * 100 / of)}%`));
  } catch (error) {
    results = [{ name: "自检没能运行完", ok: false }];
  }
  $("selfTest").disabled = false;
  const failed = results.filter((r) => !r.ok).length;
  // Each case on a line of its own when they do not fit on one, never broken inside; all of
  // it said at once.
  const said = Make("span", "", failed ? `自检有 ${failed} 项没通过：` : "自检全部通过：");
  for (const r of results)
    said.append(Make("span", "case", `${r.ok ? "✓" : "✗"} ${r.name}`));
  Say("selfTestResult", "", failed > 0);
  $("selfTestResult").append(said);
};

// For tests and for people who want to look.
Object.assign(window.zolk, { Ask, DecodeTexts, DecodeFiles, ContentOf, EncodeFile, SelfTest, SizeTexts,
                             kMaxFileSize, Pages: () => pages.All() });
