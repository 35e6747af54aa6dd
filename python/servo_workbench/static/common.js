// What every part of the page shares: the API call with the token from the
// address the workbench printed and this tab's name, and small helpers.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

// This tab's name for the workbench, kept over a reload of the tab: the
// workbench tells every tab which one started the scan or the plot.
const tabName = (() => {
  let name = sessionStorage.getItem("workbench-tab");
  if (!name) {
    name = "tab-" + Math.random().toString(36).slice(2, 10);
    sessionStorage.setItem("workbench-tab", name);
  }
  return name;
})();

async function api(method, path, body) {
  const options = { method, headers: { "X-Workbench-Token": token, "X-Workbench-Tab": tabName } };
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

function button(text, handler) {
  const element = document.createElement("button");
  element.type = "button";
  element.textContent = text;
  element.addEventListener("click", handler);
  return element;
}

// Who did something, as this tab says it.
function who(tab) {
  if (!tab) return "a client without a tab name";
  return tab === tabName ? "this tab" : "another tab (" + tab + ")";
}

function on(id, handler) { $(id).addEventListener("click", handler); }

// Enter in a field does what its button does.
function onEnter(ids, handler) {
  for (const id of ids) {
    $(id).addEventListener("keydown", (event) => {
      if (event.key === "Enter") { event.preventDefault(); handler(); }
    });
  }
}

// The JSON of the file picked in a file input, with its name; null (and
// the reason said at `messageId`) when there is none or it is no JSON. The
// input is emptied, so that picking the same file again is a new pick.
async function pickedJson(inputId, messageId) {
  const file = $(inputId).files[0];
  $(inputId).value = "";
  if (!file) return null;
  try {
    return { name: file.name, document: JSON.parse(await file.text()) };
  } catch (error) {
    say(messageId, file.name + ": not valid JSON (" + error.message + ")", true);
    return null;
  }
}
