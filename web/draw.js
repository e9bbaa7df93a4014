// Drawing one frame of the world on the canvas with the desktop's colours and shapes: the
// background, the right wall and the ceiling in yellow, each chain's cyan links under its
// disks coloured along its length, the balls green; every disk the desktop's 13-sided
// outline with a red rim. Box point (x, y) is canvas pixel (x, height - y).

const background = "rgb(51, 0, 51)";
const wall = "rgb(255, 255, 0)";
const link = "rgb(0, 255, 255)";
const rim = "rgb(255, 0, 0)";
const ball = "rgb(0, 255, 0)";

// The desktop's circle: the angles 0, 0.5, ... 6.0, the point (sin a, cos a) at each.
const outline = [];
for (let a = 0; a < 6.28; a += 0.5) outline.push([Math.sin(a), Math.cos(a)]);

// The fill of the k-th node of a chain (k from 1), each component kept to its low 8 bits.
export function nodeColour(k) {
  return `rgb(255, ${(10 * k) & 255}, ${(255 - 8 * k) & 255})`;
}

function addOutline(ctx, height, x, y, r) {
  ctx.moveTo(x + r * outline[0][0], height - (y + r * outline[0][1]));
  for (const [s, c] of outline) ctx.lineTo(x + r * s, height - (y + r * c));
  ctx.closePath();
}

function disk(ctx, height, x, y, r, fill) {
  ctx.beginPath();
  addOutline(ctx, height, x, y, r);
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.strokeStyle = rim;
  ctx.stroke();
}

// How far a disk's pixels reach beyond its circle: half the rim and the antialiasing.
const bleed = 2;

// The balls in body-list order, in runs of disks that cannot overlap: each run's fills, then
// its rims, which gives the pixels of drawing disk after disk, with a canvas call a run
// instead of two a disk. A disk that may touch one of the run (a cell of a grid of the
// widest disk's size in common) starts the next run.
function drawBalls(ctx, height, shapes, first, last) {
  let widest = 0;
  for (let i = first; i < last; ++i) widest = Math.max(widest, Math.abs(shapes[3 * i + 2]));
  const cell = 2 * (widest + bleed);
  const taken = new Set();
  let runStart = first;
  const flush = (end) => {
    if (end === runStart) return;
    ctx.beginPath();
    for (let i = runStart; i < end; ++i) addOutline(ctx, height, shapes[3 * i], shapes[3 * i + 1], shapes[3 * i + 2]);
    ctx.fillStyle = ball;
    ctx.fill();
    ctx.strokeStyle = rim;
    ctx.stroke();
    taken.clear();
    runStart = end;
  };
  for (let i = first; i < last; ++i) {
    const x = shapes[3 * i], y = shapes[3 * i + 1];
    const reach = Math.abs(shapes[3 * i + 2]) + bleed;
    // Not finite: drawn alone, as the canvas draws it.
    if (!Number.isFinite(x + y + reach)) {
      flush(i);
      flush(i + 1);
      continue;
    }
    const cells = [];
    for (let cx = Math.floor((x - reach) / cell); cx <= Math.floor((x + reach) / cell); ++cx)
      for (let cy = Math.floor((y - reach) / cell); cy <= Math.floor((y + reach) / cell); ++cy) cells.push(`${cx},${cy}`);
    if (cells.some((c) => taken.has(c))) flush(i);
    for (const c of cells) taken.add(c);
  }
  flush(last);
}

// `world` is the module's view of the World: shapes() gives x, y and radius of every body in
// body-list order (the chains' nodes, then the balls), links() each body's predecessor.
export function drawWorld(ctx, world) {
  const { width, height } = ctx.canvas;
  const shapes = world.shapes();
  const links = world.links();
  const chains = world.chainLengths();
  ctx.lineWidth = 1;
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, width, height);
  // The walls at x = _W and y = _H: at the canvas's edges, half of each line shows.
  const boxW = world.boxWidth(), boxH = world.boxHeight();
  ctx.strokeStyle = wall;
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.moveTo(boxW, height);
  ctx.lineTo(boxW, height - boxH);
  ctx.lineTo(0, height - boxH);
  ctx.stroke();
  ctx.lineWidth = 1;
  let first = 0;
  for (const count of chains) {
    ctx.strokeStyle = link;
    ctx.beginPath();
    for (let i = first; i < first + count; ++i) {
      const j = links[i];
      if (j < 0) continue;
      ctx.moveTo(shapes[3 * i], height - shapes[3 * i + 1]);
      ctx.lineTo(shapes[3 * j], height - shapes[3 * j + 1]);
    }
    ctx.stroke();
    for (let i = first; i < first + count; ++i)
      disk(ctx, height, shapes[3 * i], shapes[3 * i + 1], shapes[3 * i + 2], nodeColour(i - first + 1));
    first += count;
  }
  drawBalls(ctx, height, shapes, first, shapes.length / 3);
}
