// The page: loads the WebAssembly World, runs a tick per frame, draws it, turns pointer, key
// and button events into the World's calls, and offers window.pelvanto to scripts and tests.
// What decides the run lives in the module (web/page_world.cpp); this file only drives it.

import { drawWorld } from "./draw.js";
import { startPanel } from "./panel.js";

const canvas = document.getElementById("world");
const ctx = canvas.getContext("2d");
const messageLine = document.getElementById("message");
const progressLine = document.getElementById("progress");
const pauseButton = document.getElementById("pause");
const stepButton = document.getElementById("step");

// While ?ticks=T runs, the page gets the thread back this often.
const sliceMs = 50;
// The step's share of a frame; a tick that needs more goes on in the next frames.
const frameBudgetMs = 12;

let world = null;
let paused = false;
let fastTicks = 0;        // ticks still to run as fast as possible (?ticks=T)
let ticksAsked = false;   // ?ticks=T was given: after them the page pauses, even for T = 0
let fastStepMs = 0;       // time spent in the steps of the fast ticks under way
let panel = null;
let lastTickMs = 0;
const pageErrors = [];

function say(text) {
  messageLine.textContent = text;
}

// The module's message after a call that may refuse or report, shown once.
function sayModuleMessage() {
  const text = world.message();
  if (text) say(text);
  world.clearMessage();
}

function setPaused(value) {
  paused = value;
  pauseButton.textContent = paused ? "Run" : "Pause";
  stepButton.disabled = !paused;
}

function fitCanvas() {
  const w = Math.max(1, Math.round(world.boxWidth()));
  const h = Math.max(1, Math.round(world.boxHeight()));
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
}

// Time spent on the tick under way, over the frames it has taken so far.
let tickMs = 0;

// Steps for at most `budgetMs` (a big world's tick spans frames); true when a tick ended.
function stepFor(budgetMs) {
  const start = performance.now();
  const done = world.stepFor(budgetMs);
  tickMs += performance.now() - start;
  if (!done) return false;
  lastTickMs = tickMs;
  tickMs = 0;
  panel.addTick(start, lastTickMs);
  sayModuleMessage();
  return true;
}

// The rest of the tick under way, or one whole tick: N and Step.
function runTick() {
  while (!stepFor(1e9)) {}
}

function showProgress() {
  const substep = world.substepsDone();
  // A tick that spans frames, or took longer than a frame has for it: a big world.
  const slow = substep > 0 || lastTickMs > frameBudgetMs;
  progressLine.textContent = slow || fastTicks > 0
    ? `tick ${world.tick()}` + (substep ? `, substep ${substep} of 30` : "") +
      `: the last took ${lastTickMs.toFixed(0)} ms` + (fastTicks > 0 ? `; ${fastTicks} ticks to go` : "")
    : "";
}

function draw() {
  fitCanvas();
  drawWorld(ctx, world);
}

function frame() {
  // A tick under way ends even when paused; paused, none starts.
  if (fastTicks === 0 && (!paused || world.substepsDone() > 0)) stepFor(frameBudgetMs);
  showProgress();
  draw();
  panel.refreshFigures();
  requestAnimationFrame(frame);
}

// ?ticks=T and runTicks(T): ticks in slices between which the page stays responsive, then paused.
function runFastTicks(done) {
  const start = performance.now();
  let left;
  while (fastTicks > 0 && (left = sliceMs - (performance.now() - start)) > 0) {
    if (stepFor(left)) {
      fastStepMs += lastTickMs;
      --fastTicks;
    }
  }
  showProgress();
  if (fastTicks > 0) {
    draw();
    setTimeout(() => runFastTicks(done), 0);
    return;
  }
  setPaused(true);
  draw();
  const spent = fastStepMs;
  fastStepMs = 0;
  done(spent);
}

function restart(seed) {
  world.restart(seed >>> 0);
  tickMs = 0;
  panel.refresh();
  draw();
}

// A seed from the clock for Shift+R; twice within a second the clock gives the same one.
function clockSeed() {
  let next = Math.floor(Date.now() / 1000) >>> 0;
  if (next === world.seed()) next = (next + 1) >>> 0;
  return next;
}

// The box point under a pointer, whatever the canvas's shown size.
function boxPoint(event) {
  const rect = canvas.getBoundingClientRect();
  const x = (event.clientX - rect.left) * (canvas.width / rect.width);
  const y = (event.clientY - rect.top) * (canvas.height / rect.height);
  return [x, canvas.height - y];
}

// One pointer drags at a time, as the one mouse does on the desktop.
let dragPointer = null;

function startInput() {
  canvas.addEventListener("pointerdown", (event) => {
    if (dragPointer !== null || (event.pointerType === "mouse" && event.button !== 0)) return;
    event.preventDefault();
    dragPointer = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    world.press(...boxPoint(event));
  });
  canvas.addEventListener("pointermove", (event) => {
    if (event.pointerId !== dragPointer) return;
    world.move(...boxPoint(event));
  });
  const end = (event) => {
    if (event.pointerId !== dragPointer) return;
    dragPointer = null;
    world.release();
  };
  canvas.addEventListener("pointerup", end);
  canvas.addEventListener("pointercancel", end);

  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement || event.ctrlKey || event.altKey || event.metaKey) return;
    // Held down, only N repeats: one tick per repeat.
    if (event.repeat && event.code !== "KeyN") return;
    if (event.code === "Space") {
      event.preventDefault();
      setPaused(!paused);
    } else if (event.code === "KeyN") {
      if (paused) runTick();
    } else if (event.code === "KeyR") {
      restart(event.shiftKey ? clockSeed() : world.seed());
    }
  });

  pauseButton.addEventListener("click", () => setPaused(!paused));
  stepButton.addEventListener("click", () => { if (paused) runTick(); });
  document.getElementById("restart").addEventListener("click", () => restart(world.seed()));
  document.getElementById("new-seed").addEventListener("click", () => restart(clockSeed()));
  document.getElementById("download").addEventListener("click", downloadReplay);
  const fileInput = document.getElementById("replay-file");
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length) openReplayFile(fileInput.files[0]);
    fileInput.value = "";
  });
  const stage = document.getElementById("stage");
  stage.addEventListener("dragover", (event) => { event.preventDefault(); stage.classList.add("dropping"); });
  stage.addEventListener("dragleave", () => stage.classList.remove("dropping"));
  stage.addEventListener("drop", (event) => {
    event.preventDefault();
    stage.classList.remove("dropping");
    if (event.dataTransfer.files.length) openReplayFile(event.dataTransfer.files[0]);
  });
}

function downloadReplay() {
  const blob = new Blob([world.replay()], { type: "text/plain" });
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = `pelvanto-${world.seed()}-${world.tick()}.replay`;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

async function openReplayFile(file) {
  const text = await file.text();
  // Played from its start at the page's pace; paused, it waits for Space, N or runTicks.
  if (world.openReplay(text, file.name)) tickMs = 0;
  sayModuleMessage();
  panel.refresh();
  draw();
}

// The seed, ticks and constants of the page's address; a value that is refused is said and
// left out, the rest apply.
function applyAddress(params) {
  const notes = [];
  let seed = 1;
  for (const [key, value] of params) {
    if (key === "seed") {
      if (/^\d{1,10}$/.test(value) && Number(value) <= 4294967295) seed = Number(value);
      else notes.push(`seed '${value}' is not a number from 0 to 4294967295; using 1`);
    } else if (key === "ticks") {
      if (/^\d{1,9}$/.test(value)) {
        fastTicks = Number(value);
        ticksAsked = true;
      }
      else notes.push(`ticks '${value}' is not a tick count; running live`);
    } else if (!world.setConstant(key, value)) {
      notes.push(world.message());
    }
  }
  world.clearMessage();
  world.restart(seed);
  say(notes.join("; "));
}

// The module that steps on threads needs memory shared with its workers, which a browser
// gives only to a cross-origin isolated page; any other server gets the one-thread module.
const moduleName = self.crossOriginIsolated ? "pelvanto-web-threads.js" : "pelvanto-web.js";

function loadModule() {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = moduleName;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${moduleName} did not load`));
    document.head.append(script);
  });
}

// Fails at the first error before the World is built: the threaded module waits for ever for
// a worker that did not load.
function startFailure() {
  return new Promise((_, reject) => window.addEventListener("error", (event) => {
    if (world) return;
    const worker = event.error instanceof Event && event.error.target instanceof Worker;
    reject(new Error(worker ? `a worker of ${moduleName} did not load (is ${moduleName.replace(/\.js$/, ".worker.js")} beside it?)`
      : event.message));
  }));
}

async function start() {
  window.addEventListener("error", (event) => pageErrors.push(String(event.message)));
  const failed = startFailure();
  await Promise.race([loadModule(), failed]);
  world = await Promise.race([createPelvanto(), failed]);
  panel = startPanel(world, { say, sayModuleMessage, restart });
  applyAddress(new URLSearchParams(location.search));
  panel.refresh();
  startInput();
  if (ticksAsked) runFastTicks(resolveReady);
  else resolveReady();
  requestAnimationFrame(frame);
}

let resolveReady, rejectReady;
const ready = new Promise((resolve, reject) => { resolveReady = resolve; rejectReady = reject; });

// For tests and for people who script the page.
window.pelvanto = {
  // Ticks run since the World was built.
  tick: () => world.tick(),
  // Exactly what pelvanto-sim prints for the current world.
  state: () => world.state(),
  // The recording so far as a replay file, its end line at the current tick.
  replay: () => world.replay(),
  paused: () => paused,
  // The threads the step of the current world runs on: 1 unless the page is cross-origin isolated.
  threads: () => world.threads(),
  // Runs `count` ticks as fast as it can, then pauses; settles, when they are done, to the
  // milliseconds their steps took.
  runTicks: (count) => new Promise((resolve) => {
    fastTicks += Math.max(0, Math.floor(count));
    runFastTicks(resolve);
  }),
  // The index of the body held by the pointer, -1 for none.
  dragged: () => world.dragged(),
  // Substeps done of the tick under way (a big world's tick spans frames); 0 between ticks.
  substepsDone: () => world.substepsDone(),
  message: () => messageLine.textContent,
  errors: pageErrors,
  // Settles once the World is built and the ticks of ?ticks=T are done; fails with the reason
  // the page cannot start.
  ready,
};

start().catch((error) => {
  say(`the page cannot start: ${error.message || error}`);
  pageErrors.push(String(error));
  rejectReady(error);
});
