// Serves the built playground on this computer only:
//   node web/serve.mjs [SITE_FOLDER] [PORT]
// (defaults: build-web/site and 8000; port 0 picks a free one). Prints the
// address. Only files inside the folder are served, only to GET and HEAD.
import { createServer } from "node:http";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
};

export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const file = resolve(root, `.${path}`);
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": kTypes[extname(file)] ?? "application/octet-stream",
        "Cache-Control": "no-cache",
        "X-Content-Type-Options": "nosniff",
      });
      response.end(request.method === "HEAD" ? undefined : body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done, failed) => {
    server.once("error", failed);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

// A failure said as the tool says its own: "fdpreserve: <what>: <why>", and
// status 2.
function stop(what, why) {
  console.error(`fdpreserve: ${what}: ${why}`);
  process.exit(2);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? "build-web/site";
  const port = Number(process.argv[3] ?? 8000);
  if (!Number.isInteger(port) || port < 0 || port > 65535) stop(`cannot use the port '${process.argv[3]}'`, "a port is a number from 0 to 65535");
  if (!existsSync(join(folder, "index.html")))
    stop(`cannot serve '${folder}'`, "it holds no playground (index.html); build it first: emcmake cmake -S . -B build-web -G Ninja -DFDPRESERVE_WEB=ON && cmake --build build-web");
  let server;
  try {
    server = await serve(folder, port);
  } catch (error) {
    const why = error.code === "EADDRINUSE" ? "it is in use; give another PORT, or 0 for any free one"
      : error.code === "EACCES" ? "permission denied; give a PORT above 1023" : String(error.message ?? error);
    stop(`cannot listen on 127.0.0.1:${port}`, why);
  }
  console.log(`The playground is at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops it)`);
}
