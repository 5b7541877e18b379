// The page served on 127.0.0.1, for what file:// cannot be granted: pasting by the button
// with the clipboard allowed, and the words on pasting by hand where it is refused; the
// page installed, opening with the network gone straight after its first load; a module that
// does not start.
import { Check, Close, Fresh, Paste, TextOf, WaitFor, origin, thread } from "./harness.mjs";

export async function Run() {
  const served = await Fresh({ url: origin + "/", before: (page, context) =>
    context.overridePermissions(origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]) });
  await served.bringToFront();
  await served.evaluate((text) => navigator.clipboard.writeText(text), thread);
  await served.click("#pasteButton");
  const byButton = await WaitFor(served, "status", /^发现/);
  const byButtonFound = await served.$$eval("#found li .name", (names) => names.map((n) => n.firstChild.textContent));
  Check(byButton && byButtonFound.join() === "plain.bin",
        `pasted by the button: "${await TextOf(served, "status")}" ${byButtonFound}`);
  await Close(served);
  // Where the browser refuses: in a page of its own, whose clipboard refuses to be read.
  const refusing = await Fresh({ url: origin + "/" });
  await refusing.bringToFront();
  await refusing.evaluate(() => {
    for (const name of ["read", "readText"])
      Object.defineProperty(navigator.clipboard, name, { configurable: true,
        value: () => Promise.reject(new DOMException("Read permission denied.", "NotAllowedError")) });
  });
  await refusing.click("#pasteButton");
  await WaitFor(refusing, "status", /Ctrl\+V/);
  const refusedRead = await refusing.evaluate(() => ({ status: document.getElementById("status").textContent,
                                                       focused: document.activeElement.id }));
  Check(refusedRead.status.startsWith("浏览器没有允许网页读剪贴板") && refusedRead.status.includes("长按") &&
        refusedRead.focused === "pasteArea", `the clipboard refused to the button: "${refusedRead.status}"`);
  await Close(refusing);

  // Served, the page can be installed (its manifest and icon made in the page, its service
  // worker beside it), and after its first visit it opens with the network gone.
  const installed = await Fresh({ url: origin + "/", installable: true });
  await installed.evaluate(() => navigator.serviceWorker.ready);
  const cdp = await installed.createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  Check(installabilityErrors.length === 0, `served, the page can be installed (${JSON.stringify(installabilityErrors)})`);
  await installed.setOfflineMode(true);
  await installed.reload();
  await installed.click("#selfTest");
  await WaitFor(installed, "selfTestResult", /^自检/);
  const offline = await TextOf(installed, "selfTestResult");
  Check(/全部通过/.test(offline), `with the network gone, the installed page opens and works: "${offline}"`);
  await Close(installed);

  // A module that does not start: a paste says so, nothing is left running.
  const broken = await Fresh({ url: origin + "/broken", quiet: true });
  await Paste(broken, thread);
  Check(await WaitFor(broken, "status", /^网页的编解码模块没能启动/), `a module that does not start: "${await TextOf(broken, "status")}"`);
  await Close(broken);
}
