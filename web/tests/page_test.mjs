// The web page in headless Chromium, driven by puppeteer-core, one area after the other
// (each a file of page/, over page/harness.mjs), each check in a fresh page where what an
// earlier one left would reach it:
//   codec     the page's codec: a table of cases, the command line's pages read, files
//             encoded into exactly its pages, listed files kept, fresh workers, downloads,
//             the time from paste to list for 10 MB of pages
//   decode    pastes as a person pastes: statuses and cards, a forged paste, received names,
//             sizes, drags and drops, typing, files picked, folders and unreadable files,
//             a thread pasted in three pieces and gathered
//   encode    the encode tab: errors in the page's language, the size limit, a file gone,
//             copying that fails, progress, the self-test beside it
//   settings  settings as typed: applied, refused with what is valid, kept; recovery pages
//             marked
//   served    from 127.0.0.1: pasting by the button, installing and opening offline
//             straight after the first load, a module that does not start
//   look      tabs, sharing, a phone's screen, the bookmarklet's link and a phone's steps,
//             axe's accessibility rules in both colour schemes, and screenshots into
//             WORK_DIR/web-page.png and WORK_DIR/web-page-phone.png
//   details   the damaged page's words, the seconds waited, the self-test's labels, the
//             encode tab before a file, the prompt at 320 px, incomplete files of one name,
//             the icon, the keys that paste on a Mac
//   node page_test.mjs PAGE.html ZOLKATTACH WORK_DIR [AREA...]
import * as harness from "./page/harness.mjs";

const kAreas = ["codec", "decode", "encode", "settings", "served", "look", "details"];
const areas = process.argv.slice(5).length ? process.argv.slice(5) : kAreas;
try {
  for (const area of areas) {
    if (!kAreas.includes(area)) {
      harness.Check(false, `no area "${area}" (${kAreas.join(", ")})`);
      continue;
    }
    const { Run } = await import(`./page/${area}.mjs`);
    try {
      await Run();
    } catch (error) {
      harness.Check(false, `${area}: ${error.stack || error}`);
    }
    // What an area left open goes with it.
    for (const context of harness.browser.browserContexts())
      if (context !== harness.browser.defaultBrowserContext())
        await context.close();
  }
} finally {
  await harness.browser.close();
  harness.server.close();
}
process.exit(harness.failures ? 1 : 0);
