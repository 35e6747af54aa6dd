// Saving a servo's memory to a file, in the bus tools' format, and
// restoring it from one: the workbench lists the differences, which the
// dialog shows before anything is written.
"use strict";

async function saveMemory() {
  const id = Number($("servo-id").value);
  const answer = await api("GET", "/api/saved?id=" + id);
  if (!answer.ok) { say("profile-message", answer.body.error, true); return; }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([JSON.stringify(answer.body, null, 2) + "\n"], { type: "application/json" }));
  link.download = "servo-" + answer.body.protocol + "-" + id + ".json";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  say("profile-message", "saved servo " + id + "'s memory as " + link.download);
}

function bytesText(bytes) { return bytes.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" "); }

function differenceRow(d) {
  const what = d.field ? d.field : d.length + (d.length === 1 ? " byte" : " bytes");
  const change = bytesText(d.now) + " → " + bytesText(d.saved) +
    (d.field ? " (" + d.now_text + " → " + d.saved_text + ")" : "");
  return [[hex(d.address, 2), what, change, d.written ? "written" : "not written: " + d.kept_because],
          d.written ? "" : "kept"];
}

async function askToRestore() {
  const file = await pickedJson("restore-file", "profile-message");
  if (!file) return;
  const id = Number($("servo-id").value);
  const body = { saved: file.document, file: file.name, id };
  const answer = await api("POST", "/api/restore", body);
  if (!answer.ok) { say("profile-message", answer.body.error, true); return; }
  const plan = answer.body;
  if (plan.differences.length === 0) {
    say("profile-message", "servo " + id + " already holds what " + file.name + " holds: nothing to write");
    return;
  }
  if (plan.bytes_to_write === 0) {
    say("profile-message", "nothing of " + file.name + " would be written: every difference is kept (listed below)");
  }
  confirmThen("Restore servo " + id + " from " + file.name + "? " + plan.differences.length + " differences; " +
              plan.bytes_to_write + " bytes would be written" +
              (plan.profile ? " (only the profile's writable fields)" : "") + ":",
              () => restore(body, file.name), plan.differences.map(differenceRow));
}

async function restore(body, name) {
  const answer = await api("POST", "/api/restore", Object.assign({}, body, { apply: true }));
  if (!answer.ok) { say("profile-message", answer.body.error, true); return; }
  const stuck = answer.body.did_not_stick;
  say("profile-message", "restored servo " + body.id + " from " + name + ": " + answer.body.bytes_to_write + " bytes written" +
      (stuck.length ? "; did not stick: " + stuck.map((s) => hex(s.address, 2) + " wrote " + hex(s.wrote, 2) + ", reads " + hex(s.reads, 2)).join("; ") : ""),
      stuck.length > 0);
  await readMemory();
  refreshLog();
}

function startSavedMemory() {
  on("memory-save", saveMemory);
  $("restore-file").addEventListener("change", askToRestore);
}
