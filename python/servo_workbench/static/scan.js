// The scan: started from any tab, shown in every tab from the workbench's
// own report, and a found servo opened at the rate it answered at in one
// click.
"use strict";

let scanTimer = null;
let scanShown = null;

function scanRates(text) {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  // "common" and "all" are the workbench's to expand, by the protocol.
  if (/^[a-z]+$/i.test(trimmed)) return trimmed.toLowerCase();
  return trimmed.split(/[\s,]+/).filter((r) => r).map((r) => (/^\d+$/.test(r) ? Number(r) : r));
}

function statusText(entry) {
  return entry.status + (entry.status_names.length ? " " + entry.status_names.join(" | ") : "");
}

async function openFound(entry) {
  // The servo answered at its own rate: the line goes there first.
  if (!portUsable() || portState.rate !== entry.rate) {
    $("device").value = portState.device || (portState.last && portState.last.device) || $("device").value;
    $("protocol").value = portState.protocol || $("protocol").value;
    if (!(await openPort(entry.rate))) return;
  }
  $("servo-id").value = entry.id;
  await readMemory();
  $("memory-section").scrollIntoView();
}

function showScan(report) {
  scanShown = report.started;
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
    cell(row, found ? "answered" : "answered wrongly" + (entry.problem_text ? ": " + entry.problem_text : ""));
    cell(row, statusText(entry));
    cell(row, entry.servo_status + (entry.servo_status_bits.length ? " (bits " + entry.servo_status_bits.join(", ") + ")" : ""));
    const actions = row.insertCell();
    if (found) {
      const atOpenRate = portUsable() && portState.rate === entry.rate;
      actions.appendChild(button(atOpenRate ? "Open memory" : "Open at " + entry.rate, () => openFound(entry)));
    }
  }
  if (report.error) {
    say("scan-message", report.error, true);
  } else if (!report.running) {
    const by = report.started_by && report.started_by !== tabName ? " (started by " + who(report.started_by) + ")" : "";
    say("scan-message", report.found.length + " found, " + report.wrong.length + " answered wrongly" + by +
        (report.hint ? ". " + report.hint : ""));
  } else {
    say("scan-message", "scanning…" + (report.started_by !== tabName ? " (started by " + who(report.started_by) + ")" : ""));
  }
}

// Called with the state's scan report: a scan another tab started, or one
// this tab started before a reload, shows and is followed here too.
function followScan(report) {
  if (!report) return;
  if (report.running && scanTimer === null) {
    showScan(report);
    scanTimer = setInterval(pollScan, 150);
  } else if (scanShown !== report.started && scanTimer === null) {
    showScan(report);
  }
}

async function startScan() {
  const body = { first: Number($("scan-first").value), last: Number($("scan-last").value),
                 timeout_ms: Number($("scan-timeout").value) };
  const rates = scanRates($("scan-rates").value);
  if (rates !== undefined) body.rates = rates;
  const answer = await api("POST", "/api/scan", body);
  if (!answer.ok) { say("scan-message", answer.body.error, true); return; }
  showScan(answer.body);
  clearInterval(scanTimer);
  scanTimer = setInterval(pollScan, 150);
}

async function pollScan() {
  const answer = await api("GET", "/api/scan");
  if (!answer.ok) { clearInterval(scanTimer); scanTimer = null; return; }
  showScan(answer.body);
  if (!answer.body.running) {
    clearInterval(scanTimer);
    scanTimer = null;
    refreshLog();
  }
}

async function cancelScan() {
  const answer = await api("POST", "/api/scan/cancel", {});
  if (answer.ok) showScan(answer.body); else say("scan-message", answer.body.error, true);
}

function startScanPart() {
  on("scan-start", startScan);
  on("scan-cancel", cancelScan);
  onEnter(["scan-first", "scan-last", "scan-rates", "scan-timeout"], startScan);
}
