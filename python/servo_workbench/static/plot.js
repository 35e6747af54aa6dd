// The live plot: one plot on the workbench, which every tab draws from its
// samples; it stops, and says why, when its port has gone.
"use strict";

let series = [];
let plot = null;
let plotData = [[]];
let plotSeq = 0;
let plotTimer = null;
let plotNumber = 0;
let paused = false;

function seriesText(s) {
  if (s.field) return "servo " + s.id + " " + s.field + (s.unit ? " (" + s.unit + ")" : "");
  return "servo " + s.id + " at " + hex(s.address, 2) + ", " + (s.signed ? "signed " : "unsigned ") + (s.width === 2 ? "word" : "byte");
}

function showSeriesList() {
  const list = $("series-list");
  list.textContent = "";
  series.forEach((s, index) => {
    const item = document.createElement("li");
    item.textContent = seriesText(s) + " ";
    item.appendChild(button("Remove", () => { series.splice(index, 1); showSeriesList(); }));
    list.appendChild(item);
  });
}

function addSeries() {
  const field = profile && $("series-field").value ? fieldNamed($("series-field").value) : null;
  if (field) {
    series.push({ id: Number($("series-id").value), field: field.name, unit: field.unit });
    showSeriesList();
    return;
  }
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

// Draws the plot the workbench runs, from its first sample: the one this
// tab started, one another tab started, or one from before a reload.
function joinPlot(summary) {
  plotNumber = summary.number;
  makePlot(summary.series.map((s) => s.label));
  plotSeq = 0;
  paused = false;
  $("plot-pause").textContent = "Pause";
  series = summary.series.map((s) => Object.assign({}, s));
  showSeriesList();
  clearInterval(plotTimer);
  plotTimer = setInterval(pollPlot, 250);
  showPlotState(summary);
}

function showPlotState(summary) {
  if (summary.error) { say("plot-message", summary.error, true); return; }
  const by = summary.started_by !== tabName ? ", started by " + who(summary.started_by) : "";
  if (summary.running) {
    say("plot-message", "sampling at " + summary.rate_hz + " per second" + by);
  } else {
    say("plot-message", "stopped" + (summary.stopped_by && summary.stopped_by !== tabName ? " by " + who(summary.stopped_by) : ""));
  }
}

function followPlot(summary) {
  if (summary && summary.number !== plotNumber) joinPlot(summary);
}

async function startPlot() {
  if (series.length === 0) addSeries();
  const answer = await api("POST", "/api/plot", { series, rate_hz: Number($("plot-rate").value) });
  if (!answer.ok) { say("plot-message", answer.body.error, true); return; }
  joinPlot(answer.body);
}

async function pollPlot() {
  const answer = await api("GET", "/api/plot?since=" + plotSeq);
  if (!answer.ok) { clearInterval(plotTimer); return; }
  const report = answer.body;
  if (report.number !== plotNumber) return;  // another has started: the state brings it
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
    showPlotState(report);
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

function startPlotPart() {
  on("series-add", addSeries);
  onEnter(["series-id", "series-address"], addSeries);
  on("plot-start", startPlot);
  onEnter(["plot-rate"], startPlot);
  on("plot-pause", pausePlot);
  on("plot-stop", stopPlot);
  on("plot-csv", exportCsv);
}
