// Times the playground's engine in Chromium: for each file, how long the
// worker takes to explain it (the page's summary included), after the
// module has loaded. Needs the built site and tests/web's npm install.
//
//   node bench/playground.mjs [--site build-web/site] FILE...
import { createRequire } from "node:module";
import { mkdtempSync, readdirSync, rmSync, statSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { serve } from "../web/serve.mjs";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
let site = "build-web/site";
if (args[0] === "--site") site = args.splice(0, 2)[1];
if (args.length === 0) {
  console.error("usage: node bench/playground.mjs [--site build-web/site] FILE...");
  process.exit(2);
}

// The site and the file side by side, so that the page can fetch the file.
const folder = mkdtempSync(join(tmpdir(), "fdpreserve-playground-bench-"));
for (const name of readdirSync(site)) symlinkSync(resolve(site, name), join(folder, name));
const server = await serve(folder, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  console.log("file | bytes | explained in the worker (ms) | verdict");
  for (const file of args) {
    rmSync(join(folder, "input.txt"), { force: true });
    symlinkSync(resolve(file), join(folder, "input.txt"));
    const [ms, outcome] = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch("input.txt", { cache: "no-store" })).arrayBuffer());
      const worker = new Worker("worker.js");
      const ask = (message, transfer) =>
        new Promise((done) => {
          worker.onmessage = (event) => done(event.data);
          worker.postMessage(message, transfer);
        });
      await ask({ id: 0, kind: "explain", bytes: new Uint8Array([10]).buffer }, []);  // loads the module
      const started = performance.now();
      const reply = await ask({ id: 1, kind: "explain", bytes: bytes.buffer }, [bytes.buffer]);
      const took = performance.now() - started;
      worker.terminate();
      return [took, reply.error ?? `${reply.summary.verdict} (${reply.summary.dependencyCount} dependencies)`];
    });
    console.log(`${file} | ${statSync(file).size} | ${ms.toFixed(0)} | ${outcome}`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(folder, { recursive: true, force: true });
}
