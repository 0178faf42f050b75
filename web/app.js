// The playground page. The input is a sequence of bytes, as the
// command-line tool reads it: typed or pasted text (encoded as UTF-8), or a
// file or a link taken byte for byte. The worker decides it with the
// library; this module only shows what comes back.

const $ = (id) => document.getElementById(id);
const input = $("input");
const verdict = $("verdict");

// ---- the input --------------------------------------------------------------

// Either the editor's text, or bytes that the editor can only approximate
// (a file with CR LF line ends or bytes that are not UTF-8): those are kept
// as they are until the text is edited.
let source = { kind: "text" };

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8");

function inputBytes() {
  return source.kind === "text" ? encoder.encode(input.value) : source.bytes;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Laying out a long text in the editor keeps the page busy for seconds (a
// megabyte, several): past this size a file is checked whole while the
// editor shows its beginning, until the user asks to edit it all.
const kShownBytes = 64 * 1024;

// Shows bytes in the editor; keeps them as they are when the editor's text
// would not give them back.
function setBytes(bytes, name, whole = bytes.length <= kShownBytes) {
  $("edit-whole").hidden = whole;
  input.readOnly = !whole;
  if (!whole) {
    const cut = bytes.lastIndexOf(0x0a, kShownBytes);
    input.value = `${decoder.decode(bytes.subarray(0, cut < 0 ? kShownBytes : cut + 1))}…`;
    source = { kind: "bytes", bytes, name };
    $("source-text").textContent =
      `${name || "This input"} (${(bytes.length / 1048576).toFixed(1)} MB) is checked whole, byte for byte; ` +
      `the editor shows its first ${kShownBytes / 1024} KB.`;
    decideSoon(0);
    return;
  }
  input.value = decoder.decode(bytes);
  if (sameBytes(encoder.encode(input.value), bytes)) {
    source = { kind: "text" };
    $("source-text").textContent = name ? `Opened ${name}.` : "";
  } else {
    source = { kind: "bytes", bytes, name };
    $("source-text").textContent =
      `${name || "This input"} (${bytes.length} bytes) is checked byte for byte: it has CR LF line ends or ` +
      "bytes that are not UTF-8, which the editor shows only approximately. Editing the text replaces it.";
  }
  decideSoon(0);
}

$("edit-whole").addEventListener("click", () => {
  if (source.kind === "bytes") setBytes(source.bytes, source.name, true);
  input.focus();
});

// Once the text is edited, what was opened is no longer what is checked.
input.addEventListener("input", () => {
  source = { kind: "text" };
  $("source-text").textContent = "";
  decideSoon();
});

$("file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  if (file) setBytes(new Uint8Array(await file.arrayBuffer()), file.name);
  event.target.value = "";
});

input.addEventListener("dragover", (event) => event.preventDefault());
input.addEventListener("drop", async (event) => {
  const file = event.dataTransfer.files[0];
  if (!file) return;  // dropped text goes in as typed text
  event.preventDefault();
  setBytes(new Uint8Array(await file.arrayBuffer()), file.name);
});

// ---- the examples -------------------------------------------------------------

async function showExamples() {
  const response = await fetch("examples/index.txt");
  if (!response.ok) return;
  const names = (await response.text()).split("\n").filter((name) => name !== "");
  for (const name of names) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = name.replace(/\.txt$/, "");
    button.setAttribute("aria-label", `Example: ${button.textContent}`);
    button.addEventListener("click", async () => {
      const example = await fetch(`examples/${encodeURIComponent(name)}`);
      if (example.ok) setBytes(new Uint8Array(await example.arrayBuffer()), name);
    });
    $("examples").append(button);
  }
}

// ---- the link -------------------------------------------------------------------

// The input travels in the fragment, which never reaches a server: base64
// of its bytes (URL-safe alphabet), so that any bytes come back exactly.
const kLinkBytes = 48 * 1024;

function toBase64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const binary = atob(text.replaceAll("-", "+").replaceAll("_", "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

function linkFor(bytes) {
  return bytes.length <= kLinkBytes ? `#input=${toBase64Url(bytes)}` : null;
}

function keepInLink(bytes) {
  const fragment = linkFor(bytes);
  history.replaceState(null, "", fragment ?? location.pathname + location.search);
  $("link-note").textContent = fragment ? "" : `Inputs over ${kLinkBytes / 1024} KB are not kept in the link.`;
}

function inputFromLink() {
  const match = /^#input=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (!match) return null;
  try {
    return fromBase64Url(match[1]);
  } catch {
    return null;
  }
}

$("copy-link").addEventListener("click", async () => {
  const fragment = linkFor(inputBytes());
  if (!fragment) return;
  const url = new URL(fragment, location.href).href;
  try {
    await navigator.clipboard.writeText(url);
    $("link-note").textContent = "The link is copied.";
  } catch {
    $("link-note").textContent = `The link: ${url}`;
  }
});

// ---- the worker -----------------------------------------------------------------

const worker = new Worker("worker.js");
const waiting = new Map();
let nextId = 1;

worker.onmessage = (event) => {
  const reply = event.data;
  const resolve = waiting.get(reply.id);
  waiting.delete(reply.id);
  if (resolve) resolve(reply);
};

function ask(kind, bytes, names) {
  const id = nextId++;
  const copy = bytes.slice();
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    worker.postMessage({ id, kind, bytes: copy.buffer, names }, [copy.buffer]);
  });
}

// One check at a time: while one runs, only the newest input waits.
let busy = false;
let pending = null;
let timer = 0;

function decideSoon(delay = 150) {
  clearTimeout(timer);
  timer = setTimeout(() => {
    pending = inputBytes();
    pump();
  }, delay);
}

async function pump() {
  if (busy || pending === null) return;
  const bytes = pending;
  pending = null;
  busy = true;
  verdict.classList.add("busy");
  const reply = await ask("explain", bytes);
  busy = false;
  if (pending === null) {
    verdict.classList.remove("busy");
    if (reply.error) showError(reply.error);
    else show(reply.summary);
    keepInLink(bytes);
  }
  pump();
}

$("download").addEventListener("click", async () => {
  const reply = await ask("output", inputBytes());
  if (reply.error) return showError(reply.error);
  const url = URL.createObjectURL(new Blob([reply.bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = "fdpreserve-output.txt";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
});

// ---- showing the explanation ----------------------------------------------------

// A name as people read it: as it is when plain, quoted with escapes when
// spaces, separators, control bytes or emptiness would hide it.
function readable(name) {
  const plain = name !== "" && !/^[ ]|[ ]$|[\x00-\x1f\x7f,"{}]/.test(name);
  if (plain) return name;
  const escaped = name.replace(/[\x00-\x1f\x7f"\\]/g, (c) => {
    if (c === '"' || c === "\\") return `\\${c}`;
    if (c === "\n") return "\\n";
    if (c === "\r") return "\\r";
    if (c === "\t") return "\\t";
    return `\\x${c.charCodeAt(0).toString(16).padStart(2, "0")}`;
  });
  return `"${escaped}"`;
}

const braced = (names, more = 0) => `{${names.map(readable).join(", ")}${more > 0 ? `, … ${more} more` : ""}}`;
const sideText = (d) => `${braced(d.left)} -> ${braced(d.right)}`;
const where = (d) => `line ${d.line}, column ${d.column}`;

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

// "1 component", "2 components".
function counted(n, one, many = `${one}s`) {
  return `${n} ${n === 1 ? one : many}`;
}

function showError(message) {
  verdict.textContent = "";
  verdict.className = "";
  $("verdict-meaning").textContent = "";
  $("summary").textContent = `The input could not be checked: ${message}`;
}

function show(summary) {
  verdict.textContent = summary.verdict;
  verdict.className = summary.preserved ? "verdict-preserved" : "verdict-lost";
  $("verdict-meaning").textContent = `${summary.verdict}: ${summary.verdictMeaning}. ${wholeGrade(summary)}`;
  const c = summary.counts;
  $("summary").textContent =
    `${counted(summary.componentCount, "component")}, ${counted(summary.dependencyCount, "dependency", "dependencies")}: ` +
    `${c.trivial} trivial, ${c.inside} inside a component, ${c.derived} derived, ${c.lost} lost.`;
  showWarnings(summary.warnings);
  showLost(summary);
  showDependencies(summary);
  showLemmas(summary);
  showJoin(summary);
  showNormalForms(summary);
  const components = $("components");
  components.replaceChildren(...summary.components.map((names) => element("li", braced(names), "names")));
}

// The whole grade in one sentence, beside the verdict: the join, the
// normal forms, and whether the file was read as it was surely meant.
function wholeGrade(summary) {
  const forms = summary.normal_forms;
  const join =
    summary.lossless === null ? (summary.join === null ? "no components to join" : "lossless join: undecided")
    : summary.lossless ? "lossless join: yes" : "lossless join: no";
  const of = (key) => `${forms.filter((g) => g[key] === true).length} of ${counted(forms.length, "component")}`;
  const grade = forms.length === 0 ? `${join}.` : `${join}; BCNF: ${of("bcnf")}; third normal form: ${of("third")}.`;
  const status = summary.status === "graded" ? "" : ` Check by hand: ${summary.reasons.join(", ")}.`;
  return `${grade[0].toUpperCase()}${grade.slice(1)}${status}`;
}

function showWarnings(warnings) {
  $("warnings-section").hidden = warnings.length === 0;
  $("warnings").replaceChildren(
    ...warnings.map((w) => {
      const item = element("li");
      if (w.line > 0) {
        const link = element("a", `line ${w.line}, column ${w.column}`);
        link.href = "#";
        link.addEventListener("click", (event) => {
          event.preventDefault();
          selectLine(w.line);
        });
        item.append(link, `: ${w.kind}: ${w.message}`);
      } else {
        item.append(`${w.kind}: ${w.message}`);
      }
      return item;
    }),
  );
}

// Selects a line of the editor (counted from 1) and brings it into view.
function selectLine(line) {
  const text = input.value;
  let start = 0;
  for (let l = 1; l < line && start !== -1; ++l) {
    const end = text.indexOf("\n", start);
    start = end === -1 ? -1 : end + 1;
  }
  if (start === -1) start = text.length;
  let end = text.indexOf("\n", start);
  if (end === -1) end = text.length;
  input.focus();
  input.setSelectionRange(start, end);
  const lineHeight = parseFloat(getComputedStyle(input).lineHeight) || 20;
  input.scrollTop = Math.max(0, (line - 3) * lineHeight);
}

// Two rows that agree on exactly the closure: they satisfy every
// component's dependencies and violate the lost one.
function counterexample(d, closureCount) {
  const kColumns = 12;
  const closure = d.closure.slice(0, kColumns);
  const missing = d.missing.slice(0, kColumns);
  const table = element("table");
  table.append(element("caption", "Counterexample: two rows that agree on exactly the closure"));
  const head = element("tr");
  head.append(element("th", "row"));
  for (const name of closure) head.append(Object.assign(element("th", readable(name)), { scope: "col" }));
  for (const name of missing) head.append(Object.assign(element("th", readable(name), "missing"), { scope: "col" }));
  const thead = element("thead");
  thead.append(head);
  const tbody = element("tbody");
  for (const row of [1, 2]) {
    const tr = element("tr");
    tr.append(Object.assign(element("th", String(row)), { scope: "row" }));
    for (let i = 0; i < closure.length; ++i) tr.append(element("td", "0"));
    for (let i = 0; i < missing.length; ++i) tr.append(element("td", row === 1 ? "0" : "1", "missing"));
    tbody.append(tr);
  }
  table.append(thead, tbody);
  const scroll = element("div", undefined, "scroll");
  scroll.append(table);
  const hidden = closureCount - closure.length + (d.missing.length - missing.length);
  const note = element(
    "p",
    "Every other attribute of the closure: equal in both rows; every attribute outside it: different." +
      (hidden > 0 ? ` (${hidden} columns not shown.)` : ""),
    "note",
  );
  return [scroll, note];
}

function showLost(summary) {
  const lost = $("lost");
  if (summary.lost.length === 0) {
    lost.replaceChildren(element("p", "None: every dependency is preserved."));
    return;
  }
  const articles = summary.lost.map(({ dependency: d, closureCount }) => {
    const article = element("article", undefined, "lost");
    const heading = element("h4");
    heading.append(element("span", `${d.index + 1}. ${sideText(d)}`, "names"), ` (${where(d)})`);
    // A file of many long closures lists them only up to an allowance.
    const listed = d.closure !== null;
    article.append(
      heading,
      element("p", listed
        ? `Closure of the left side through the components: ${braced(d.closure, closureCount - d.closure.length)}`
        : "Closure of the left side through the components: not listed (this file's closures are too many to list)."),
      element("p", `Missing: ${braced(d.missing)}`),
      ...(listed ? counterexample(d, closureCount) : []),
    );
    return article;
  });
  const repair = element("div", undefined, "repair");
  repair.append(element("h4", "Repair: adding these components preserves every dependency"));
  const list = element("ul");
  // A repair component that breaks BCNF says so: saving a dependency can
  // cost BCNF.
  list.append(...summary.repair.map((names, i) => {
    const item = element("li", braced(names), "names");
    const v = summary.repairBreaks?.[i];
    if (v)
      item.append(element("p",
        `not in BCNF: ${braced(v.left)} -> ${braced(v.right)} holds there and ${braced(v.left)} is not a superkey; ` +
        "this repair keeps the dependencies at the cost of BCNF", "note"));
    return item;
  }));
  repair.append(list);
  if (summary.repairCount > summary.repair.length)
    repair.append(element("p", `… and ${summary.repairCount - summary.repair.length} more.`, "note"));
  const more = summary.counts.lost - summary.lost.length;
  lost.replaceChildren(...articles, ...(more > 0 ? [element("p", `… and ${more} more lost.`, "note")] : []), repair);
}

function statusText(item) {
  const d = item.dependency;
  switch (d.status) {
    case "trivial":
      return "trivial: the right side lies in the left";
    case "inside":
      return `inside component #${d.component + 1}`;
    case "derived":
      return `derived in ${item.stepCount} step${item.stepCount === 1 ? "" : "s"}`;
    default:
      return `LOST: missing ${d.missing.map(readable).join(", ")}`;
  }
}

// One step of a derivation, as the text report words it.
function stepText(step) {
  const added = step.added.map(readable).join(", ");
  if ("component" in step) return `component #${step.component + 1} adds ${added}`;
  if ("dependency" in step) return `by dependency ${step.dependency + 1}: ${added}`;
  return `by lemma ${step.lemma + 1}: ${added}`;
}

function showLemmas(summary) {
  $("lemmas-section").hidden = summary.lemmas.length === 0;
  const items = summary.lemmas.map(({ lemma, stepCount }) => {
    const li = element("li");
    const details = element("details");
    const steps = element("ol");
    steps.append(...lemma.steps.map((step) => element("li", stepText(step))));
    if (stepCount > lemma.steps.length) steps.append(element("li", `… ${stepCount - lemma.steps.length} more steps`));
    details.append(element("summary", `${braced(lemma.left)} -> ${braced(lemma.right)}`), steps);
    li.append(details);
    return li;
  });
  $("lemmas").replaceChildren(...items);
  const more = summary.lemmaCount - summary.lemmas.length;
  $("lemmas-more").textContent = more > 0 ? `… and ${more} more.` : "";
}

// A tableau's value as the textbook writes it: "a" distinguished, "bN" the
// value row N started with.
const tableauValue = (v) => (v === 0 ? "a" : `b${v}`);

// A tableau as a table, distinguished cells marked; a wide one scrolls
// sideways, and says so.
function tableauTable(columns, rows, caption) {
  const table = element("table");
  table.append(element("caption", caption));
  const head = element("tr");
  head.append(Object.assign(element("th", "row"), { scope: "col" }));
  for (const name of columns) head.append(Object.assign(element("th", readable(name)), { scope: "col" }));
  const thead = element("thead");
  thead.append(head);
  const tbody = element("tbody");
  rows.forEach((values, r) => {
    const tr = element("tr");
    tr.append(Object.assign(element("th", String(r + 1)), { scope: "row" }));
    for (const value of values) tr.append(element("td", tableauValue(value), value === 0 ? "distinguished" : undefined));
    tbody.append(tr);
  });
  table.append(thead, tbody);
  const scroll = element("div", undefined, "scroll");
  scroll.append(table);
  if (columns.length <= 8) return [scroll];
  return [element("p", `${columns.length} columns: scroll the tableau sideways to see them all.`, "note"), scroll];
}

// The steps of a chase, each with the cells it changed when they are given.
function chaseSteps(summary, join) {
  const steps = element("ol");
  steps.append(
    ...join.steps.map((step) => {
      let text = `by dependency ${step.dependency + 1}: rows ${step.rows[0] + 1} and ${step.rows[1] + 1}`;
      for (const change of step.changes ?? [])
        text += `; ${readable(join.columns[change.column])}: ${tableauValue(change.from)} becomes ` +
          `${tableauValue(change.to)} in row${change.rows.length === 1 ? "" : "s"} ${change.rows.map((r) => r + 1).join(", ")}`;
      return element("li", text);
    }),
  );
  if (summary.joinStepCount > join.steps.length)
    steps.append(element("li", `… ${summary.joinStepCount - join.steps.length} more steps`));
  return steps;
}

const kStartCaption = 'The tableau to start from: a row per component, "a" (distinguished) on its attributes, ' +
  '"bN" its own value elsewhere.';
const kStepRule = "In each step two rows agree on a dependency's left side and are made to agree on its right side; " +
  'a value that gives way does so everywhere in its column, to "a" or else to the smaller number.';

// Whether the components join losslessly: the chase's steps, or its
// tableau, a relation that satisfies every dependency yet lacks the row
// that the join of its projections holds.
function showJoin(summary) {
  const where = $("lossless");
  const join = summary.join;
  if (summary.lossless === null) {
    where.replaceChildren(
      element("p", join === null ? "No components to join." : "Undecided: the chase ran past its budget of work."),
    );
    return;
  }
  if (summary.lossless) {
    const done = `Lossless: the chase makes row ${join.row + 1} (component #${join.row + 1}) distinguished on every attribute of the components`;
    if (join.steps.length === 0) {
      where.replaceChildren(element("p", `${done}, which it holds already.`));
      return;
    }
    where.replaceChildren(
      element("p", `${done}. ${kStepRule}`),
      ...(join.start ? tableauTable(join.columns, join.start, kStartCaption) : []),
      chaseSteps(summary, join),
      ...(join.tableau ? tableauTable(join.columns, join.tableau, "After the last step.") : []),
    );
    return;
  }
  if (join.uncovered) {
    const names = summary.uncovered.map((name) => readable(name)).join(", ");
    where.replaceChildren(element("p", `Lossy: ${names} ${summary.uncovered.length === 1 ? "is" : "are"} in no ` +
      "component, so no join of the components gives back the relation."));
    return;
  }
  const text = element(
    "p",
    "Lossy: the chased tableau, one row per component, satisfies every dependency, yet no row is distinguished (a) " +
      "on every attribute of the components; the join of its projections holds that row.",
  );
  if (!join.tableau) {
    where.replaceChildren(text, element("p", `(${join.cells} cells, too many to show here.)`, "note"));
    return;
  }
  const replay = join.start && join.steps && join.steps.length > 0
    ? [...tableauTable(join.columns, join.start, kStartCaption), element("p", kStepRule), chaseSteps(summary, join)]
    : [];
  // What each row lacks: the attributes of the components where it is not
  // distinguished.
  const inSome = join.columns.map((_, c) => join.tableau.some((row) => row[c] === 0));
  const lacking = element("ul");
  lacking.append(...join.tableau.map((row, r) => element("li", `row ${r + 1} (component #${r + 1}) lacks ` +
    join.columns.filter((_, c) => inSome[c] && row[c] !== 0).map((name) => readable(name)).join(", "))));
  where.replaceChildren(
    text,
    ...replay,
    ...tableauTable(join.columns, join.tableau, replay.length ? "The tableau after the chase." : "The chased tableau."),
    element("p", `${join.reason[0].toUpperCase()}${join.reason.slice(1)}:`),
    lacking,
  );
}

// Each component's keys, and each normal form with what breaks it.
function showNormalForms(summary) {
  const broken = (v) => `${braced(v.left)} -> ${braced(v.right)} holds here and ${braced(v.left)} is not a superkey`;
  // The given dependencies that break a form, numbered as in the editor.
  const breaking = (list, complete) =>
    !list || list.length === 0
      ? ""
      : ` (given dependencies that break it: ${list.slice(0, 20).map((k) => k + 1).join(", ")}` +
        `${list.length > 20 ? ` and ${list.length - 20} more` : ""}${complete ? "" : ", perhaps not all"})`;
  const form = (holds, violation, extra = "") =>
    holds === null ? "undecided within the budget" : holds ? "yes" : `no: ${broken(violation)}${extra}`;
  const items = summary.normal_forms.map((g) => {
    const li = element("li");
    const keys = g.keys.length === 0 ? "none found" : g.keys.map((key) => braced(key)).join(", ");
    li.append(
      element("p", `Keys: ${keys}${g.keys_complete ? "" : " (perhaps not all: the search ran past its budget)"}`),
      ...(g.keys.length ? [element("p", `Prime (in some key${g.keys_complete ? "" : " found"}): ${braced(g.prime)}`)] : []),
      // What holds here, as a minimal cover: why a key is a key.
      ...(g.holding
        ? [element("p", `Holds here: ${g.holding.length === 0 ? "nothing but what is trivial" :
          g.holding.slice(0, 20).map((h) => `${braced(h.left)} -> ${braced(h.right)}`).join("; ")}` +
          `${g.holding.length > 20 ? `; … ${g.holding.length - 20} more` : ""}`)]
        : []),
      element("p", `BCNF: ${form(g.bcnf, g.bcnf_violation, breaking(g.bcnf_violating, g.violating_complete))}`),
      element("p", `Third normal form: ${form(g.third, g.third_violation,
        g.third_violation
          ? `, and ${braced(g.third_violation.right)} ${g.third_violation.right.length === 1 ? "is" : "are"} in no key (not prime)` +
            breaking(g.third_violating, g.violating_complete)
          : "")}`),
    );
    return li;
  });
  $("normal-forms").replaceChildren(...items);
}

function showDependencies(summary) {
  const items = summary.dependencies.map((item) => {
    const d = item.dependency;
    const li = element("li");
    li.append(element("span", sideText(d), "names"), ` (${where(d)}): `);
    const status = element("span", statusText(item), `status-${d.status}`);
    if (d.status !== "derived") {
      li.append(status);
      return li;
    }
    const details = element("details");
    const steps = element("ol");
    steps.append(
      ...d.steps.map((step) => element("li", stepText(step))),
    );
    if (item.stepCount > d.steps.length) steps.append(element("li", `… ${item.stepCount - d.steps.length} more steps`));
    details.append(element("summary", status.textContent), steps);
    li.append(details);
    return li;
  });
  $("dependencies").replaceChildren(...items);
  const more = summary.dependencyCount - summary.dependencies.length;
  $("dependencies-more").textContent = more > 0 ? `… and ${more} more.` : "";
}

// ---- start ------------------------------------------------------------------------

showExamples();
const linked = inputFromLink();
if (linked) setBytes(linked);
else decideSoon(0);

// ---- the design half: a closure, a minimal cover, 3NF and BCNF -------------------

const kDesignShown = 300;

// A list of at most kDesignShown items, and a line for the rest.
function listOf(tag, items, text) {
  const list = element(tag);
  list.replaceChildren(...items.slice(0, kDesignShown).map((item) => element("li", text(item), "names")));
  const nodes = [list];
  if (items.length > kDesignShown) nodes.push(element("p", `… ${items.length - kDesignShown} more`, "note"));
  return nodes;
}

const arrow = (d) => `${d.left.length === 0 ? "{}" : d.left.map(readable).join(", ")} -> ${d.right.map(readable).join(", ")}`;
const yesNo = (answer) => (answer === null ? "undecided within the budget" : answer ? "yes" : "no");

function showClosure(c) {
  const out = [element("p", `${braced(c.start)}+ = ${braced(c.closure)}`, "names")];
  if (c.unknown.length > 0) out.push(element("p", `The input names no ${c.unknown.map(readable).join(", ")}.`, "note"));
  out.push(...listOf("ol", c.steps, (s) => `${arrow(s)} (${where(s)}) adds ${s.added.map(readable).join(", ")}`));
  out.push(element("p", c.complete ? "No other dependency adds a name." : "Cut by the budget: the closure holds at least these.", "note"));
  $("closure").replaceChildren(...out);
}

function showDesign(d) {
  const out = [element("h4", `Minimal cover (${counted(d.cover.length, "dependency", "dependencies")})`)];
  out.push(...listOf("ul", d.cover, arrow));
  if (d.cover_steps.length > 0) {
    out.push(element("p", "Steps, after the right sides were split into one name each:", "note"));
    out.push(...listOf("ol", d.cover_steps, (s) =>
      s.step === "extraneous"
        ? `In ${arrow({ left: s.left, right: [s.right] })}, ${readable(s.removed)} is extraneous: ` +
          `${braced(s.left.filter((n) => n !== s.removed))}+ = ${braced(s.closure)} holds ${readable(s.right)}`
        : `${arrow({ left: s.left, right: [s.right] })} is redundant: ${braced(s.left)}+ under the others = ` +
          `${braced(s.closure)} holds ${readable(s.right)}`));
  }
  out.push(element("p", `Equivalent to the input's dependencies: ${yesNo(d.cover_equivalent)}.` +
    (d.cover_complete ? "" : " Cut by the budget: maybe not minimal."), "note"));

  out.push(element("h4", `3NF synthesis (${counted(d.synthesis.length, "component")})`));
  out.push(...listOf("ol", d.synthesis.map((c, i) => [c, d.synthesis_from[i]]), ([c, from]) =>
    `${braced(c)}   ${from === null ? "a key, added: no component held one" : `from ${arrow(d.cover[from])}`}`));
  const s = d.synthesis_grade;
  out.push(element("p", `Preserves every dependency: ${yesNo(s.preserves)}; lossless: ${yesNo(s.lossless)}; ` +
    `every component in 3NF: ${yesNo(s.third)}.`, "note"));

  out.push(element("h4", `BCNF decomposition (${counted(d.bcnf.length, "component")})`));
  out.push(...listOf("ul", d.bcnf_splits, (split) =>
    `Split ${braced(split.component)} on ${arrow(split)}: ${braced(split.into[0])} and ${braced(split.into[1])}`));
  out.push(...listOf("ol", d.bcnf, (c) => braced(c)));
  const b = d.bcnf_grade;
  out.push(element("p", `Lossless: ${yesNo(b.lossless)}; every component in BCNF: ${yesNo(b.bcnf)}.`, "note"));
  if (d.bcnf_lost.length === 0) {
    out.push(element("p", "It preserves every dependency of the cover.", "note"));
  } else {
    out.push(element("p", `It does not preserve ${counted(d.bcnf_lost.length, "dependency", "dependencies")} of the cover` +
      (s.preserves ? " (the 3NF synthesis does):" : ":"), "note"));
    out.push(...listOf("ul", d.bcnf_lost, arrow));
  }
  $("design").replaceChildren(...out);
}

$("closure-go").addEventListener("click", async () => {
  const reply = await ask("closure", inputBytes(), $("closure-names").value);
  if (reply.error) $("closure").replaceChildren(element("p", `No closure: ${reply.error}`, "note"));
  else showClosure(reply.summary);
});

$("design-go").addEventListener("click", async () => {
  $("design").replaceChildren(element("p", "Designing…", "note"));
  const reply = await ask("design", inputBytes());
  if (reply.error) $("design").replaceChildren(element("p", `No design: ${reply.error}`, "note"));
  else showDesign(reply.summary);
});
