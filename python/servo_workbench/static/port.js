// The port: open, close and reopen; its state, polled from the workbench,
// which every tab shares; and the sign that another tab drives the line.
"use strict";

let portState = { open: false };
let serverState = null;
let rateLists = {};

function portUsable() { return portState.open && !portState.lost; }

function fillRates(protocol, chosen) {
  const select = $("rate");
  const lists = rateLists[protocol] || { default: 115200, all: [115200] };
  const rates = [...new Set(lists.all.concat(lists.common, [lists.default], chosen ? [chosen] : []))]
    .sort((a, b) => a - b);
  select.textContent = "";
  for (const rate of rates) {
    const option = document.createElement("option");
    option.value = rate;
    option.textContent = rate + (rate === lists.default ? " (default)" : "");
    select.appendChild(option);
  }
  select.value = String(chosen || lists.default);
}

function showPort() {
  const state = $("port-state");
  const lost = !!(portState.open && portState.lost);
  if (!portState.open) {
    state.textContent = "no port open";
    state.className = "state";
  } else if (lost) {
    state.textContent = portState.lost_text;
    state.className = "state lost";
  } else {
    state.textContent = portState.protocol.toUpperCase() + " on " + portState.device + " at " + portState.rate + " baud";
    state.className = "state open";
  }
  // While the device is gone nothing on the page can reach a servo: what
  // it shows is from before, and says so by its grey.
  document.body.classList.toggle("port-lost", lost);
  say("lost-message", lost ? portState.lost_text + "." +
      (portState.reopen_error ? " Last try: " + portState.reopen_error : "") : "", lost);
  const last = portState.open ? portState : portState.last;
  $("reopen").disabled = !last || (portState.open && !lost);
  $("reopen").title = last ? "open " + last.device + " again, " + last.protocol.toUpperCase() + " at " + last.rate : "";
}

function showActivity(state) {
  const activity = state.activity;
  const parts = [];
  if (state.plot && state.plot.running && state.plot.started_by !== tabName) {
    parts.push("the plot was started by " + who(state.plot.started_by));
  }
  if (state.scan && state.scan.running && state.scan.started_by !== tabName) {
    parts.push("a scan was started by " + who(state.scan.started_by));
  }
  if (activity && activity.tab !== tabName && activity.age_s < 10) {
    parts.push(who(activity.tab) + " " + activity.what + " (" + Math.round(activity.age_s) + " s ago)");
  }
  $("driving").textContent = parts.length ? "Another tab drives the line: " + parts.join("; ") : "";
  $("driving").hidden = parts.length === 0;
}

async function refreshState() {
  const answer = await api("GET", "/api/state");
  if (!answer.ok) return null;
  serverState = answer.body;
  rateLists = serverState.rates;
  const wasUsable = portUsable();
  portState = serverState.port;
  showPort();
  showActivity(serverState);
  followScan(serverState.scan);
  followPlot(serverState.plot);
  followProfile(serverState.profile);
  if (!wasUsable && portUsable() && portState.reopened_at) {
    say("open-message", portState.device + " is back and open again");
  }
  return serverState;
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

async function openPort(rate) {
  say("open-message", "opening…");
  const body = { device: $("device").value.trim(), protocol: $("protocol").value,
                 rate: rate || Number($("rate").value) };
  const answer = await api("POST", "/api/open", body);
  say("open-message", answer.ok ? "open" : answer.body.error, !answer.ok);
  if (answer.ok) fillRates(body.protocol, body.rate);
  await refreshState();
  return answer.ok;
}

async function reopenPort() {
  say("open-message", "opening again…");
  const answer = await api("POST", "/api/reopen", {});
  say("open-message", answer.ok ? "open again" : answer.body.error, !answer.ok);
  await refreshState();
}

async function closePort() {
  const answer = await api("POST", "/api/close", {});
  say("open-message", answer.ok ? "closed" : answer.body.error, !answer.ok);
  await refreshState();
}

function startPort() {
  on("ports-refresh", listPorts);
  on("open", () => openPort());
  on("reopen", reopenPort);
  on("close", closePort);
  onEnter(["device"], () => openPort());
  // A protocol's servos come set to its own rate: choosing it sets that.
  $("protocol").addEventListener("change", () => fillRates($("protocol").value));
}
