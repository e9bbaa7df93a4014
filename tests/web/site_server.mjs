// The site served on a free loopback port, for the page's tests and its benchmark: cross-origin
// isolated as tools/web.sh --serve serves it (tools/serve_site.py), where the page steps on
// threads, or as any plain static server serves it, where it steps on one.

import { spawn } from "node:child_process";
import path from "node:path";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

// Settles to { server, base } once the server listens; `base` is its address, ending in "/".
function serve(args) {
  const server = spawn("python3", args, { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let said = "", errors = "";
    // Read, so that the request log never fills the pipe; kept for a server that stops.
    server.stderr.on("data", (data) => { errors = (errors + data).slice(-2000); });
    server.on("exit", (code) => reject(new Error(`python3 ${args.join(" ")} ended with status ${code}: ${errors}`)));
    server.stdout.on("data", (data) => {
      said += data;
      const address = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (address) resolve({ server, base: address[0] });
    });
  });
}

export function serveIsolated(siteDir) {
  return serve([path.join(repo, "tools/serve_site.py"), siteDir, "0"]);
}

export function servePlain(siteDir) {
  return serve(["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", siteDir, "0"]);
}
