// 整帖复制: a bookmarklet run on a forum thread's page. It fetches the thread's following
// pages from the same site (with the person's own login, as the browser sends it), takes
// the text of each (parsed with DOMParser: nothing fetched is ever run or shown), and puts
// the whole thread on the clipboard, ready to be pasted into the page or the window. A
// small overlay shows how far it is and offers 取消. The page offers it as a link to drag to
// the bookmarks bar; this file is its source, made into that link when the page is built.
(async () => {
  "use strict";
  if (window.__zolkThreadCopy) return; // one walk at a time
  window.__zolkThreadCopy = true;
  const MOST_PAGES = 1000;
  const GAP = 500; // milliseconds between requests: two a second at most
  const MOST_WAIT = 120; // seconds of Retry-After waited for
  const RETRIES = 3; // a page that fails is asked for again this many times,
  const RETRY_WAIT = 1000; // first after this many milliseconds, each wait twice the last
  const HIDDEN_MOST = 64; // hidden content of at most this many block characters is junk

  // The overlay, in a shadow root so that the forum's styles leave it alone.
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;z-index:2147483647;right:16px;bottom:16px";
  const shadow = host.attachShadow({ mode: "closed" });
  const box = document.createElement("div");
  box.style.cssText =
    "font:15px/1.5 system-ui,'Noto Sans CJK SC','Microsoft YaHei',sans-serif;" +
    "background:#fff;color:#222;border:1px solid #888;border-radius:8px;padding:12px 14px;" +
    "box-shadow:0 4px 16px rgba(0,0,0,.25);max-width:340px";
  const title = document.createElement("strong");
  title.textContent = "ZOLK 整帖复制";
  const status = document.createElement("div");
  status.setAttribute("role", "status");
  // Where the asynchronous clipboard is missing or refused, the thread is copied from here.
  const area = document.createElement("textarea");
  area.readOnly = true;
  area.rows = 3;
  area.setAttribute("aria-label", "帖子的文字");
  area.style.cssText =
    "display:none;box-sizing:border-box;width:100%;margin-top:8px;font:12px monospace";
  const buttonStyle = "margin:8px 8px 0 0;min-height:36px;padding:0 14px;font:inherit";
  const button = document.createElement("button");
  button.textContent = "取消";
  button.style.cssText = buttonStyle;
  const closer = document.createElement("button");
  closer.textContent = "关闭";
  closer.style.cssText = buttonStyle + ";display:none";
  const download = document.createElement("a");
  download.textContent = "下载";
  download.style.cssText = buttonStyle + ";display:none;color:#0645ad";
  box.append(title, status, area, button, download, closer);
  shadow.append(box);
  document.documentElement.append(host);
  let cancelled = false;
  // The browser says when its security policy blocked a request of the page's.
  let blocked = false;
  const onViolation = (event) => {
    const directive = event.effectiveDirective || event.violatedDirective || "";
    if (/^(connect-src|default-src)/.test(directive) &&
        (event.blockedURI || "").startsWith(location.origin))
      blocked = true;
  };
  document.addEventListener("securitypolicyviolation", onViolation);
  const close = () => {
    host.remove();
    document.removeEventListener("securitypolicyviolation", onViolation);
    if (download.href) URL.revokeObjectURL(download.href);
    window.__zolkThreadCopy = false;
  };
  // What the button does: cancel while the pages come, then close or copy.
  let onButton = () => {
    cancelled = true;
    close();
  };
  button.addEventListener("click", () => onButton());
  closer.addEventListener("click", close);
  const say = (text) => (status.textContent = text);

  // Whether an element is what the page hides from a person: styled display:none (inline,
  // or as the live page computes it) or of the forum's jammer class, its anti-copy junk.
  const hides = (element, live) => {
    if ([...element.classList].some((word) => word.toLowerCase().includes("jammer"))) return true;
    if (/display\s*:\s*none/i.test(element.getAttribute("style") || "")) return true;
    return live && getComputedStyle(element).display === "none";
  };
  // A page's text with its line breaks where the markup breaks lines. The short content of
  // an element the page hides is left out, as the codec leaves it out of HTML; longer
  // hidden content (a collapsed spoiler, say) is read as any other, but for the junk hidden
  // inside it. The tree is walked without recursion, as its depth is the page's to choose;
  // each text is counted once, whatever the nesting.
  const BLOCKS = new Set(["P", "DIV", "PRE", "LI", "TR", "TABLE", "BLOCKQUOTE", "SECTION",
                          "ARTICLE", "H1", "H2", "H3", "H4", "H5", "H6", "DD", "DT"]);
  const SKIP = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "HEAD"]);
  const BLOCK_CHARACTERS = /[A-Za-z0-9+\/]/g;
  const textOf = (doc, live) => {
    const root = doc.body || doc.documentElement;
    const parts = [];
    // The hidden elements open around the text, outermost first, each with where its text
    // starts in parts and the count of block characters read before it; those below low
    // have held too many to be junk. Each keeps to the rule on its own, nested or not.
    const hidden = [];
    let low = 0, counted = 0;
    const enter = (element) => {
      if (SKIP.has(element.tagName) || element === host) return false;
      if (element.tagName === "BR") {
        parts.push("\n");
        return false;
      }
      if (hides(element, live)) hidden.push({ element, mark: parts.length, start: counted });
      if (BLOCKS.has(element.tagName)) parts.push("\n");
      return true;
    };
    const leave = (element) => {
      if (BLOCKS.has(element.tagName)) parts.push("\n");
      const top = hidden.length - 1;
      if (top < 0 || hidden[top].element !== element) return;
      const { mark, start } = hidden.pop();
      if (top < low) {
        low = top; // read
      } else {
        parts.length = mark; // junk the page hid
        counted = start;
      }
    };
    const read = (text) => {
      parts.push(text);
      if (low === hidden.length) return;
      counted += (text.match(BLOCK_CHARACTERS) || []).length;
      while (low < hidden.length && counted - hidden[low].start > HIDDEN_MOST) ++low;
    };
    let node = root && root.firstChild;
    while (node) {
      let inside = false;
      if (node.nodeType === 3) read(node.data);
      else if (node.nodeType === 1) inside = enter(node);
      if (inside && node.firstChild) {
        node = node.firstChild;
        continue;
      }
      if (inside) leave(node);
      // Up to the next node in document order, leaving each element whose end is passed.
      while (!node.nextSibling) {
        node = node.parentNode;
        if (!node || node === root) return parts.join("");
        leave(node);
      }
      node = node.nextSibling;
    }
    return parts.join("");
  };

  /*ZOLK_THREAD_LINKS*/
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  // Why a page could not be read, in the words the overlay says it in.
  const failure = (reason, policy = false) => Object.assign(new Error(reason), { reason, policy });
  const POLICY = "论坛的安全策略不许书签读取它的其他网页";
  // One page, asked for again when the connection fails or the server is busy.
  const fetchPage = async (url, number) => {
    for (let tries = 0; ; ++tries) {
      let wait = RETRY_WAIT << tries, reason;
      try {
        const response = await fetch(url, { credentials: "include", redirect: "follow" });
        const busy = response.status === 429 || response.status >= 500 || response.status === 408;
        if (!response.ok && !busy) throw failure(`服务器回答 HTTP ${response.status}`);
        if (busy) {
          reason = `服务器忙（HTTP ${response.status}）`;
          const after = Number(response.headers.get("retry-after"));
          if (after > MOST_WAIT) throw failure(`${reason}，要等 ${MOST_WAIT} 秒以上`);
          if (after > 0) wait = after * 1000;
        } else {
          if (new URL(response.url).origin !== location.origin)
            throw failure("它转向了别的网站，没有跟过去");
          const bytes = new Uint8Array(await response.arrayBuffer());
          let decoder;
          try {
            decoder = new TextDecoder(charsetOf(response, bytes));
          } catch (error) {
            decoder = new TextDecoder("utf-8");
          }
          return { url: response.url, html: decoder.decode(bytes) };
        }
      } catch (error) {
        if (error.reason) throw error;
        // A request the browser's security policy forbids fails as a broken connection
        // does; the policy's report tells them apart.
        await pause(100);
        if (blocked) throw failure(POLICY, true);
        reason = "连接失败或中断";
      }
      if (tries === RETRIES) throw failure(`${reason}，又试了 ${RETRIES} 次也不行`);
      if (cancelled) throw failure("已取消");
      say(`第 ${number} 页没有读到（${reason}），${Math.round(wait / 1000)} 秒后再试 ...`);
      await pause(wait);
    }
  };

  const texts = [textOf(document, true)];
  const seen = new Set([location.href.split("#")[0]]);
  let doc = document, base = baseOf(document, location.href), end = "", whole = true;
  let policy = false;
  while (!cancelled) {
    if (texts.length >= MOST_PAGES) {
      end = `到了 ${MOST_PAGES} 页的上限`;
      whole = false;
      break;
    }
    const next = nextOf(doc, base);
    if (!next) { end = "帖子到此为止"; break; }
    if (seen.has(next)) { end = "下一页已读过：帖子到此为止"; break; }
    if (new URL(next).origin !== location.origin) {
      end = "下一页在别的网站，没有跟过去";
      whole = false;
      break;
    }
    seen.add(next);
    const number = texts.length + 1;
    say(`正在读取第 ${number} 页 ...`);
    await pause(GAP);
    let page;
    try {
      page = await fetchPage(next, number);
    } catch (error) {
      end = `第 ${number} 页读不到（${error.reason || "读取出错"}）`;
      policy = error.policy;
      whole = false;
      break;
    }
    if (cancelled) return;
    seen.add(page.url);
    // The parsed document's own address is this page's, not the page the walk runs on.
    doc = new DOMParser().parseFromString(page.html, "text/html");
    base = baseOf(doc, page.url);
    texts.push(textOf(doc, false));
  }
  if (cancelled) return;
  document.removeEventListener("securitypolicyviolation", onViolation);

  const thread = texts.join("\r\n");
  const count = texts.length;
  const done = whole ? `已读取 ${count} 页（${end}）`
                     : `已读${count === 1 ? "第 1 页" : `第 1-${count} 页`}，${end}`;
  const these = whole ? "整个帖子" : `这 ${count} 页`;
  const elsewhere = policy
    ? "请改用 ZOLK 附件工具窗口里的“从网址解码...”，或命令 zolkattach decode 网址。"
    : "";
  const copied = `${done}。${whole ? "整个帖子已复制到剪贴板" : `复制到剪贴板的只有这 ${count} 页`}` +
                 `：粘贴到 ZOLK 附件工具里解码。${elsewhere}`;
  // From the selected text area: where the asynchronous clipboard is missing (a page not
  // served over HTTPS) or refused, a click still lets the browser copy a selection.
  const copyFromArea = () => {
    if (area.value !== thread) area.value = thread;
    area.style.display = "block";
    area.focus();
    area.select();
    try {
      return document.execCommand("copy");
    } catch (error) {
      return false;
    }
  };
  const copy = async () => {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      try {
        await navigator.clipboard.writeText(thread);
        return true;
      } catch (error) {
        // refused: the text area's turn
      }
    }
    return copyFromArea();
  };
  const finish = (text) => {
    say(text);
    button.style.display = "none";
    closer.style.display = "inline-block";
  };
  if (await copy()) {
    finish(copied);
    return;
  }
  // The page lost its focus while the pages came, or the browser copies only on a click.
  say(`${done}。浏览器没有自动复制${these}：请点“复制”。${elsewhere}`);
  button.textContent = "复制";
  closer.style.display = "inline-block";
  onButton = async () => {
    if (await copy()) {
      finish(copied);
      return;
    }
    // Nothing copies here: the thread as a file.
    const name = `帖子-${location.hostname}.txt`;
    download.href = URL.createObjectURL(new Blob([thread], { type: "text/plain;charset=utf-8" }));
    download.download = name;
    download.style.display = "inline-block";
    download.click();
    finish(`${done}。浏览器不让复制：${these}改为下载成文件“${name}”（没有开始下载时，点“下载”），` +
           `把它拖到 ZOLK 附件工具里解码。${elsewhere}`);
  };
})();
