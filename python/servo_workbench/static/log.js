// The call log: every call the workbench made on the line, newest first.
"use strict";

let logSeq = 0;

async function refreshLog() {
  const answer = await api("GET", "/api/log?since=" + logSeq);
  if (!answer.ok) return;
  const body = $("log-table").tBodies[0];
  for (const entry of answer.body.entries) {
    logSeq = entry.seq;
    if ((entry.source === "plot" || entry.source === "table") && !$("log-plot").checked) continue;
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
