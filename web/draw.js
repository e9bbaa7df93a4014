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

function disk(ctx, height, x, y, r, fill) {
  ctx.beginPath();
  for (const [s, c] of outline) ctx.lineTo(x + r * s, height - (y + r * c));
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.strokeStyle = rim;
  ctx.stroke();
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
  const bodies = shapes.length / 3;
  for (let i = first; i < bodies; ++i) disk(ctx, height, shapes[3 * i], shapes[3 * i + 1], shapes[3 * i + 2], ball);
}
