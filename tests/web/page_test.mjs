// The web page in headless Chromium, driven by puppeteer-core with real mouse, touch and key
// input, against the site served on loopback: its state and its recordings are the native
// runner's to the byte, and its input, keys, panel and messages work as on the desktop.
// usage: node page_test.mjs SITE_DIR NATIVE_RUNNER

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serveIsolated, servePlain } from "./site_server.mjs";

const [siteDir, nativeRunner] = process.argv.slice(2).map((arg) => arg && path.resolve(arg));
if (!siteDir || !nativeRunner) {
  console.error("usage: node page_test.mjs SITE_DIR NATIVE_RUNNER");
  process.exit(2);
}
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "pelvanto-web-"));

// The native runner in the scratch folder, where the files the tests write are.
function native(args, options = {}) {
  return execFileSync(nativeRunner, args, { encoding: "utf8", maxBuffer: 1 << 28, cwd: scratch, ...options });
}

function writeScratch(name, text) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}

const results = [];
async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${error.stack || error}`);
  }
}

function assert(condition, what) {
  if (!condition) throw new Error(what);
}

function firstDifference(a, b) {
  const lines = [a.split("\n"), b.split("\n")];
  for (let i = 0; i < Math.max(lines[0].length, lines[1].length); ++i)
    if (lines[0][i] !== lines[1][i]) return `line ${i + 1}: page '${lines[0][i]}' native '${lines[1][i]}'`;
  return "none";
}

function assertSameText(page, expected, what) {
  assert(page === expected, `${what}: the page's text differs from the native runner's at ${firstDifference(page, expected)}`);
}

// Cross-origin isolated, as tools/web.sh --serve serves it, so that the page steps on threads;
// and as any plain static server does, where it steps on one.
const isolated = await serveIsolated(siteDir);
const plain = await servePlain(siteDir);
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pelvanto-chromium-"));
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${userDataDir}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args,
});
const pageErrors = [];

// A fresh page at `query`, ready: the World built and ?ticks done.
async function openPage(query, viewport = { width: 1400, height: 900 }, { base } = isolated) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("pageerror", (error) => pageErrors.push(`${query}: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") pageErrors.push(`${query}: console: ${message.text()}`);
  });
  await page.goto(`${base}index.html${query}`);
  await page.waitForFunction(() => window.pelvanto !== undefined);
  await page.evaluate(() => window.pelvanto.ready);
  return page;
}

// Canvas pixel (x, y) as a point of the page's viewport.
async function clientPoint(page, x, y) {
  return page.evaluate((x, y) => {
    const canvas = document.getElementById("world");
    const rect = canvas.getBoundingClientRect();
    return [rect.left + x * rect.width / canvas.width, rect.top + y * rect.height / canvas.height];
  }, x, y);
}

// The page's address as the page has it: page.url() learns of history.replaceState only later.
async function pageAddress(page) {
  return new URL(await page.evaluate(() => location.href));
}

function bodyPosition(state, index) {
  const fields = state.split("\n")[index].split(" ");
  return [Number(fields[1]), Number(fields[2])];
}

const ballWorld = "_cnt_pel=0&_cnt_balls=6&_kV=0.5";

await check("?seed=3&ticks=200 gives pelvanto-sim --seed 3 --ticks 200", async () => {
  const page = await openPage("?seed=3&ticks=200");
  assert(await page.evaluate(() => window.pelvanto.paused()), "the page is not paused after its ticks");
  assert(await page.evaluate(() => window.pelvanto.tick()) === 200, "the page did not run 200 ticks");
  assertSameText(await page.evaluate(() => window.pelvanto.state()), native(["--seed", "3", "--ticks", "200"]), "seed 3");
  await page.close();
});

await check("served cross-origin isolated, 2,400 balls step on threads to pelvanto-sim's bytes", async () => {
  const constants = { _W: "1600", _H: "1200", _cnt_pel: "0", _cnt_balls: "2400", _kV: "0.3" };
  const page = await openPage("?seed=6&ticks=60&" + new URLSearchParams(constants));
  assert(await page.evaluate(() => self.crossOriginIsolated), "the page is not cross-origin isolated");
  const threads = await page.evaluate(() => window.pelvanto.threads());
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  assert(threads > 1, `the page steps on ${threads} thread(s) with ${cores} cores`);
  const config = writeScratch("threads.ini", Object.entries(constants).map(([k, v]) => `${k} ${v}\n`).join(""));
  assertSameText(await page.evaluate(() => window.pelvanto.state()),
    native(["--config", config, "--seed", "6", "--ticks", "60"]), `the world on ${threads} threads`);
  await page.click("#panel-toggle");
  await page.waitForFunction((threads) => document.getElementById("figures").textContent.includes(` on ${threads} threads;`),
    { timeout: 5000 }, threads);
  await page.close();
});

await check("a site copied without the threads' worker script says so and does not hang", async () => {
  const copy = path.join(scratch, "site-without-worker");
  fs.cpSync(siteDir, copy, { recursive: true });
  fs.rmSync(path.join(copy, "pelvanto-web-threads.worker.js"));
  const { server, base } = await serveIsolated(copy);
  const page = await browser.newPage();
  try {
    await page.goto(`${base}index.html?ticks=5`);
    await page.waitForFunction(() => window.pelvanto !== undefined);
    const failure = await page.evaluate(() => window.pelvanto.ready.then(() => "", (error) => error.message));
    assert(failure.includes("pelvanto-web-threads.worker.js"), `the page's start ended with '${failure}'`);
    const said = await page.evaluate(() => window.pelvanto.message());
    assert(said === `the page cannot start: ${failure}`, `the page says '${said}'`);
  } finally {
    await page.close();
    server.kill();
  }
});

await check("a chain world by URL constants gives the native run of the same constants", async () => {
  const constants = { _cnt_pel: "6", _cnt_nodes: "15", _pel_circle: "1", _cnt_balls: "10", _kV: "0.3", _kG: "150" };
  const query = "?seed=9&ticks=150&" + new URLSearchParams(constants);
  const page = await openPage(query);
  const config = writeScratch("chains.ini", Object.entries(constants).map(([k, v]) => `${k} ${v}\n`).join(""));
  assertSameText(await page.evaluate(() => window.pelvanto.state()),
    native(["--config", config, "--seed", "9", "--ticks", "150"]), "chain world");
  // The address keeps the seed and the changed constants, so a link shows the same world.
  const address = await pageAddress(page);
  assert(address.searchParams.get("seed") === "9" && address.searchParams.get("_cnt_pel") === "6",
    `the address does not carry the world: ${address}`);
  await page.close();
});

await check("a replay opened through the file input plays to pelvanto-sim --replay's state, then goes on live", async () => {
  const page = await openPage("?ticks=1");
  const input = await page.$("#replay-file");
  await input.uploadFile(path.join(repo, "docs/example.replay"));
  await page.waitForFunction(() => window.pelvanto.message().startsWith("playing"));
  assert(await page.evaluate(() => window.pelvanto.tick()) === 0, "the replay does not start at tick 0");
  await page.evaluate(() => window.pelvanto.runTicks(319));
  assertSameText(await page.evaluate(() => window.pelvanto.state()),
    native(["--replay", path.join(repo, "docs/example.replay")]), "example.replay");
  // Live after the end: the recording holds the replay's events and its constants.
  const replay = await page.evaluate(() => window.pelvanto.replay());
  assertSameText(native(["--replay", writeScratch("again.replay", replay)]),
    await page.evaluate(() => window.pelvanto.state()), "the page's recording of the replay");
  await page.close();
});

await check("a broken replay gets the runner's one-line message and leaves the world as it was", async () => {
  const page = await openPage("?seed=4&ticks=5");
  const before = await page.evaluate(() => window.pelvanto.state());
  const broken = writeScratch("broken.replay", "pelvanto-replay 1\nseed 3\nat 5 wobble\nend 9\n");
  let nativeError = "";
  try {
    native(["--replay", "broken.replay"], { stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    nativeError = error.stderr.replace(/^pelvanto-sim: /, "").replace(/; stopping\n$/, "");
  }
  assert(nativeError.startsWith("broken.replay:3:"), `unexpected native message: ${nativeError}`);
  const input = await page.$("#replay-file");
  await input.uploadFile(broken);
  await page.waitForFunction(() => window.pelvanto.message() !== "");
  const message = await page.evaluate(() => window.pelvanto.message());
  assert(message === `${nativeError}; the world is unchanged`, `the page says '${message}', the runner '${nativeError}'`);
  assert(await page.evaluate(() => window.pelvanto.state()) === before, "the world changed");
  await page.close();
});

await check("a real mouse drag moves the ball and replays natively to the page's state", async () => {
  const page = await openPage(`?seed=5&ticks=40&${ballWorld}`);
  const ball = 2;
  const [bx, by] = bodyPosition(await page.evaluate(() => window.pelvanto.state()), ball);
  const height = await page.evaluate(() => document.getElementById("world").height);
  const [sx, sy] = await clientPoint(page, bx, height - by);
  const target = [600, 300];
  const [tx, ty] = await clientPoint(page, target[0], height - target[1]);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  // Taken while paused, as on the desktop; then the world runs.
  assert(await page.evaluate(() => window.pelvanto.dragged()) === ball, "the press did not take the ball");
  await page.keyboard.press("Space");
  for (let i = 1; i <= 10; ++i) {
    await page.mouse.move(sx + (tx - sx) * i / 10, sy + (ty - sy) * i / 10);
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
  // Held there until the ball is at the mouse.
  await page.waitForFunction((ball, x, y) => {
    const f = window.pelvanto.state().split("\n")[ball].split(" ");
    return Math.hypot(Number(f[1]) - x, Number(f[2]) - y) < 20;
  }, { timeout: 15000 }, ball, ...target);
  await page.mouse.up();
  await page.evaluate(() => window.pelvanto.runTicks(20));
  const [replay, state] = await page.evaluate(() => [window.pelvanto.replay(), window.pelvanto.state()]);
  assert(/at \d+ press 2 /.test(replay) && /at \d+ move /.test(replay) && /at \d+ release/.test(replay),
    `the recording lacks the drag:\n${replay}`);
  assertSameText(state, native(["--replay", writeScratch("drag.replay", replay)]), "the dragged run");
  await page.close();
});

await check("a touch drag on a phone-sized screen moves a body", async () => {
  const page = await openPage(`?seed=5&ticks=40&${ballWorld}`, { width: 390, height: 844, isMobile: true, hasTouch: true });
  const scaled = await page.evaluate(() => document.getElementById("world").getBoundingClientRect().width);
  assert(scaled <= 390, `the canvas is ${scaled} px wide on a 390 px screen`);
  const ball = 2;
  const [bx, by] = bodyPosition(await page.evaluate(() => window.pelvanto.state()), ball);
  const height = await page.evaluate(() => document.getElementById("world").height);
  const [sx, sy] = await clientPoint(page, bx, height - by);
  const [tx, ty] = await clientPoint(page, 200, height - 400);
  await page.touchscreen.touchStart(sx, sy);
  assert(await page.evaluate(() => window.pelvanto.dragged()) === ball, "the touch did not take the ball");
  await page.keyboard.press("Space");
  for (let i = 1; i <= 10; ++i) {
    await page.touchscreen.touchMove(sx + (tx - sx) * i / 10, sy + (ty - sy) * i / 10);
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
  await page.waitForFunction((ball) => {
    const f = window.pelvanto.state().split("\n")[ball].split(" ");
    return Math.hypot(Number(f[1]) - 200, Number(f[2]) - 400) < 20;
  }, { timeout: 15000 }, ball);
  await page.touchscreen.touchEnd();
  assert(await page.evaluate(() => window.pelvanto.dragged()) === -1, "the body is still held after the touch ended");
  // The buttons, as a finger pauses and steps the world on a phone.
  await page.tap("#pause");
  assert(await page.evaluate(() => window.pelvanto.paused()), "tapping Pause did not pause");
  const tick = await page.evaluate(() => window.pelvanto.tick());
  await page.tap("#step");
  assert(await page.evaluate(() => window.pelvanto.tick()) === tick + 1, "tapping Step did not step one tick");
  await page.screenshot({ path: path.join(scratch, "phone.png") });
  await page.close();
});

await check("Space pauses and runs, N steps one tick while paused, R and Shift+R restart", async () => {
  const page = await openPage("?seed=8&ticks=3");
  const tick = () => page.evaluate(() => window.pelvanto.tick());
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.pelvanto.tick() > 5);
  await page.keyboard.press("Space");
  const stopped = await tick();
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert(await tick() === stopped, "the page kept ticking after Space paused it");
  await page.keyboard.press("KeyN");
  assert(await tick() === stopped + 1, "N did not step one tick");
  const seedState = native(["--seed", "8", "--ticks", "0"]);
  await page.keyboard.press("KeyR");
  assert(await tick() === 0, "R did not restart");
  assertSameText(await page.evaluate(() => window.pelvanto.state()), seedState, "R's restart with the same seed");
  await page.keyboard.down("Shift");
  await page.keyboard.press("KeyR");
  await page.keyboard.up("Shift");
  const seed = (await pageAddress(page)).searchParams.get("seed");
  assert(seed !== "8", "Shift+R kept the seed");
  assertSameText(await page.evaluate(() => window.pelvanto.state()), native(["--seed", seed, "--ticks", "0"]),
    "Shift+R's new seed");
  await page.close();
});

await check("the panel refuses _dt 0 with its message and takes _kV at once", async () => {
  const page = await openPage("?seed=2&ticks=10");
  await page.click("#panel-toggle");
  const before = await page.evaluate(() => window.pelvanto.state());
  await page.click("#const-_dt", { clickCount: 3 });
  await page.keyboard.type("0");
  await page.keyboard.press("Enter");
  const message = await page.evaluate(() => window.pelvanto.message());
  assert(message === "_dt 0 is not a time step (must be above 0); nothing changed", `the panel said '${message}'`);
  assert(await page.$eval("#const-_dt", (input) => input.value) === "0.01", "the field does not show _dt again");
  assert(await page.evaluate(() => window.pelvanto.state()) === before, "the refusal changed the world");
  await page.click("#const-_kV", { clickCount: 3 });
  await page.keyboard.type("0.25");
  await page.keyboard.press("Enter");
  const address = await pageAddress(page);
  assert(address.searchParams.get("_kV") === "0.25", `the address lacks _kV: ${address}`);
  await page.evaluate(() => window.pelvanto.runTicks(10));
  // Ten ticks at the default _kV, then ten at 0.25: the same as a run of 20 with _kV 0.25 differs.
  const after = await page.evaluate(() => window.pelvanto.state());
  assert(after !== native(["--seed", "2", "--ticks", "20"]), "_kV changed nothing");
  await page.close();
});

await check("a world over 100000 bodies by URL is refused on the page and the default world stands", async () => {
  const page = await openPage("?_cnt_balls=200000&ticks=0");
  const message = await page.evaluate(() => window.pelvanto.message());
  assert(message.includes("_cnt_balls 200000") && message.includes("at most 100000 fit"), `the page said '${message}'`);
  assertSameText(await page.evaluate(() => window.pelvanto.state()), native(["--ticks", "0"]), "the default world");
  await page.close();
});

await check("from a plain static server, a big world's ticks on one thread span frames: the page answers, says how far it is, and events wait for the tick's end", async () => {
  const page = await openPage("?_W=4000&_H=3000&_cnt_pel=0&_cnt_balls=9000&_RB=6&ticks=2", { width: 1400, height: 1400 }, plain);
  assert(!await page.evaluate(() => self.crossOriginIsolated), "the plain server's page is cross-origin isolated");
  assert(await page.evaluate(() => window.pelvanto.threads()) === 1, "the page without isolation steps on more than one thread");
  // A ball inside the box, out of the burst's tangle below the floor.
  const lines = (await page.evaluate(() => window.pelvanto.state())).trim().split("\n");
  const ball = lines.findIndex((_, i) => {
    const [x, y] = bodyPosition(lines.join("\n"), i);
    return x > 100 && x < 3900 && y > 100 && y < 2900;
  });
  const [bx, by] = bodyPosition(lines.join("\n"), ball);
  const height = await page.evaluate(() => document.getElementById("world").height);
  const [sx, sy] = await clientPoint(page, bx, height - by);
  // Between ticks a press acts at once.
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  assert(await page.evaluate(() => window.pelvanto.dragged()) === ball, `the press between ticks did not take ball ${ball}`);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.pelvanto.substepsDone() > 0, { polling: 5 });
  // One round trip to the page: it waits for the frame under way, not for the tick.
  const asked = Date.now();
  const line = await page.evaluate(() => document.getElementById("progress").textContent);
  const answered = Date.now() - asked;
  assert(answered < 1000, `the page took ${answered} ms to answer during a tick`);
  assert(/^tick \d+(, substep \d+ of 30)?: the last took \d+ ms/.test(line), `the progress line says '${line}'`);
  // In the middle of a tick the release waits for its end.
  await page.mouse.move(sx + 40, sy - 40);
  // What the release did, seen as soon as the page has handled it.
  await page.evaluate(() => document.getElementById("world").addEventListener("pointerup", () => {
    window.atRelease = [window.pelvanto.substepsDone(), window.pelvanto.dragged()];
  }));
  await page.waitForFunction(() => window.pelvanto.substepsDone() > 0, { polling: 5 });
  await page.mouse.up();
  const [substep, held] = await page.evaluate(() => window.atRelease);
  assert(substep === 0 || held === ball, "the release acted in the middle of a tick");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.pelvanto.substepsDone() === 0);
  assert(await page.evaluate(() => window.pelvanto.dragged()) === -1, "the release never acted");
  const [replay, state] = await page.evaluate(() => [window.pelvanto.replay(), window.pelvanto.state()]);
  assertSameText(state, native(["--replay", writeScratch("big.replay", replay)]), "the big world's run");
  await page.close();
});

await check("the page's picture after 100 ticks of seed 1 shows the desktop's bodies in the desktop's places", async () => {
  const page = await openPage("?seed=1&ticks=100");
  const pixels = await page.evaluate(() => {
    const canvas = document.getElementById("world");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, rgba: Array.from(data) };
  });
  await page.screenshot({ path: path.join(scratch, "desktop-size.png") });
  const png = path.join(scratch, "desktop.png");
  native(["--seed", "1", "--ticks", "100", "--png", png, "--size", `${pixels.width}x${pixels.height}`]);
  const desktop = execFileSync("convert", [png, "-depth", "8", "rgba:-"], { maxBuffer: 1 << 28 });
  assert(desktop.length === pixels.rgba.length, `the pictures differ in size: ${desktop.length} and ${pixels.rgba.length}`);
  // Every body's centre pixel holds its fill colour in both pictures.
  const state = await page.evaluate(() => window.pelvanto.state());
  const bodies = state.trim().split("\n").length;
  for (let i = 0; i < bodies; ++i) {
    const [x, y] = bodyPosition(state, i);
    const at = 4 * (Math.floor(pixels.height - y) * pixels.width + Math.floor(x));
    for (let c = 0; c < 3; ++c)
      assert(Math.abs(desktop[at + c] - pixels.rgba[at + c]) <= 8,
        `body ${i}: the centre pixel is ${pixels.rgba.slice(at, at + 3)} on the page, ${[...desktop.slice(at, at + 3)]} on the desktop`);
  }
  // Antialiased edges differ; little else may.
  let differing = 0;
  for (let at = 0; at < desktop.length; at += 4)
    if ([0, 1, 2].some((c) => Math.abs(desktop[at + c] - pixels.rgba[at + c]) > 64)) ++differing;
  const share = differing / (desktop.length / 4);
  console.log(`     ${(100 * share).toFixed(3)} % of the pixels differ by more than 64 in a channel`);
  assert(share < 0.005, `${(100 * share).toFixed(2)} % of the pixels differ`);
});

await check("no page error in any of it", async () => {
  assert(pageErrors.length === 0, pageErrors.join("\n"));
});

await browser.close();
isolated.server.kill();
plain.server.kill();
fs.rmSync(userDataDir, { recursive: true, force: true });
const failed = results.filter((r) => !r.ok).length;
// The scratch files and pictures stay for a look when a check failed.
if (!failed) fs.rmSync(scratch, { recursive: true, force: true });
console.log(failed ? `web: ${failed} of ${results.length} page checks failed (files and pictures in ${scratch})`
  : `web: the page passes all ${results.length} checks in headless Chromium`);
process.exit(failed ? 1 : 0);
