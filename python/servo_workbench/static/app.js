// The workbench page: every action is a call to the workbench's JSON API.
// The page holds no state of its own that matters: the port, the scan and
// the plot are the workbench's, polled every second, so that every tab and
// a reloaded one show the same.
"use strict";

async function start() {
  if (!token) {
    say("port-state", "this page needs the workbench's token: open the address the workbench printed, with ?token=", true);
  }
  startPort();
  startScanPart();
  startMemory();
  startPlotPart();
  startProfiles();
  startServos();
  startSavedMemory();
  const state = await refreshState();
  if (portState.open) {
    $("device").value = portState.device;
    $("protocol").value = portState.protocol;
  } else if (portState.last) {
    $("device").value = portState.last.device;
    $("protocol").value = portState.last.protocol;
  }
  fillRates($("protocol").value, portState.open ? portState.rate : undefined);
  if (!state) fillRates("rs");
  await listPorts();
  await refreshLog();
  setInterval(refreshState, 1000);
  setInterval(refreshLog, 1000);
}

start();
