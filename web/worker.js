// Runs the library off the page's thread: a large input is decided while
// the page stays responsive. Each request names its input as bytes; each
// answer carries the request's id back.
//   {id, kind: "explain", bytes}  ->  {id, kind, summary}   (parsed JSON)
//   {id, kind: "output", bytes}   ->  {id, kind, bytes}     (the tool's output file)
//   any failure                   ->  {id, kind, error}
importScripts("fdpreserve.js");

const ready = createFdpreserve();

async function answer({ id, kind, bytes }) {
  const module = await ready;
  const input = module._malloc(Math.max(bytes.byteLength, 1));
  if (input === 0) return { id, kind, error: "not enough memory" };
  try {
    module.HEAPU8.set(new Uint8Array(bytes), input);
    const call = kind === "explain" ? module._fdp_explain : module._fdp_tool_output;
    const ok = call(input, bytes.byteLength) !== 0;
    // The heap may have grown during the call: read through a fresh view.
    const at = module._fdp_result();
    const result = module.HEAPU8.slice(at, at + module._fdp_result_size());
    if (!ok) return { id, kind, error: new TextDecoder().decode(result) };
    if (kind === "explain") return { id, kind, summary: JSON.parse(new TextDecoder().decode(result)) };
    return { id, kind, bytes: result.buffer };
  } finally {
    module._free(input);
  }
}

onmessage = async (event) => {
  let reply;
  try {
    reply = await answer(event.data);
  } catch (error) {
    reply = { id: event.data.id, kind: event.data.kind, error: String(error && error.message ? error.message : error) };
  }
  postMessage(reply, reply.bytes ? [reply.bytes] : []);
};
