// A servo profile, from a file the user picks: the workbench checks it and
// keeps it for every tab. With one, the memory view names its fields in
// their units beside the grid, writable ones take a new value (checked by
// the workbench against the field before any confirmation), a torque field
// is a switch, and the plot and the servo table go by field name.
"use strict";

let profile = null;
let profileKey = "";

function fieldNamed(name) {
  return profile ? profile.fields.find((f) => f.name === name) : undefined;
}

function fieldRole(role) {
  return profile ? profile.fields.find((f) => f.role === role) : undefined;
}

function readingOf(name) {
  return fieldReadings.find((r) => r.name === name);
}

function followProfile(state) {
  const key = state ? state.name + "\n" + state.file + "\n" + state.fields.length : "";
  if (key === profileKey) return;
  profileKey = key;
  profile = state;
  $("profile-name").textContent = profile
    ? profile.name + (profile.file ? " (" + profile.file + ")" : "") + ", " + profile.fields.length + " fields"
    : "no profile: the memory in raw bytes only";
  $("profile-clear").hidden = !profile;
  $("fields").hidden = !profile;
  $("series-field-box").hidden = !profile;
  const select = $("series-field");
  select.textContent = "";
  const raw = document.createElement("option");
  raw.value = "";
  raw.textContent = "bytes at the address";
  select.appendChild(raw);
  for (const field of profile ? profile.fields : []) {
    const option = document.createElement("option");
    option.value = field.name;
    option.textContent = field.name + (field.unit ? " (" + field.unit + ")" : "");
    select.appendChild(option);
  }
  const present = fieldRole("present");
  if (present) select.value = present.name;
  buildFieldsTable();
  showServoFields();
  showFields();
}

async function loadProfile() {
  const file = await pickedJson("profile-file", "profile-message");
  if (!file) return;
  const answer = await api("POST", "/api/profile", { profile: file.document, file: file.name });
  if (!answer.ok) { say("profile-message", answer.body.error, true); return; }
  say("profile-message", "loaded " + file.name);
  followProfile(answer.body.profile);
  if (memory) await readMemory();
}

async function clearProfile() {
  const answer = await api("POST", "/api/profile/clear", {});
  if (answer.ok) { followProfile(null); say("profile-message", ""); }
}

function buildFieldsTable() {
  const body = $("fields-table").tBodies[0];
  body.textContent = "";
  for (const field of profile ? profile.fields : []) {
    const row = body.insertRow();
    row.id = "field-" + field.name;
    row.className = field.writable ? "writable" : "read-only";
    row.title = field.description + (field.writable ? "" : " (read-only)");
    cell(row, hex(field.address, 2));
    cell(row, field.name);
    cell(row, "··").className = "field-value";
    const edit = row.insertCell();
    row.addEventListener("click", (event) => {
      if (event.target.tagName !== "INPUT" && event.target.tagName !== "BUTTON") {
        select(field.address, field.address + field.width - 1);
      }
    });
    if (!field.writable) continue;
    const input = document.createElement("input");
    input.id = "field-input-" + field.name;
    input.placeholder = field.unit || (Object.keys(field.values).join(" / ") || "value");
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") { event.preventDefault(); askToWriteField(field, input.value); }
    });
    edit.appendChild(input);
    edit.appendChild(button("Write…", () => askToWriteField(field, input.value)));
  }
  const torque = fieldRole("torque");
  $("torque-box").hidden = !torque;
}

function showFields() {
  if (!profile) return;
  for (const field of profile.fields) {
    const row = $("field-" + field.name);
    if (!row) continue;
    const reading = readingOf(field.name);
    row.querySelector(".field-value").textContent = reading ? reading.text : "··";
    row.classList.toggle("selected", field.address <= selection.end && selection.start < field.address + field.width);
  }
  const torque = fieldRole("torque");
  if (torque) {
    const reading = readingOf(torque.name);
    $("torque-switch").checked = !!(reading && reading.raw);
    $("torque-box").classList.toggle("on", !!(reading && reading.raw));
  }
}

// The workbench checks the value against the field first: a value the
// field cannot hold is refused in its words, and no dialog asks.
async function askToWriteField(field, value, then) {
  const id = Number($("servo-id").value);
  const text = String(value).trim();
  if (!text) { say("field-message", "give " + field.name + " a value" + (field.unit ? " in " + field.unit : ""), true); return; }
  const given = /^-?\d+(\.\d+)?$/.test(text) ? Number(text) : text;
  const check = await api("POST", "/api/field", { id, field: field.name, value: given, check: true });
  if (!check.ok) { say("field-message", check.body.error, true); if (then) then(false); return; }
  say("field-message", "");
  confirmThen("Write " + field.name + " = " + check.body.text + " (bytes " +
              check.body.bytes.map((b) => hex(b, 2)).join(" ") + ") to servo " + id +
              " at " + hex(field.address, 2) + "?" + (field.role === "torque" || field.role === "goal"
                ? " On a real servo this can move the motor." : ""),
              async () => {
                const answer = await api("POST", "/api/field", { id, field: field.name, value: given });
                if (!answer.ok) { say("field-message", answer.body.error, true); return; }
                say("field-message", "wrote " + field.name + " = " + answer.body.text + " to servo " + id);
                await afterWrite(id, field.address, field.width);
              });
}

function switchTorque() {
  const torque = fieldRole("torque");
  const wanted = $("torque-switch").checked;
  // The switch shows the servo's state until the write is confirmed.
  $("torque-switch").checked = !wanted;
  const names = Object.keys(torque.values);
  const on = names.find((n) => torque.values[n] !== 0);
  const off = names.find((n) => torque.values[n] === 0);
  askToWriteField(torque, wanted ? (on || "1") : (off || "0"));
}

function startProfiles() {
  $("profile-file").addEventListener("change", loadProfile);
  on("profile-clear", clearProfile);
  $("torque-switch").addEventListener("change", switchTorque);
}
