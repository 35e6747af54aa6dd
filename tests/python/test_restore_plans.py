"""What the workbench's restore writes, against tests/cases/restore_plans.json,
which the bus tool's tests run against rs-bus and b3m-bus's restore: each
difference between a servo's memory and a saved file, and whether it is
written."""

import json
from pathlib import Path

import pytest

from _servo_bus.profile import Profile
from servo_workbench import arguments, memory_file
from servo_workbench.restore_plan import LONGEST_WRITE, plan

CASES = json.loads((Path(__file__).resolve().parents[1] / "cases" / "restore_plans.json")
                   .read_text(encoding="utf-8"))["cases"]


def memory_of(rows):
    """A servo's memory: zeros, but for the rows given."""
    memory = bytearray(arguments.MEMORY_SIZE)
    for key, row in rows.items():
        start = int(key, 16)
        memory[start:start + len(row.split())] = bytes(int(b, 16) for b in row.split())
    return bytes(memory)


@pytest.mark.parametrize("protocol", arguments.PROTOCOLS)
@pytest.mark.parametrize("case", CASES, ids=lambda case: case["case"])
def test_each_difference_is_written_or_left_as_the_bus_tools_restore_does(case, protocol):
    if protocol not in case.get("protocols", [protocol]):
        pytest.skip("a case of the other protocol")
    saved = memory_file.parse({"format": "servo-memory", "version": 1, "protocol": protocol,
                               "id": 1, "baud": 115200, "memory": case["saved"]}, "saved.json")
    now = memory_of(case["now"])
    profile = Profile.from_dict(case["profile"]) if case.get("profile") else None
    differences, writes = plan(saved, now, profile, arguments.WRITE_END[protocol])
    assert [[d["address"], d["length"], d.get("field"), d["written"]]
            for d in differences] == case["differences"]
    # The writes carry exactly the bytes of the differences written, in
    # pieces that one packet of either protocol holds.
    written = {d["address"] + i: byte for d in differences if d["written"]
               for i, byte in enumerate(d["saved"])}
    assert {address + i: byte for address, data in writes
            for i, byte in enumerate(data)} == written
    assert all(1 <= len(data) <= LONGEST_WRITE for _, data in writes)
