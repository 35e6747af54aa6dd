// The workbench page: every action is a call to the workbench's JSON API,
// with the token from the address the workbench printed.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

async function api(method, path, body) {
  const options = { method, headers: { "X-Workbench-Token": token } };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (error) {
    return { ok: false, status: 0, body: { error: "the workbench does not answer: " + error.message } };
  }
  let answer = {};
  try { answer = await response.json(); } catch (error) { answer = { error: "no JSON in the answer" }; }
  return { ok: response.ok, status: response.status, body: answer };
}

function say(id, text, failed) {
  const element = $(id);
  element.textContent = text;
  element.classList.toggle("error", !!failed);
}

function hex(value, digits) { return "0x" + value.toString(16).toUpperCase().padStart(digits, "0"); }

function parseNumber(text) {
  const trimmed = String(text).trim();
  if (!/^[-+]?(0x[0-9a-f]+|\d+)$/i.test(trimmed)) return NaN;
  const negative = trimmed.startsWith("-");
  const digits = trimmed.replace(/^[-+]/, "");
  const value = digits.toLowerCase().startsWith("0x") ? parseInt(digits, 16) : parseInt(digits, 10);
  return negative ? -value : value;
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

// Port

let portState = { open: false };

async function refreshState() {
  const answer = await api("GET", "/api/state");
  if (!answer.ok) return;
  portState = answer.body.port;
  const state = $("port-state");
  if (!portState.open) {
    state.textContent = "no port open";
    state.className = "state";
  } else if (portState.lost) {
    state.textContent = portState.device + " has gone: reconnect it and open it again";
    state.className = "state lost";
  } else {
    state.textContent = portState.protocol.toUpperCase() + " on " + portState.device + " at " + portState.rate + " baud";
    state.className = "state open";
  }
}

async function loadRates() {
  const answer = await api("GET", "/api/state");
  const rates = answer.ok ? answer.body.rates : [115200];
  const select = $("rate");
  for (const rate of rates) {
    const option = document.createElement("option");
    option.value = rate;
    option.textContent = rate;
    if (rate === 115200) option.selected = true;
    select.appendChild(option);
  }
}

async function listPorts() {
  const answer = await api("GET", "/api/ports");
  const list = $("port-list");
  const datalist = $("device-list");
  list.textContent = "";
  datalist.textContent = "";
  if (!answer.ok) { say("open-message", answer.body.error, true); return; }
  if (answer.body.ports.length === 0) {
    const item = document.createElement("li");
    item.textContent = "no serial ports found (a virtual bus is opened by the path it prints)";
    list.appendChild(item);
  }
  for (const port of answer.body.ports) {
    const option = document.createElement("option");
    option.value = port.device;
    datalist.appendChild(option);
    const item = document.createElement("li");
    const parts = [port.device, port.stable_name, port.usb_id, port.product].filter((p) => p);
    item.textContent = parts.join("  ") + (port.openable ? "" : "  — " + port.problem);
    list.appendChild(item);
  }
}

async function openPort() {
  say("open-message", "opening…");
  const answer = await api("POST", "/api/open", {
    device: $("device").value.trim(), protocol: $("protocol").value, rate: Number($("rate").value) });
  say("open-message", answer.ok ? "open" : answer.body.error, !answer.ok);
  await refreshState();
}

async function closePort() {
  const answer = await api("POST", "/api/close", {});
  say("open-message", answer.ok ? "closed" : answer.body.error, !answer.ok);
  await refreshState();
}

// Scan

let scanTimer = null;

function showScan(report) {
  $("scan-progress").max = report.total || 1;
  $("scan-progress").value = report.done;
  $("scan-count").textContent = report.done + " of " + report.total +
    (report.running ? "" : report.cancelled ? ", cancelled" : ", done");
  const body = $("scan-table").tBodies[0];
  body.textContent = "";
  const entries = report.found.map((e) => [e, true]).concat(report.wrong.map((e) => [e, false]));
  entries.sort((a, b) => a[0].id - b[0].id || a[0].rate - b[0].rate);
  for (const [entry, found] of entries) {
    const row = body.insertRow();
    row.className = found ? "found" : "wrong";
    cell(row, entry.id);
    cell(row, entry.rate);
    cell(row, found ? "answered" : "answered wrongly");
    cell(row, entry.status + (entry.status_names.length ? " " + entry.status_names.join(" | ") : ""));
    cell(row, entry.servo_status + (entry.servo_status_bits.length ? " (bits " + entry.servo_status_bits.join(", ") + ")" : ""));
    if (found) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = "Open memory";
      button.addEventListener("click", () => { $("servo-id").value = entry.id; readMemory(); });
      row.insertCell().appendChild(button);
    } else {
      cell(row, "");
    }
  }
  if (report.error) say("scan-message", report.error, true);
}

async function startScan() {
  const body = { first: Number($("scan-first").value), last: Number($("scan-last").value),
                 timeout_ms: Number($("scan-timeout").value) };
  const rates = $("scan-rates").value.split(/[\s,]+/).filter((r) => r).map(Number);
  if (rates.length) body.rates = rates;
  const answer = await api("POST", "/api/scan", body);
  if (!answer.ok) { say("scan-message", answer.body.error, true); return; }
  say("scan-message", "scanning…");
  showScan(answer.body);
  clearInterval(scanTimer);
  scanTimer = setInterval(pollScan, 150);
}

async function pollScan() {
  const answer = await api("GET", "/api/scan");
  if (!answer.ok) { clearInterval(scanTimer); return; }
  showScan(answer.body);
  if (!answer.body.running) {
    clearInterval(scanTimer);
    if (!answer.body.error) {
      say("scan-message", answer.body.found.length + " found, " + answer.body.wrong.length + " answered wrongly");
    }
    refreshLog();
  }
}

async function cancelScan() {
  const answer = await api("POST", "/api/scan/cancel", {});
  if (answer.ok) showScan(answer.body); else say("scan-message", answer.body.error, true);
}

// Memory

let memory = null;
let previous = null;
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

function selectByte(address, extend) {
  if (extend) {
    selection = { start: Math.min(selection.start, address), end: Math.max(selection.start, address) };
  } else {
    selection = { start: address, end: address };
  }
  $("edit-address").value = hex(selection.start, 2);
  showMemory();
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
  if (!memory) return;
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

async function readMemory() {
  const id = Number($("servo-id").value);
  const answer = await api("GET", "/api/memory?id=" + id + "&address=0&length=256");
  if (!answer.ok) {
    say("memory-message", answer.body.error, true);
    return;
  }
  previous = memory;
  memory = answer.body.bytes;
  say("memory-message", "servo " + id + " read at " + new Date().toLocaleTimeString());
  showMemory();
}

function autoRefresh() {
  clearInterval(memoryTimer);
  if ($("memory-auto").checked) {
    const period = Math.max(100, Number($("memory-period").value) || 1000);
    memoryTimer = setInterval(readMemory, period);
  }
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
  // The same refusal the workbench gives, before the dialog asks anything:
  // a write past the servo's last writable address would be half done.
  const last = portState.open ? portState.last_writable_address : 255;
  if (address < 0 || address + width - 1 > last) {
    say("edit-message", "a " + width + "-byte write may start at 0x00 to " + hex(last - width + 1, 2) +
        " (its last byte at " + hex(last, 2) + " at most), not at " + hex(address, 2), true);
    return;
  }
  const kind = (signed ? "signed " : "unsigned ") + (width === 2 ? "word" : "byte");
  $("confirm-text").textContent = "Write the " + kind + " " + value + " to servo " + id +
    " at address " + hex(address, 2) + (width === 2 ? "–" + hex(address + 1, 2) : "") + "?";
  const dialog = $("confirm");
  dialog.dataset.write = JSON.stringify({ id, address, width, signed, value });
  dialog.showModal();
}

async function confirmWrite() {
  const dialog = $("confirm");
  dialog.close();
  const body = JSON.parse(dialog.dataset.write);
  const answer = await api("POST", "/api/write", body);
  if (!answer.ok) { say("edit-message", answer.body.error, true); return; }
  say("edit-message", "wrote " + answer.body.bytes.map((b) => hex(b, 2)).join(" ") +
      " to servo " + body.id + " at " + hex(body.address, 2));
  if (Number($("servo-id").value) === body.id) await readMemory();
  refreshLog();
}

// Plot

let series = [];
let plot = null;
let plotData = [[]];
let plotSeq = 0;
let plotTimer = null;
let paused = false;

function showSeriesList() {
  const list = $("series-list");
  list.textContent = "";
  series.forEach((s, index) => {
    const item = document.createElement("li");
    item.textContent = "servo " + s.id + " at " + hex(s.address, 2) + ", " + (s.signed ? "signed " : "unsigned ") + (s.width === 2 ? "word " : "byte ");
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Remove";
    remove.addEventListener("click", () => { series.splice(index, 1); showSeriesList(); });
    item.appendChild(remove);
    list.appendChild(item);
  });
}

function addSeries() {
  const address = parseNumber($("series-address").value);
  if (Number.isNaN(address)) { say("plot-message", "the address must be a number (decimal or 0x hex)", true); return; }
  series.push({ id: Number($("series-id").value), address, width: Number($("series-width").value),
                signed: $("series-signed").checked });
  showSeriesList();
}

const COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2"];

function makePlot(labels) {
  if (plot) plot.destroy();
  const width = Math.max(400, $("plot").clientWidth || 800);
  plotData = [[]].concat(labels.map(() => []));
  plot = new uPlot({
    width, height: 300,
    scales: { x: { time: false } },
    axes: [{ label: "seconds" }, {}],
    series: [{ label: "t (s)" }].concat(labels.map((label, i) => ({ label, stroke: COLOURS[i % COLOURS.length], width: 1.5 }))),
    cursor: { drag: { x: true, y: false } },
  }, plotData, $("plot"));
}

async function startPlot() {
  if (series.length === 0) addSeries();
  const answer = await api("POST", "/api/plot", { series, rate_hz: Number($("plot-rate").value) });
  if (!answer.ok) { say("plot-message", answer.body.error, true); return; }
  say("plot-message", "sampling at " + answer.body.rate_hz + " per second");
  makePlot(answer.body.series.map((s) => s.label));
  plotSeq = 0;
  paused = false;
  $("plot-pause").textContent = "Pause";
  clearInterval(plotTimer);
  plotTimer = setInterval(pollPlot, 250);
}

async function pollPlot() {
  const answer = await api("GET", "/api/plot?since=" + plotSeq);
  if (!answer.ok) { clearInterval(plotTimer); return; }
  const report = answer.body;
  for (const sample of report.samples) {
    plotData[0].push(sample.t);
    sample.values.forEach((value, i) => plotData[i + 1].push(value));
  }
  plotSeq = report.last_seq;
  $("plot-count").textContent = plotData[0].length + " samples" + (report.failures ? ", " + report.failures + " failed reads" : "");
  if (!paused && plot) plot.setData(plotData);
  if (!report.running) {
    clearInterval(plotTimer);
    if (plot) plot.setData(plotData);
    if (report.error) say("plot-message", report.error, true);
  }
}

function pausePlot() {
  paused = !paused;
  $("plot-pause").textContent = paused ? "Resume" : "Pause";
  if (!paused && plot) plot.setData(plotData);
}

async function stopPlot() {
  const answer = await api("POST", "/api/plot/stop", {});
  if (!answer.ok) { say("plot-message", answer.body.error, true); return; }
  await pollPlot();
  clearInterval(plotTimer);
  say("plot-message", "stopped");
}

function exportCsv() {
  if (!plot) { say("plot-message", "nothing to export yet", true); return; }
  const labels = plot.series.slice(1).map((s) => '"' + s.label.replace(/"/g, '""') + '"');
  const lines = ["t_s," + labels.join(",")];
  for (let i = 0; i < plotData[0].length; i++) {
    lines.push([plotData[0][i].toFixed(4)].concat(plotData.slice(1).map((column) => column[i] === null ? "" : column[i])).join(","));
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([lines.join("\n") + "\n"], { type: "text/csv" }));
  link.download = "servo-plot.csv";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Call log

let logSeq = 0;

async function refreshLog() {
  const answer = await api("GET", "/api/log?since=" + logSeq);
  if (!answer.ok) return;
  const body = $("log-table").tBodies[0];
  for (const entry of answer.body.entries) {
    logSeq = entry.seq;
    if (entry.source === "plot" && !$("log-plot").checked) continue;
    const row = body.insertRow(0);
    if (!entry.ok) row.className = "failed";
    cell(row, new Date(entry.time * 1000).toLocaleTimeString());
    cell(row, entry.call);
    cell(row, entry.result);
    cell(row, entry.status + (entry.status_names.length ? " " + entry.status_names.join(" | ") : "") +
              (entry.servo_status !== "0x00" ? ", servo " + entry.servo_status : ""));
  }
  while (body.rows.length > 500) body.deleteRow(body.rows.length - 1);
}

// Start

function on(id, handler) { $(id).addEventListener("click", handler); }

async function start() {
  if (!token) {
    say("port-state", "this page needs the workbench's token: open the address the workbench printed, with ?token=", true);
  }
  buildGrid();
  showMemory();
  on("ports-refresh", listPorts);
  on("open", openPort);
  on("close", closePort);
  on("scan-start", startScan);
  on("scan-cancel", cancelScan);
  on("memory-refresh", readMemory);
  $("memory-auto").addEventListener("change", autoRefresh);
  $("memory-period").addEventListener("change", autoRefresh);
  on("edit-write", askToWrite);
  on("confirm-yes", confirmWrite);
  on("confirm-no", () => $("confirm").close());
  on("series-add", addSeries);
  on("plot-start", startPlot);
  on("plot-pause", pausePlot);
  on("plot-stop", stopPlot);
  on("plot-csv", exportCsv);
  await loadRates();
  await refreshState();
  if (portState.open) {
    $("device").value = portState.device;
    $("protocol").value = portState.protocol;
    $("rate").value = String(portState.rate);
  }
  await listPorts();
  await refreshLog();
  setInterval(refreshState, 1000);
  setInterval(refreshLog, 1000);
}

start();
