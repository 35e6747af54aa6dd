"""The Python oracles against the table of packets written out by hand
(packet_cases.json) that the C++ oracles run too: each builder makes its
packet byte for byte, and the checks judge each packet as written."""

import json
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import b3m_oracle  # noqa: E402
import rs_oracle  # noqa: E402

with open(os.path.join(HERE, "packet_cases.json")) as f:
    CASES = json.load(f)
ORACLES = {"rs": rs_oracle, "b3m": b3m_oracle}


def cases_of(kind):
    return [pytest.param(protocol, case, id="%s_%s" % (protocol, case["name"]))
            for protocol in ORACLES for case in CASES[protocol][kind]]


@pytest.mark.parametrize("protocol,case", cases_of("builds"))
def test_builds_the_packet(protocol, case):
    build = getattr(ORACLES[protocol], case["build"])
    assert build(*case["args"]) == bytes.fromhex(case["bytes"])


@pytest.mark.parametrize("protocol,case", cases_of("checks"))
def test_judges_the_packet(protocol, case):
    oracle = ORACLES[protocol]
    packet = bytes.fromhex(case["bytes"])
    assert oracle.checksum_ok(packet) == case["checksum_ok"]
    assert oracle.reply_ok(packet, case["buffer"]) == case["reply_ok"]
