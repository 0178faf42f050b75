// The playground in a real browser: Chromium, driven by playwright-core,
// against the built site served on localhost. Every verdict and every
// downloaded output is compared with what the command-line tool says about
// the same bytes.
//
//   FDPRESERVE_SITE  the built site (default: build-web/site)
//   FDPRESERVE_CLI   the command-line tool (default: build-tests/fdpreserve, then build/fdpreserve)
//   CHROMIUM         the browser (default: /usr/bin/chromium)

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "../../web/serve.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const site = resolve(root, process.env.FDPRESERVE_SITE ?? "build-web/site");
const cli =
  process.env.FDPRESERVE_CLI ??
  [join(root, "build-tests/fdpreserve"), join(root, "build/fdpreserve")].find((path) => existsSync(path));
const scratch = mkdtempSync(join(tmpdir(), "fdpreserve-web-"));

// What the command-line tool writes for these bytes.
function toolOutput(bytes) {
  const input = join(scratch, "input"), output = join(scratch, "output");
  writeFileSync(input, bytes);
  execFileSync(cli, [input, output]);
  return readFileSync(output);
}

const toolVerdict = (bytes) => toolOutput(bytes).toString("latin1").trimEnd().split("\n").pop();

const kLossy = "A,B\nA,C\n\nA->B\nB->C\n";
const kPreserving = "Emp,Dept\nDept,Manager\n\nEmp->Dept\nDept->Manager\nEmp->Manager\n";

let server, browser, base;

before(async () => {
  assert.ok(existsSync(join(site, "index.html")), `no site at ${site}: build it first`);
  assert.ok(cli, "no command-line tool: build it first, or set FDPRESERVE_CLI");
  server = await serve(site, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page, with every request it makes recorded.
async function open(url = base) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.requests = [];
  page.on("request", (request) => page.requests.push(request.url()));
  await page.goto(url);
  return page;
}

async function verdictOf(page, expected) {
  await page.waitForFunction(
    (text) => document.getElementById("verdict").textContent === text &&
              !document.getElementById("verdict").classList.contains("busy"),
    expected,
  );
  return page.locator("#verdict").textContent();
}

describe("the local server", () => {
  // What serve.mjs says, and its status, for these arguments.
  function serveSays(args) {
    try {
      execFileSync(process.execPath, [join(root, "web/serve.mjs"), ...args], { stdio: "pipe", timeout: 10000 });
      return { status: 0, err: "" };
    } catch (error) {
      return { status: error.status, err: error.stderr.toString() };
    }
  }

  test("says why it cannot serve, in the tool's words, with status 2", () => {
    const missing = serveSays([join(scratch, "no-such-site"), "0"]);
    assert.equal(missing.status, 2);
    assert.match(missing.err, /^fdpreserve: cannot serve '.*no-such-site': it holds no playground \(index\.html\); build it first/);
    const busy = serveSays([site, String(server.address().port)]);
    assert.equal(busy.status, 2);
    assert.match(busy.err, /^fdpreserve: cannot listen on 127\.0\.0\.1:\d+: it is in use; give another PORT, or 0 for any free one\n$/);
    assert.doesNotMatch(busy.err, /at .*\.mjs:\d+/);
  });
});

describe("the playground", () => {
  test("on a phone, keeps the verdict at the foot of the screen only while the keyboard is down", async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    const page = await context.newPage();
    await page.goto(base);
    const position = () => page.locator(".verdict").evaluate((node) => getComputedStyle(node).position);
    assert.equal(await position(), "sticky");
    // The on-screen keyboard takes the height away: the verdict no longer
    // covers the editor's last lines, where the caret is.
    await page.setViewportSize({ width: 390, height: 480 });
    assert.equal(await position(), "static");
    await context.close();
  });

  test("forgets the name of an opened example once its text is typed over", async () => {
    const page = await open();
    await page.locator("#examples button").first().click();
    await page.waitForFunction(() => document.getElementById("source-text").textContent.startsWith("Opened "));
    await page.locator("#input").press("End");
    await page.locator("#input").type("X");
    assert.equal(await page.locator("#source-text").textContent(), "");
    await page.context().close();
  });

  test("designs the relation: a closure step by step, a minimal cover, 3NF and BCNF, as the tool does", async () => {
    const page = await open();
    const input = "A,B,C,D,E\n\nA->B,C\nC,D->E\nB->D\nE->A\n";
    await page.locator("#input").fill(input);
    await page.locator("#closure-names").fill("B,C");
    await page.locator("#closure-go").click();
    await page.waitForFunction(() => document.getElementById("closure").textContent.includes("+ ="));
    assert.match(await page.locator("#closure").textContent(), /\{B, C\}\+ = \{A, B, C, D, E\}/);
    assert.match(await page.locator("#closure").textContent(), /B -> D \(line 5, column 1\) adds D/);
    await page.locator("#design-go").click();
    await page.waitForFunction(() => document.getElementById("design").textContent.includes("BCNF decomposition"));
    const design = await page.locator("#design").textContent();
    assert.match(design, /Minimal cover \(4 dependencies\)/);
    assert.match(design, /3NF synthesis \(4 components\)/);
    assert.match(design, /Preserves every dependency: yes; lossless: yes; every component in 3NF: yes/);
    assert.match(design, /It does not preserve 1 dependency of the cover \(the 3NF synthesis does\):C, D -> E/);
    // The same design as the command-line tool's.
    writeFileSync(join(scratch, "design"), input);
    const tool = JSON.parse(execFileSync(cli, ["--design", "--json", join(scratch, "design")]).toString());
    assert.deepEqual(tool.bcnf_lost, [{ left: ["C", "D"], right: ["E"] }]);
    assert.match(design, new RegExp(`BCNF decomposition \\(${tool.bcnf.length} components\\)`));
    await page.context().close();
  });

  test("says a file read not as meant is to be checked by hand, and a join lost to an attribute in no component", async () => {
    const page = await open();
    const input = "A, B\nB,C\n\nA->B\nB->D\n";
    await page.locator("#input").fill(input);
    await verdictOf(page, toolVerdict(input));
    assert.match(await page.locator("#verdict-meaning").textContent(), /Lossless join: no; .* Check by hand: space\.$/);
    assert.match(await page.locator("#lossless").textContent(), /Lossy: D is in no component, so no join of the components gives back the relation/);
    await page.context().close();
  });

  test("decides as the user types, and shows a lost dependency with its proof", async () => {
    const page = await open();
    await page.locator("#input").pressSequentially(kLossy);
    assert.equal(await verdictOf(page, toolVerdict(kLossy)), "nem fuggosegorzo");
    const lost = page.locator("#lost");
    assert.match(await lost.textContent(), /Closure of the left side through the components: \{B\}/);
    assert.match(await lost.textContent(), /Missing: \{C\}/);
    // The counterexample: a column for B (agreeing) and one for C (differing).
    const rows = await lost.locator("table tbody tr").allTextContents();
    assert.deepEqual(rows, ["100", "201"]);
    assert.match(await lost.textContent(), /Repair.*\{B, C\}/s);
    // A -> B joins the two components through A.
    // The chase to replay: the tableau to start from, each step's cells, the tableau after.
    assert.match(await page.locator("#lossless").textContent(), /Lossless: the chase makes row 2 .*by dependency 1: rows 1 and 2; B: b2 becomes a in row 2/s);
    assert.equal(await page.locator("#lossless table").count(), 2);
    // The whole grade beside the verdict.
    assert.match(await page.locator("#verdict-meaning").textContent(),
      /does not preserve the dependencies\. Lossless join: yes; BCNF: 2 of 2 components; third normal form: 2 of 2 components\.$/);
    // Every dependency's status; a derivation's steps on demand.
    assert.match(await page.locator("#dependencies").textContent(), /inside component #1.*LOST: missing C/s);
    await page.context().close();
  });

  test("shows the verdict on a phone without scrolling", async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(base);
    await page.locator("#input").fill(kLossy);
    await verdictOf(page, toolVerdict(kLossy));
    await page.evaluate(() => window.scrollTo(0, 0));
    const seen = await page.evaluate(() => {
      const box = document.getElementById("verdict").getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0;
    });
    assert.ok(seen, "the verdict is not on the first screen of a phone");
    await context.close();
  });

  test("shows a lossy join's tableau", async () => {
    const page = await open();
    await page.locator("#input").fill("A,B\nC,D\n\nA->B\nC->D\n");
    await page.waitForFunction(() => document.getElementById("lossless").textContent.startsWith("Lossy"));
    assert.equal(await verdictOf(page, "fuggosegorzo"), "fuggosegorzo");
    // Row by row, "a" distinguished and marked so, "bN" row N's own value.
    const rows = await page.locator("#lossless table tbody tr").allTextContents();
    assert.deepEqual(rows, ["1aab1b1", "2b2b2aa"]);
    assert.equal(await page.locator("#lossless td.distinguished").count(), 4);
    assert.match(await page.locator("#lossless").textContent(), /row 1 \(component #1\) lacks C, D/);
    assert.match(await page.locator("#normal-forms").textContent(), /Keys: \{A\}Prime \(in some key\): \{A\}Holds here: \{A\} -> \{B\}BCNF: yesThird normal form: yes/);
    await page.context().close();
  });

  test("says when the repair breaks BCNF, and which given dependencies break a form", async () => {
    const page = await open();
    await page.locator("#input").fill("Street,Zip\nCity,Zip\n\nStreet,City->Zip\nZip->City\n");
    assert.equal(await verdictOf(page, "nem fuggosegorzo"), "nem fuggosegorzo");
    assert.match(await page.locator("#lost").textContent(),
      /\{City, Street, Zip\}not in BCNF: \{Zip\} -> \{City\} holds there and \{Zip\} is not a superkey/);
    await page.locator("#input").fill("Street,City,Zip\n\nStreet,City->Zip\nZip->City\n");
    await page.waitForFunction(() => document.getElementById("normal-forms").textContent.includes("superkey"));
    assert.match(await page.locator("#normal-forms").textContent(), /given dependencies that break it: 2\)/);
    await page.context().close();
  });

  test("takes pasted text", async () => {
    const page = await open();
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: base });
    await page.evaluate((text) => navigator.clipboard.writeText(text), kPreserving);
    await page.locator("#input").focus();
    await page.keyboard.press("Control+V");
    assert.equal(await page.locator("#input").inputValue(), kPreserving);
    assert.equal(await verdictOf(page, toolVerdict(kPreserving)), "fuggosegorzo");
    await page.context().close();
  });

  test("takes a file with CR LF line ends byte for byte, warns, and downloads the tool's very output", async () => {
    const bytes = Buffer.from("A,B\r\nB,C\r\n\r\nA->C\r\nA->B\r\n");
    const page = await open();
    await page.locator("#file").setInputFiles({ name: "crlf.txt", mimeType: "text/plain", buffer: bytes });
    await verdictOf(page, toolVerdict(bytes));
    assert.match(await page.locator("#source").textContent(), /byte for byte/);
    assert.match(await page.locator("#warnings").textContent(), /crlf/);
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("#download").click()]);
    assert.deepEqual(readFileSync(await download.path()), toolOutput(bytes));
    await page.context().close();
  });

  test("takes a file dropped on the editor", async () => {
    const page = await open();
    const dropped = await page.evaluateHandle((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], "dropped.txt", { type: "text/plain" }));
      return transfer;
    }, kLossy);
    await page.locator("#input").dispatchEvent("drop", { dataTransfer: dropped });
    await page.waitForFunction((text) => document.getElementById("input").value === text, kLossy);
    await verdictOf(page, toolVerdict(kLossy));
    assert.match(await page.locator("#source").textContent(), /dropped\.txt/);
    await page.context().close();
  });

  test("keeps the input in a link that reproduces it, bytes that are not UTF-8 included", async () => {
    const bytes = Buffer.from([0x41, 0x2c, 0xff, 0x0a, 0x0a, 0x41, 0x2d, 0x3e, 0xff, 0x0a, 0xff, 0x2d, 0x3e, 0x42, 0x0a]);
    const page = await open();
    await page.locator("#file").setInputFiles({ name: "bytes.txt", mimeType: "text/plain", buffer: bytes });
    const expected = toolVerdict(bytes);
    await verdictOf(page, expected);
    await page.waitForFunction(() => location.hash.startsWith("#input="));
    const link = page.url();
    const again = await open(link);
    await verdictOf(again, expected);
    const [download] = await Promise.all([again.waitForEvent("download"), again.locator("#download").click()]);
    assert.deepEqual(readFileSync(await download.path()), toolOutput(bytes));
    await page.context().close();
    await again.context().close();
  });

  test("opens every example with a click, from the keyboard alone", async () => {
    const page = await open();
    const buttons = page.locator("#examples button");
    await buttons.first().waitFor();
    const names = await buttons.allTextContents();
    assert.ok(names.length >= 3);
    for (let i = 0; i < names.length; ++i) {
      await buttons.nth(i).focus();
      await page.keyboard.press("Enter");
      const bytes = readFileSync(join(root, "examples", `${names[i]}.txt`));
      await page.waitForFunction((text) => document.getElementById("input").value === text, bytes.toString());
      await verdictOf(page, toolVerdict(bytes));
    }
    await page.context().close();
  });

  test("links each warning to its line", async () => {
    const text = "A,B\n\nA->B\nA->C\n";  // C lies in no component: line 4
    const page = await open();
    await page.locator("#input").fill(text);
    await verdictOf(page, toolVerdict(text));
    await page.locator("#warnings a", { hasText: "line 4" }).click();
    const selected = await page.evaluate(() => {
      const input = document.getElementById("input");
      return input.value.slice(input.selectionStart, input.selectionEnd);
    });
    assert.equal(selected, "A->C");
    await page.context().close();
  });

  test("decides a file of a megabyte without freezing the page, and asks nothing of any other host", async () => {
    let text = "";
    for (let i = 0; text.length < 1 << 19; ++i) text += `a${i},a${i + 1}\n`;
    const links = text.split("\n").length - 1;
    text += "\n";
    for (let i = 0; i < links; ++i) text += `a${i}->a${i + 1}\n`;
    text += `a0->a${links}\n`;
    const page = await open();
    const started = Date.now();
    await page.locator("#file").setInputFiles({ name: "large.txt", mimeType: "text/plain", buffer: Buffer.from(text) });
    // The page answers while the worker decides; the editor shows the
    // file's beginning, and the whole file is decided.
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    await verdictOf(page, toolVerdict(text));
    assert.ok(await page.locator("#input").evaluate((input) => input.readOnly && input.value.length < 70000));
    assert.ok(await page.locator("#edit-whole").isVisible());
    assert.match(await page.locator("#summary").textContent(), new RegExp(`${links + 1} dependencies`));
    console.log(`# a ${(text.length / (1 << 20)).toFixed(1)} MB file was decided in ${Date.now() - started} ms`);
    assert.ok(page.requests.every((url) => url.startsWith(base)), page.requests.join("\n"));
    await page.context().close();
  });
});
