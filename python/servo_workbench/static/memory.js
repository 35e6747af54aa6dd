// The memory view: a servo's 256 bytes as a hex grid, the selection in
// every reading, and the write, checked before its confirmation is asked.
"use strict";

let memory = null;
let previous = null;
let memoryId = null;
let fieldReadings = [];
let selection = { start: 0x30, end: 0x31 };
let memoryTimer = null;

function buildGrid() {
  const grid = $("memory-grid");
  const head = grid.createTHead().insertRow();
  cell(head, "");
  for (let column = 0; column < 16; column++) cell(head, column.toString(16).toUpperCase());
  const body = grid.createTBody();
  for (let row = 0; row < 16; row++) {
    const tr = body.insertRow();
    cell(tr, hex(row * 16, 2));
    for (let column = 0; column < 16; column++) {
      const address = row * 16 + column;
      const td = cell(tr, "··");
      td.id = "byte-" + address;
      td.addEventListener("click", (event) => selectByte(address, event.shiftKey));
    }
  }
}

function select(start, end) {
  selection = { start, end };
  $("edit-address").value = hex(start, 2);
  showMemory();
}

function selectByte(address, extend) {
  if (extend) select(Math.min(selection.start, address), Math.max(selection.start, address));
  else select(address, address);
}

function showMemory() {
  for (let address = 0; address < 256; address++) {
    const td = $("byte-" + address);
    td.textContent = memory ? memory[address].toString(16).toUpperCase().padStart(2, "0") : "··";
    td.classList.toggle("selected", address >= selection.start && address <= selection.end);
    td.classList.toggle("changed", !!(memory && previous && memory[address] !== previous[address]));
  }
  const { start, end } = selection;
  $("selection-range").textContent = start === end ? "address " + hex(start, 2)
    : "addresses " + hex(start, 2) + " to " + hex(end, 2) + " (" + (end - start + 1) + " bytes)";
  const table = $("selection-values");
  table.textContent = "";
  if (memory) {
    const u8 = memory[start];
    const s8 = u8 >= 128 ? u8 - 256 : u8;
    const rows = [["unsigned byte", u8], ["signed byte", s8]];
    if (start < 255) {
      const u16 = memory[start] | (memory[start + 1] << 8);
      rows.push(["unsigned word", u16], ["signed word", u16 >= 32768 ? u16 - 65536 : u16]);
    }
    if (end > start) {
      rows.push(["bytes", memory.slice(start, end + 1).map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ")]);
    }
    for (const [name, value] of rows) {
      const row = table.insertRow();
      cell(row, name);
      cell(row, String(value));
    }
  }
  showFields();
}

async function readMemory() {
  const id = Number($("servo-id").value);
  const answer = await api("GET", "/api/memory?id=" + id + "&address=0&length=256");
  if (!answer.ok) {
    say("memory-message", answer.body.error, true);
    return false;
  }
  previous = memoryId === id ? memory : null;
  memory = answer.body.bytes;
  fieldReadings = answer.body.fields || [];
  memoryId = id;
  say("memory-message", "servo " + id + " read at " + new Date().toLocaleTimeString());
  showMemory();
  return true;
}

function autoRefresh() {
  clearInterval(memoryTimer);
  if ($("memory-auto").checked) {
    const period = Math.max(100, Number($("memory-period").value) || 1000);
    memoryTimer = setInterval(readMemory, period);
  }
}

// The refusal the workbench would give, given here before any dialog asks:
// null when the write may go, else why not.
function writeRefusal(address, width, signed, value) {
  const last = portState.open ? portState.last_writable_address : 255;
  if (address < 0 || address + width - 1 > last) {
    return "a " + width + "-byte write may start at 0x00 to " + hex(last - width + 1, 2) +
      " (its last byte at " + hex(last, 2) + " at most), not at " + hex(address, 2);
  }
  const bits = 8 * width;
  const low = signed ? -(2 ** (bits - 1)) : 0;
  const high = signed ? 2 ** (bits - 1) - 1 : 2 ** bits - 1;
  if (value < low || value > high) {
    return "value must be from " + low + " to " + high + ", not " + value +
      " (a" + (signed ? " signed " : "n unsigned ") + (width === 2 ? "word" : "byte") + ")";
  }
  return null;
}

// Asks before a write, naming what goes where; `action` runs on yes.
// `rows` (optional) are lines of a table shown with the question, such as
// a restore's differences.
function confirmThen(text, action, rows) {
  $("confirm-text").textContent = text;
  const table = $("confirm-differences");
  table.textContent = "";
  for (const [values, className] of rows || []) {
    const row = table.insertRow();
    if (className) row.className = className;
    for (const value of values) cell(row, value, className);
  }
  const dialog = $("confirm");
  dialog.pending = action;
  dialog.showModal();
}

async function confirmYes() {
  const dialog = $("confirm");
  const action = dialog.pending;
  dialog.pending = null;
  dialog.close();
  if (action) await action();
}

function askToWrite() {
  const id = Number($("servo-id").value);
  const address = parseNumber($("edit-address").value);
  const width = Number($("edit-width").value);
  const signed = $("edit-signed").checked;
  const value = parseNumber($("edit-value").value);
  if (!Number.isInteger(id) || Number.isNaN(address) || Number.isNaN(value)) {
    say("edit-message", "give a servo, an address and a value (decimal or 0x hex)", true);
    return;
  }
  const refusal = writeRefusal(address, width, signed, value);
  if (refusal) { say("edit-message", refusal, true); return; }
  say("edit-message", "");
  const kind = (signed ? "signed " : "unsigned ") + (width === 2 ? "word" : "byte");
  confirmThen("Write the " + kind + " " + value + " to servo " + id + " at address " + hex(address, 2) +
              (width === 2 ? "–" + hex(address + 1, 2) : "") + "?",
              () => writeBytes({ id, address, width, signed, value }));
}

async function writeBytes(write) {
  const answer = await api("POST", "/api/write", write);
  if (!answer.ok) { say("edit-message", answer.body.error, true); return; }
  say("edit-message", "wrote " + answer.body.bytes.map((b) => hex(b, 2)).join(" ") +
      " to servo " + write.id + " at " + hex(write.address, 2));
  await afterWrite(write.id, write.address, answer.body.bytes.length);
}

// The selection follows a write: what was written is what is shown.
async function afterWrite(id, address, length) {
  if (Number($("servo-id").value) === id) {
    selection = { start: address, end: address + length - 1 };
    $("edit-address").value = hex(address, 2);
    await readMemory();
  }
  refreshLog();
}

function startMemory() {
  buildGrid();
  showMemory();
  on("memory-refresh", readMemory);
  onEnter(["servo-id"], readMemory);
  $("memory-auto").addEventListener("change", autoRefresh);
  $("memory-period").addEventListener("change", autoRefresh);
  on("edit-write", askToWrite);
  onEnter(["edit-value", "edit-address"], askToWrite);
  on("confirm-yes", confirmYes);
  on("confirm-no", () => { $("confirm").pending = null; $("confirm").close(); });
}
