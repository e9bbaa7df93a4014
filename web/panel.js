// The panel: every constant with its meaning, unit and safe range from the module (the same
// docs/consts.md table as the desktop's panel), applied through the module so that the
// desktop's refusals hold; ticks per second and step time of the last whole second, the
// threads of the step; the seed.
// The page's address follows the seed and the changed constants, so a link shows the same world.

export function startPanel(world, { say, sayModuleMessage, restart }) {
  const aside = document.getElementById("panel");
  const toggle = document.getElementById("panel-toggle");
  const body = document.querySelector("#constants tbody");
  const seedInput = document.getElementById("seed");
  const figures = document.getElementById("figures");
  const inputs = new Map();

  toggle.addEventListener("click", () => {
    aside.hidden = !aside.hidden;
    toggle.setAttribute("aria-expanded", String(!aside.hidden));
  });

  for (const row of world.constants()) {
    const tr = document.createElement("tr");
    const input = document.createElement("input");
    input.id = `const-${row.name}`;
    input.setAttribute("aria-label", row.name);
    input.addEventListener("change", () => {
      say("");
      world.setConstant(row.name, input.value.trim());
      sayModuleMessage();
      // A refused value gives way to the one in force, even in the field being typed in.
      refresh(input);
    });
    const cells = [row.name, input, row.meaning, row.safeRange];
    for (const content of cells) {
      const td = document.createElement("td");
      td.append(content);
      tr.append(td);
    }
    if (row.atRestart) tr.cells[0].append(" \u21bb");
    inputs.set(row.name, input);
    body.append(tr);
  }

  seedInput.addEventListener("change", () => {
    const text = seedInput.value.trim();
    if (/^\d{1,10}$/.test(text) && Number(text) <= 4294967295) {
      say("");
      restart(Number(text));
    } else {
      say(`seed '${text}' is not a number from 0 to 4294967295; the world is unchanged`);
      seedInput.value = String(world.seed());
    }
  });

  // The last whole second's ticks and step times, as the desktop panel shows them.
  let secondStart = -1;
  let current = { ticks: 0, stepMs: 0, stepMax: 0 };
  let last = null;

  function addTick(start, ms) {
    if (secondStart < 0) secondStart = start;
    if (start - secondStart >= 1000) {
      last = { ...current, span: start - secondStart };
      current = { ticks: 0, stepMs: 0, stepMax: 0 };
      secondStart = start;
    }
    ++current.ticks;
    current.stepMs += ms;
    current.stepMax = Math.max(current.stepMax, ms);
  }

  function refreshFigures() {
    if (aside.hidden) return;
    const rate = last ? (last.ticks * 1000 / last.span).toFixed(1) : "-";
    const mean = last && last.ticks ? (last.stepMs / last.ticks).toFixed(2) : "-";
    const max = last ? last.stepMax.toFixed(2) : "-";
    const threads = world.threads();
    figures.textContent = `tick ${world.tick()}, ${rate} ticks/s, step ${mean} ms mean, ${max} ms max ` +
      `on ${threads} thread${threads === 1 ? "" : "s"}; seed ${world.seed()}`;
  }

  // The fields from the module's values, and the address from the seed and changed constants;
  // the field being typed in keeps its text unless it is `retyped`.
  function refresh(retyped = null) {
    const params = new URLSearchParams();
    params.set("seed", String(world.seed()));
    for (const row of world.constants()) {
      const input = inputs.get(row.name);
      if (document.activeElement !== input || input === retyped) input.value = row.value;
      input.parentElement.classList.toggle("pending", row.pending);
      input.title = row.pending ? "takes effect at the next restart" : "";
      if (row.changed) params.set(row.name, row.value);
    }
    if (document.activeElement !== seedInput) seedInput.value = String(world.seed());
    history.replaceState(null, "", `?${params}`);
  }

  return { refresh, addTick, refreshFigures };
}
