// The step in the web page, in headless Chromium: milliseconds a tick over `ticks` ticks after
// 10 warm-up ticks, the median of three pages, and the threads the page stepped on. Served
// plainly the page steps on one thread; with --isolated, cross-origin isolated as tools/web.sh
// --serve serves it, on as many as the world and the cores give.
// usage: node bench/web_step.mjs SITE_DIR TICKS QUERY [--isolated]   (QUERY: the world's URL constants)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
// puppeteer-core as the page's tests install it (npm ci in tests/web).
const { default: puppeteer } = await import(path.join(repo, "tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js"));
const { serveIsolated, servePlain } = await import(path.join(repo, "tests/web/site_server.mjs"));
const [siteDir, ticks, query = "", mode = ""] = process.argv.slice(2);
const { server, base } = await (mode === "--isolated" ? serveIsolated : servePlain)(siteDir);
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pelvanto-bench-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking", `--user-data-dir=${userDataDir}`];
if (process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args });
const times = [];
let threads = 0;
for (let run = 0; run < 3; ++run) {
  const page = await browser.newPage();
  await page.goto(`${base}index.html?ticks=10&${query}`);
  await page.waitForFunction(() => window.pelvanto !== undefined);
  await page.evaluate(() => window.pelvanto.ready);
  const ms = await page.evaluate((n) => window.pelvanto.runTicks(n), Number(ticks));
  threads = await page.evaluate(() => window.pelvanto.threads());
  times.push(ms / Number(ticks));
  await page.close();
}
await browser.close();
server.kill();
fs.rmSync(userDataDir, { recursive: true, force: true });
times.sort((a, b) => a - b);
console.log(`${times[1].toFixed(3)} ${threads}`);
