"""The workbench page in a real browser (headless Chromium driven by
Selenium) against a virtual RS bus: the page loads with no console errors,
a scan through the page finds the servos, an edit writes the value (and one
past the last address is refused before its confirmation), and the plot
draws points. A screenshot of each step goes to WORKBENCH_SCREENSHOTS
(the build tree under ctest).

Chromium and its driver come from CHROMIUM and CHROMEDRIVER (ctest sets
them) or PATH.
"""

import json
import os
import shutil
import tempfile
import time
from pathlib import Path

import pytest

from conftest import MODULES, library_of
from workbench_client import Running

webdriver = pytest.importorskip("selenium.webdriver", reason="no selenium (Debian: python3-selenium)")
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

SHOTS = Path(os.environ.get("WORKBENCH_SCREENSHOTS") or tempfile.mkdtemp(prefix="workbench-shots-"))


def _program(variable, *names):
    found = os.environ.get(variable) or next(filter(None, map(shutil.which, names)), None)
    if not found:
        pytest.skip("no %s: set %s or put it on PATH (Debian: chromium, chromium-driver)"
                    % (names[0], variable))
    return found


@pytest.fixture
def browser(tmp_path):
    chromium = _program("CHROMIUM", "chromium", "chromium-browser")
    driver_path = _program("CHROMEDRIVER", "chromedriver")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1280,1650",
                 "--user-data-dir=%s" % (tmp_path / "profile")):
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox; an ordinary user
    # keeps it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = webdriver.ChromeService(executable_path=driver_path) if hasattr(
        webdriver, "ChromeService") else webdriver.chrome.service.Service(driver_path)
    driver = webdriver.Chrome(options=options, service=service)
    yield driver
    driver.quit()


def shot(driver, name):
    SHOTS.mkdir(parents=True, exist_ok=True)
    driver.save_screenshot(str(SHOTS / name))


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def wait_for(driver, condition, what, seconds=15):
    return WebDriverWait(driver, seconds, poll_frequency=0.05).until(
        lambda d: condition(d), message="waited for " + what)


def text_of(driver, id):
    return driver.find_element(By.ID, id).text


def fill(driver, id, value):
    element = driver.find_element(By.ID, id)
    element.clear()
    element.send_keys(str(value))


def test_scan_edit_and_plot_through_the_page(browser, buses):
    library_of(MODULES["rs"])
    device = buses.start("rs", "--id", "1", "--id", "2", "--id", "3", "--id", "4",
                         "--fault", "3:checksum", "--fault", "4:silent",
                         "--memory", "1:0x30=0x10,0x00", "--memory", "2:0x20=0x05")
    bench = Running()
    try:
        browser.get("http://127.0.0.1:%d/?token=%s" % (bench.port, bench.token))
        assert browser.title == "Servo workbench"
        wait_for(browser, lambda d: text_of(d, "port-state") == "no port open", "the state")
        wait_for(browser, lambda d: len(Select(d.find_element(By.ID, "rate")).options) > 3,
                 "the rates")
        shot(browser, "1-loaded.png")
        assert console_errors(browser) == []

        # Open and scan.
        fill(browser, "device", device)
        Select(browser.find_element(By.ID, "protocol")).select_by_value("rs")
        Select(browser.find_element(By.ID, "rate")).select_by_value("115200")
        browser.find_element(By.ID, "open").click()
        wait_for(browser, lambda d: text_of(d, "port-state").startswith("RS on "), "the open")
        fill(browser, "scan-first", 0)
        fill(browser, "scan-last", 6)
        fill(browser, "scan-timeout", 20)
        browser.find_element(By.ID, "scan-start").click()
        wait_for(browser, lambda d: text_of(d, "scan-count").endswith(", done"), "the scan")
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")][:3]
                for row in browser.find_elements(By.CSS_SELECTOR, "#scan-table tbody tr")]
        assert rows == [["1", "115200", "answered"], ["2", "115200", "answered"],
                        ["3", "115200", "answered wrongly: bad checksum"]]
        assert text_of(browser, "scan-message") == "2 found, 1 answered wrongly"
        shot(browser, "2-scan.png")

        # Open servo 1's memory from the scan table, and write a word to it.
        browser.find_element(By.CSS_SELECTOR, "#scan-table tbody tr button").click()
        wait_for(browser, lambda d: text_of(d, "byte-48") == "10", "the memory grid")
        # A word at the last address would be half written: refused before
        # any confirmation is asked.
        fill(browser, "edit-address", "0xFF")
        Select(browser.find_element(By.ID, "edit-width")).select_by_value("2")
        fill(browser, "edit-value", "1")
        browser.find_element(By.ID, "edit-write").click()
        assert text_of(browser, "edit-message") == (
            "a 2-byte write may start at 0x00 to 0xFE (its last byte at 0xFF at most), not at 0xFF")
        assert not browser.find_element(By.ID, "confirm").is_displayed()
        # So is a value the word cannot hold.
        fill(browser, "edit-address", "0x30")
        fill(browser, "edit-value", "70000")
        browser.find_element(By.ID, "edit-write").click()
        assert text_of(browser, "edit-message") == (
            "value must be from 0 to 65535, not 70000 (an unsigned word)")
        assert not browser.find_element(By.ID, "confirm").is_displayed()
        browser.find_element(By.ID, "byte-40").click()
        fill(browser, "edit-address", "0x30")
        Select(browser.find_element(By.ID, "edit-width")).select_by_value("2")
        fill(browser, "edit-value", "1234")
        # Enter in the value field asks, as the button does.
        browser.find_element(By.ID, "edit-value").send_keys(Keys.ENTER)
        wait_for(browser, lambda d: d.find_element(By.ID, "confirm").is_displayed(), "the dialog")
        assert text_of(browser, "confirm-text") == (
            "Write the unsigned word 1234 to servo 1 at address 0x30–0x31?")
        shot(browser, "3-confirm.png")
        # Nothing was written before the confirmation.
        assert bench.get("/api/memory?id=1&address=0x30&length=2")[1]["bytes"] == [0x10, 0x00]
        browser.find_element(By.ID, "confirm-yes").click()
        wait_for(browser, lambda d: text_of(d, "edit-message").startswith("wrote"), "the write")
        assert text_of(browser, "edit-message") == "wrote 0xD2 0x04 to servo 1 at 0x30"
        wait_for(browser, lambda d: text_of(d, "byte-48") == "D2" and text_of(d, "byte-49") == "04",
                 "the grid after the write")
        assert bench.get("/api/memory?id=1&address=0x30&length=2")[1]["bytes"] == [0xD2, 0x04]
        # The selection followed the write, from the byte clicked before.
        assert text_of(browser, "selection-range") == "addresses 0x30 to 0x31 (2 bytes)"
        assert "1234" in text_of(browser, "selection-values")
        shot(browser, "4-written.png")

        # Plot servo 1's word and servo 2's byte.
        fill(browser, "series-id", 1)
        fill(browser, "series-address", "0x30")
        browser.find_element(By.ID, "series-add").click()
        fill(browser, "series-id", 2)
        fill(browser, "series-address", "0x20")
        Select(browser.find_element(By.ID, "series-width")).select_by_value("1")
        browser.find_element(By.ID, "series-add").click()
        fill(browser, "plot-rate", 20)
        browser.find_element(By.ID, "plot-start").click()
        samples = lambda d: int((text_of(d, "plot-count") or "0").split()[0])  # noqa: E731
        wait_for(browser, lambda d: samples(d) >= 10, "10 samples")
        # The servo's value changes under the plot (as a moving servo's would).
        assert bench.post("/api/write", {"id": 1, "address": 0x30, "value": -300, "width": 2,
                                         "signed": True})[0] == 200
        wait_for(browser, lambda d: samples(d) >= 25, "25 samples")
        values = browser.execute_script("return plotData[1];")
        assert 1234 in values and -300 in values and values[-1] == -300, values
        # The chart library drew the series' lines: pixels of their colours.
        drawn = browser.execute_script("""
            const canvas = document.querySelector('#plot canvas');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let first = 0, second = 0;
            for (let i = 0; i < data.length; i += 4) {
              if (Math.abs(data[i] - 0x1f) < 40 && Math.abs(data[i+1] - 0x77) < 40 && Math.abs(data[i+2] - 0xb4) < 40) first++;
              if (Math.abs(data[i] - 0xd6) < 40 && Math.abs(data[i+1] - 0x27) < 40 && Math.abs(data[i+2] - 0x28) < 40) second++;
            }
            return [first, second];""")
        assert drawn[0] > 50 and drawn[1] > 50, drawn
        shot(browser, "5-plot.png")
        browser.find_element(By.ID, "plot-stop").click()
        wait_for(browser, lambda d: text_of(d, "plot-message") == "stopped", "the stop")
        # The call log shows the write, with its status word.
        log = text_of(browser, "log-table")
        assert "write id=1 address=0x30 bytes=D2 04" in log and "written" in log
        assert console_errors(browser) == []
        # Opened without the printed address's token, the page says what to do.
        browser.get("http://127.0.0.1:%d/" % bench.port)
        wait_for(browser, lambda d: "token" in text_of(d, "port-state"), "the token's absence")
        assert text_of(browser, "port-state") == ("this page needs the workbench's token: open "
                                                  "the address the workbench printed, with ?token=")
    finally:
        bench.stop()


PROFILES = Path(__file__).resolve().parents[2] / "sim" / "profiles"


def rows_of(driver, table):
    # Read in one script, at one moment: a live table is redrawn between
    # separate reads of its rows and cells.
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#' + arguments[0] + ' tbody tr'))"
        ".map(row => Array.from(row.querySelectorAll('td')).map(cell => cell.innerText.trim()));",
        table)


def confirm(driver, expected_start):
    wait_for(driver, lambda d: d.find_element(By.ID, "confirm").is_displayed(), "the dialog")
    assert text_of(driver, "confirm-text").startswith(expected_start), text_of(driver, "confirm-text")
    driver.find_element(By.ID, "confirm-yes").click()


def test_the_moving_b3m_servo_by_its_profile_and_a_port_that_goes(browser, buses, tmp_path):
    library_of(MODULES["b3m"])
    link = str(tmp_path / "b3m-bus")
    bus = ("b3m", "--model", "moving", "--id", "1", "--id", "2", "--id", "3",
           "--rate-of", "1=1000000", "--rate-of", "2=1000000", "--rate-of", "3=1000000",
           "--link", link)
    buses.start(*bus)
    bench = Running()
    try:
        browser.get("http://127.0.0.1:%d/?token=%s" % (bench.port, bench.token))
        wait_for(browser, lambda d: len(Select(d.find_element(By.ID, "rate")).options) > 3,
                 "the rates")
        # B3M servos come set to 1500000: choosing the protocol sets it.
        Select(browser.find_element(By.ID, "protocol")).select_by_value("b3m")
        assert Select(browser.find_element(By.ID, "rate")).first_selected_option.text == (
            "1500000 (default)")
        fill(browser, "device", link)
        browser.find_element(By.ID, "device").send_keys(Keys.ENTER)
        wait_for(browser, lambda d: text_of(d, "port-state").endswith("at 1500000 baud"), "the open")

        # The servos run at 1000000: a scan of the common rates finds them
        # there, and one click opens servo 1 at its rate.
        fill(browser, "scan-first", 0)
        fill(browser, "scan-last", 4)
        fill(browser, "scan-timeout", 20)
        fill(browser, "scan-rates", "common")
        browser.find_element(By.ID, "scan-rates").send_keys(Keys.ENTER)
        wait_for(browser, lambda d: text_of(d, "scan-count").endswith(", done"), "the scan")
        assert [row[:3] for row in rows_of(browser, "scan-table")] == [
            [str(id), "1000000", "answered"] for id in (1, 2, 3)]
        first = browser.find_element(By.CSS_SELECTOR, "#scan-table tbody tr button")
        assert first.text == "Open at 1000000"
        first.click()
        wait_for(browser, lambda d: text_of(d, "port-state").endswith("at 1000000 baud"), "the rate")
        wait_for(browser, lambda d: text_of(d, "byte-0") == "53", "servo 1's memory")

        # The profile, from a file the user picks: the fields in their units.
        browser.find_element(By.ID, "profile-file").send_keys(str(PROFILES / "virtual_b3m.json"))
        wait_for(browser, lambda d: "7.400 V" in text_of(d, "fields-table"), "the fields")
        assert "16 fields" in text_of(browser, "profile-name")
        # A goal the field cannot hold is refused before any dialog.
        fill(browser, "field-input-goal", "5000")
        browser.find_element(By.ID, "field-input-goal").send_keys(Keys.ENTER)
        wait_for(browser, lambda d: text_of(d, "field-message"), "the refusal")
        assert text_of(browser, "field-message") == "goal holds -3276.8 deg to 3276.7 deg, not 5000"
        assert not browser.find_element(By.ID, "confirm").is_displayed()

        # Plot position and goal by name, then a goal step with torque on.
        fill(browser, "series-id", 1)
        Select(browser.find_element(By.ID, "series-field")).select_by_value("position")
        browser.find_element(By.ID, "series-add").click()
        Select(browser.find_element(By.ID, "series-field")).select_by_value("goal")
        browser.find_element(By.ID, "series-add").click()
        fill(browser, "plot-rate", 20)
        browser.find_element(By.ID, "plot-start").click()
        wait_for(browser, lambda d: text_of(d, "plot-message").startswith("sampling"), "the plot")
        time.sleep(0.5)
        fill(browser, "field-input-goal", "90")
        browser.find_element(By.ID, "field-input-goal").send_keys(Keys.ENTER)
        confirm(browser, "Write goal = 90.0 deg (bytes 0x84 0x03) to servo 1 at 0x22?")
        wait_for(browser, lambda d: "goal = 90.0 deg" in text_of(d, "field-message"), "the goal")
        # The selection followed the write to the field's bytes.
        wait_for(browser, lambda d: text_of(d, "selection-range") == (
            "addresses 0x22 to 0x23 (2 bytes)"), "the selection")
        browser.find_element(By.ID, "torque-switch").click()
        confirm(browser, "Write torque = on (1)")
        wait_for(browser, lambda d: d.find_element(By.ID, "torque-switch").is_selected(), "torque on")
        wait_for(browser, lambda d: 90.0 in d.execute_script("return plotData[1];"),
                 "the position at the goal")
        time.sleep(0.5)
        positions = browser.execute_script("return plotData[1];")
        assert positions[0] == 0 and positions == sorted(positions), positions
        assert len(set(positions)) > 5, positions  # it moved, step by step
        shot(browser, "6-goal-step.png")
        browser.find_element(By.ID, "memory-refresh").click()
        wait_for(browser, lambda d: "90.0 deg" in text_of(d, "fields-table"), "the fields read")
        browser.execute_script("document.getElementById('memory-section').scrollIntoView()")
        shot(browser, "7-named-fields.png")

        # The servo table: every servo found, live.
        browser.find_element(By.ID, "servos-live").click()
        wait_for(browser, lambda d: len(rows_of(d, "servos-table")) == 3, "the servo table")
        rows = rows_of(browser, "servos-table")
        assert [row[0] for row in rows] == ["1", "2", "3"]
        assert rows[0][1:3] == ["90.0 deg", "on (1)"] or "90.0 deg" in rows[0], rows
        browser.execute_script("document.getElementById('servos-section').scrollIntoView()")
        shot(browser, "8-servo-table.png")
        browser.find_element(By.ID, "servos-live").click()

        # Another tab sees the plot this one drives, and the scan.
        browser.switch_to.new_window("tab")
        browser.get("http://127.0.0.1:%d/?token=%s" % (bench.port, bench.token))
        wait_for(browser, lambda d: "started by another tab" in text_of(d, "plot-message"),
                 "the other tab's plot")
        assert "the plot was started by another tab" in text_of(browser, "driving")
        assert len(rows_of(browser, "scan-table")) == 3
        assert "position" in text_of(browser, "series-list")
        shot(browser, "9-second-tab.png")
        browser.close()
        browser.switch_to.window(browser.window_handles[0])

        # A restore from a file: the differences first.
        saved = bench.get("/api/saved?id=1")[1]
        saved["memory"]["0x20"] = "00 00 00 00" + saved["memory"]["0x20"][11:]
        saved_file = tmp_path / "servo1.json"
        saved_file.write_text(json.dumps(saved))
        browser.find_element(By.ID, "restore-file").send_keys(str(saved_file))
        wait_for(browser, lambda d: d.find_element(By.ID, "confirm").is_displayed(), "the listing")
        listing = text_of(browser, "confirm-differences")
        assert "torque" in listing and "on (1) → off (0)" in listing, listing
        assert "goal" in listing and "90.0 deg → 0.0 deg" in listing, listing
        shot(browser, "10-restore.png")
        browser.find_element(By.ID, "confirm-no").click()

        # The bus goes: the plot stops and says why, the grid greys out.
        buses.processes[-1].terminate()
        buses.processes[-1].wait(5)
        wait_for(browser, lambda d: "has gone" in text_of(d, "port-state"), "the loss")
        assert "port-lost" in browser.find_element(By.TAG_NAME, "body").get_attribute("class")
        wait_for(browser, lambda d: text_of(d, "plot-message").startswith(
            "the plot stopped: %s has gone" % link), "the plot's stop")
        assert text_of(browser, "port-state") == (
            "%s has gone (unplugged, or its bus stopped): the workbench opens it again by itself "
            "once it is back under the same name" % link)
        assert browser.find_element(By.ID, "reopen").is_enabled()
        browser.execute_script("window.scrollTo(0, 0)")
        shot(browser, "11-port-lost.png")
        # It comes back under the same name: opened again by itself.
        buses.start(*bus)
        wait_for(browser, lambda d: text_of(d, "port-state") == (
            "B3M on %s at 1000000 baud" % link), "the reopen")
        assert text_of(browser, "open-message") == "%s is back and open again" % link
        assert "port-lost" not in browser.find_element(By.TAG_NAME, "body").get_attribute("class")
        assert not browser.find_element(By.ID, "reopen").is_enabled()
        shot(browser, "12-reopened.png")
        # The refusals above were answers (400, 409), which the browser
        # logs as failed loads; no script failed.
        assert [e for e in console_errors(browser) if e["source"] != "network"] == []
    finally:
        bench.stop()
