// Runs the library off the page's thread: a large input is decided while
// the page stays responsive. Each request names its input as bytes; each
// answer carries the request's id back.
//   {id, kind: "explain", bytes}  ->  {id, kind, summary}   (parsed JSON)
//   {id, kind: "output", bytes}   ->  {id, kind, bytes}     (the tool's output file)
//   {id, kind: "design", bytes}   ->  {id, kind, summary}   (the --design --json object)
//   {id, kind: "closure", bytes, names}  ->  {id, kind, summary}   (the --closure --json object)
//   any failure                   ->  {id, kind, error}
importScripts("fdpreserve.js");

const ready = createFdpreserve();

async function answer({ id, kind, bytes, names }) {
  const module = await ready;
  const listed = new TextEncoder().encode(names ?? "");
  const input = module._malloc(Math.max(bytes.byteLength, 1));
  if (input === 0) return { id, kind, error: "not enough memory" };
  const list = module._malloc(Math.max(listed.byteLength, 1));
  if (list === 0) {
    module._free(input);
    return { id, kind, error: "not enough memory" };
  }
  try {
    module.HEAPU8.set(new Uint8Array(bytes), input);
    module.HEAPU8.set(listed, list);
    const calls = {
      explain: () => module._fdp_explain(input, bytes.byteLength),
      output: () => module._fdp_tool_output(input, bytes.byteLength),
      design: () => module._fdp_design(input, bytes.byteLength),
      closure: () => module._fdp_closure(input, bytes.byteLength, list, listed.byteLength),
    };
    const ok = calls[kind]() !== 0;
    // The heap may have grown during the call: read through a fresh view.
    const at = module._fdp_result();
    const result = module.HEAPU8.slice(at, at + module._fdp_result_size());
    if (!ok) return { id, kind, error: new TextDecoder().decode(result) };
    if (kind === "output") return { id, kind, bytes: result.buffer };
    return { id, kind, summary: JSON.parse(new TextDecoder().decode(result)) };
  } finally {
    module._free(input);
    module._free(list);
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
