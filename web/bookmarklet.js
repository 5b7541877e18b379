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
  const NEXT_WORDS = ["下一页", "下页", "下一頁", "下頁", "next", "nextpage"];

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
  const button = document.createElement("button");
  button.textContent = "取消";
  button.style.cssText = "margin-top:8px;min-height:36px;padding:0 14px;font:inherit";
  box.append(title, status, button);
  shadow.append(box);
  document.documentElement.append(host);
  let cancelled = false;
  const close = () => {
    host.remove();
    window.__zolkThreadCopy = false;
  };
  // What the button does: cancel while the pages come, then close or copy.
  let onButton = () => {
    cancelled = true;
    close();
  };
  button.addEventListener("click", () => onButton());
  const say = (text) => (status.textContent = text);

  const bare = (text) =>
    text.toLowerCase().replace(/[\s\u00a0\u203a\u00bb\u2192>\[\]()]/g, "");
  const saysNext = (anchor) => {
    const text = anchor.textContent;
    const trimmed = text.replace(/\s/g, "");
    if (trimmed === "\u203a" || trimmed === "\u00bb") return true;
    if (NEXT_WORDS.includes(bare(text))) return true;
    return [...anchor.classList].some((word) => {
      word = word.toLowerCase();
      return word === "next" || word === "nxt" || /(^|[-_])(next|nxt)([-_]|$)/.test(word);
    });
  };
  const usable = (href) =>
    href && !href.startsWith("#") && !/^\s*javascript:/i.test(href);
  // The next page's address, as the command line finds it: <link rel="next">, <a
  // rel="next">, or an anchor whose text or class says next.
  const nextOf = (doc, base) => {
    const picks = [
      doc.querySelector('link[rel~="next" i][href]'),
      doc.querySelector('a[rel~="next" i][href]'),
      [...doc.querySelectorAll("a[href]")].find(saysNext),
    ];
    for (const element of picks) {
      const href = element && element.getAttribute("href");
      if (!usable(href)) continue;
      try {
        const url = new URL(href, base);
        url.hash = "";
        if (url.protocol === "http:" || url.protocol === "https:") return url.href;
      } catch (error) {
        // not an address: the next candidate
      }
    }
    return "";
  };
  // A page's text with its line breaks where the markup breaks lines.
  const BLOCKS = new Set(["P", "DIV", "PRE", "LI", "TR", "TABLE", "BLOCKQUOTE", "SECTION",
                          "ARTICLE", "H1", "H2", "H3", "H4", "H5", "H6", "DD", "DT"]);
  const SKIP = new Set(["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "HEAD"]);
  const textOf = (doc) => {
    const parts = [];
    const walk = (node) => {
      for (let child = node.firstChild; child; child = child.nextSibling) {
        if (child.nodeType === 3) parts.push(child.data);
        else if (child.nodeType !== 1 || SKIP.has(child.tagName) || child === host) continue;
        else if (child.tagName === "BR") parts.push("\n");
        else {
          const block = BLOCKS.has(child.tagName);
          if (block) parts.push("\n");
          walk(child);
          if (block) parts.push("\n");
        }
      }
    };
    walk(doc.body || doc.documentElement);
    return parts.join("");
  };
  const charsetOf = (response, bytes) => {
    const header = /charset=["']?([\w-]+)/i.exec(response.headers.get("content-type") || "");
    if (header) return header[1];
    const head = new TextDecoder("latin1").decode(bytes.slice(0, 4096));
    const meta = /<meta[^>]+charset=["']?([\w-]+)/i.exec(head);
    return meta ? meta[1] : "utf-8";
  };
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const fetchPage = async (url) => {
    for (let tries = 0; ; ++tries) {
      const response = await fetch(url, { credentials: "include", redirect: "follow" });
      if ((response.status === 429 || response.status === 503) && tries < 3) {
        const wait = Number(response.headers.get("retry-after")) || 5;
        if (wait > MOST_WAIT) throw new Error(`服务器忙（HTTP ${response.status}）`);
        say(`服务器忙，${wait} 秒后再试 ...`);
        await pause(wait * 1000);
        continue;
      }
      if (!response.ok) throw new Error(`服务器回答 HTTP ${response.status}`);
      if (new URL(response.url).origin !== location.origin)
        throw new Error("它转向了别的网站，没有跟过去");
      const bytes = new Uint8Array(await response.arrayBuffer());
      let decoder;
      try {
        decoder = new TextDecoder(charsetOf(response, bytes));
      } catch (error) {
        decoder = new TextDecoder("utf-8");
      }
      return { url: response.url, html: decoder.decode(bytes) };
    }
  };

  const texts = [textOf(document)];
  const seen = new Set([location.href.split("#")[0]]);
  let doc = document, base = location.href, end = "";
  try {
    while (!cancelled) {
      if (texts.length >= MOST_PAGES) { end = `到了 ${MOST_PAGES} 页的上限`; break; }
      const next = nextOf(doc, base);
      if (!next) { end = "帖子到此为止"; break; }
      if (seen.has(next)) { end = "下一页已读过：帖子到此为止"; break; }
      if (new URL(next).origin !== location.origin) { end = "下一页在别的网站，没有跟过去"; break; }
      seen.add(next);
      say(`正在读取第 ${texts.length + 1} 页 ...`);
      await pause(GAP);
      const page = await fetchPage(next);
      if (cancelled) return;
      seen.add(page.url);
      doc = new DOMParser().parseFromString(page.html, "text/html");
      base = page.url;
      texts.push(textOf(doc));
    }
  } catch (error) {
    // A fetch the forum's security policy forbids fails as a network error.
    const policy = error instanceof TypeError
      ? "。论坛的安全策略可能不许书签读取别的页：请改用 ZOLK 附件工具的“从网址解码...”" +
        "或 zolkattach decode 网址"
      : "";
    end = `第 ${texts.length + 1} 页读取失败：${error.message}${policy}`;
  }
  if (cancelled) return;
  const thread = texts.join("\r\n");
  const done = `已读取 ${texts.length} 页（${end}）`;
  try {
    await navigator.clipboard.writeText(thread);
    say(`${done}，整个帖子已复制到剪贴板：粘贴到 ZOLK 附件工具里解码。`);
    button.textContent = "关闭";
    onButton = close;
  } catch (error) {
    // The page lost its focus while the pages came: a click gives the copy its turn.
    say(`${done}。浏览器没让复制（${error.message}），请点“复制”。`);
    button.textContent = "复制";
    onButton = async () => {
      try {
        await navigator.clipboard.writeText(thread);
        say(`${done}，整个帖子已复制到剪贴板。`);
      } catch (again) {
        say(`还是不能复制（${again.message}）。`);
      }
      button.textContent = "关闭";
      onButton = close;
    };
  }
})();
