#!/usr/bin/env bash
# Builds the web page into build-web/site/ (index.html, its scripts and the WebAssembly
# modules); with --serve [--port N], then serves that folder on 127.0.0.1 (default port 8080),
# cross-origin isolated so that the page steps on threads. The site is static: any web server
# can serve build-web/site/ as it is, and one that sends the two headers of
# tools/serve_site.py gives it threads.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=0
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port=$2
      shift ;;
    *) echo "web.sh: unknown argument '$1'; usage: bash tools/web.sh [--serve [--port N]]" >&2; exit 2 ;;
  esac
  shift
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "web.sh: --port $port is not a port from 1 to 65535" >&2
  exit 2
fi

bash tools/setup.sh
# Two modules: one runs anywhere on one thread, the other steps on threads and needs a
# cross-origin isolated page; the page picks. The threaded one is built in the WebAssembly
# runner's tree, whose libraries it shares.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DPELVANTO_WASM_THREADS=OFF >/dev/null
cmake --build build-web --target pelvanto-web -j"$(nproc)" >/dev/null
emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release -DPELVANTO_WASM_THREADS=ON >/dev/null
cmake --build build-wasm --target pelvanto-web -j"$(nproc)" >/dev/null
site=build-web/site
rm -rf "$site.new"
mkdir -p "$site.new"
cp web/index.html web/style.css web/page.js web/draw.js web/panel.js build-web/web/pelvanto-web.js \
   build-web/web/pelvanto-web.wasm build-wasm/web/pelvanto-web-threads.js \
   build-wasm/web/pelvanto-web-threads.wasm build-wasm/web/pelvanto-web-threads.worker.js \
   "$site.new/"
rm -rf "$site"
mv "$site.new" "$site"
echo "web: built $site"

if [ "$serve" = 1 ]; then
  # Cross-origin isolated, so that the step runs on threads.
  exec python3 tools/serve_site.py "$site" "$port"
fi
