"""The workbench page in a real browser (headless Chromium driven by
Selenium) against a virtual RS bus: the page loads with no console errors,
a scan through the page finds the servos, an edit writes the value (and one
past the last address is refused before its confirmation), and the plot
draws points. A screenshot of each step goes to WORKBENCH_SCREENSHOTS
(the build tree under ctest).

Chromium and its driver come from CHROMIUM and CHROMEDRIVER (ctest sets
them) or PATH.
"""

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
        browser.find_element(By.ID, "byte-48").click()
        fill(browser, "edit-address", "0x30")
        Select(browser.find_element(By.ID, "edit-width")).select_by_value("2")
        fill(browser, "edit-value", "1234")
        browser.find_element(By.ID, "edit-write").click()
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
