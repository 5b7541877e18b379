// What both bookmarklets read of a forum's pages, put into each of them by the build at its
// marker: a page's next page, the address its links resolve against, its character set.
const NEXT_WORDS = ["下一页", "下页", "下一頁", "下頁", "next", "nextpage"];
const ARROWS = [">", "\u203a", "\u00bb"];
// The next page's address, as the command line finds it: <link rel="next">, <a
// rel="next">, or an anchor whose text, title, aria-label or class says next. An arrow
// alone (">", "›", "»") says next only with a title, a rel or a class that says so: a
// row of page numbers ends in one that leads to the last page.
const bare = (text) =>
  text.toLowerCase().replace(/[\s\u00a0\u203a\u00bb\u2192>\[\]()]/g, "");
// A title's first words: "下一页 - 结果从 11 到 20，共 120 条", "Next Page - Results 11 to 20".
const leadOf = (text) => text.split(/\s[-\u2013\u2014|]\s|[:\uff1a,\uff0c;\uff1b]/)[0];
const relSaysNext = (anchor) => /(^|\s)next(\s|$)/i.test(anchor.getAttribute("rel") || "");
const classSaysNext = (anchor) =>
  [...anchor.classList].some((word) => {
    word = word.toLowerCase();
    return word === "next" || word === "nxt" || /(^|[-_])(next|nxt)([-_]|$)/.test(word);
  });
const labelSaysNext = (anchor) =>
  ["title", "aria-label"].some((name) => {
    const label = anchor.getAttribute(name);
    return label !== null && NEXT_WORDS.includes(bare(leadOf(label)));
  });
const saysNext = (anchor) => {
  const text = anchor.textContent;
  if (ARROWS.includes(text.replace(/\s/g, "")))
    return labelSaysNext(anchor) || relSaysNext(anchor) || classSaysNext(anchor);
  return NEXT_WORDS.includes(bare(text)) || labelSaysNext(anchor) || classSaysNext(anchor);
};
const usable = (href) =>
  href && !href.startsWith("#") && !/^\s*javascript:/i.test(href);
// The address a page's links resolve against, as the browser takes it: its first <base
// href>, itself resolved against the page's address, or else the page's address.
const baseOf = (doc, address) => {
  const element = doc.querySelector("base[href]");
  try {
    const url = element && new URL(element.getAttribute("href"), address);
    if (url && (url.protocol === "http:" || url.protocol === "https:")) return url.href;
  } catch (error) {
    // not an address: the page's own
  }
  return address;
};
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

const charsetOf = (response, bytes) => {
  const header = /charset=["']?([\w-]+)/i.exec(response.headers.get("content-type") || "");
  if (header) return header[1];
  const head = new TextDecoder("latin1").decode(bytes.slice(0, 4096));
  const meta = /<meta[^>]+charset=["']?([\w-]+)/i.exec(head);
  return meta ? meta[1] : "utf-8";
};
