"""The bus tool's commands over a servo's memory as a whole and by its
profile's fields, end to end against a virtual bus of its protocol: read and
write by field, save, restore, set-id and set-rate.

    memory_commands_test.py --tool PATH --sim PATH --protocol rs|b3m [unittest args]
"""

import argparse
import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

from virtual_bus import VirtualBus

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
PROFILE = os.path.join(HERE, "test_profile.json")
# The fixture's fields, where the tests look for them.
GOAL, POSITION, TORQUE, RATE, ID = 0x22, 0x60, 0x20, 0x14, 0x10
# Servo 1 stands at -90.0 deg with 11.824 V; servo 2 is there to be in the way.
SERVOS = ["--id", "1", "--id", "2", "--memory", "1:0x60=0x7C,0xFC", "--memory", "1:0x68=0x30,0x2E"]


def sim_has_moving_servos():
    done = subprocess.run([ARGS.sim, "--help"], capture_output=True, text=True, timeout=10)
    return "--model" in done.stdout


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.bus = VirtualBus(ARGS.sim, ARGS.protocol, *self.servos()).__enter__()
        self.addCleanup(self.bus.__exit__, None, None, None)
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def servos(self):
        return SERVOS

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def run_tool(self, *args):
        return subprocess.run([ARGS.tool, *args, "--port", self.bus.device],
                              capture_output=True, text=True, timeout=60)

    def run_json(self, *args, exit_status=0):
        done = self.run_tool(*args, "--json")
        self.assertEqual(done.returncode, exit_status, done.stdout + done.stderr)
        return json.loads(done.stdout)

    def raw(self, address, length, servo="1"):
        return self.run_json("read", "--id", servo, "--address", str(address),
                             "--length", str(length))["data"]

    def profile_file(self, change=None, name="profile.json"):
        """The fixture, or a copy of it that `change` has edited."""
        with open(PROFILE) as f:
            profile = json.load(f)
        if change is None:
            return PROFILE
        change(profile)
        path = self.path(name)
        with open(path, "w") as f:
            json.dump(profile, f)
        return path


class FieldTest(ToolTest):
    def test_every_field_in_a_table_and_one_field_in_its_unit(self):
        report = self.run_json("read", "--id", "1", "--profile", PROFILE)
        fields = {f["name"]: (f["raw"], f["text"]) for f in report["fields"]}
        self.assertEqual(fields["position"], (-900, "-90.0 deg"))
        self.assertEqual(fields["voltage"], (11824, "11.824 V"))
        self.assertEqual(fields["torque"], (0, "free (0)"))
        self.assertEqual([f["name"] for f in report["fields"]],
                         ["model", "id", "rate", "torque", "goal", "position", "voltage"])

        table = self.run_tool("read", "--id", "1", "--profile", PROFILE)
        self.assertEqual(table.returncode, 0, table.stderr)
        lines = table.stdout.splitlines()
        self.assertRegex(lines[1], r"^  field +address +value +raw +access +description$")
        self.assertRegex(table.stdout, r"(?m)^  position +0x60 +-90\.0 deg +7C FC +read-only +where it is$")

        one = self.run_tool("read", "--id", "1", "--profile", PROFILE, "--field", "position")
        self.assertEqual(one.stdout, "ID 1 position: -90.0 deg (raw -900, 0xFC7C at 0x60)\n")

    def test_a_value_in_the_fields_unit_lands_as_its_raw_bytes(self):
        cases = [("goal", "-12.5", GOAL, [0x83, 0xFF]), ("goal", "90", GOAL, [0x84, 0x03]),
                 ("torque", "on", TORQUE, [1]), ("torque", "0", TORQUE, [0]),
                 ("rate", "1000000", RATE, [0x40, 0x42, 0x0F, 0x00])]
        for field, value, address, data in cases:
            with self.subTest(field=field, value=value):
                report = self.run_json("write", "--id", "1", "--profile", PROFILE,
                                       "--field", field, "--value", value)
                self.assertEqual(report["data"], data)
                self.assertEqual(self.raw(address, len(data)), data)
        report = self.run_json("read", "--id", "1", "--profile", PROFILE, "--field", "goal")
        self.assertEqual((report["field"]["value"], report["field"]["unit"]), (90.0, "deg"))

    def test_values_that_do_not_fit_the_field_are_refused_before_sending(self):
        self.run_json("write", "--id", "1", "--profile", PROFILE, "--field", "goal",
                      "--value", "45")
        cases = [("goal", "12.55", "goal moves in steps of 0.1 deg: 12.55 is no whole number"),
                 ("goal", "3276.8", "goal holds -3276.8 deg to 3276.7 deg, not 3276.8"),
                 ("goal", "ten", "goal wants a number in deg, not \"ten\""),
                 ("torque", "half", "torque wants a number or one of free, on"),
                 ("torque", "-1", "torque holds free (0) to 255, not -1"),
                 ("position", "1", "the field position is read-only"),
                 ("speed", "1", "the profile has no field \"speed\"; its fields: model, id")]
        for field, value, message in cases:
            with self.subTest(field=field, value=value):
                done = self.run_tool("write", "--id", "1", "--profile", PROFILE,
                                     "--field", field, "--value", value)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
        self.assertEqual(self.raw(GOAL, 2), [0xC2, 0x01])

    def test_profiles_that_say_something_wrong_are_refused_with_the_reason(self):
        other = "rs" if ARGS.protocol == "b3m" else "b3m"

        def field(index, **members):
            return lambda p: p["fields"][index].update(members)

        cases = [(field(4, sclae=1), "field \"goal\": unknown member \"sclae\""),
                 (field(3, width=4), "fields \"torque\" and \"goal\" overlap at address 34"),
                 (field(3, role="id"), "two fields have the role id"),
                 (field(1, width=2), "the id field must be one unsigned byte"),
                 (field(2, access="read-only"), "a field with the role rate must be writable"),
                 (field(6, address=255), "2 bytes from 255 run past address 255"),
                 (field(3, values={"on": 256}), "value \"on\" is 256, which the field cannot hold"),
                 (field(0, access="sometimes"), "access must be \"read-only\" or \"writable\""),
                 (lambda p: p.update(protocol=other), f"is for {other} servos"),
                 (lambda p: p["fields"][0].pop("width"), "field \"model\": \"width\" is missing"),
                 (lambda p: p.update(fields=[]), "\"fields\" must list at least one field")]
        for change, message in cases:
            with self.subTest(message=message):
                done = self.run_tool("read", "--id", "1", "--profile", self.profile_file(change))
                self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
                self.assertIn(message, done.stderr)
        with open(self.path("broken.json"), "w") as f:
            f.write("{\"profile\": ")
        done = self.run_tool("read", "--id", "1", "--profile", self.path("broken.json"))
        self.assertIn("broken.json: not valid JSON", done.stderr)


class SaveRestoreTest(ToolTest):
    def save(self, name="servo1.json", servo="1"):
        report = self.run_json("save", "--id", servo, "--out", self.path(name))
        with open(self.path(name)) as f:
            return report, json.load(f)

    def edit(self, saved, address, data, name="servo1.json"):
        """Changes bytes of a saved file as a user would, in its hex rows."""
        for offset, byte in enumerate(data):
            row = "0x%02X" % ((address + offset) & 0xF0)
            words = saved["memory"][row].split()
            words[(address + offset) & 0x0F] = "%02X" % byte
            saved["memory"][row] = " ".join(words)
        with open(self.path(name), "w") as f:
            json.dump(saved, f)

    def test_save_records_the_whole_memory_with_protocol_id_rate_and_time(self):
        report, saved = self.save()
        self.assertEqual((report["bytes"], report["reads"]), (256, 2))
        self.assertEqual((saved["format"], saved["protocol"], saved["id"]),
                         ("servo-memory", ARGS.protocol, 1))
        self.assertEqual(saved["baud"], {"rs": 115200, "b3m": 1500000}[ARGS.protocol])
        self.assertRegex(saved["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual(sorted(saved["memory"]), ["0x%02X" % row for row in range(0, 256, 16)])
        self.assertEqual(saved["memory"]["0x60"].split()[:2], ["7C", "FC"])
        self.assertEqual(os.listdir(self.folder.name), ["servo1.json"])

    def test_a_save_that_cannot_read_everything_leaves_no_file(self):
        done = self.run_tool("save", "--id", "5", "--out", self.path("none.json"),
                             "--timeout", "10")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stdout, r"^read of ID 5 failed at 0x00: status 0x0100 \(Timeout\)")
        self.assertEqual(os.listdir(self.folder.name), [])

    def test_restore_shows_the_differences_writes_what_differs_and_reads_it_back(self):
        _, saved = self.save()
        # Since the save: the goal and a byte in no field changed on the servo.
        self.run_json("write", "--id", "1", "--address", str(GOAL), "--word", "0x0384")
        self.run_json("write", "--id", "1", "--address", "0x40", "--data", "7")
        # And the user edited the file: torque on, another ID, another reading.
        self.edit(saved, TORQUE, [1])
        self.edit(saved, ID, [9])
        self.edit(saved, POSITION, [0, 0])
        before = self.raw(0, 0x70)

        done = self.run_tool("restore", "--in", self.path("servo1.json"), "--profile", PROFILE,
                             "--dry-run")
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertRegex(lines[0], r"^ID 1 against .*servo1\.json \(ID 1, \d+ baud, .*Z\):$")
        self.assertEqual(lines[1:], [
            "  0x10 id: 00 -> 09 (0 -> 9), not written: the servo's ID: set-id changes it",
            "  0x20 torque: 00 -> 01 (free (0) -> on (1))",
            "  0x22 goal: 84 03 -> 00 00 (90.0 deg -> 0.0 deg)",
            "  0x40: 07 -> 00, not written: in no field of the profile",
            "  0x60 position: 7C FC -> 00 00 (-90.0 deg -> 0.0 deg), not written: read-only",
            "dry run: nothing written; a restore would write 3 bytes"])
        self.assertEqual(self.raw(0, 0x70), before)

        report = self.run_json("restore", "--in", self.path("servo1.json"), "--profile", PROFILE)
        self.assertEqual((report["bytes_written"], report["writes"], report["did_not_stick"]),
                         (3, 2, []))
        self.assertEqual([(d["field"], d["written"]) for d in report["differences"] if "field" in d],
                         [("id", False), ("torque", True), ("goal", True), ("position", False)])
        self.assertEqual(self.raw(TORQUE, 4), [1, 0, 0, 0])
        self.assertEqual(self.raw(0x40, 1), [7])
        self.assertEqual(self.raw(ID, 1), [0])

        # Without a profile every byte that differs is written, and it is
        # servo 1 that is restored, the file's.
        done = self.run_tool("restore", "--in", self.path("servo1.json"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("wrote 4 bytes in 3 writes; all read back as written", done.stdout)
        self.assertEqual(self.raw(POSITION, 2), [0, 0])
        self.assertIn("no difference: nothing to write",
                      self.run_tool("restore", "--in", self.path("servo1.json")).stdout)

    def test_a_restore_to_another_servo_and_of_part_of_a_memory(self):
        _, saved = self.save()
        saved["memory"] = {"0x60": saved["memory"]["0x60"]}
        with open(self.path("part.json"), "w") as f:
            json.dump(saved, f)
        report = self.run_json("restore", "--in", self.path("part.json"), "--id", "2")
        self.assertEqual(report["id"], 2)
        self.assertEqual(self.raw(POSITION, 2, servo="2"), [0x7C, 0xFC])
        self.assertEqual(report["bytes_written"], 4)

    def test_files_that_are_no_saved_memory_of_this_protocol_are_refused(self):
        _, saved = self.save()
        other = "rs" if ARGS.protocol == "b3m" else "b3m"
        cases = [(dict(saved, protocol=other), f"holds the memory of a {other} servo"),
                 (dict(saved, format="x"), "not a saved servo memory"),
                 (dict(saved, memory={"0x00": "01 XY"}), "row 0x00: \"XY\" is no hex byte"),
                 (dict(saved, memory={"0xF8": " ".join(["00"] * 9)}), "row 0xF8 runs past address 0xFF"),
                 (dict(saved, memory={"0x00": "01 02", "0x01": "03"}), "address 0x01 is given twice"),
                 (dict(saved, id=255), "\"id\" must be a servo ID from 0 to 254")]
        for content, message in cases:
            with self.subTest(message=message):
                with open(self.path("bad.json"), "w") as f:
                    json.dump(content, f)
                done = self.run_tool("restore", "--in", self.path("bad.json"))
                self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
                self.assertIn(message, done.stderr)

    def test_only_the_commands_that_write_send_a_write(self):
        """Reads of fields, a table and a save send reads only; a dry run
        sends no write either."""
        with VirtualBus(ARGS.sim, ARGS.protocol, "--id", "1", "--trace-json") as bus:
            def run(*args):
                done = subprocess.run([ARGS.tool, *args, "--port", bus.device],
                                      capture_output=True, text=True, timeout=60)
                self.assertLess(done.returncode, 2, done.stderr)
            run("save", "--id", "1", "--out", self.path("servo1.json"))
            run("read", "--id", "1", "--profile", PROFILE)
            run("read", "--id", "1", "--profile", PROFILE, "--field", "goal")
            run("restore", "--in", self.path("servo1.json"), "--dry-run")
            run("set-id", "--id", "1", "--to", "4", "--profile", PROFILE, "--dry-run")
            run("set-rate", "--id", "1", "--to", "9600", "--profile", PROFILE, "--dry-run")
            packets = [json.loads(line) for line in stopped_bus_lines(bus)]
        host = [p["fields"] for p in packets if p.get("direction") == "host" and "fields" in p]
        self.assertGreater(len(host), 6)
        writes = [f for f in host if f.get("command_name") == "write" or f.get("data")]
        self.assertEqual(writes, [])


# What a restore writes, which the workbench's restore is held to as well.
RESTORE_PLANS = json.load(open(os.path.join(HERE, "..", "cases", "restore_plans.json"),
                               encoding="utf-8"))["cases"]


class RestorePlanTest(unittest.TestCase):
    def test_each_difference_is_written_or_left_as_the_shared_table_says(self):
        with tempfile.TemporaryDirectory() as folder:
            for case in RESTORE_PLANS:
                if ARGS.protocol not in case.get("protocols", [ARGS.protocol]):
                    continue
                with self.subTest(case=case["case"]):
                    self.check(case, folder)

    def check(self, case, folder):
        saved = os.path.join(folder, "saved.json")
        with open(saved, "w", encoding="utf-8") as out:
            json.dump({"format": "servo-memory", "version": 1, "protocol": ARGS.protocol,
                       "id": 1, "baud": 115200, "memory": case["saved"]}, out)
        command = ["restore", "--id", "1", "--in", saved, "--dry-run", "--json"]
        if case.get("profile"):
            command += ["--profile", os.path.join(folder, "profile.json")]
            with open(command[-1], "w", encoding="utf-8") as out:
                json.dump(case["profile"], out)
        presets = []
        for key, row in case["now"].items():
            presets += ["--memory", "1:%s=%s" % (key, ",".join("0x" + b for b in row.split()))]
        with VirtualBus(ARGS.sim, ARGS.protocol, "--id", "1", *presets) as bus:
            done = subprocess.run([ARGS.tool, *command, "--port", bus.device],
                                  capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        listed = [[d["address"], d["length"], d.get("field"), "kept" not in d]
                  for d in json.loads(done.stdout)["differences"]]
        self.assertEqual(listed, case["differences"])


def stopped_bus_lines(bus):
    """Stops the bus and returns what it printed after its device's line."""
    bus._process.terminate()
    out, _ = bus._process.communicate(timeout=10)
    return [line for line in out.splitlines() if line.startswith("{")]


class SetIdRateTest(ToolTest):
    def test_set_id_refuses_an_id_that_answers_already(self):
        done = self.run_tool("set-id", "--id", "1", "--to", "2", "--profile", PROFILE)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "set-id refused: ID 2 answers already, and two servos "
                                      "with one ID would clash\n")
        self.assertEqual(self.raw(ID, 1), [0])

    def test_a_dry_run_tells_what_it_would_write_and_writes_nothing(self):
        done = self.run_tool("set-id", "--id", "1", "--to", "5", "--profile", PROFILE, "--dry-run")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^dry run: would write id at 0x10 of ID 1 at \d+ baud to 5 "
                                      r"\(05\), then ping ID 5 at \d+ baud\n$")
        done = self.run_tool("set-rate", "--id", "1", "--to", "1000000", "--profile", PROFILE,
                             "--dry-run")
        self.assertIn("to 1000000 baud (40 42 0F 00), then ping ID 1 at 1000000 baud", done.stdout)
        self.assertEqual(self.raw(ID, 8), [0] * 8)

    def test_a_servo_that_keeps_its_id_is_reported_as_still_there(self):
        # A memory-only servo keeps what it is given but still answers to 1.
        done = self.run_tool("set-id", "--id", "1", "--to", "5", "--profile", PROFILE,
                             "--timeout", "20")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stdout, r"ID 5 at \d+ baud did not answer: status 0x0100 "
                                      r"\(Timeout\); the servo may still be ID 1 at")

    def test_set_commands_need_the_profiles_field(self):
        cases = [(["set-id", "--id", "1", "--to", "5"], "set-id needs --profile"),
                 (["set-id", "--id", "1", "--to", "1", "--profile", PROFILE],
                  "the servo has ID 1 already"),
                 (["set-id", "--id", "1", "--to", "255", "--profile", PROFILE],
                  "--to wants an ID from 0 to 254"),
                 (["set-rate", "--id", "1", "--to", "fast", "--profile", PROFILE],
                  "--to wants a rate in baud")]
        no_id = self.profile_file(lambda p: p["fields"][1].pop("role"))
        cases.append((["set-id", "--id", "1", "--to", "5", "--profile", no_id],
                      "set-id needs a profile that names the servo's id field"))
        coded = self.profile_file(lambda p: p["fields"][2].update(
            values={"115200": 1, "1000000": 2}), name="coded.json")
        cases.append((["set-rate", "--id", "1", "--to", "9600", "--profile", coded],
                      "the profile's rate field names the rates 115200, 1000000, not 9600"))
        for args, message in cases:
            with self.subTest(args=args):
                done = self.run_tool(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
        report = self.run_json("set-rate", "--id", "1", "--to", "1000000", "--profile", coded,
                               "--dry-run")
        self.assertEqual(report["data"], [2, 0, 0, 0])


class MovingServoTest(ToolTest):
    """The commands against servo-sim's own servo model, whose ID and rate
    are its memory's and whose readings overwrite what a host writes."""

    def setUp(self):
        if not sim_has_moving_servos():
            self.skipTest("this servo-sim has no --model moving")
        super().setUp()

    def servos(self):
        return ["--id", "1", "--id", "2", "--model", "moving"]

    def test_set_id_then_the_servo_answers_at_the_new_id(self):
        done = self.run_tool("set-id", "--id", "1", "--to", "5", "--profile", PROFILE)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"(?m)^ID 5 at \d+ baud answered: the ID took$")
        self.assertEqual(self.run_json("ping", "--id", "5")["answer"], "clean")
        self.assertEqual(self.run_json("ping", "--id", "1", "--timeout", "20", exit_status=1)
                         ["answer"], "silent")

    def test_set_rate_then_the_servo_answers_at_the_new_rate(self):
        report = self.run_json("set-rate", "--id", "1", "--to", "57600", "--profile", PROFILE)
        self.assertEqual((report["ping"]["baud"], report["ping"]["answer"]), (57600, "clean"))
        self.assertEqual(self.run_json("ping", "--id", "1", "--baud", "57600")["answer"], "clean")

    def test_a_reading_restored_without_a_profile_does_not_stick_and_is_named(self):
        self.save_path = self.path("servo1.json")
        self.run_json("save", "--id", "1", "--out", self.save_path)
        with open(self.save_path) as f:
            saved = json.load(f)
        words = saved["memory"]["0x60"].split()
        words[0:2] = ["10", "27"]
        saved["memory"] = {"0x60": " ".join(words)}
        with open(self.save_path, "w") as f:
            json.dump(saved, f)
        done = self.run_tool("restore", "--in", self.save_path)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stdout, r"(?m)^  0x60: wrote 10, reads \w\w: did not stick$")
        self.assertRegex(done.stdout, r"did not stick\n$")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--protocol", choices=["rs", "b3m"], required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
