// The step in the web page, in headless Chromium: milliseconds a tick on the page's one
// thread, over `ticks` ticks after 10 warm-up ticks, the median of three pages.
// usage: node bench/web_step.mjs SITE_DIR TICKS QUERY   (QUERY: the world's URL constants)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
// puppeteer-core as the page's tests install it (npm ci in tests/web).
const { default: puppeteer } = await import(path.join(repo, "tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js"));
const [siteDir, ticks, query = ""] = process.argv.slice(2);
const port = 20000 + Math.floor(Math.random() * 30000);
const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "--directory", siteDir, String(port)], { stdio: "ignore" });
for (let up = false; !up;) {
  up = await fetch(`http://127.0.0.1:${port}/`).then(() => true, () => false);
  if (!up) await new Promise((resolve) => setTimeout(resolve, 50));
}
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pelvanto-bench-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking", `--user-data-dir=${userDataDir}`];
if (process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args });
const times = [];
for (let run = 0; run < 3; ++run) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/index.html?ticks=10&${query}`);
  await page.waitForFunction(() => window.pelvanto !== undefined);
  await page.evaluate(() => window.pelvanto.ready);
  const ms = await page.evaluate((n) => window.pelvanto.runTicks(n), Number(ticks));
  times.push(ms / Number(ticks));
  await page.close();
}
await browser.close();
server.kill();
fs.rmSync(userDataDir, { recursive: true, force: true });
times.sort((a, b) => a - b);
console.log(times[1].toFixed(3));
