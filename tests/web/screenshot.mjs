// Draws the README's picture of the playground from the built site, so that
// it shows the page as it is: a lossy example, on a wide screen.
//
//   node tests/web/screenshot.mjs [SITE] [PNG]   (defaults: build-web/site, docs/playground.png)

import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "../../web/serve.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const site = resolve(root, process.argv[2] ?? "build-web/site");
const png = resolve(root, process.argv[3] ?? "docs/playground.png");

const server = await serve(site, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.locator("#input").fill("Street,Zip\nCity,Zip\n\nStreet,City->Zip\nZip->City\n");
  await page.waitForFunction(() => document.getElementById("verdict").textContent === "nem fuggosegorzo");
  await page.screenshot({ path: png });
  console.log(`wrote ${png}`);
} finally {
  await browser.close();
  server.close();
}
