// 自动发帖: a bookmarklet run on a forum thread's page while logged in. It takes the pages of
// an encoded file (pasted into its overlay, or read from the clipboard after the page's
// 拷贝全部页) and posts them one reply a page through the thread page's own reply form, with
// the person's own login as the browser sends it, to this site alone: as the command line's
// poster does, the thread is read to its end first (pages it holds are not posted again),
// the form is fetched again before every reply (forums change their tokens after each post)
// and sent a few seconds later (some refuse a younger form), as the browser sends it (its
// fields, its method and encoding, the page's character set, the thread page as Referer, the
// button that posts and never a preview); after each reply the thread's last page is read
// for the page's block (by file id and index, wherever it stands). A reply not found is tried
// again after a longer wait, never sooner than the forum's refusals name; a captcha, a login
// page, moderation or a text too long stops it with what it is. Nothing fetched is run or
// shown but its text. The page offers it as a link to drag to the bookmarks bar; this file is
// its source, made into that link when the page is built (with what both bookmarklets read
// of a forum's pages put in at the marker below).
(() => {
  "use strict";
  if (window.__zolkPost) return; // one post at a time
  window.__zolkPost = true;
  /*ZOLK_THREAD_LINKS*/
  const MOST_THREAD_PAGES = 1000; // walked to find the thread's last page
  const MOST_TRIES = 4; // of one page, before the post stops
  const MOST_BACK_OFF = 600; // seconds, the longest wait after a reply that was not found
  const MOST_REPLY = 10000; // bytes a reply may hold: what fits common forum software's posts
  const MOST_MESSAGE = 160; // characters of a forum's message told
  const MOST_READ = 256 << 10; // characters of an answer's text read for its message
  const MOST_BLANKS = 256; // blanks read past between a block's marker and its fields
  // Seconds: the interval's default, the wait between fetching a form and sending it, between
  // two pages of the thread read one after the other. A test gives shorter ones.
  const waits = Object.assign({ interval: 30, formWait: 3, gap: 0.5 }, window.__zolkPostWaits);

  // ---- The overlay, in a shadow root so that the forum's styles leave it alone.
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;z-index:2147483647;right:16px;bottom:16px";
  const shadow = host.attachShadow({ mode: "closed" });
  const box = document.createElement("div");
  box.style.cssText =
    "font:15px/1.5 system-ui,'Noto Sans CJK SC','Microsoft YaHei',sans-serif;" +
    "background:#fff;color:#222;border:1px solid #888;border-radius:8px;padding:12px 14px;" +
    "box-shadow:0 4px 16px rgba(0,0,0,.25);width:360px;max-width:calc(100vw - 32px);box-sizing:border-box";
  const make = (tag, text, css = "") => {
    const element = document.createElement(tag);
    if (text) element.textContent = text;
    element.style.cssText = css;
    return element;
  };
  const title = make("strong", "ZOLK 自动发帖");
  const hint = make("div", "把“拷贝全部页”拷贝的页粘贴到下面的框里，或按“从剪贴板读取”；" +
                           "在帖子的第一页上、已登录时发。", "font-size:13px;color:#555");
  const area = make("textarea", "", "box-sizing:border-box;width:100%;margin-top:6px;font:12px monospace");
  area.rows = 4;
  area.setAttribute("aria-label", "要发的页");
  const label = make("label", "每页间隔（秒） ", "display:block;margin-top:6px");
  const interval = make("input", "", "width:5em;font:inherit");
  interval.inputMode = "decimal";
  interval.value = String(waits.interval);
  label.append(interval);
  const status = make("div", "", "margin-top:6px;white-space:pre-wrap");
  status.setAttribute("role", "status");
  const buttonStyle = "margin:8px 8px 0 0;min-height:36px;padding:0 14px;font:inherit";
  const reader = make("button", "从剪贴板读取", buttonStyle);
  const starter = make("button", "开始发帖", buttonStyle + ";font-weight:600");
  const canceller = make("button", "取消", buttonStyle + ";display:none");
  const closer = make("button", "关闭", buttonStyle);
  box.append(title, hint, area, label, status, reader, starter, canceller, closer);
  shadow.append(box);
  document.documentElement.append(host);
  const say = (text) => (status.textContent = text);
  let cancelled = false;
  const stopper = new AbortController();
  const close = () => {
    cancelled = true;
    stopper.abort();
    host.remove();
    window.__zolkPost = false;
  };
  closer.addEventListener("click", close);

  // ---- Blocks: each one's file id and place, read from the fields after its marker (a
  // data block's count and index, a recovery block's group and row), blanks and line breaks
  // between them passed over. A marker costs at most its fields and MOST_BLANKS characters
  // after it, so the work is linear in the text whatever it holds; the digest is not checked.
  const DATA_FIELDS = [8, 2, 32, 8, 8]; // length, version, file id, count, index
  // length, version, file id, data count, page size, payload size, groups, rows, group, row
  const RECOVERY_FIELDS = [8, 2, 32, 8, 8, 8, 8, 2, 8, 2];
  const blocksIn = (text) => {
    const blocks = [];
    const marker = /ZOLK(AttM|RcvM)/g;
    for (let match; (match = marker.exec(text));) {
      const recovery = match[1] === "RcvM";
      const widths = recovery ? RECOVERY_FIELDS : DATA_FIELDS;
      const need = widths.reduce((sum, width) => sum + width, 0);
      const end = Math.min(text.length, marker.lastIndex + need + MOST_BLANKS);
      let digits = "";
      for (let at = marker.lastIndex; at < end && digits.length < need; ++at) {
        const c = text[at];
        if ((c >= "0" && c <= "9") || (c >= "A" && c <= "F")) digits += c;
        else if (!/\s/.test(c)) break;
      }
      if (digits.length < need) continue;
      const fields = [];
      for (let at = 0, i = 0; i < widths.length; at += widths[i++])
        fields.push(digits.slice(at, at + widths[i]));
      const number = (field) => parseInt(field, 16);
      if (fields[1] !== "01") continue;
      const fileId = fields[2], count = number(fields[3]);
      if (recovery) {
        const [groups, rows, group, row] = fields.slice(6).map(number);
        if (count < 1 || group >= groups || row >= rows) continue;
        blocks.push({ key: `${fileId} R${group}.${row}`, fileId, count, recovery: true, at: match.index });
      } else {
        const index = number(fields[4]);
        if (index >= count) continue;
        blocks.push({ key: `${fileId} ${index}`, fileId, count, index, recovery: false, at: match.index });
      }
    }
    return blocks;
  };

  const compact = (text) => text.replace(/\s+/g, "");
  // The pages of the text pasted: each opens with the page's banner line and holds one
  // block; a block seen before is one page, posted once.
  const pagesOf = (text) => {
    const pages = [], keys = new Set(), recoveries = new Map();
    for (const piece of text.split(/(?=^========= ZOLK)/m)) {
      const [block] = blocksIn(piece);
      if (!piece.startsWith("========= ZOLK") || !block || keys.has(block.key)) continue;
      keys.add(block.key);
      // As the page counts them: data pages from 1, the recovery pages after them.
      let number = block.index + 1;
      if (block.recovery) {
        const before = recoveries.get(block.fileId) || 0;
        recoveries.set(block.fileId, before + 1);
        number = block.count + before + 1;
      }
      pages.push({ ...block, number, text: piece.replace(/\r?\n/g, "\r\n").replace(/(\r\n)?$/, "\r\n"),
                   block: compact(piece.slice(block.at)) });
    }
    return pages;
  };
  // "1-12, 15", the page numbers as people count them.
  const ranges = (numbers) => {
    const sorted = [...numbers].sort((a, b) => a - b), parts = [];
    for (let i = 0; i < sorted.length;) {
      let last = i;
      while (last + 1 < sorted.length && sorted[last + 1] === sorted[last] + 1) ++last;
      parts.push(last > i ? `${sorted[i]}-${sorted[last]}` : `${sorted[i]}`);
      i = last + 1;
    }
    return parts.join(", ");
  };
  const duration = (seconds) => {
    const whole = Math.ceil(seconds);
    if (whole < 120) return `${whole} 秒`;
    const minutes = Math.ceil(whole / 60);
    if (minutes < 120) return `${minutes} 分钟`;
    return `${Math.floor(minutes / 60)} 小时 ${minutes % 60} 分钟`;
  };
  const utf8 = new TextEncoder();
  // A page longer than a reply may hold, said with the page size that fits (as the command
  // line words it); empty when every page fits.
  const tooLong = (pages) => {
    for (const page of pages) {
      const size = utf8.encode(page.text).length;
      if (size <= MOST_REPLY) continue;
      const banner = utf8.encode(page.text.slice(0, page.text.indexOf("\n") + 1)).length;
      // What a block carries besides its chunk: a later block's fields, or at most block 0's.
      const overhead = page.count > 1 ? 106 : 8 + 102 + 255 + 8 + 32;
      let fits = 0;
      for (let chunk = 100; chunk <= 1000000; chunk += 100) {
        const block = overhead + chunk;
        if (banner + block + 2 * Math.ceil(block / 80) + 82 > MOST_REPLY) break;
        fits = chunk;
      }
      return `第 ${page.number} 页有 ${size} 字节，超过回复可容纳的 ${MOST_REPLY} 字节` +
             (fits ? `；请把分页设为 ${fits} 或更小再发` : "");
    }
    return "";
  };
  const intervalOf = () => {
    const text = interval.value.trim();
    const seconds = Number(text);
    return text && Number.isFinite(seconds) && seconds >= 0 ? seconds : null;
  };
  // "将发 40 页回复，每 30 秒一页，约需 20 分钟", as the command line says it.
  const planOf = (pages, seconds) => {
    const each = Math.max(seconds, waits.formWait);
    return `将发 ${pages.length} 页回复，每 ${each} 秒一页，约需 ${duration(each * Math.max(0, pages.length - 1))}`;
  };
  const NO_PAGES = "框里没有 ZOLK 附件的页：请先在 ZOLK 附件工具的网页上按“拷贝全部页”，再粘贴到这里。";
  const showPlan = () => {
    const pages = pagesOf(area.value), seconds = intervalOf();
    if (!area.value.trim()) return say("");
    if (!pages.length) return say(NO_PAGES);
    if (seconds === null) return say("每页间隔要是 0 或更大的秒数。");
    say(`${planOf(pages, seconds)}。` + (tooLong(pages) ? `不能发：${tooLong(pages)}。` : ""));
  };
  area.addEventListener("input", showPlan);
  interval.addEventListener("change", showPlan);
  reader.addEventListener("click", async () => {
    if (!navigator.clipboard || !navigator.clipboard.readText)
      return say("这个网页不让书签读剪贴板（网页不是 https 时会这样）：请在上面的框里粘贴。");
    try {
      area.value = await navigator.clipboard.readText();
    } catch (error) {
      return say("浏览器没有允许读剪贴板：请在上面的框里粘贴。");
    }
    showPlan();
  });

  // ---- The thread's pages, as fetched from this site with the person's login.
  const failure = (reason) => Object.assign(new Error(reason), { reason });
  // A wait that 取消 ends at once.
  const pause = (seconds) => new Promise((done) => {
    const end = () => {
      clearTimeout(timer);
      stopper.signal.removeEventListener("abort", end);
      done();
    };
    const timer = setTimeout(end, Math.max(0, seconds) * 1000);
    stopper.signal.addEventListener("abort", end);
  });
  const fetched = async (url, options = {}) => {
    let response;
    try {
      response = await fetch(url, { credentials: "same-origin", redirect: "follow",
                                    signal: stopper.signal, ...options });
    } catch (error) {
      if (cancelled) throw failure("已取消");
      throw failure("连接失败或中断");
    }
    let bytes;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      throw failure(cancelled ? "已取消" : "连接失败或中断");
    }
    const charset = charsetOf(response, bytes).toLowerCase();
    let decoder;
    try {
      decoder = new TextDecoder(charset);
    } catch (error) {
      decoder = new TextDecoder("utf-8");
    }
    const doc = new DOMParser().parseFromString(decoder.decode(bytes), "text/html");
    return { url: response.url, status: response.status, doc, charset,
             own: new URL(response.url).origin === location.origin };
  };
  const get = async (url) => {
    const page = await fetched(url);
    if (!page.own) throw failure("它转向了别的网站，没有跟过去");
    if (page.status < 200 || page.status >= 300) throw failure(`服务器回答 HTTP ${page.status}`);
    return page;
  };
  // A page's text: the text of its elements but scripts and styles, one line each.
  const SKIP = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "TEXTAREA"]);
  const textOf = (doc) => {
    const root = doc.body || doc.documentElement, parts = [];
    if (!root) return "";
    const walker = doc.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: (node) => node.nodeType === 1 && SKIP.has(node.tagName) ? NodeFilter.FILTER_REJECT
                                                                          : NodeFilter.FILTER_ACCEPT,
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (node.nodeType === 3) parts.push(node.data);
    return parts.join("\n");
  };
  const seen = new Set(); // the blocks met in the thread, by file id and place
  // The pages posted, by file id and place: each is in the thread only as its own block,
  // whole (blanks aside). A block that a stranger sealed under its id and place with other
  // content never passes for it; each compare ends where a block differs, and the next
  // marker stands past what matched, so the work stays linear in the text.
  let wanted = new Map();
  const note = (doc) => {
    const text = compact(textOf(doc));
    for (const block of blocksIn(text)) {
      const own = wanted.get(block.key);
      if (own === undefined || text.startsWith(own, block.at)) seen.add(block.key);
    }
  };
  // Reads the thread from its page at from to its end (no next page, one read before, one on
  // another site, or MOST_THREAD_PAGES read), noting its blocks; its last page.
  const readToEnd = async (from) => {
    const read = new Set();
    let next = from, end = null;
    for (let pages = 0; pages < MOST_THREAD_PAGES && next; ++pages) {
      if (pages) await pause(waits.gap);
      if (cancelled) throw failure("已取消");
      read.add(next);
      const page = await get(next);
      read.add(page.url);
      note(page.doc);
      const link = nextOf(page.doc, baseOf(page.doc, page.url));
      end = page;
      next = link && !read.has(link) && new URL(link).origin === location.origin ? link : "";
    }
    return end;
  };

  // ---- The reply form, found as the command line finds it: the page's first form on this
  // site that holds a multi-line text field, sent with its button that posts.
  const lower = (text) => (text || "").toLowerCase();
  const holdsAny = (text, words) => words.some((word) => text.includes(word));
  const saysNotPosting = (text) => holdsAny(lower(text), ["preview", "预览", "預覽", "draft", "草稿",
    "cancel", "取消", "reset", "重置", "advanced", "高级", "高級"]);
  const saysPosting = (text) => holdsAny(lower(text), ["reply", "post", "submit", "send", "回复", "回覆",
    "发表", "發表", "提交", "发送", "發送", "回帖", "发布", "發佈"]);
  const isCaptchaField = (name) => holdsAny(lower(name), ["captcha", "seccode", "vcode", "checkcode", "verifycode"]);
  const SUBMITS = "button:not([type]), button[type=submit i], input[type=submit i], input[type=image i]";
  const resolve = (href, base) => {
    try {
      const url = new URL(href, base);
      url.hash = "";
      return url.protocol === "http:" || url.protocol === "https:" ? url.href : "";
    } catch (error) {
      return "";
    }
  };
  const findForm = (doc, pageUrl, pageCharset) => {
    const search = { form: null, elsewhere: 0, previewOnly: 0,
                     password: !!doc.querySelector("input[type=password i]:not([disabled])") };
    const base = baseOf(doc, pageUrl);
    for (const form of doc.querySelectorAll("form")) {
      const controls = [...form.elements];
      const text = controls.find((each) => each.tagName === "TEXTAREA" && each.name && !each.disabled);
      if (!text) continue;
      const attribute = form.getAttribute("action");
      let action = attribute ? resolve(attribute, base) : resolve(pageUrl, pageUrl);
      let method = lower(form.getAttribute("method")), enctype = lower(form.getAttribute("enctype"));
      const posting = [], plain = [];
      let notPosting = 0;
      for (const button of controls.filter((each) => each.matches(SUBMITS) && !each.disabled)) {
        const said = ["value", "alt", "name", "id", "class", "title", "formaction"]
          .map((name) => button.getAttribute(name) || "").join(" ") +
          (button.tagName === "BUTTON" ? " " + button.textContent : "");
        if (saysNotPosting(said)) ++notPosting;
        else (saysPosting(said) ? posting : plain).push(button);
      }
      let button = null;
      for (const each of [...posting, ...plain]) {
        const to = each.getAttribute("formaction") ? resolve(each.getAttribute("formaction"), base) : action;
        if (!to || new URL(to).origin !== location.origin) continue;
        button = each;
        action = to;
        if (each.hasAttribute("formmethod")) method = lower(each.getAttribute("formmethod"));
        if (each.hasAttribute("formenctype")) enctype = lower(each.getAttribute("formenctype"));
        break;
      }
      if (!button && notPosting > 0 && !posting.length && !plain.length) {
        ++search.previewOnly;
        continue;
      }
      if (!action || new URL(action).origin !== location.origin) {
        ++search.elsewhere;
        continue;
      }
      let charset = lower(form.getAttribute("accept-charset")).split(/[\s,;]/)[0];
      if (!charset || charset === "unknown") charset = pageCharset || "utf-8";
      search.form = { element: form, text, button, action, charset, post: method === "post",
                      multipart: enctype === "multipart/form-data",
                      captcha: controls.some((each) => isCaptchaField(each.name)) };
      return search;
    }
    return search;
  };
  const BEFORE_CLICK = "请在浏览器中登录后再点书签";
  const noFormWhy = (search) => {
    if (search.password) return "论坛显示的是登录页面，没有回复表单：" + BEFORE_CLICK;
    if (search.elsewhere) return "帖子的回复表单发往别的网站（或从 https 发往 http），没有发送";
    if (search.previewOnly) return "帖子的回复表单只有预览按钮，不能发帖";
    return "帖子页面没有回复表单（带多行文本框的表单）；只能通过脚本回复的论坛无法自动发帖";
  };
  const CAPTCHA_FORM = "帖子的回复表单要求输入验证码，本工具不代为填写";

  // ---- The form's fields as the browser sends them when its button is clicked, with text
  // in its text field: every named control that is not disabled, in the form's order, line
  // breaks as CR LF, each name and value in the form's character set.
  const crlf = (text) => text.replace(/\r\n|\r|\n/g, "\r\n");
  const fieldsOf = (form, text) => {
    const fields = [];
    for (const control of form.element.elements) {
      const name = control.name;
      if (control.disabled || (!name && control !== form.button)) continue;
      const tag = control.tagName, type = lower(control.getAttribute("type"));
      if (control.matches(SUBMITS)) {
        if (control !== form.button || !name) continue;
        if (type === "image") fields.push({ name: name + ".x", value: "0" }, { name: name + ".y", value: "0" });
        else fields.push({ name, value: control.getAttribute("value") || "" });
      } else if (tag === "TEXTAREA") {
        fields.push({ name, value: control === form.text ? text : control.value });
      } else if (tag === "SELECT") {
        for (const option of control.options)
          if (option.selected && !option.disabled) fields.push({ name, value: option.value });
      } else if (tag === "INPUT") {
        if (type === "button" || type === "reset") continue;
        if (type === "checkbox" || type === "radio") {
          if (control.hasAttribute("checked"))
            fields.push({ name, value: control.hasAttribute("value") ? control.getAttribute("value") : "on" });
        } else if (type === "file") {
          fields.push({ name, value: "", file: true });
        } else {
          fields.push({ name, value: control.getAttribute("value") || "" });
        }
      }
    }
    return fields.map((field) => ({ ...field, name: crlf(field.name), value: crlf(field.value) }));
  };
  // GBK as the browser writes it: each character's two bytes (the table read off the browser's
  // own decoder, once), ASCII as it is, a character GBK lacks as a numeric reference.
  let gbk = null;
  const gbkBytes = (text) => {
    if (!gbk) {
      gbk = new Map();
      const decoder = new TextDecoder("gbk");
      for (let lead = 0x81; lead <= 0xfe; ++lead)
        for (let trail = 0x40; trail <= 0xfe; ++trail) {
          const c = trail === 0x7f ? "" : decoder.decode(new Uint8Array([lead, trail]));
          if (c.length === 1 && c !== "\ufffd" && !gbk.has(c)) gbk.set(c, [lead, trail]);
        }
    }
    const out = [];
    for (const c of text) {
      const code = c.codePointAt(0);
      if (code < 0x80) out.push(code);
      else if (gbk.has(c)) out.push(...gbk.get(c));
      else out.push(...utf8.encode(`&#${code};`));
    }
    return Uint8Array.from(out);
  };
  const GBK = ["gbk", "gb2312", "gb18030", "x-gbk", "cp936"];
  const BIG5 = ["big5", "big5-hkscs", "x-x-big5"];
  const encoderOf = (charset) => (GBK.includes(charset) ? gbkBytes : (text) => utf8.encode(text));
  const escaped = (bytes) => {
    let out = "";
    for (const byte of bytes) {
      const c = String.fromCharCode(byte);
      if (/[A-Za-z0-9*\-._]/.test(c)) out += c;
      else if (c === " ") out += "+";
      else out += "%" + byte.toString(16).toUpperCase().padStart(2, "0");
    }
    return out;
  };
  const joined = (parts) => {
    const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((at, part) => (all.set(part, at), at + part.length), 0);
    return all;
  };
  // The request the browser makes: { url, method, body, type }.
  const requestOf = (form, text) => {
    if (BIG5.includes(form.charset)) throw failure("论坛的回复表单是 Big5 编码，不能用它发帖");
    const encode = encoderOf(form.charset);
    const fields = fieldsOf(form, text).map((field) => ({ ...field, name: encode(field.name),
                                                           value: encode(field.value) }));
    const urlencoded = () => fields.map((field) => escaped(field.name) + "=" + escaped(field.value)).join("&");
    if (!form.post) return { url: form.action.split("?")[0] + "?" + urlencoded(), method: "GET" };
    if (!form.multipart)
      return { url: form.action, method: "POST", body: utf8.encode(urlencoded()),
               type: "application/x-www-form-urlencoded" };
    const latin1 = new TextDecoder("latin1");
    let boundary;
    do {
      boundary = "----zolkattach" + crypto.getRandomValues(new Uint32Array(4)).join("");
    } while (fields.some((field) => latin1.decode(field.value).includes(boundary) ||
                                    latin1.decode(field.name).includes(boundary)));
    // A name in a part's header as browsers write it: '"' and line breaks escaped, byte by byte.
    const ESCAPES = { 0x22: "%22", 0x0d: "%0D", 0x0a: "%0A" };
    const headerName = (bytes) => joined([...bytes].map((byte) => ESCAPES[byte] ? utf8.encode(ESCAPES[byte])
                                                                                 : Uint8Array.of(byte)));
    const parts = [];
    for (const field of fields)
      parts.push(utf8.encode(`--${boundary}\r\nContent-Disposition: form-data; name="`), headerName(field.name),
                 utf8.encode('"' + (field.file ? '; filename=""\r\nContent-Type: application/octet-stream' : "") +
                             "\r\n\r\n"),
                 field.value, utf8.encode("\r\n"));
    parts.push(utf8.encode(`--${boundary}--\r\n`));
    return { url: form.action, method: "POST", body: joined(parts), type: `multipart/form-data; boundary=${boundary}` };
  };

  // ---- What a forum's answer says when the reply did not arrive, told by the words forum
  // software writes (as the command line reads them); a number of seconds in a too-soon
  // answer is read.
  const shown = (text) => text.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, "_");
  const visibleOf = (doc) => textOf(doc).slice(0, MOST_READ).replace(/\s+/g, " ");
  const around = (text, at) => shown(text.slice(Math.max(0, at - MOST_MESSAGE / 2)).slice(0, MOST_MESSAGE).trim());
  const ANSWERS = [
    ["captcha", ["验证码", "驗證碼", "captcha", "verification code"]],
    ["login", ["请先登录", "請先登入", "请登录", "需要登录", "需要先登录", "尚未登录", "未登录", "please log in",
               "please login", "not logged in", "login required", "must be logged in"]],
    ["tooLong", ["长度", "長度", "字数", "字數", "too long", "maximum length", "exceeds the maximum", "characters long"]],
    ["moderation", ["审核", "審核", "moderat", "awaiting approval", "pending approval"]],
    ["tooSoon", ["间隔", "間隔", "太快", "稍后", "稍候", "秒", "flood", "too fast", "too soon", "second", "wait"]],
  ];
  const secondsIn = (text, from) => {
    const near = text.slice(Math.max(0, from - MOST_MESSAGE / 2), from + MOST_MESSAGE);
    const match = /(?<![0-9])([0-9]{1,6}) *(秒|second|sec |secs)/.exec(near);
    return match ? Number(match[1]) : -1;
  };
  const answerOf = (page) => {
    const text = visibleOf(page.doc), lowered = text.toLowerCase();
    const html = page.doc.documentElement ? lower(page.doc.documentElement.outerHTML.slice(0, MOST_READ)) : "";
    const password = !!page.doc.querySelector("input[type=password i]:not([disabled])");
    for (const [kind, words] of ANSWERS) {
      const at = Math.min(...words.map((word) => lowered.indexOf(word)).filter((each) => each >= 0));
      if (at !== Infinity) return { kind, message: around(text, at), seconds: kind === "tooSoon" ? secondsIn(lowered, at) : -1 };
      if (kind === "captcha" && (html.includes("seccode") || html.includes("captcha")))
        return { kind, message: "", seconds: -1 };
      if (kind === "login" && password) return { kind, message: "", seconds: -1 };
    }
    return { kind: "unknown", message: "", seconds: -1 };
  };
  const quoted = (message) => (message ? `（“${message}”）` : "");

  // ---- The post.
  const posting = async (pages, pace) => {
    wanted = new Map(pages.map((page) => [page.key, page.block]));
    const thread = location.href.split("#")[0];
    const confirmed = new Set(), held = [];
    let replies = 0, lastPage = thread, stop = "";
    let nextSend = performance.now(), backOff = 0;
    const done = () => `${confirmed.size}/${pages.length}`;
    // Waits until when (performance.now()), telling the wait once a second.
    const waitTelling = async (when) => {
      for (;;) {
        if (cancelled) throw failure("已取消");
        const left = (when - performance.now()) / 1000;
        say(`已发 ${done()} 页，下一页${left > 0 ? ` ${Math.ceil(left)} 秒后` : "正在发送"}`);
        if (left <= 0) return;
        await pause(Math.min(left, 1));
      }
    };
    const result = () => {
      const sent = pages.filter((page) => confirmed.has(page.key) && !held.includes(page.number))
                        .map((page) => page.number);
      const left = pages.filter((page) => !confirmed.has(page.key)).map((page) => page.number);
      let text = sent.length ? `已发第 ${ranges(sent)} 页` : "没有发出新的页";
      if (held.length) text += `（第 ${ranges(held)} 页帖子中已有）`;
      text += `，共发回复 ${replies} 次`;
      if (!left.length) return text + "；所有页都已在帖子中。";
      return text + `；${cancelled ? "已取消" : `已停下（${stop}）`}；还剩第 ${ranges(left)} 页，稍后再发会从这里继续。`;
    };
    const stopAt = (page, why) => {
      stop = `第 ${page.number} 页：${why}`;
      return false;
    };
    // Posts one page until it is found in the thread; false when the post stops.
    const postOne = async (page) => {
      for (let tries = 1; ; ++tries) {
        await waitTelling(nextSend - waits.formWait * 1000);
        let formPage = await get(lastPage);
        let search = findForm(formPage.doc, formPage.url, formPage.charset);
        if (!search.form && formPage.url !== thread) {
          formPage = await get(thread);
          search = findForm(formPage.doc, formPage.url, formPage.charset);
        }
        if (!search.form) return stopAt(page, noFormWhy(search));
        if (search.form.captcha) return stopAt(page, CAPTCHA_FORM);
        nextSend = Math.max(nextSend, performance.now() + waits.formWait * 1000);
        await waitTelling(nextSend);
        const request = requestOf(search.form, page.text);
        if (new URL(request.url).origin !== location.origin) // the finder keeps it so; never sent elsewhere
          throw failure("回复表单发往别的网站");
        const answer = await fetched(request.url, {
          method: request.method, body: request.body, referrer: formPage.url, referrerPolicy: "same-origin",
          headers: request.type ? { "Content-Type": request.type } : {} });
        ++replies;
        const sent = performance.now();
        nextSend = sent + pace * 1000;
        if (answer.own) note(answer.doc);
        if (!seen.has(page.key)) lastPage = (await readToEnd(lastPage)).url;
        if (seen.has(page.key)) {
          // A wait that a refusal needed is the pace from then on.
          pace = Math.max(pace, backOff);
          nextSend = sent + pace * 1000;
          confirmed.add(page.key);
          return true;
        }
        const said = answerOf(answer);
        const message = quoted(said.message);
        if (said.kind === "captcha") return stopAt(page, `论坛要求输入验证码${message}，本工具不代为填写`);
        if (said.kind === "login") return stopAt(page, `论坛要求登录${message}：${BEFORE_CLICK}`);
        if (said.kind === "moderation") return stopAt(page, `论坛将回复交由审核${message}；审核通过前不再发后面的页`);
        if (said.kind === "tooLong") return stopAt(page, `论坛认为内容太长${message}：请用更小的分页重新编码`);
        const error = answer.status < 200 || answer.status >= 300;
        if (said.kind === "unknown" && error && answer.status !== 429 && answer.status !== 503) {
          const text = visibleOf(answer.doc).trim().slice(0, MOST_MESSAGE);
          return stopAt(page, `论坛拒绝了回复（HTTP ${answer.status}）${quoted(shown(text))}`);
        }
        if (tries >= MOST_TRIES) return stopAt(page, `试了 ${tries} 次，帖子中仍找不到这一页的回复${message}`);
        // Longer each time; never sooner than the forum said, and no reply after it sooner either.
        let wait = Math.min(MOST_BACK_OFF, Math.max(1, pace) * 2 ** tries);
        if (said.seconds >= 0) {
          pace = Math.max(pace, said.seconds + 1);
          wait = Math.max(wait, said.seconds + 1);
        }
        nextSend = performance.now() + wait * 1000;
        backOff = wait;
      }
    };
    try {
      say("正在读取帖子，看哪些页已经在帖子中 ...");
      const end = await readToEnd(thread);
      lastPage = end.url;
      for (const page of pages)
        if (seen.has(page.key)) {
          confirmed.add(page.key);
          held.push(page.number);
        }
      let survey = findForm(end.doc, end.url, end.charset);
      if (!survey.form && end.url !== thread) {
        const page = await get(thread);
        survey = findForm(page.doc, page.url, page.charset);
      }
      // What stops the post before a reply is told as the stop of the first page to post.
      const first = pages.find((page) => !confirmed.has(page.key));
      if (first && !survey.form) stopAt(first, noFormWhy(survey));
      else if (first && survey.form.captcha) stopAt(first, CAPTCHA_FORM);
      else
        for (const page of pages)
          if (!confirmed.has(page.key) && !(await postOne(page))) break;
    } catch (error) {
      if (!cancelled) {
        const page = pages.find((each) => !confirmed.has(each.key));
        stop = page ? `第 ${page.number} 页：${error.reason || "发送出错"}` : error.reason || "发送出错";
      }
    }
    return result();
  };

  starter.addEventListener("click", async () => {
    const pages = pagesOf(area.value), pace = intervalOf();
    if (!pages.length) return say(NO_PAGES);
    if (pace === null) return say("每页间隔要是 0 或更大的秒数。");
    const long = tooLong(pages);
    if (long) return say(`不能发：${long}。`);
    for (const each of [reader, starter, closer]) each.style.display = "none";
    canceller.style.display = "inline-block";
    area.readOnly = interval.readOnly = true;
    const end = await posting(pages, pace);
    if (!host.isConnected) return;
    say(end);
    canceller.style.display = "none";
    closer.style.display = "inline-block";
  });
  canceller.addEventListener("click", () => {
    cancelled = true;
    stopper.abort();
  });
  area.focus();
})();
