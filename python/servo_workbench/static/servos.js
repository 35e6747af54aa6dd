// The servo table: every servo found (or those named), with the profile's
// chosen fields, read on demand or live; a servo that does not answer shows
// why in its row, and the others still show.
"use strict";

let servosTimer = null;
let servosBusy = false;

function showServoFields() {
  const box = $("servos-fields");
  box.textContent = "";
  if (!profile) { box.textContent = "load a profile to choose fields"; return; }
  const chosen = profile.fields.filter((f) => ["present", "goal", "torque"].includes(f.role)).map((f) => f.name);
  for (const field of profile.fields) {
    const label = document.createElement("label");
    const input = document.createElement("input");
    input.type = "checkbox";
    input.value = field.name;
    input.id = "servos-field-" + field.name;
    input.checked = chosen.length ? chosen.includes(field.name) : profile.fields.indexOf(field) < 3;
    label.appendChild(input);
    label.appendChild(document.createTextNode(" " + field.name));
    box.appendChild(label);
  }
}

function servoIds() {
  const typed = $("servos-ids").value.split(/[\s,]+/).filter((p) => p);
  if (typed.length) return typed.map(Number);
  const scan = serverState && serverState.scan;
  if (!scan) return [];
  const here = scan.found.filter((e) => e.rate === portState.rate).map((e) => e.id);
  return [...new Set(here)];
}

async function readServos() {
  if (servosBusy) return;
  if (!profile) { say("servos-message", "load a profile first: the table shows its fields", true); return; }
  const ids = servoIds();
  const fields = [...$("servos-fields").querySelectorAll("input:checked")].map((i) => i.value);
  if (!ids.length) { say("servos-message", "no servos: scan first, or give their IDs", true); return; }
  if (!fields.length) { say("servos-message", "choose a field or more", true); return; }
  servosBusy = true;
  try {
    const answer = await api("GET", "/api/servos?ids=" + ids.join(",") + "&fields=" + fields.join(","));
    if (!answer.ok) { say("servos-message", answer.body.error, true); return; }
    showServos(answer.body);
    say("servos-message", answer.body.servos.length + " servos read at " + new Date().toLocaleTimeString());
  } finally {
    servosBusy = false;
  }
}

function showServos(report) {
  const table = $("servos-table");
  table.tHead.textContent = "";
  const head = table.tHead.insertRow();
  cell(head, "ID");
  for (const name of report.fields) {
    const field = fieldNamed(name);
    cell(head, name + (field && field.unit ? " (" + field.unit + ")" : ""));
  }
  cell(head, "");
  const body = table.tBodies[0];
  body.textContent = "";
  for (const servo of report.servos) {
    const row = body.insertRow();
    row.id = "servo-row-" + servo.id;
    cell(row, servo.id);
    for (const name of report.fields) {
      const reading = servo.fields[name];
      cell(row, reading ? reading.text : "—", reading ? "" : "failed");
    }
    cell(row, servo.error ? "no answer: " + servo.status_names.join(" | ") : "", servo.error ? "failed" : "");
  }
}

function liveServos() {
  clearInterval(servosTimer);
  if ($("servos-live").checked) {
    const period = Math.max(100, Number($("servos-period").value) || 500);
    servosTimer = setInterval(readServos, period);
    readServos();
  }
}

function startServos() {
  on("servos-refresh", readServos);
  onEnter(["servos-ids"], readServos);
  $("servos-live").addEventListener("change", liveServos);
  $("servos-period").addEventListener("change", liveServos);
}
